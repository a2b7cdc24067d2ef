#include "YUV2RGB.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "BmpFile.h"

namespace {

// BT.601 limited range in 16.16 fixed point.
constexpr int32_t kLuma = 76309;
constexpr int32_t kRedV = 104597;
constexpr int32_t kBlueU = 132201;
constexpr int32_t kGreenU = 25675;
constexpr int32_t kGreenV = 53279;

struct Tables {
    int32_t luma[256];
    int32_t redV[256];
    int32_t blueU[256];
    int32_t greenU[256];
    int32_t greenV[256];
    uint8_t clipStore[1024];
    const uint8_t* clip;  // valid for -384 .. 639

    Tables() {
        for (int v = 0; v < 256; ++v) {
            luma[v] = (v - 16) * kLuma;
            redV[v] = (v - 128) * kRedV;
            blueU[v] = (v - 128) * kBlueU;
            greenU[v] = (v - 128) * kGreenU;
            greenV[v] = (v - 128) * kGreenV;
        }
        for (int i = -384; i < 640; ++i)
            clipStore[i + 384] = static_cast<uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
        clip = clipStore + 384;
    }
};

const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

// Samples of one row (luma, every `lumaStep`-th byte, and the chroma pair of each pixel) to
// 32-bit pixels. The arithmetic is the tables' own, written out so that the compiler does several
// pixels at once: no sum leaves the tables' clip range, so clamping gives the same bytes.
template <int lumaStep>
inline __attribute__((always_inline)) void PixelsOfSamples(const uint8_t* luma, const uint8_t* cu,
                                                           const uint8_t* cv, uint32_t* out,
                                                           int count) {
    auto clamp = [](int32_t x) { return x < 0 ? 0 : (x > 255 ? 255 : x); };
    for (int i = 0; i < count; ++i) {
        const int32_t l = (luma[i * lumaStep] - 16) * kLuma;
        const int32_t u = cu[i] - 128, v = cv[i] - 128;
        const int32_t b = clamp((l + u * kBlueU) >> 16);
        const int32_t g = clamp((l - u * kGreenU - v * kGreenV) >> 16);
        const int32_t r = clamp((l + v * kRedV) >> 16);
        out[i] = static_cast<uint32_t>(b | g << 8 | r << 16) | 0xFF000000u;
    }
}

using RowConverter = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, uint32_t*, int);

// Two 16-bit factors side by side, the first for the even word of each pair.
__attribute__((target("avx2"))) inline __m256i FactorPair(int16_t even, int16_t odd) {
    return _mm256_set1_epi32(static_cast<int32_t>(
        static_cast<uint32_t>(static_cast<uint16_t>(odd)) << 16 | static_cast<uint16_t>(even)));
}

// The sums of 16 pixels' pairs (even word * evenFactor + odd word * oddFactor, as the
// interleaved halves give them), each shifted down by 16, back in 16-bit words in the pixels'
// order.
__attribute__((target("avx2"))) inline __m256i ShiftedSums(__m256i low, __m256i high,
                                                           __m256i factors) {
    return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_madd_epi16(low, factors), 16),
                              _mm256_srai_epi32(_mm256_madd_epi16(high, factors), 16));
}

// 16 pixels at once in 16-bit words, with the tables' exact results. Each factor splits into a
// multiple of 65536 and a rest that fits in 16 bits (76309 = 65536 + 10773, 132201 = 2 * 65536 +
// 1129, 104597 = 2 * 65536 - 26475, 53279 = 65536 - 12257); the multiples shift down to whole
// sample values that are added after the shift, which leaves the rounding as it was.
template <int lumaStep>
__attribute__((target("avx2"))) void PixelsOfSamplesAvx2(const uint8_t* luma, const uint8_t* cu,
                                                         const uint8_t* cv, uint32_t* out,
                                                         int count) {
    const __m256i blue = FactorPair(10773, 1129), green = FactorPair(10773, -25675),
                  greenV = FactorPair(12257, 0), red = FactorPair(10773, -26475);
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255);
    const __m256i alpha = _mm256_set1_epi16(static_cast<int16_t>(0xFF00));
    int i = 0;
    // With every other luma byte, 32 bytes are read for 16 samples: the last block stops
    // before a byte past the row's last sample would be read.
    for (; lumaStep == 1 ? i + 16 <= count : i + 16 < count; i += 16) {
        __m256i y;
        if (lumaStep == 1)
            y = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + i)));
        else
            y = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(luma + 2 * i)),
                                 _mm256_set1_epi16(0xFF));
        const __m256i a = _mm256_sub_epi16(y, _mm256_set1_epi16(16));
        const __m256i u = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cu + i))),
            _mm256_set1_epi16(128));
        const __m256i v = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cv + i))),
            _mm256_set1_epi16(128));
        const __m256i auLow = _mm256_unpacklo_epi16(a, u), auHigh = _mm256_unpackhi_epi16(a, u);
        const __m256i avLow = _mm256_unpacklo_epi16(a, v), avHigh = _mm256_unpackhi_epi16(a, v);
        const __m256i vLow = _mm256_unpacklo_epi16(v, zero), vHigh = _mm256_unpackhi_epi16(v, zero);
        const __m256i u2 = _mm256_add_epi16(u, u), v2 = _mm256_add_epi16(v, v);
        __m256i b = _mm256_add_epi16(ShiftedSums(auLow, auHigh, blue), _mm256_add_epi16(a, u2));
        const __m256i greenSum =
            _mm256_add_epi32(_mm256_madd_epi16(auLow, green), _mm256_madd_epi16(vLow, greenV));
        const __m256i greenSumHigh =
            _mm256_add_epi32(_mm256_madd_epi16(auHigh, green), _mm256_madd_epi16(vHigh, greenV));
        __m256i g = _mm256_add_epi16(_mm256_packs_epi32(_mm256_srai_epi32(greenSum, 16),
                                                        _mm256_srai_epi32(greenSumHigh, 16)),
                                     _mm256_sub_epi16(a, v));
        __m256i r = _mm256_add_epi16(ShiftedSums(avLow, avHigh, red), _mm256_add_epi16(a, v2));
        b = _mm256_min_epi16(_mm256_max_epi16(b, zero), top);
        g = _mm256_min_epi16(_mm256_max_epi16(g, zero), top);
        r = _mm256_min_epi16(_mm256_max_epi16(r, zero), top);
        const __m256i bg = _mm256_or_si256(b, _mm256_slli_epi16(g, 8));
        const __m256i ra = _mm256_or_si256(r, alpha);
        // Interleaving works within each 128-bit half: pixels 0-3 and 8-11, then 4-7 and 12-15.
        const __m256i low = _mm256_unpacklo_epi16(bg, ra), high = _mm256_unpackhi_epi16(bg, ra);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8),
                            _mm256_permute2x128_si256(low, high, 0x31));
    }
    PixelsOfSamples<lumaStep>(luma + i * lumaStep, cu + i, cv + i, out + i, count - i);
}

template <int lumaStep>
void PixelsOfSamplesPlain(const uint8_t* luma, const uint8_t* cu, const uint8_t* cv, uint32_t* out,
                          int count) {
    PixelsOfSamples<lumaStep>(luma, cu, cv, out, count);
}

// GCC vectorises with 256-bit registers unless it is asked for wider ones; Clang knows no such
// target option.
#if defined(__clang__)
#define AVX512_TARGET "avx512f,avx512bw,avx512vl"
#else
#define AVX512_TARGET "avx512f,avx512bw,avx512vl,prefer-vector-width=512"
#endif

// The same arithmetic 32 pixels at a time in 512-bit registers, as the compiler vectorises it.
template <int lumaStep>
__attribute__((target(AVX512_TARGET))) void PixelsOfSamplesAvx512(const uint8_t* luma,
                                                                  const uint8_t* cu,
                                                                  const uint8_t* cv, uint32_t* out,
                                                                  int count) {
    PixelsOfSamples<lumaStep>(luma, cu, cv, out, count);
}

std::atomic<YUV2RGB::Converters> g_most{YUV2RGB::Converters::kAvx512};

bool Has(YUV2RGB::Converters converters) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool avx512 = __builtin_cpu_supports("avx512f") &&
                               __builtin_cpu_supports("avx512bw") &&
                               __builtin_cpu_supports("avx512vl");
    switch (converters) {
        case YUV2RGB::Converters::kAvx512:
            return avx512;
        case YUV2RGB::Converters::kAvx2:
            return avx2;
        default:
            return true;
    }
}

// The converter for luma samples next to each other (1) or every other one (2), for this
// processor.
template <int lumaStep>
RowConverter PickRowConverter() {
    const YUV2RGB::Converters most = g_most.load(std::memory_order_relaxed);
    if (most >= YUV2RGB::Converters::kAvx512 && Has(YUV2RGB::Converters::kAvx512))
        return PixelsOfSamplesAvx512<lumaStep>;
    if (most >= YUV2RGB::Converters::kAvx2 && Has(YUV2RGB::Converters::kAvx2))
        return PixelsOfSamplesAvx2<lumaStep>;
    return PixelsOfSamplesPlain<lumaStep>;
}

// Rows of samples gathered before they are converted, in pieces of this many pixels.
constexpr int kPiece = 512;

}  // namespace

YUV2RGB::YUV2RGB() {
    GetTables();
}

bool YUV2RGB::UseConverters(Converters most) {
    g_most.store(most);
    return Has(most);
}

void YUV2RGB::ToRgb24(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst, int width,
                      int height) const {
    const Tables& t = GetTables();
    const int cw = width / 2;
    for (int row = 0; row < height; ++row) {
        const uint8_t* ys = y + static_cast<size_t>(row) * width;
        const uint8_t* us = u + static_cast<size_t>(row / 2) * cw;
        const uint8_t* vs = v + static_cast<size_t>(row / 2) * cw;
        uint8_t* d = dst + static_cast<size_t>(height - 1 - row) * width * 3;
        for (int x = 0; x < width; ++x) {
            const int ci = x / 2 < cw ? x / 2 : cw - 1;
            const int32_t l = t.luma[ys[x]];
            const int uu = us[ci], vv = vs[ci];
            d[0] = t.clip[(l + t.blueU[uu]) >> 16];
            d[1] = t.clip[(l - t.greenU[uu] - t.greenV[vv]) >> 16];
            d[2] = t.clip[(l + t.redV[vv]) >> 16];
            d += 3;
        }
    }
}

void YUV2RGB::ToBgrx(const uint8_t* y, int strideY, const uint8_t* u, int strideU, const uint8_t* v,
                     int strideV, uint8_t* dst, int dstStride, int width, int height) {
    const RowConverter convert = PickRowConverter<1>();
    // Each chroma sample is spread over the two pixels it covers; an odd width's last pixel
    // shares the one before it.
    const int lastChroma = width / 2 > 0 ? width / 2 - 1 : 0;
    uint8_t cu[kPiece], cv[kPiece];
    for (int row = 0; row < height; ++row) {
        const uint8_t* ys = y + static_cast<ptrdiff_t>(row) * strideY;
        const uint8_t* us = u + static_cast<ptrdiff_t>(row / 2) * strideU;
        const uint8_t* vs = v + static_cast<ptrdiff_t>(row / 2) * strideV;
        uint32_t* d = reinterpret_cast<uint32_t*>(dst + static_cast<ptrdiff_t>(row) * dstStride);
        for (int from = 0; from < width; from += kPiece) {
            const int count = std::min(kPiece, width - from);
            // Pieces start on even pixels: each chroma sample twice, as the compiler can do
            // many at once.
            const uint8_t* uc = us + from / 2;
            const uint8_t* vc = vs + from / 2;
            for (int i = 0; i < count / 2; ++i) {
                cu[2 * i] = cu[2 * i + 1] = uc[i];
                cv[2 * i] = cv[2 * i + 1] = vc[i];
            }
            if (count & 1) {
                const int c = std::min((count - 1) / 2, lastChroma - from / 2);
                cu[count - 1] = uc[c];
                cv[count - 1] = vc[c];
            }
            convert(ys + from, cu, cv, d + from, count);
        }
    }
}

void YUV2RGB::ToBgrxSampled(const uint8_t* y, int strideY, const uint8_t* u, int strideU,
                            const uint8_t* v, int strideV, int width, const int* columns,
                            int columnCount, const int* rows, int rowCount, bool swap, uint8_t* dst,
                            int dstStride) {
    const RowConverter convert = PickRowConverter<1>();
    // The chroma sample of a column: ToBgrx gives the last column of an odd width the one
    // before it.
    const int lastChroma = width / 2 > 0 ? width / 2 - 1 : 0;
    auto chromaOf = [&](int x) { return (width & 1) && x == width - 1 ? lastChroma : x / 2; };
    // Every other column from an odd one (a picture shown at half its width, 1280 into 640):
    // the luma samples are every other byte of the row and each pixel has a chroma sample of
    // its own, next to the one before, so the row converts where it stands.
    bool halved = !swap && columnCount > 0 && (columns[0] & 1);
    for (int i = 1; halved && i < columnCount; ++i)
        halved = columns[i] == columns[0] + 2 * i;
    const RowConverter convertHalved = PickRowConverter<2>();
    uint8_t luma[kPiece], cu[kPiece], cv[kPiece];
    for (int j = 0; j < rowCount; ++j) {
        uint32_t* out = reinterpret_cast<uint32_t*>(dst + static_cast<ptrdiff_t>(j) * dstStride);
        if (halved) {
            const ptrdiff_t row = rows[j], chroma = columns[0] / 2;
            convertHalved(y + row * strideY + columns[0], u + row / 2 * strideU + chroma,
                          v + row / 2 * strideV + chroma, out, columnCount);
            continue;
        }
        for (int from = 0; from < columnCount; from += kPiece) {
            const int count = std::min(kPiece, columnCount - from);
            const int* picked = columns + from;
            if (!swap) {
                const uint8_t* ys = y + static_cast<ptrdiff_t>(rows[j]) * strideY;
                const uint8_t* us = u + static_cast<ptrdiff_t>(rows[j] / 2) * strideU;
                const uint8_t* vs = v + static_cast<ptrdiff_t>(rows[j] / 2) * strideV;
                for (int i = 0; i < count; ++i) {
                    const int x = picked[i], c = chromaOf(x);
                    luma[i] = ys[x];
                    cu[i] = us[c];
                    cv[i] = vs[c];
                }
            } else {
                // After a quarter turn an output row runs down one column of the picture.
                const int x = rows[j], c = chromaOf(x);
                for (int i = 0; i < count; ++i) {
                    const ptrdiff_t row = picked[i];
                    luma[i] = y[row * strideY + x];
                    cu[i] = u[row / 2 * strideU + c];
                    cv[i] = v[row / 2 * strideV + c];
                }
            }
            convert(luma, cu, cv, out + from, count);
        }
    }
}

void YUV2RGB::PackPlanes(const uint8_t* y, int strideY, const uint8_t* u, int strideU,
                         const uint8_t* v, int strideV, uint8_t* dst, int width, int height) {
    const int cw = width / 2, ch = height / 2;
    for (int row = 0; row < height; ++row)
        std::memcpy(dst + static_cast<size_t>(row) * width,
                    y + static_cast<ptrdiff_t>(row) * strideY, width);
    uint8_t* du = dst + static_cast<size_t>(width) * height;
    uint8_t* dv = du + static_cast<size_t>(cw) * ch;
    for (int row = 0; row < ch; ++row) {
        std::memcpy(du + static_cast<size_t>(row) * cw, u + static_cast<ptrdiff_t>(row) * strideU,
                    cw);
        std::memcpy(dv + static_cast<size_t>(row) * cw, v + static_cast<ptrdiff_t>(row) * strideV,
                    cw);
    }
}

bool YUV2RGB::WriteBmp(const std::string& path, const uint8_t* bgr, int width, int height) {
    return WriteBmpFile(path, bgr, width, height, BmpRows::kBottomUp) == FileReplace::kWritten;
}
