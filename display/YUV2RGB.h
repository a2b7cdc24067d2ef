#pragma once

#include <cstdint>
#include <string>

// BT.601 limited-range conversions from planar 4:2:0 (16.16 fixed point, table driven) and
// the 24-bit BMP writer used for snapshots. The tables are process-wide, built by the first
// object made.
class YUV2RGB {
public:
    YUV2RGB();
    virtual ~YUV2RGB() = default;

    // The row converters the conversions to 32-bit pixels may use: the plain ones, or the
    // processor's AVX2 or AVX-512 ones where it has them (the same bytes, faster). The widest
    // the processor has is used unless tests ask for less.
    enum class Converters { kPlain, kAvx2, kAvx512 };
    // Uses at most `most`; returns whether the processor has it.
    static bool UseConverters(Converters most);

    // Tightly packed planes (Y rows of width, chroma rows of width / 2) to B, G, R bytes, the
    // first source row written last (bottom-up, as a bitmap file stores it).
    void ToRgb24(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst, int width,
                 int height) const;
    // Planes with their strides to 32-bit pixels (B, G, R, 255), top row first.
    static void ToBgrx(const uint8_t* y, int strideY, const uint8_t* u, int strideU,
                       const uint8_t* v, int strideV, uint8_t* dst, int dstStride, int width,
                       int height);
    // The picture samples at (columns[i], rows[j]) of a picture `width` samples wide (with
    // `swap`, at (rows[j], columns[i])) as 32-bit pixels, output row j at dst + j * dstStride:
    // the same pixels ToBgrx gives for those samples, converting nothing else.
    static void ToBgrxSampled(const uint8_t* y, int strideY, const uint8_t* u, int strideU,
                              const uint8_t* v, int strideV, int width, const int* columns,
                              int columnCount, const int* rows, int rowCount, bool swap,
                              uint8_t* dst, int dstStride);
    // Copies the planes into one buffer: Y (width * height), U (width/2 * height/2) at
    // width * height, V at width * height * 5/4.
    static void PackPlanes(const uint8_t* y, int strideY, const uint8_t* u, int strideU,
                           const uint8_t* v, int strideV, uint8_t* dst, int width, int height);
    // A bottom-up 24-bit picture as a BMP file (WriteBmpFile); rows are padded to a multiple
    // of 4 bytes, and a file that cannot be written whole leaves what was there before.
    static bool WriteBmp(const std::string& path, const uint8_t* bgr, int width, int height);
};
