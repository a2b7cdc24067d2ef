/*
 * Checks the picture conversions against libswscale's BT.601 limited-range output within a small
 * tolerance, and checks the RGB565 and UYVY converters byte by byte with padded strides. The Xvid
 * RGB24 tests cover strides, flips and bad arguments. The YUV2RGB tests check its table-driven
 * snapshot conversion, require the 32-bit window conversion to give the same bytes for every luma
 * and chroma combination under each converter kind, and check the BMP file layout. Reference
 * converts with slack rows and then strips them, so MaxDifference can compare tight rows.
 */
#include "ColorConvert.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ConverterKinds.h"
#include "TestPicture.h"
#include "TestSupport.h"
#include "YUV2RGB.h"

namespace {

// libswscale's BT.601 limited-range conversion of the picture to `format` (tight rows).
std::vector<uint8_t> Reference(TestPicture& pic, AVPixelFormat format, int bytesPerPixel) {
    // Same size in and out with point sampling means nothing is scaled, and accurate rounding
    // keeps libswscale close to the fixed-point tables.
    SwsContext* sws =
        sws_getContext(pic.width, pic.height, AV_PIX_FMT_YUV420P, pic.width, pic.height, format,
                       SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
    // returning void.
    EXPECT_NE(sws, nullptr);
    // libswscale's own SIMD paths write past narrow rows: give it slack, then keep the pixels.
    const int row = pic.width * bytesPerPixel;
    const int slackRow = row + 64;
    // For 176 pixels of BGRA a row is 704 bytes and its slack row 768; one spare row below the
    // last covers writes past the final row.
    std::vector<uint8_t> wide(static_cast<size_t>(slackRow) * (pic.height + 1));
    const uint8_t* src[3] = {pic.y.data(), pic.u.data(), pic.v.data()};
    const int srcStride[3] = {pic.strideY, pic.strideUV, pic.strideUV};
    uint8_t* dst[1] = {wide.data()};
    const int dstStride[1] = {slackRow};
    sws_scale(sws, src, srcStride, 0, pic.height, dst, dstStride);
    sws_freeContext(sws);
    std::vector<uint8_t> out;
    for (int y = 0; y < pic.height; ++y)
        out.insert(out.end(), wide.begin() + y * slackRow, wide.begin() + y * slackRow + row);
    return out;
}

// Walks whole pixels of `bpp` bytes and compares only their first `compare` bytes, so a 4-byte
// pixel compared on 3 ignores alpha; `b` must be at least as long as `a`.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int bpp,
                  int compare) {
    int worst = 0;
    for (size_t i = 0; i + bpp <= a.size(); i += bpp)
        for (int k = 0; k < compare; ++k)
            worst = std::max(worst, std::abs(a[i + k] - b[i + k]));
    return worst;
}

TEST(ColorConvert, BgrxMatchesLibswscaleWithPaddedStrides) {
    TestPicture pic(176, 144, 48);
    pic.Pattern();
    std::vector<uint8_t> ours(176 * 144 * 4);
    YUV2RGB::ToBgrx(pic.y.data(), pic.strideY, pic.u.data(), pic.strideUV, pic.v.data(),
                    pic.strideUV, ours.data(), 176 * 4, 176, 144);
    // Colour bytes may differ by up to 3 from libswscale; alpha is checked separately as exactly
    // 255.
    EXPECT_LE(MaxDifference(ours, Reference(pic, AV_PIX_FMT_BGRA, 4), 4, 3), 3);
    for (size_t i = 3; i < ours.size(); i += 4)
        ASSERT_EQ(ours[i], 255);
}

TEST(ColorConvert, XvidRgb24MatchesLibswscaleAndHonoursStrides) {
    TestPicture pic(352, 288, 64);
    pic.Pattern();
    // The stride is in pixels: each output row takes 362 * 3 bytes, of which 352 * 3 hold the
    // picture.
    const int dstStride = 352 + 10;  // pixels, wider than the picture
    std::vector<uint8_t> ours(static_cast<size_t>(dstStride) * 288 * 3, 0x5A);
    ASSERT_TRUE(XvidYv12ToRgb24(ours.data(), dstStride, pic.y.data(), pic.u.data(), pic.v.data(),
                                pic.strideY, pic.strideUV, 352, 288));
    std::vector<uint8_t> tight;
    for (int row = 0; row < 288; ++row)
        tight.insert(tight.end(), ours.begin() + row * dstStride * 3,
                     ours.begin() + row * dstStride * 3 + 352 * 3);
    // The rows are made tight first so that the padding bytes are not compared with libswscale's
    // tight reference.
    EXPECT_LE(MaxDifference(tight, Reference(pic, AV_PIX_FMT_BGR24, 3), 3, 3), 4);
    // The bytes past each row stay as they were.
    EXPECT_EQ(ours[352 * 3], 0x5A);
}

TEST(ColorConvert, XvidStaysInsideTightBuffersOfAnyEvenWidth) {
    // Widths that are not a multiple of 16, into buffers with no slack at all: a converter
    // that writes whole 16-pixel columns would run past the end (ASan builds catch it).
    for (int width : {2, 14, 18, 174, 178}) {
        TestPicture pic(width, 6, 4);
        pic.Pattern();
        std::vector<uint8_t> ours(static_cast<size_t>(width) * 6 * 3);
        // The destination stride equals the width, so the buffer ends exactly at the last pixel of
        // row 5.
        ASSERT_TRUE(XvidYv12ToRgb24(ours.data(), width, pic.y.data(), pic.u.data(), pic.v.data(),
                                    pic.strideY, pic.strideUV, width, 6))
            << width;
        EXPECT_LE(MaxDifference(ours, Reference(pic, AV_PIX_FMT_BGR24, 3), 3, 3), 4) << width;
    }
}

TEST(ColorConvert, XvidNegativeHeightFlipsThePicture) {
    TestPicture pic(64, 32);
    pic.Pattern();
    std::vector<uint8_t> up(64 * 32 * 3), down(64 * 32 * 3);
    ASSERT_TRUE(XvidYv12ToRgb24(up.data(), 64, pic.y.data(), pic.u.data(), pic.v.data(),
                                pic.strideY, pic.strideUV, 64, 32));
    ASSERT_TRUE(XvidYv12ToRgb24(down.data(), 64, pic.y.data(), pic.u.data(), pic.v.data(),
                                pic.strideY, pic.strideUV, 64, -32));
    // A negative height writes the same rows in reverse order: source row r lands in output row 31
    // - r.
    for (int row = 0; row < 32; ++row)
        ASSERT_EQ(0, std::memcmp(&up[row * 64 * 3], &down[(31 - row) * 64 * 3], 64 * 3)) << row;
}

TEST(ColorConvert, XvidRefusesBadArguments) {
    TestPicture pic(64, 32);
    std::vector<uint8_t> out(64 * 32 * 3);
    // A null destination, a zero width and an odd width (63) are each refused.
    EXPECT_FALSE(
        XvidYv12ToRgb24(nullptr, 64, pic.y.data(), pic.u.data(), pic.v.data(), 64, 32, 64, 32));
    EXPECT_FALSE(
        XvidYv12ToRgb24(out.data(), 64, pic.y.data(), pic.u.data(), pic.v.data(), 64, 32, 0, 32));
    EXPECT_FALSE(
        XvidYv12ToRgb24(out.data(), 64, pic.y.data(), pic.u.data(), pic.v.data(), 64, 32, 63, 32));
}

TEST(ColorConvert, Rgb565SaturatesAndHonoursStrides) {
    struct Case {
        uint8_t y, u, v;
        uint16_t expected;
    } cases[] = {
        {255, 128, 128, 0xFFFF},
        {0, 128, 128, 0x0000},
        {255, 128, 255, static_cast<uint16_t>(0xF800 | (((255 - 90) >> 2) << 5) | (255 >> 3))},
    };
    for (const Case& c : cases) {
        TestPicture pic(32, 4, 32);
        pic.Fill(c.y, c.u, c.v);
        std::vector<uint8_t> out(32 * 2 * 4 + 64, 0);
        // The chroma planes are passed V first, then U; rows are 80 bytes apart, 16 more than 32
        // pixels take.
        ConvertToRgb565(pic.y.data(), pic.strideY, pic.v.data(), pic.u.data(), pic.strideUV,
                        out.data(), 32 * 2 + 16, 32, 4);
        for (int row = 0; row < 4; ++row)
            for (int x = 0; x < 32; ++x) {
                const uint16_t px =
                    static_cast<uint16_t>(out[row * 80 + x * 2] | (out[row * 80 + x * 2 + 1] << 8));
                ASSERT_EQ(px >> 11, c.expected >> 11) << int(c.y) << " " << int(c.v);
                ASSERT_EQ(px & 0x1F, c.expected & 0x1F);
            }
    }
}

TEST(ColorConvert, UyvyPacksPairsAndHonoursStrides) {
    TestPicture pic(32, 4, 16);
    pic.Pattern();
    const int pitch = 32 * 2 + 8;
    std::vector<uint8_t> out(pitch * 4, 0);
    ConvertToUyvy(pic.y.data(), pic.strideY, pic.u.data(), pic.v.data(), pic.strideUV, out.data(),
                  32, 4, pitch);
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 32; x += 2) {
            // Each pixel pair packs into four bytes, U, Y0, V, Y1, and shares the chroma sample at
            // (x / 2, row / 2).
            const uint8_t* q = &out[row * pitch + x * 2];
            ASSERT_EQ(q[0], pic.U(x / 2, row / 2));
            ASSERT_EQ(q[1], pic.Y(x, row));
            ASSERT_EQ(q[2], pic.V(x / 2, row / 2));
            ASSERT_EQ(q[3], pic.Y(x + 1, row));
        }
}

// With neutral chroma, luma 235 gives (235 - 16) * 76309 = 16711671, which shifts down to 254
// because it is 9 short of 255 * 65536; luma 16 gives 0.
TEST(YUV2RGB, BlackAndNearWhiteAndRowOrder) {
    YUV2RGB converter;
    std::vector<uint8_t> y(8 * 2, 16), u(4, 128), v(4, 128), out(8 * 2 * 3);
    for (int x = 0; x < 8; ++x)
        y[x] = 235;  // first row near white, second black
    converter.ToRgb24(y.data(), u.data(), v.data(), out.data(), 8, 2);
    // Bottom-up: the first source row is the last output row.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[8 * 3], 254);
    EXPECT_EQ(out[8 * 3 + 1], 254);
    EXPECT_EQ(out[8 * 3 + 2], 254);
}

class BgrxConversion : public ConverterKinds {};

// Every luma value with every chroma pair once: the window's conversion gives the bytes of the
// table-driven snapshot conversion for all of them.
TEST_P(BgrxConversion, EqualsTheSnapshotConversionForEverySample) {
    // 2048 * 2048 chroma samples are 64 * 65536, so each (U, V) pair occurs 64 times, and those 64
    // samples' four luma values k % 64 * 4 + q run through 0 to 255.
    constexpr int kSide = 4096, kChromaSide = kSide / 2;
    std::vector<uint8_t> y(kSide * kSide), u(kChromaSide * kChromaSide), v(u.size());
    for (int cy = 0; cy < kChromaSide; ++cy) {
        for (int cx = 0; cx < kChromaSide; ++cx) {
            // 64 chroma samples of each pair, whose four pixels take 256 luma values.
            const int k = cy * kChromaSide + cx;
            // k / 64 counts pairs from 0 to 65535: U is its low byte and V its high byte.
            u[k] = static_cast<uint8_t>(k / 64 % 256);
            v[k] = static_cast<uint8_t>(k / 64 / 256);
            for (int q = 0; q < 4; ++q)
                y[(2 * cy + q / 2) * kSide + 2 * cx + q % 2] = static_cast<uint8_t>(k % 64 * 4 + q);
        }
    }
    std::vector<uint8_t> bgrx(y.size() * 4), bgr(y.size() * 3);
    YUV2RGB::ToBgrx(y.data(), kSide, u.data(), kChromaSide, v.data(), kChromaSide, bgrx.data(),
                    kSide * 4, kSide, kSide);
    YUV2RGB().ToRgb24(y.data(), u.data(), v.data(), bgr.data(), kSide, kSide);
    int wrong = 0;
    // Stops after five mismatches so that a broken converter does not flood the log with millions
    // of failures.
    for (int row = 0; row < kSide && wrong < 5; ++row) {
        const uint8_t* a = bgrx.data() + static_cast<size_t>(row) * kSide * 4;
        // ToRgb24 is bottom-up, so 32-bit row `row` matches snapshot row kSide - 1 - row.
        const uint8_t* b = bgr.data() + static_cast<size_t>(kSide - 1 - row) * kSide * 3;
        for (int x = 0; x < kSide && wrong < 5; ++x) {
            const bool same = a[4 * x] == b[3 * x] && a[4 * x + 1] == b[3 * x + 1] &&
                              a[4 * x + 2] == b[3 * x + 2] && a[4 * x + 3] == 255;
            if (!same) {
                ++wrong;
                ADD_FAILURE() << "pixel " << x << "," << row;
            }
        }
    }
}

// The whole-range comparison runs once for each converter kind in kConverterKinds.
INSTANTIATE_TEST_SUITE_P(Converters, BgrxConversion, kConverterKinds, ConverterKindName);

TEST(YUV2RGB, BmpHeaderAndSizeOf640x480) {
    testsupport::TempDir dir;
    std::vector<uint8_t> bgr(640 * 480 * 3, 7);
    ASSERT_TRUE(YUV2RGB::WriteBmp(dir.file("a.bmp"), bgr.data(), 640, 480));
    std::vector<uint8_t> file = testsupport::ReadFileBytes(dir.file("a.bmp"));
    // 54 header bytes plus 640 * 480 * 3 = 921600 pixel bytes; 1920-byte rows are already a
    // multiple of 4, so there is no padding.
    ASSERT_EQ(file.size(), 921654u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    auto le32 = [&](size_t at) {
        return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24;
    };
    // These offsets are the standard BMP header fields: file size, pixel data offset, info header
    // size 40, width, positive height for bottom-up rows, and 24 bits per pixel at offset 28.
    EXPECT_EQ(le32(2), 921654);
    EXPECT_EQ(le32(10), 54);
    EXPECT_EQ(le32(14), 40);
    EXPECT_EQ(le32(18), 640);
    EXPECT_EQ(le32(22), 480);
    EXPECT_EQ(file[28], 24);
}

TEST(YUV2RGB, BmpRowsArePaddedToFourBytes) {
    testsupport::TempDir dir;
    const int w = 30, h = 3;  // 90 bytes a row, padded to 92
    std::vector<uint8_t> bgr(w * h * 3);
    for (size_t i = 0; i < bgr.size(); ++i)
        bgr[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(YUV2RGB::WriteBmp(dir.file("p.bmp"), bgr.data(), w, h));
    std::vector<uint8_t> file = testsupport::ReadFileBytes(dir.file("p.bmp"));
    ASSERT_EQ(file.size(), 54u + 92 * 3);
    EXPECT_EQ(file[2] | file[3] << 8, 54 + 92 * 3);
    // The image size field at offset 34 counts padded rows: 92 * 3 = 276.
    EXPECT_EQ(file[34] | file[35] << 8, 92 * 3);
    for (int row = 0; row < h; ++row) {
        // Rows are written in the order given, since the input is already bottom-up; the two bytes
        // after each row's 90 are zero padding.
        EXPECT_EQ(0, std::memcmp(&file[54 + row * 92], &bgr[row * 90], 90));
        EXPECT_EQ(file[54 + row * 92 + 90], 0);
        EXPECT_EQ(file[54 + row * 92 + 91], 0);
    }
}

TEST(YUV2RGB, BmpRefusesBadArguments) {
    testsupport::TempDir dir;
    std::vector<uint8_t> bgr(12);
    // An empty path, null pixels, a zero width and a path in a directory that does not exist all
    // return false.
    EXPECT_FALSE(YUV2RGB::WriteBmp("", bgr.data(), 2, 2));
    EXPECT_FALSE(YUV2RGB::WriteBmp(dir.file("x.bmp"), nullptr, 2, 2));
    EXPECT_FALSE(YUV2RGB::WriteBmp(dir.file("x.bmp"), bgr.data(), 0, 2));
    EXPECT_FALSE(YUV2RGB::WriteBmp(dir.path() + "missing/x.bmp", bgr.data(), 2, 2));
}

}  // namespace
