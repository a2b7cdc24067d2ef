#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SyntheticPicture.h"

namespace {

struct Planes {
    int width, height;
    std::vector<uint8_t> y, u, v;
    Planes(int w, int h)
        : width(w),
          height(h),
          y(size_t(w) * h),
          u(size_t(w / 2) * (h / 2)),
          v(size_t(w / 2) * (h / 2)) {}
    void Draw(int frame, int tag) {
        SyntheticPicture::Draw(frame, tag, width, height, y.data(), width, u.data(), width / 2,
                               v.data(), width / 2);
    }
    int Read(int* tag) const {
        return SyntheticPicture::ReadFrameNumber(y.data(), width, width, height, tag);
    }
};

// Every frame of the background's drift, the highest number and tag, and a picture just
// large enough for the cells read back as drawn.
TEST(SyntheticPicture, ReadsTheFrameAndTagItDrew) {
    const struct {
        int width, height, frame, tag;
    } cases[] = {{320, 240, 0, 0}, {320, 240, 1, 0},      {320, 240, 63, 15},   {320, 240, 64, 8},
                 {176, 144, 0, 0}, {176, 144, 65535, 15}, {704, 576, 12345, 7}, {168, 40, 0, 0}};
    for (const auto& c : cases) {
        for (int drift = 0; drift < 64; drift += 21) {
            Planes picture(c.width, c.height);
            const int frame = c.frame == 0 || c.frame == 65535 ? c.frame : c.frame + drift;
            picture.Draw(frame, c.tag);
            int tag = -1;
            EXPECT_EQ(picture.Read(&tag), frame) << c.width << "x" << c.height;
            EXPECT_EQ(tag, c.tag) << c.width << "x" << c.height << " frame " << frame;
        }
    }
}

// A window that shows no picture has dark cells too: it is no picture of frame 0, tag 0.
TEST(SyntheticPicture, ADarkOrEmptyPictureReadsAsNone) {
    for (const uint8_t level : {uint8_t(0), uint8_t(16), uint8_t(40)}) {
        Planes picture(320, 240);
        std::fill(picture.y.begin(), picture.y.end(), level);
        EXPECT_EQ(picture.Read(nullptr), -1) << "level " << int(level);
    }
    Planes tooSmall(SyntheticPicture::kMinWidth - 2, 64);
    tooSmall.Draw(0, 0);
    EXPECT_EQ(tooSmall.Read(nullptr), -1);
}

}  // namespace
