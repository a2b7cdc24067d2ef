#include "PictureBlit.h"

#include <gtest/gtest.h>

#include "ConverterKinds.h"
#include "YUV2RGB.h"

#include <vector>

namespace {

// A marker pixel block at a known place goes through every rotation and mirror at the
// final blit and must land where MapFrameToShown puts it.
TEST(PictureBlit, MarkerLandsWhereTheFlagsSay) {
    const int w = 64, h = 48;
    std::vector<uint32_t> src(w * h, 0x000000);
    const int mx = 40, my = 8, ms = 8;
    for (int y = my; y < my + ms; ++y)
        for (int x = mx; x < mx + ms; ++x)
            src[y * w + x] = 0xFFFFFF;
    const int rotations[] = {0, kFlagRotate90, kFlagRotate180, kFlagRotate270};
    const int mirrors[] = {0, kFlagMirrorLR, kFlagMirrorUD};
    for (int rotation : rotations)
        for (int mirror : mirrors) {
            const int dw = 100, dh = 80;  // scaled as well
            std::vector<uint32_t> dst(dw * dh, 0x123456);
            BlitPicture(reinterpret_cast<const uint8_t*>(src.data()), w * 4, {0, 0, w, h}, rotation,
                        mirror, reinterpret_cast<uint8_t*>(dst.data()), dw * 4, {0, 0, dw, dh});
            double sx = 0, sy = 0;
            int n = 0;
            for (int y = 0; y < dh; ++y)
                for (int x = 0; x < dw; ++x) {
                    ASSERT_NE(dst[y * dw + x], 0x123456u);
                    if (dst[y * dw + x] == 0xFFFFFF)
                        sx += x + 0.5, sy += y + 0.5, ++n;
                }
            ASSERT_GT(n, 0);
            double ex = (mx + ms / 2.0) / w, ey = (my + ms / 2.0) / h;
            MapFrameToShown(rotation | mirror, &ex, &ey);
            EXPECT_NEAR(sx / n / dw, ex, 0.02) << rotation << " " << mirror;
            EXPECT_NEAR(sy / n / dh, ey, 0.02) << rotation << " " << mirror;
        }
}

TEST(PictureBlit, SourceAndDestinationRectanglesAreRespected) {
    const int w = 8, h = 8;
    std::vector<uint32_t> src(w * h);
    for (int i = 0; i < w * h; ++i)
        src[i] = static_cast<uint32_t>(i);
    std::vector<uint32_t> dst(10 * 10, 0xDEAD);
    // The 2x2 block at (4, 4) scaled into a 4x4 area at (3, 5).
    BlitPicture(reinterpret_cast<const uint8_t*>(src.data()), w * 4, {4, 4, 6, 6}, 0, 0,
                reinterpret_cast<uint8_t*>(dst.data()), 10 * 4, {3, 5, 7, 9});
    EXPECT_EQ(dst[5 * 10 + 3], 4u * 8 + 4);
    EXPECT_EQ(dst[8 * 10 + 6], 5u * 8 + 5);
    EXPECT_EQ(dst[5 * 10 + 2], 0xDEADu);
    EXPECT_EQ(dst[9 * 10 + 3], 0xDEADu);
}

}  // namespace

// Converting only the samples shown gives the pixels of converting the whole picture and
// then scaling it, for every turn and mirror, odd sizes and a part of the picture.
TEST(PictureBlit, PlanesStraightToTheWindowEqualConvertingFirst) {
    struct Size {
        int w, h;
    };
    for (Size size : {Size{64, 48}, Size{37, 21}}) {
        const int cw = (size.w + 1) / 2, ch = (size.h + 1) / 2;
        std::vector<uint8_t> y(size.w * size.h), u(cw * ch), v(cw * ch);
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = static_cast<uint8_t>(16 + (i * 37) % 220);
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = static_cast<uint8_t>(16 + (i * 53) % 224);
            v[i] = static_cast<uint8_t>(16 + (i * 71) % 224);
        }
        std::vector<uint8_t> whole(static_cast<size_t>(size.w) * size.h * 4);
        YUV2RGB::ToBgrx(y.data(), size.w, u.data(), cw, v.data(), cw, whole.data(), size.w * 4,
                        size.w, size.h);
        for (int rotation : {0, kFlagRotate90, kFlagRotate180, kFlagRotate270}) {
            for (int mirror : {0, kFlagMirrorLR, kFlagMirrorUD}) {
                for (PixelRect source :
                     {PixelRect{0, 0, size.w, size.h}, PixelRect{3, 2, 20, 17}}) {
                    const PixelRect dest{2, 1, 29, 23};
                    std::vector<uint8_t> a(32 * 4 * 25, 0), b(32 * 4 * 25, 0);
                    BlitPicture(whole.data(), size.w * 4, source, rotation, mirror, a.data(),
                                32 * 4, dest);
                    BlitYuvPicture(y.data(), size.w, u.data(), cw, v.data(), cw, size.w, source,
                                   rotation, mirror, b.data(), 32 * 4, dest);
                    EXPECT_TRUE(a == b) << size.w << "x" << size.h << " rotation " << rotation
                                        << " mirror " << mirror << " from " << source.left;
                }
            }
        }
    }
}

class HalfSizeBlit : public ConverterKinds {};

// A picture shown at half its size converts every other sample where it stands: for every
// width up to a few blocks of pixels (each tail length) the pixels equal converting the whole
// picture with the plain converter and then scaling it. The planes end where the picture
// ends, so a read past a row's last sample would be caught by the address checker.
TEST_P(HalfSizeBlit, EqualsConvertingFirstForEveryWidth) {
    constexpr int kHeight = 6;
    for (int w = 2; w <= 100; w += 2) {
        const int cw = w / 2, ch = kHeight / 2;
        std::vector<uint8_t> y(static_cast<size_t>(w) * kHeight), u(cw * ch), v(cw * ch);
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = static_cast<uint8_t>(i * 89 % 256);
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = static_cast<uint8_t>(i * 53 % 256);
            v[i] = static_cast<uint8_t>(255 - i * 71 % 256);
        }
        std::vector<uint8_t> whole(y.size() * 4);
        YUV2RGB::UseConverters(YUV2RGB::Converters::kPlain);
        YUV2RGB::ToBgrx(y.data(), w, u.data(), cw, v.data(), cw, whole.data(), w * 4, w, kHeight);
        YUV2RGB::UseConverters(GetParam());
        const PixelRect source{0, 0, w, kHeight}, dest{0, 0, w / 2, kHeight / 2};
        std::vector<uint8_t> a(static_cast<size_t>(w / 2) * 4 * (kHeight / 2), 0), b(a.size(), 0);
        BlitPicture(whole.data(), w * 4, source, 0, 0, a.data(), w / 2 * 4, dest);
        BlitYuvPicture(y.data(), w, u.data(), cw, v.data(), cw, w, source, 0, 0, b.data(),
                       w / 2 * 4, dest);
        EXPECT_TRUE(a == b) << "width " << w;
    }
}

INSTANTIATE_TEST_SUITE_P(Converters, HalfSizeBlit, kConverterKinds, ConverterKindName);
