/*
 * Tests for the frame processor's geometry and drawing, with zoom levels, origins and mosaic
 * rectangles given in per mille of the frame. ComputeCrop turns a zoom level and origin, shifted
 * by any drag, into an even-edged pixel crop; MapViewPoint takes a point on the shown view back to
 * frame per mille; ComputeAspectRects centres the picture in a window. ProcessFrame combines all
 * of this on real planes, which the Work helper wires from a TestPicture into FrameProcParams
 * together with two zeroed scratch buffers. The result is read back from p.processed one byte per
 * pixel at a pitch of the frame width.
 */
#include "FrameProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "TestPicture.h"

namespace {

struct Work {
    std::vector<uint8_t> a, b;
    FrameProcParams p;
    explicit Work(TestPicture& pic) {
        // Each scratch buffer holds three bytes per pixel, so a 320 x 240 picture gets 230400
        // bytes.
        a.assign(static_cast<size_t>(pic.width) * pic.height * 3, 0);
        b = a;
        p.width = pic.width;
        p.height = pic.height;
        p.bufferA = a.data();
        p.bufferB = b.data();
        p.srcY = pic.y.data();
        p.strideY = pic.strideY;
        p.srcU = pic.u.data();
        p.strideU = pic.strideUV;
        p.srcV = pic.v.data();
        p.strideV = pic.strideUV;
        p.dstPitch = pic.width;
    }
    // Reads the processed picture at pitch p.width, so it is only valid after ProcessFrame has set
    // p.processed.
    uint8_t OutY(int x, int y) const { return p.processed[static_cast<size_t>(y) * p.width + x]; }
};

TEST(FrameProcessor, CropOfLevel3IsAThirdOfThePicture) {
    FrameProcParams p;
    p.width = 704;
    p.height = 576;
    p.zoomLevel = 3;
    ComputeCrop(p);
    EXPECT_TRUE(p.zoomed);
    EXPECT_EQ(p.crop.left, 0);
    EXPECT_EQ(p.crop.top, 0);
    // 704 / 3 = 234.67 truncates to 234 and 576 / 3 = 192, so the crop spans whole pixels from the
    // top-left corner when no origin is given.
    EXPECT_EQ(p.crop.right, 234);
    EXPECT_EQ(p.crop.bottom, 192);
}

TEST(FrameProcessor, DragOriginIsLimitedToTheVisibleSpan) {
    FrameProcParams p;
    // A width and height of 1000 make per-mille and pixel values equal, so the span of 1000 * 100
    // / 150 = 666 reads directly as pixels.
    p.width = 1000;
    p.height = 1000;
    p.zoomLevel = 150;
    p.originX = p.originY = 300;
    p.dragActive = 1;
    p.dragStartX = p.dragStartY = 500;
    p.dragCurrentX = p.dragCurrentY = 100;
    ComputeCrop(p);
    // s = 666, ox = 300 + 500 - 100 = 700, limited to 334.
    EXPECT_EQ(p.crop.left, 334);
    EXPECT_EQ(p.crop.right, 334 + 666);
}

TEST(FrameProcessor, UnzoomedLevelsCropNothing) {
    // Levels 0, 1 and 9 and those outside 101..800 (100, 801, -3) are all expected to leave the
    // full 640 x 480 picture uncropped.
    for (int level : {0, 1, 9, 100, 801, -3}) {
        FrameProcParams p;
        p.width = 640;
        p.height = 480;
        p.zoomLevel = level;
        ComputeCrop(p);
        EXPECT_FALSE(p.zoomed) << level;
        EXPECT_EQ(p.crop.right, 640);
        EXPECT_EQ(p.crop.bottom, 480);
    }
}

// Evening the crop's edges may never push it past the picture, whatever the size, level
// or origin.
TEST(FrameProcessor, EvenedCropStaysInsideThePicture) {
    for (int width : {176, 350, 702, 704, 718, 1918, 1920}) {
        for (int percent = 101; percent <= 800; ++percent) {
            // Level 8 is used for 800 percent because both give the same span of 1000 / 8 = 125
            // per mille.
            const int span = 100000 / percent;
            // Origins 1000 - span - 1 and 1000 - span put the crop right against the far edge,
            // where rounding it up to even could overrun.
            for (int origin : {0, 1, 1000 - span - 1, 1000 - span}) {
                FrameProcParams p;
                p.width = width;
                // Heights come from a 16:9 ratio rounded down to even, e.g. 350 * 9 / 16 = 196.
                p.height = width * 9 / 16 & ~1;
                p.zoomLevel = percent == 800 ? 8 : percent;
                p.originX = p.originY = origin;
                ComputeCrop(p);
                ASSERT_GE(p.crop.left, 0);
                ASSERT_LE(p.crop.right, p.width) << width << " " << percent << " " << origin;
                ASSERT_LE(p.crop.bottom, p.height) << width << " " << percent << " " << origin;
                ASSERT_GT(p.crop.Width(), 0);
                ASSERT_EQ(p.crop.left % 2, 0);
                ASSERT_EQ(p.crop.top % 2, 0);
            }
        }
    }
}

TEST(FrameProcessor, MapViewPointUndoesTheZoom) {
    int x = 250, y = 500;
    // x: 250 / 2 + 500 = 625; y: 500 / 2 + 0 = 250, so each view coordinate is divided by the zoom
    // factor and shifted by the origin.
    MapViewPoint(500, 0, 2, 0, &x, &y);
    EXPECT_EQ(x, 625);
    EXPECT_EQ(y, 250);
    x = 300, y = 600;
    MapViewPoint(100, 200, 150, 0, &x, &y);
    EXPECT_EQ(x, 300);  // 300 * 100 / 150 + 100
    EXPECT_EQ(y, 600);
}

TEST(FrameProcessor, OnlyOneRotationAndOneMirrorApply) {
    EXPECT_EQ(RotationOf(kFlagRotate90 | kFlagRotate180), kFlagRotate90);
    EXPECT_EQ(RotationOf(kFlagRotate180 | kFlagRotate270), kFlagRotate180);
    EXPECT_EQ(MirrorOf(kFlagMirrorLR | kFlagMirrorUD), kFlagMirrorLR);
    EXPECT_EQ(RotationOf(kFlagKeepAspect), 0);
}

TEST(FrameProcessor, AspectRectsLetterboxAndPillarbox) {
    FrameProcParams p;
    p.width = 704;
    p.height = 576;
    p.flags = kFlagKeepAspect;
    PixelRect src, dst;
    // The picture scaled to height 500 is 500 * 704 / 576 = 611 wide, so left is (1000 - 611) / 2
    // = 194 and right is 1000 - 194 = 806.
    ComputeAspectRects(p, 1000, 500, &src, &dst);
    EXPECT_EQ(src.right, 704);
    EXPECT_EQ(dst.left, 194);
    EXPECT_EQ(dst.right, 806);
    EXPECT_EQ(dst.top, 0);
    EXPECT_EQ(dst.bottom, 500);

    ComputeAspectRects(p, 704, 1000, &src, &dst);  // taller window: bars above and below
    EXPECT_EQ(dst.left, 0);
    EXPECT_EQ(dst.top, (1000 - 704 * 576 / 704) / 2);

    ComputeAspectRects(p, 704, 576, &src, &dst);  // same shape: no letterbox
    EXPECT_TRUE(dst.IsEmpty());
    p.flags = kFlagKeepAspect | kFlagRotate90;  // a quarter turn swaps the aspect
    // With a quarter turn the picture is taken as 576 x 704, so in a 1000 x 1000 window it is 818
    // wide and starts at 91.
    ComputeAspectRects(p, 1000, 1000, &src, &dst);
    EXPECT_EQ(dst.left, (1000 - 1000 * 576 / 704) / 2);
    // Without kFlagKeepAspect no bars are computed even for a mismatched window.
    p.flags = 0;
    ComputeAspectRects(p, 1000, 500, &src, &dst);
    EXPECT_TRUE(dst.IsEmpty());
}

// A marker block goes through every flag and zoom combination: it must show up in the
// processed picture, and MapViewPoint of where it is shown must land back on it.
TEST(FrameProcessor, MarkerSurvivesEveryFlagAndZoomAndMapsBack) {
    const int w = 320, h = 240;
    const int markerX = 176, markerY = 96, size = 24;  // pixels, top-left corner
    TestPicture pic(w, h);
    pic.Fill(16, 128, 128);
    pic.FillRect(markerX, markerY, markerX + size, markerY + size, 235, 128, 128);
    // The marker centre is (176 + 12) * 1000 / 320 = 587.5 across and (96 + 12) * 1000 / 240 = 450
    // down.
    const double centreX = (markerX + size / 2.0) * 1000 / w;
    const double centreY = (markerY + size / 2.0) * 1000 / h;

    const int flagSets[] = {0, 1, 2, 4, 8, 16, 1 | 4, 16 | 4, 1 | 8, 16 | 8, 1 | 2, 16 | 2, 4 | 2};
    const int levels[] = {1, 2, 3, 150, 250, 8};
    for (int flags : flagSets) {
        for (int level : levels) {
            Work work(pic);
            FrameProcParams& p = work.p;
            p.flags = flags;
            p.zoomLevel = level;
            const int span = ZoomSpan(level);
            // Placing the origin a third or half of the span before the marker keeps it inside the
            // crop at every level, clamped so the crop never starts past 1000 - span.
            p.originX = std::clamp(static_cast<int>(centreX) - span / 3, 0, 1000 - span);
            p.originY = std::clamp(static_cast<int>(centreY) - span / 2, 0, 1000 - span);
            ProcessFrame(p);

            // Centroid of the bright pixels inside what the window shows.
            const UnitRect& c = p.shownCrop;
            // shownCrop is a fraction of the frame, so scaling by w and h and widening the end
            // with ceil covers every pixel the window shows.
            const int x0 = static_cast<int>(c.left * w),
                      x1 = static_cast<int>(std::ceil(c.right * w));
            const int y0 = static_cast<int>(c.top * h),
                      y1 = static_cast<int>(std::ceil(c.bottom * h));
            double sx = 0, sy = 0;
            int n = 0;
            for (int yy = y0; yy < y1; ++yy)
                for (int xx = x0; xx < x1; ++xx)
                    if (work.OutY(xx, yy) > 200)
                        sx += xx + 0.5, sy += yy + 0.5, ++n;
            ASSERT_GT(n, 0) << "flags " << flags << " level " << level;
            // Where that is in per mille of the shown picture, mapped back to the frame.
            int shownX =
                static_cast<int>(std::lround(((sx / n) / w - c.left) / (c.right - c.left) * 1000));
            int shownY =
                static_cast<int>(std::lround(((sy / n) / h - c.top) / (c.bottom - c.top) * 1000));
            MapViewPoint(p.originX, p.originY, level, flags, &shownX, &shownY);
            // A tolerance of 8 per mille allows for the even-edge rounding of the crop and the
            // centroid's pixel quantisation.
            EXPECT_NEAR(shownX, centreX, 8) << "flags " << flags << " level " << level;
            EXPECT_NEAR(shownY, centreY, 8) << "flags " << flags << " level " << level;
        }
    }
}

TEST(FrameProcessor, MosaicPixelatesSixteenPixelBlocks) {
    const int w = 640, h = 480;
    TestPicture pic(w, h);
    pic.Pattern();
    Work work(pic);
    // 100 per mille of 640 x 480 is 64 x 48 pixels, which is four by three blocks of 16.
    work.p.pending = {0, 0, 100, 100};  // 64 x 48 pixels
    work.p.pendingValid = 1;
    ProcessFrame(work.p);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(work.OutY(x, y), pic.Y(x / 16 * 16, y / 16 * 16)) << x << "," << y;
    // Outside the rectangle the picture is untouched.
    for (int x = 64; x < 80; ++x)
        EXPECT_EQ(work.OutY(x, 5), pic.Y(x, 5));
    // Row 48 is the first row below the rectangle, so it must keep the source values.
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(work.OutY(x, 48), pic.Y(x, 48));
}

TEST(FrameProcessor, StoredMosaicsSampleTheSourceNotEachOther) {
    const int w = 320, h = 240;
    TestPicture pic(w, h);
    pic.Pattern();
    Work work(pic);
    // Two overlapping rectangles with block edges that differ: the result is as if each
    // were applied alone to the source.
    work.p.mosaics = {{0, 0, 500, 500}, {100, 100, 600, 600}};
    ProcessFrame(work.p);
    for (int y = 24; y < 120; ++y)
        for (int x = 32; x < 160; ++x)
            ASSERT_EQ(work.OutY(x, y), pic.Y(x / 16 * 16, y / 16 * 16));
}

TEST(FrameProcessor, MosaicOutsideTheCropIsIgnored) {
    const int w = 320, h = 240;
    TestPicture pic(w, h);
    pic.Pattern();
    Work work(pic);
    // Level 2 crops to 0..500 per mille, so a pending mosaic at 600..900 lies wholly outside it.
    work.p.zoomLevel = 2;  // crop is the top-left quarter
    work.p.pending = {600, 600, 900, 900};
    work.p.pendingValid = 1;
    ProcessFrame(work.p);
    // The loops cover the 160 x 120 crop, which must equal the source pixel for pixel.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(work.OutY(x, y), pic.Y(x, y));
}

}  // namespace
