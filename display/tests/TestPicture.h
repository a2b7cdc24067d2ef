#pragma once

#include <cstdint>
#include <vector>

// A planar 4:2:0 picture for tests, with row strides wider than the picture so that code
// that ignores strides reads the padding (filled with 0xEE) and shows it.
struct TestPicture {
    int width = 0;
    int height = 0;
    int strideY = 0;
    int strideUV = 0;
    std::vector<uint8_t> y, u, v;

    TestPicture(int w, int h, int padding = 16)
        : width(w), height(h), strideY(w + padding), strideUV(w / 2 + padding / 2) {
        y.assign(static_cast<size_t>(strideY) * h, 0xEE);
        u.assign(static_cast<size_t>(strideUV) * (h / 2), 0xEE);
        v.assign(static_cast<size_t>(strideUV) * (h / 2), 0xEE);
    }
    uint8_t& Y(int x, int row) { return y[static_cast<size_t>(row) * strideY + x]; }
    uint8_t& U(int x, int row) { return u[static_cast<size_t>(row) * strideUV + x]; }
    uint8_t& V(int x, int row) { return v[static_cast<size_t>(row) * strideUV + x]; }
    // Every pixel of the picture one colour.
    void Fill(uint8_t yy, uint8_t uu, uint8_t vv) { FillRect(0, 0, width, height, yy, uu, vv); }
    // A rectangle in pixels (even corners keep the chroma exact).
    void FillRect(int l, int t, int r, int b, uint8_t yy, uint8_t uu, uint8_t vv) {
        for (int row = t; row < b; ++row)
            for (int x = l; x < r; ++x)
                Y(x, row) = yy;
        for (int row = t / 2; row < b / 2; ++row)
            for (int x = l / 2; x < r / 2; ++x)
                U(x, row) = uu, V(x, row) = vv;
    }
    // A deterministic pattern in all three planes.
    void Pattern() {
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x)
                Y(x, row) = static_cast<uint8_t>(16 + (x * 7 + row * 3) % 220);
        for (int row = 0; row < height / 2; ++row)
            for (int x = 0; x < width / 2; ++x) {
                U(x, row) = static_cast<uint8_t>(40 + (x * 5 + row * 11) % 180);
                V(x, row) = static_cast<uint8_t>(40 + (x * 13 + row * 2) % 180);
            }
    }
};
