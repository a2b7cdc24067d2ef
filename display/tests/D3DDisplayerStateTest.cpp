// Zoom, drag, mosaic, font and snapshot rules of the hardware displayer; none of them needs
// a window.
#include "D3DDisplayer.h"

#include <gtest/gtest.h>

#include "TestPicture.h"
#include "TestSupport.h"

namespace {

// A level of 300 or 800 is stored as 3 or 8, while 2, 150 and 799 are kept as given. Each case
// uses a fresh displayer, so no earlier zoom carries over.
TEST(D3DDisplayerState, ZoomLevels) {
    struct Case {
        int level;
        int expectedLevel;
    } cases[] = {{300, 3}, {150, 150}, {800, 8}, {2, 2}, {799, 799}};
    for (const Case& c : cases) {
        D3DDisplayer d;
        d.View().SetZoom(500, 500, c.level);
        EXPECT_EQ(d.View().GetViewState().zoomLevel, c.expectedLevel) << c.level;
    }
    // Levels that are not zoom levels change nothing.
    for (int level : {900, 801, 100 + 1000, 0, -5, 9, 100 * 9}) {
        D3DDisplayer d;
        // The rejected levels (9, 0, -5, 801, 900, 1100) are applied after a valid level of 3, so
        // the check shows they leave the stored level untouched rather than resetting it.
        d.View().SetZoom(500, 500, 3);
        d.View().SetZoom(100, 100, level);
        EXPECT_EQ(d.View().GetViewState().zoomLevel, 3) << level;
    }
}

// At level 2 the view spans 500 of the 1000-unit picture, so centring on 500 gives an origin of
// 500 - 500 / 2 = 250.
TEST(D3DDisplayerState, ZoomCentresOnThePointAndOneResets) {
    D3DDisplayer d;
    d.View().SetZoom(500, 500, 2);  // span 500 around the centre
    EXPECT_EQ(d.View().GetViewState().originX, 250);
    EXPECT_EQ(d.View().GetViewState().originY, 250);
    d.View().SetZoom(1000, 0, 4);  // the point is mapped through the current zoom first
    CDisplayView::ViewState s = d.View().GetViewState();
    // The point (1000, 0) maps through the level-2 view to 250 + 1000 * 500 / 1000 = 750 and 250 +
    // 0 = 250. Level 4 spans 250, so the origin becomes 750 - 125 and 250 - 125.
    EXPECT_EQ(s.originX, 750 - 125);
    EXPECT_EQ(s.originY, 125);
    // Level 1 shows the whole picture, so the origin returns to (0, 0) whatever point is given.
    d.View().SetZoom(10, 10, 1);
    s = d.View().GetViewState();
    EXPECT_EQ(s.zoomLevel, 1);
    EXPECT_EQ(s.originX, 0);
    EXPECT_EQ(s.originY, 0);
}

TEST(D3DDisplayerState, LevelEightTwiceKeepsTheView) {
    D3DDisplayer d;
    d.View().SetZoom(500, 500, 8);
    const int origin = d.View().GetViewState().originX;
    // Asking again for the level already in force ignores the new point: (0, 0) does not recentre
    // the view.
    d.View().SetZoom(0, 0, 8);
    EXPECT_EQ(d.View().GetViewState().originX, origin);
}

TEST(D3DDisplayerState, DragIsCommittedOnce) {
    D3DDisplayer d;
    d.View().SetZoom(500, 500, 2);  // origin (250, 250), span 500
    EXPECT_EQ(d.View().SetOffsetStart(1, 600, 600), 0);
    d.View().SetOffsetEnd(400, 500);  // pointer moved 200 left and 100 up on screen
    CDisplayView::ViewState s = d.View().GetViewState();
    EXPECT_EQ(s.dragActive, 1);
    EXPECT_EQ(d.View().SetOffsetStart(0, 400, 500), 0);  // release commits
    s = d.View().GetViewState();
    // Screen moves of -200 and -100 become -100 and -50 picture units at span 500. The origin
    // moves the opposite way: 250 + 100 = 350 and 250 + 50 = 300.
    EXPECT_EQ(s.originX, 350);
    EXPECT_EQ(s.originY, 300);
    // A second release without a new press moves nothing further.
    EXPECT_EQ(d.View().SetOffsetStart(0, 400, 500), 0);
    EXPECT_EQ(d.View().GetViewState().originX, 350);
    EXPECT_EQ(d.View().GetViewState().originY, 300);
}

TEST(D3DDisplayerState, PressOnAnUnzoomedViewIsRefused) {
    D3DDisplayer d;
    // Without zoom the whole picture is shown, so a press returns 1 and starts no drag. The
    // following move returns 0 but records no position.
    EXPECT_EQ(d.View().SetOffsetStart(1, 100, 100), 1);
    EXPECT_EQ(d.View().GetViewState().dragActive, 0);
    EXPECT_EQ(d.View().SetOffsetEnd(300, 300), 0);
    EXPECT_EQ(d.View().GetViewState().dragCurrentX, 0);
}

TEST(D3DDisplayerState, MosaicsAddSelectAndDelete) {
    D3DDisplayer d;
    // SetMosaic only stores a pending rectangle. UpdateMosaics(1) appends it to the list and
    // clears the pending one, as pendingValid 0 shows.
    EXPECT_EQ(d.View().SetMosaic(100, 100, 300, 300), 0);
    EXPECT_EQ(d.View().UpdateMosaics(1), 0);
    EXPECT_EQ(d.View().SetMosaic(500, 500, 700, 600), 0);
    EXPECT_EQ(d.View().UpdateMosaics(1), 0);
    CDisplayView::ViewState s = d.View().GetViewState();
    ASSERT_EQ(s.mosaics.size(), 2u);
    EXPECT_EQ(s.pendingValid, 0);

    // A right click outside every rectangle selects none; deleting then removes nothing.
    EXPECT_EQ(d.View().SetRClickPt(400, 400), 1);
    d.View().UpdateMosaics(0);
    EXPECT_EQ(d.View().GetViewState().mosaics.size(), 2u);

    // (600, 550) lies inside the second rectangle, 500..700 by 500..600, so index 1 is selected
    // and the click returns 0.
    EXPECT_EQ(d.View().SetRClickPt(600, 550), 0);
    EXPECT_EQ(d.View().GetViewState().selected, 1);
    // UpdateMosaics(0) deletes the selected rectangle and resets the selection to -1, leaving the
    // one whose left edge is 100.
    d.View().UpdateMosaics(0);
    s = d.View().GetViewState();
    ASSERT_EQ(s.mosaics.size(), 1u);
    EXPECT_EQ(s.mosaics[0].left, 100);
    EXPECT_EQ(s.selected, -1);
}

TEST(D3DDisplayerState, EmptyOrMirroredMosaicIsRejected) {
    D3DDisplayer d;
    // A rectangle with equal left and right edges has no width and is refused with 1.
    EXPECT_EQ(d.View().SetMosaic(300, 100, 300, 200), 1);
    d.SetMirrorMode(1);
    EXPECT_EQ(d.View().SetMosaic(100, 100, 300, 300), 1);  // maps to right < left
    // Adding after two refusals leaves the list empty, so a refused rectangle is not kept as
    // pending.
    d.View().UpdateMosaics(1);
    EXPECT_TRUE(d.View().GetViewState().mosaics.empty());
}

TEST(D3DDisplayerState, MosaicCornersFollowTheZoom) {
    D3DDisplayer d;
    d.View().SetZoom(500, 500, 2);  // origin (250, 250)
    // The corners are mapped through the level-2 view with origin 250 and span 500: 250 + 0 = 250
    // and 250 + 1000 * 500 / 1000 = 750.
    EXPECT_EQ(d.View().SetMosaic(0, 0, 1000, 1000), 0);
    const MosaicRect r = d.View().GetViewState().pending;
    EXPECT_EQ(r.left, 250);
    EXPECT_EQ(r.right, 750);
}

TEST(D3DDisplayerState, FontFollowsThePictureSize) {
    struct Case {
        int w, h, height, width;
    } cases[] = {{704, 576, 40, 16}, {1280, 720, 80, 24}, {176, 144, 0, 0}};
    for (const Case& c : cases) {
        D3DDisplayer d;
        // Init with window 0 still takes the size. 704 x 576 gives a 40 by 16 font, 1280 x 720
        // gives 80 by 24, and 176 x 144 gives no font at all.
        d.Init(0, c.w, c.h);
        int height, width;
        d.GetFontSize(&height, &width);
        EXPECT_EQ(height, c.height) << c.w;
        EXPECT_EQ(width, c.width) << c.w;
    }
}

TEST(D3DDisplayerState, DrawBeforeInitialisationIsRefused) {
    D3DDisplayer d;
    TestPicture pic(64, 32);
    // Drawing before any Init returns AVSHOW_ERR_NOT_INIT.
    EXPECT_EQ(d.DrawYUV(pic.y.data(), pic.strideY, pic.u.data(), pic.strideUV, pic.v.data(),
                        pic.strideUV),
              AVSHOW_ERR_NOT_INIT);
    d.Init(0, 0, 32);  // a zero size only stores the window
    EXPECT_FALSE(d.IsInit());
}

TEST(D3DDisplayerState, SnapshotWritesABmpOfThePictureSize) {
    testsupport::TempDir dir;
    D3DDisplayer d;
    d.Init(0, 640, 480);
    TestPicture pic(640, 480);
    pic.Fill(235, 128, 128);
    EXPECT_EQ(d.SnapshotPlanes(dir.file("s.bmp").c_str(), pic.y.data(), pic.strideY, pic.u.data(),
                               pic.strideUV, pic.v.data(), pic.strideUV),
              0);
    std::vector<uint8_t> file = testsupport::ReadFileBytes(dir.file("s.bmp"));
    // 640 x 480 pixels at 3 bytes each is 921600 bytes, plus the 54-byte header.
    ASSERT_EQ(file.size(), 921654u);
    EXPECT_EQ(file[54], 254);  // near white, from the packed planes and not the padding

    // An empty path and a null path are both refused with AVSHOW_ERR_BAD_ARG.
    EXPECT_EQ(d.SnapshotPlanes("", pic.y.data(), pic.strideY, pic.u.data(), pic.strideUV,
                               pic.v.data(), pic.strideUV),
              AVSHOW_ERR_BAD_ARG);
    EXPECT_EQ(d.SnapshotBuffer(nullptr, pic.y.data()), AVSHOW_ERR_BAD_ARG);
    EXPECT_EQ(dir.path().empty(), false);
}

}  // namespace

namespace {

TEST(D3DDisplayerState, OversizedPicturesAreNotTakenOn) {
    D3DDisplayer d;
    // A side wider than kMaxPictureSide still makes Init return 0, but the displayer stays
    // uninitialised and keeps width 0. A negative width is treated the same way.
    EXPECT_EQ(d.Init(0, kMaxPictureSide + 2, 64), 0);
    EXPECT_FALSE(d.IsInit());
    EXPECT_EQ(d.GetWidth(), 0);
    EXPECT_EQ(d.Init(0, -64, 64), 0);
    EXPECT_FALSE(d.IsInit());
}

}  // namespace
