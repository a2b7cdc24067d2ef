#include "YUV2RGB.h"

#include <algorithm>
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

template <int lumaStep>
__attribute__((target("avx2"))) void PixelsOfSamplesAvx2(const uint8_t* luma, const uint8_t* cu,
                                                         const uint8_t* cv, uint32_t* out,
                                                         int count) {
    PixelsOfSamples<lumaStep>(luma, cu, cv, out, count);
}

template <int lumaStep>
void PixelsOfSamplesPlain(const uint8_t* luma, const uint8_t* cu, const uint8_t* cv, uint32_t* out,
                          int count) {
    PixelsOfSamples<lumaStep>(luma, cu, cv, out, count);
}

// The converter for luma samples next to each other (1) or every other one (2), for this
// processor.
template <int lumaStep>
RowConverter PickRowConverter() {
    static const RowConverter chosen = __builtin_cpu_supports("avx2")
                                           ? PixelsOfSamplesAvx2<lumaStep>
                                           : PixelsOfSamplesPlain<lumaStep>;
    return chosen;
}

// Rows of samples gathered before they are converted, in pieces of this many pixels.
constexpr int kPiece = 512;

}  // namespace

YUV2RGB::YUV2RGB() {
    GetTables();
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
            for (int i = 0; i < count; ++i) {
                const int c = std::min((from + i) / 2, lastChroma);
                cu[i] = us[c];
                cv[i] = vs[c];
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
