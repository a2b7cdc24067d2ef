#include "YUV2RGB.h"

#include <cstddef>
#include <cstring>

#include "BmpFile.h"

namespace {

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
            luma[v] = (v - 16) * 76309;
            redV[v] = (v - 128) * 104597;
            blueU[v] = (v - 128) * 132201;
            greenU[v] = (v - 128) * 25675;
            greenV[v] = (v - 128) * 53279;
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
    const Tables& t = GetTables();
    auto pixel = [&t](int32_t l, int32_t b, int32_t g, int32_t r) {
        return static_cast<uint32_t>(t.clip[(l + b) >> 16]) |
               static_cast<uint32_t>(t.clip[(l + g) >> 16]) << 8 |
               static_cast<uint32_t>(t.clip[(l + r) >> 16]) << 16 | 0xFF000000u;
    };
    // Two rows share each chroma sample: convert them together.
    for (int row = 0; row < height; row += 2) {
        const bool pair = row + 1 < height;
        const uint8_t* y0 = y + static_cast<ptrdiff_t>(row) * strideY;
        const uint8_t* y1 = pair ? y0 + strideY : y0;
        const uint8_t* us = u + static_cast<ptrdiff_t>(row / 2) * strideU;
        const uint8_t* vs = v + static_cast<ptrdiff_t>(row / 2) * strideV;
        uint32_t* d0 = reinterpret_cast<uint32_t*>(dst + static_cast<ptrdiff_t>(row) * dstStride);
        uint32_t* d1 =
            pair ? reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(d0) + dstStride) : d0;
        int x = 0;
        for (; x + 1 < width; x += 2) {
            const int c = x / 2;
            const int32_t b = t.blueU[us[c]];
            const int32_t g = -t.greenU[us[c]] - t.greenV[vs[c]];
            const int32_t r = t.redV[vs[c]];
            d0[x] = pixel(t.luma[y0[x]], b, g, r);
            d0[x + 1] = pixel(t.luma[y0[x + 1]], b, g, r);
            d1[x] = pixel(t.luma[y1[x]], b, g, r);
            d1[x + 1] = pixel(t.luma[y1[x + 1]], b, g, r);
        }
        if (x < width) {  // odd width: the last pixel shares the previous chroma sample
            const int c = width / 2 > 0 ? width / 2 - 1 : 0;
            const int32_t b = t.blueU[us[c]];
            const int32_t g = -t.greenU[us[c]] - t.greenV[vs[c]];
            const int32_t r = t.redV[vs[c]];
            d0[x] = pixel(t.luma[y0[x]], b, g, r);
            d1[x] = pixel(t.luma[y1[x]], b, g, r);
        }
    }
}

void YUV2RGB::ToBgrxSampled(const uint8_t* y, int strideY, const uint8_t* u, int strideU,
                            const uint8_t* v, int strideV, int width, const int* columns,
                            int columnCount, const int* rows, int rowCount, bool swap, uint8_t* dst,
                            int dstStride) {
    const Tables& t = GetTables();
    // The chroma sample of a column: ToBgrx gives the last column of an odd width the one
    // before it.
    const int lastChroma = width / 2 > 0 ? width / 2 - 1 : 0;
    auto chromaOf = [&](int x) { return (width & 1) && x == width - 1 ? lastChroma : x / 2; };
    auto pixel = [&](int x, int yRow) {
        const uint8_t l = y[static_cast<ptrdiff_t>(yRow) * strideY + x];
        const ptrdiff_t c = static_cast<ptrdiff_t>(yRow / 2);
        const int cx = chromaOf(x);
        const uint8_t cu = u[c * strideU + cx], cv = v[c * strideV + cx];
        const int32_t lum = t.luma[l];
        return static_cast<uint32_t>(t.clip[(lum + t.blueU[cu]) >> 16]) |
               static_cast<uint32_t>(t.clip[(lum - t.greenU[cu] - t.greenV[cv]) >> 16]) << 8 |
               static_cast<uint32_t>(t.clip[(lum + t.redV[cv]) >> 16]) << 16 | 0xFF000000u;
    };
    for (int j = 0; j < rowCount; ++j) {
        uint32_t* out = reinterpret_cast<uint32_t*>(dst + static_cast<ptrdiff_t>(j) * dstStride);
        if (!swap) {
            const int row = rows[j];
            for (int i = 0; i < columnCount; ++i)
                out[i] = pixel(columns[i], row);
        } else {
            const int x = rows[j];
            for (int i = 0; i < columnCount; ++i)
                out[i] = pixel(x, columns[i]);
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
