#include "SyntheticPicture.h"

#include <algorithm>

namespace {

constexpr uint8_t kDark = 16;
constexpr uint8_t kBright = 235;

void FillCell(uint8_t* y, int stride, int x0, int y0, uint8_t value) {
    for (int r = 0; r < SyntheticPicture::kCell; ++r) {
        std::fill_n(y + (y0 + r) * stride + x0, SyntheticPicture::kCell, value);
    }
}

}  // namespace

void SyntheticPicture::Draw(int frameNumber, int tag, int width, int height, uint8_t* y,
                            int yStride, uint8_t* u, int uStride, uint8_t* v, int vStride) {
    // Background: a diagonal ramp that drifts two steps per frame.
    for (int r = 0; r < height; ++r) {
        uint8_t* row = y + r * yStride;
        for (int c = 0; c < width; ++c)
            row[c] = static_cast<uint8_t>(48 + ((c + r + 2 * frameNumber) & 127));
    }
    const int cw = width / 2, ch = height / 2;
    for (int r = 0; r < ch; ++r) {
        std::fill_n(u + r * uStride, cw, static_cast<uint8_t>(96 + (tag & 15) * 4));
        std::fill_n(v + r * vStride, cw, static_cast<uint8_t>(96 + ((frameNumber / 4) & 63)));
    }

    // The moving block, a quarter of the smaller side, bouncing left and right.
    const int side = std::max(8, std::min(width, height) / 4) & ~1;
    const int travel = std::max(1, width - side);
    int pos = (frameNumber * 4) % (2 * travel);
    if (pos >= travel)
        pos = 2 * travel - pos;
    const int top = std::min(height - side, std::max(kMinHeight + 2, height / 2 - side / 2)) & ~1;
    for (int r = std::max(0, top); r < std::min(height, top + side); ++r) {
        std::fill_n(y + r * yStride + pos, std::min(side, width - pos), kBright);
    }

    if (width < kMinWidth || height < kMinHeight)
        return;
    const unsigned number = static_cast<unsigned>(frameNumber);
    for (int bit = 0; bit < kNumberBits; ++bit) {
        bool on = (number >> (kNumberBits - 1 - bit)) & 1;
        FillCell(y, yStride, kOrigin + bit * kCell, kOrigin, on ? kBright : kDark);
    }
    for (int bit = 0; bit < kTagBits; ++bit) {
        bool on = (static_cast<unsigned>(tag) >> (kTagBits - 1 - bit)) & 1;
        FillCell(y, yStride, kOrigin + (kNumberBits + bit) * kCell, kOrigin, on ? kBright : kDark);
    }
}

int SyntheticPicture::ReadFrameNumber(const uint8_t* y, int yStride, int width, int height,
                                      int* tag) {
    if (!y || width < kMinWidth || height < kMinHeight)
        return -1;
    int bits[kNumberBits + kTagBits];
    for (int i = 0; i < kNumberBits + kTagBits; ++i) {
        // Average the inner 4x4 pixels of the cell; coding noise stays far from the middle.
        int sum = 0;
        const int x0 = kOrigin + i * kCell + 2, y0 = kOrigin + 2;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                sum += y[(y0 + r) * yStride + x0 + c];
        }
        const int mean = sum / 16;
        if (mean < 70) {
            bits[i] = 0;
        } else if (mean > 180) {
            bits[i] = 1;
        } else {
            return -1;
        }
    }
    // The drifting background under the cells spans its whole range over 128 columns, so
    // its mean stands near the middle whatever the frame: a dark or empty picture, whose
    // cells all read as dark, is no picture of frame 0.
    const int row = kOrigin + kCell + 4;
    if (row < height) {
        int sum = 0;
        for (int c = 0; c < 128; ++c)
            sum += y[row * yStride + c];
        if (sum / 128 < 70)
            return -1;
    }
    int number = 0, tagValue = 0;
    for (int i = 0; i < kNumberBits; ++i)
        number = (number << 1) | bits[i];
    for (int i = 0; i < kTagBits; ++i)
        tagValue = (tagValue << 1) | bits[kNumberBits + i];
    if (tag)
        *tag = tagValue;
    return number;
}
