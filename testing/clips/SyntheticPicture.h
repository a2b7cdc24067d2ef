#pragma once

#include <cstdint>

// Draws the moving test picture every clip is made of, and reads its frame number back
// from a decoded picture. Each picture shows a bright block that moves with the frame
// number over a drifting background, and a row of black and white cells at the top left:
// 16 cells with the frame number (most significant bit first) followed by 4 cells with a
// tag (the channel, say), so a decoded picture tells which frame of which clip it is.
class SyntheticPicture {
public:
    static constexpr int kCell = 8;    // cell size in pixels
    static constexpr int kOrigin = 4;  // top-left corner of the cell row
    static constexpr int kNumberBits = 16;
    static constexpr int kTagBits = 4;
    static constexpr int kMinWidth = kOrigin + (kNumberBits + kTagBits) * kCell;
    static constexpr int kMinHeight = kOrigin + kCell;

    // Fills 4:2:0 planes of a width x height picture (even sizes).
    static void Draw(int frameNumber, int tag, int width, int height, uint8_t* y, int yStride,
                     uint8_t* u, int uStride, uint8_t* v, int vStride);

    // The frame number in a decoded luma plane, or -1 when the cells cannot be read
    // (picture too small, a cell that is neither clearly dark nor clearly bright, or a dark
    // picture without the drifting background under its cells).
    // `tag` receives the tag when not null.
    static int ReadFrameNumber(const uint8_t* y, int yStride, int width, int height,
                               int* tag = nullptr);
};
