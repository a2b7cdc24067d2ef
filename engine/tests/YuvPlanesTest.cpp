/*
 * Checks how CYuvPlanes::Take turns a decoded AVFrame into 8-bit 4:2:0 planes with pitches. Planar
 * 4:2:0 pictures are referenced in place. NV12 is split into packed U and V planes. Other layouts
 * are converted. Frames without size or pixels are refused and leave the planes empty. Each test
 * builds its frame with MakeFrame, writes known samples, calls Take, then reads the planes back
 * through Y, U, V and the pitch accessors.
 */
#include <gtest/gtest.h>

#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "YuvPlanes.h"

namespace {

// av_frame_free needs the address of a pointer, so the deleter passes its own copy; the frame and
// its buffers are freed when the test scope ends, even after a failed ASSERT.
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// Format, width and height must be set before av_frame_get_buffer allocates the planes; align 0
// lets libavutil choose the padding, so linesize can exceed width. EXPECT is used because gtest's
// ASSERT only works in functions returning void.
FramePtr MakeFrame(AVPixelFormat format, int width, int height) {
    FramePtr f(av_frame_alloc());
    f->format = format;
    f->width = width;
    f->height = height;
    EXPECT_EQ(av_frame_get_buffer(f.get(), 0), 0);
    return f;
}

TEST(YuvPlanesTest, PlanarPicturesAreUsedInPlace) {
    // The pitches must come back as the frame's own linesizes, whatever padding the allocation
    // added.
    FramePtr f = MakeFrame(AV_PIX_FMT_YUV420P, 36, 20);
    CYuvPlanes planes;
    ASSERT_TRUE(planes.Take(f.get()));
    EXPECT_EQ(planes.Y(), f->data[0]);
    EXPECT_EQ(planes.U(), f->data[1]);
    EXPECT_EQ(planes.V(), f->data[2]);
    EXPECT_EQ(planes.YPitch(), f->linesize[0]);
    EXPECT_EQ(planes.UVPitch(), f->linesize[1]);
}

// NV12 as hardware decoding hands it back: interleaved U, V pairs; odd sizes keep their
// last chroma column and row.
TEST(YuvPlanesTest, NV12IsSplitIntoTwoPlanes) {
    // Width 33 has an odd last chroma column: cw = (33+1)/2 = 17. Height 9 gives ch = 5, so the
    // last chroma row covers a single luma row.
    for (int width : {32, 33}) {
        const int height = 9;
        FramePtr f = MakeFrame(AV_PIX_FMT_NV12, width, height);
        const int cw = (width + 1) / 2, ch = (height + 1) / 2;
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                f->data[0][r * f->linesize[0] + c] = uint8_t(r * 16 + c);
        for (int r = 0; r < ch; ++r)
            for (int c = 0; c < cw; ++c) {
                // U sits at even bytes and V at odd bytes, with one rising and one falling pattern
                // so a swap shows. For width 33 at r=4, c=16: U = 10+68+16 = 94 and V = 200-84 =
                // 116.
                f->data[1][r * f->linesize[1] + 2 * c] = uint8_t(10 + r * cw + c);
                f->data[1][r * f->linesize[1] + 2 * c + 1] = uint8_t(200 - r * cw - c);
            }
        CYuvPlanes planes;
        ASSERT_TRUE(planes.Take(f.get()));
        ASSERT_EQ(planes.Width(), width);
        ASSERT_EQ(planes.Height(), height);
        // The split planes are packed without padding, so the read-back below indexes by width and
        // cw rather than by linesize.
        EXPECT_EQ(planes.YPitch(), width);
        EXPECT_EQ(planes.UVPitch(), cw);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                ASSERT_EQ(planes.Y()[r * width + c], uint8_t(r * 16 + c));
        for (int r = 0; r < ch; ++r)
            for (int c = 0; c < cw; ++c) {
                ASSERT_EQ(planes.U()[r * cw + c], uint8_t(10 + r * cw + c)) << width;
                ASSERT_EQ(planes.V()[r * cw + c], uint8_t(200 - r * cw - c)) << width;
            }
    }
}

// Other layouts (4:2:2, 4:4:4, 10-bit) come out as 8-bit 4:2:0 of the same picture.
TEST(YuvPlanesTest, OtherLayoutsAreConverted) {
    for (AVPixelFormat format : {AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV420P10LE}) {
        const int width = 48, height = 32;
        FramePtr f = MakeFrame(format, width, height);
        const bool tenBit = format == AV_PIX_FMT_YUV420P10LE;
        // Chroma is full width for 4:4:4 and half width for 4:2:2 and 4:2:0; it is half height
        // only for the 4:2:0 layouts.
        const int cw = format == AV_PIX_FMT_YUV444P ? width : width / 2;
        const int ch =
            format == AV_PIX_FMT_YUV420P10LE || format == AV_PIX_FMT_YUV420P ? height / 2 : height;
        // Ten-bit samples are stored as 16-bit words at four times the 8-bit value, so 60 becomes
        // 240 and should convert back to 60.
        auto put = [&](int plane, int r, int c, int value) {
            if (tenBit)
                reinterpret_cast<uint16_t*>(f->data[plane] + r * f->linesize[plane])[c] =
                    uint16_t(value * 4);
            else
                f->data[plane][r * f->linesize[plane] + c] = uint8_t(value);
        };
        // Luma steps from 60 to 180 at column 24; the samples checked at columns 3 and 40 lie far
        // from that edge, so scaling leaves them near their values.
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                put(0, r, c, c < width / 2 ? 60 : 180);
        for (int r = 0; r < ch; ++r)
            for (int c = 0; c < cw; ++c) {
                put(1, r, c, 100);
                put(2, r, c, 150);
            }
        CYuvPlanes planes;
        ASSERT_TRUE(planes.Take(f.get())) << format;
        ASSERT_EQ(planes.Width(), width);
        // The output is always 4:2:0, so the chroma pitch is 24 for every input layout.
        ASSERT_EQ(planes.UVPitch(), width / 2);
        // A tolerance of 2 allows for rounding in the conversion.
        EXPECT_NEAR(planes.Y()[5 * width + 3], 60, 2) << format;
        EXPECT_NEAR(planes.Y()[5 * width + 40], 180, 2) << format;
        EXPECT_NEAR(planes.U()[3 * (width / 2) + 7], 100, 2) << format;
        EXPECT_NEAR(planes.V()[3 * (width / 2) + 7], 150, 2) << format;
    }
}

TEST(YuvPlanesTest, PicturesWithoutPixelsOrSizeAreRefused) {
    CYuvPlanes planes;
    EXPECT_FALSE(planes.Take(nullptr));
    FramePtr empty(av_frame_alloc());
    EXPECT_FALSE(planes.Take(empty.get()));
    // A hardware surface that was never copied back has no pixels to show.
    FramePtr hw(av_frame_alloc());
    // For VAAPI frames libavutil keeps the surface in data[3], so data pointers alone do not mean
    // readable pixels.
    hw->format = AV_PIX_FMT_VAAPI;
    hw->width = 64;
    hw->height = 64;
    uint8_t dummy[16] = {};
    hw->data[0] = dummy;
    hw->data[3] = dummy;
    EXPECT_FALSE(planes.Take(hw.get()));
    // A refused frame leaves the planes empty, with no pointer and zero size.
    EXPECT_EQ(planes.Y(), nullptr);
    EXPECT_EQ(planes.Width(), 0);
}

}  // namespace
