/*
 * Converts planar 4:2:0 pictures to RGB565, packed UYVY and 24-bit B, G, R. The RGB565 path uses
 * lookup tables built on first use. The 24-bit path gives xvidcore's converter a repacked, padded
 * YV12 copy and copies the wanted columns back. XvidYv12ToRgb24 calls InitColorTables itself, so
 * it returns false if xvidcore's global init failed.
 */
#include "ColorConvert.h"

#include <xvid.h>
#include <cstddef>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Per-chroma-value colour offsets, centred on 128, plus clamping tables that turn a
// luma-plus-offset sum straight into RGB565 bits.
struct Rgb565Tables {
    int redV[256];
    int greenV[256];
    int greenU[256];
    int blueU[256];
    uint16_t redStore[768], greenStore[768], blueStore[768];
    // The sums stay inside that range: the lowest is luma 0 with blueU[0] = -226, and the highest
    // is luma 255 with blueU[255] = 225, giving 480.
    const uint16_t* red;  // valid for -256 .. 511
    const uint16_t* green;
    const uint16_t* blue;

    Rgb565Tables() {
        for (int v = 0; v < 256; ++v) {
            const int c = v - 128;
            redV[v] = static_cast<int>(c * 1.4013377926421404);
            greenV[v] = static_cast<int>(c * -0.7136038186157518);
            greenU[v] = static_cast<int>(c * -0.34441087613293053);
            blueU[v] = static_cast<int>(c * 1.7734138972809665);
        }
        // The shifts follow from the masks 0xF800, 0x07E0 and 0x001F.
        for (int i = -256; i < 512; ++i) {
            // For example luma 200 with V 255 gives 200 + 177 = 377, clamped to 255, so redStore
            // holds 31 << 11 = 0xF800.
            const int v = i < 0 ? 0 : (i > 255 ? 255 : i);
            redStore[i + 256] = static_cast<uint16_t>((v >> 3) << 11);
            greenStore[i + 256] = static_cast<uint16_t>((v >> 2) << 5);
            blueStore[i + 256] = static_cast<uint16_t>(v >> 3);
        }
        red = redStore + 256;
        green = greenStore + 256;
        blue = blueStore + 256;
    }
};

const Rgb565Tables& Rgb565() {
    // A function-local static is built once, on the first call, even when several threads call at
    // once.
    static const Rgb565Tables tables;
    return tables;
}

std::once_flag g_xvidOnce;
bool g_xvidReady = false;

void InitXvid() {
    xvid_gbl_init_t init;
    std::memset(&init, 0, sizeof init);
    init.version = XVID_VERSION;
    g_xvidReady = xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr) >= 0;
}

}  // namespace

void InitColorTables() {
    Rgb565();
    std::call_once(g_xvidOnce, InitXvid);
}

void ConvertToRgb565(const uint8_t* y, int strideY, const uint8_t* v, const uint8_t* u,
                     int strideUV, uint8_t* dst, int dstPitch, int width, int height) {
    const Rgb565Tables& t = Rgb565();
    for (int row = 0; row < height; ++row) {
        const uint8_t* ys = y + static_cast<ptrdiff_t>(row) * strideY;
        // Each chroma sample serves a 2x2 block of pixels, so chroma rows and columns are halved.
        const uint8_t* us = u + static_cast<ptrdiff_t>(row / 2) * strideUV;
        const uint8_t* vs = v + static_cast<ptrdiff_t>(row / 2) * strideUV;
        uint16_t* d = reinterpret_cast<uint16_t*>(dst + static_cast<ptrdiff_t>(row) * dstPitch);
        for (int x = 0; x < width; ++x) {
            const int r = t.redV[vs[x / 2]];
            const int g = t.greenU[us[x / 2]] + t.greenV[vs[x / 2]];
            const int b = t.blueU[us[x / 2]];
            const int l = ys[x];
            // Luma is not offset by 16, so the conversion is full range; each pixel is stored as
            // one 16-bit word in native byte order.
            d[x] = t.red[l + r] | t.green[l + g] | t.blue[l + b];
        }
    }
}

void ConvertToUyvy(const uint8_t* y, int strideY, const uint8_t* u, const uint8_t* v, int strideUV,
                   uint8_t* dst, int width, int height, int pitch) {
    for (int row = 0; row < height; ++row) {
        const uint8_t* ys = y + static_cast<ptrdiff_t>(row) * strideY;
        const uint8_t* us = u + static_cast<ptrdiff_t>(row / 2) * strideUV;
        const uint8_t* vs = v + static_cast<ptrdiff_t>(row / 2) * strideUV;
        uint8_t* d = dst + static_cast<ptrdiff_t>(row) * pitch;
        // Each pair of pixels becomes four bytes; an odd last column is left out.
        for (int x = 0; x + 1 < width; x += 2) {
            d[0] = us[x / 2];
            d[1] = ys[x];
            d[2] = vs[x / 2];
            d[3] = ys[x + 1];
            d += 4;
        }
    }
}

bool XvidYv12ToRgb24(uint8_t* dst, int dstStride, const uint8_t* y, const uint8_t* u,
                     const uint8_t* v, int strideY, int strideUV, int width, int height) {
    InitColorTables();
    const int h = std::abs(height);
    // Both sides must be even because chroma covers pixel pairs. dstStride counts pixels, so it
    // can't be less than the width.
    if (!g_xvidReady || !dst || !y || !u || !v || width <= 0 || h <= 0 || (width & 1) || (h & 1) ||
        dstStride < width)
        return false;
    // xvidcore reads one contiguous YV12 block and converts whole 16-pixel columns, writing
    // past the end of a row whose width is not a multiple of 16. So the planes are repacked,
    // padded to that multiple by repeating the last column, converted into scratch rows of the
    // padded width, and only `width` pixels of each row are copied out.
    const int padded = (width + 15) & ~15;
    // For width 100, padded is 112, and the chroma planes are 50 wide, padded to 56.
    const int cw = width / 2, ch = h / 2, pcw = padded / 2;
    // Scratch buffers are kept per thread and reused by later calls on that thread, so concurrent
    // calls never share them.
    thread_local std::vector<uint8_t> packed;
    thread_local std::vector<uint8_t> rgb;
    const size_t ySize = static_cast<size_t>(padded) * h;
    packed.resize(ySize * 3 / 2);
    rgb.resize(ySize * 3);
    // The V plane follows luma and U follows V, the YV12 order xvidcore is told to read.
    uint8_t* pv = packed.data() + ySize;
    uint8_t* pu = pv + ySize / 4;
    auto copyRow = [](uint8_t* out, const uint8_t* in, int n, int total) {
        std::memcpy(out, in, static_cast<size_t>(n));
        // n is at least 1 here because the width is even and positive, so in[n - 1] is the row's
        // last real pixel.
        std::memset(out + n, in[n - 1], static_cast<size_t>(total - n));
    };
    for (int row = 0; row < h; ++row) {
        // A negative height reads the source from its bottom row up.
        const int src = height < 0 ? h - 1 - row : row;
        copyRow(packed.data() + static_cast<size_t>(row) * padded,
                y + static_cast<ptrdiff_t>(src) * strideY, width, padded);
    }
    for (int row = 0; row < ch; ++row) {
        const int src = height < 0 ? ch - 1 - row : row;
        copyRow(pv + static_cast<size_t>(row) * pcw, v + static_cast<ptrdiff_t>(src) * strideUV, cw,
                pcw);
        copyRow(pu + static_cast<size_t>(row) * pcw, u + static_cast<ptrdiff_t>(src) * strideUV, cw,
                pcw);
    }
    xvid_gbl_convert_t convert;
    std::memset(&convert, 0, sizeof convert);
    convert.version = XVID_VERSION;
    convert.input.csp = XVID_CSP_YV12;
    convert.input.plane[0] = packed.data();
    convert.input.stride[0] = padded;
    convert.output.csp = XVID_CSP_BGR;
    convert.output.plane[0] = rgb.data();
    convert.output.stride[0] = padded * 3;
    convert.width = padded;
    convert.height = h;
    if (xvid_global(nullptr, XVID_GBL_CONVERT, &convert, nullptr) < 0)
        return false;
    for (int row = 0; row < h; ++row)
        std::memcpy(dst + static_cast<size_t>(row) * dstStride * 3,
                    rgb.data() + static_cast<size_t>(row) * padded * 3,
                    static_cast<size_t>(width) * 3);
    return true;
}
