#pragma once

#include <cstdint>

// Colour conversions from planar 4:2:0 pictures. Every function honours the strides it is
// given; widths and heights are even.

// RGB565 through the full-range tables; dstPitch in bytes.
void ConvertToRgb565(const uint8_t* y, int strideY, const uint8_t* v, const uint8_t* u,
                     int strideUV, uint8_t* dst, int dstPitch, int width, int height);
// Packed U, Y0, V, Y1; pitch in bytes.
void ConvertToUyvy(const uint8_t* y, int strideY, const uint8_t* u, const uint8_t* v, int strideUV,
                   uint8_t* dst, int width, int height, int pitch);
// 24-bit B, G, R through xvidcore's converter. dstStride is in pixels; a negative height
// reads the source from its bottom row up. False when xvidcore refuses the picture.
bool XvidYv12ToRgb24(uint8_t* dst, int dstStride, const uint8_t* y, const uint8_t* u,
                     const uint8_t* v, int strideY, int strideUV, int width, int height);
// Builds xvidcore's and the RGB565 tables; safe to call more than once.
void InitColorTables();
