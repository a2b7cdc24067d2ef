// Both displayers drawing into real X windows, read back with XGetImage.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "D3DDisplayer.h"
#include "DWHandle.h"
#include "DirectDraw.h"
#include "DisplayerChoice.h"
#include "GLPresenter.h"
#include "TestPicture.h"
#include "TestWindow.h"
#include "XErrorTrap.h"

namespace {

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr int kTolerance = 16;

void FillRed(TestPicture& p, int l, int t, int r, int b) {
    p.FillRect(l, t, r, b, 82, 90, 240);
}
void FillBlue(TestPicture& p, int l, int t, int r, int b) {
    p.FillRect(l, t, r, b, 41, 240, 110);
}

// A picture red on its left half and blue on its right.
TestPicture RedLeftBlueRight(int w, int h) {
    TestPicture p(w, h);
    FillRed(p, 0, 0, w / 2, h);
    FillBlue(p, w / 2, 0, w, h);
    return p;
}

// A black picture with its top-left quadrant white.
TestPicture QuadrantPicture(int w, int h) {
    TestPicture p(w, h);
    p.Fill(16, 128, 128);
    p.FillRect(0, 0, w / 2, h / 2, 235, 128, 128);
    return p;
}

// Which quadrant (0 TL, 1 TR, 2 BL, 3 BR) of the window is white.
int WhiteQuadrant(TestWindow& window) {
    const std::vector<uint32_t> px = window.Capture();
    if (px.empty())
        return -1;
    const int w = window.Width(), h = window.Height();
    const int xs[2] = {w / 4, w * 3 / 4}, ys[2] = {h / 4, h * 3 / 4};
    int found = -1;
    for (int q = 0; q < 4; ++q)
        if (ColourDistance(px[ys[q / 2] * w + xs[q % 2]], kWhite) < kTolerance) {
            if (found >= 0)
                return -2;
            found = q;
        }
    return found;
}

// Draws `p` through the software displayer and waits until the window shows it.
int DrawShown(CDirectDraw& dd, TestPicture& p, int64_t time = 0) {
    const int result = dd.Draw(p.y.data(), p.strideY, p.u.data(), p.v.data(), p.strideUV, time);
    dd.WaitUntilShown();
    return result;
}

class Displayers : public ::testing::TestWithParam<int> {};

// Draws `pic` into `window` through the displayer of the parameter's kind.
struct AnyDisplayer {
    int kind;
    D3DDisplayer d3d;
    CDirectDraw dd;
    AnyDisplayer(int k, TestWindow& window, int w, int h) : kind(k) {
        if (kind == 0) {
            d3d.Init(window.Id(), 0, 0);
            d3d.Init(0, w, h);
        } else {
            dd.SetHwnd(window.Id());
            dd.Init(w, h, kind == 3 ? 1 : 0);
        }
    }
    void SetMirrorMode(int flags) {
        kind == 0 ? d3d.SetMirrorMode(flags) : dd.SetMirrorMode(flags);
    }
    void SetOSDText(int slot, const char* text, int x, int y, int bottom, uint32_t colour) {
        kind == 0 ? d3d.SetOSDText(slot, text, x, y, bottom, colour)
                  : dd.SetOSDText(slot, text, x, y, bottom, colour);
    }
    CDisplayView& View() { return kind == 0 ? d3d.View() : dd.View(); }
    int Draw(TestPicture& p) {
        return kind == 0 ? d3d.DrawYUV(p.y.data(), p.strideY, p.u.data(), p.strideUV, p.v.data(),
                                       p.strideUV)
                         : DrawShown(dd, p);
    }
};

std::string KindName(const ::testing::TestParamInfo<int>& info) {
    return info.param == 0 ? "OpenGL" : info.param == 1 ? "Software" : "SoftwareGdi";
}

TEST_P(Displayers, ShowsThePictureScaledToTheWindow) {
    TestWindow window(640, 480);
    ASSERT_TRUE(window.Ok());
    TestPicture pic = RedLeftBlueRight(320, 240);
    AnyDisplayer d(GetParam(), window, 320, 240);
    ASSERT_EQ(d.Draw(pic), 0);
    const std::vector<uint32_t> px = window.Capture();
    ASSERT_FALSE(px.empty());
    EXPECT_LT(ColourDistance(px[240 * 640 + 100], kRed), kTolerance);
    EXPECT_LT(ColourDistance(px[240 * 640 + 540], kBlue), kTolerance);
    EXPECT_LT(ColourDistance(px[20 * 640 + 300], kRed), kTolerance);
}

TEST_P(Displayers, MirrorAndRotationMoveTheQuadrant) {
    struct Case {
        int flags;
        int quadrant;
        int gdiQuadrant;  // no quarter turns there
    } cases[] = {{0, 0, 0}, {1, 1, 1},     {16, 2, 2},     {2, 3, 3},     {4, 1, 0},
                 {8, 2, 0}, {4 | 1, 0, 1}, {8 | 16, 0, 2}, {2 | 1, 2, 2}, {4 | 2, 1, 0}};
    TestWindow window(320, 240);
    ASSERT_TRUE(window.Ok());
    TestPicture pic = QuadrantPicture(320, 240);
    AnyDisplayer d(GetParam(), window, 320, 240);
    for (const Case& c : cases) {
        d.SetMirrorMode(c.flags);
        ASSERT_EQ(d.Draw(pic), 0);
        EXPECT_EQ(WhiteQuadrant(window), GetParam() == 3 ? c.gdiQuadrant : c.quadrant)
            << "flags " << c.flags;
    }
}

TEST_P(Displayers, TextSlotIsDrawnIntoThePicture) {
    TestWindow window(320, 240);
    ASSERT_TRUE(window.Ok());
    TestPicture pic(320, 240);
    pic.Fill(16, 128, 128);
    AnyDisplayer d(GetParam(), window, 320, 240);
    d.SetOSDText(2, "WWW\nWWW", 40, 200, 1, 0x00FFFFFF);  // from the bottom: top at y = 40
    ASSERT_EQ(d.Draw(pic), 0);
    const std::vector<uint32_t> px = window.Capture();
    int bright = 0, brightElsewhere = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool lit = ColourDistance(px[y * 320 + x], kWhite) < 60;
            if (x >= 40 && x < 200 && y >= 40 && y < 100)
                bright += lit;
            else
                brightElsewhere += lit;
        }
    EXPECT_GT(bright, 50);
    EXPECT_EQ(brightElsewhere, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Displayers, ::testing::Values(0, 1, 3), KindName);

TEST(GLDisplayer, RunsOnARealRenderer) {
    std::string renderer;
    int accelerated = -2;
    ASSERT_TRUE(CGLPresenter::Probe(&renderer, &accelerated));
    EXPECT_FALSE(renderer.empty());
    // The driver's own answer, where it gives one, agrees with the rasteriser's name.
    EXPECT_GE(accelerated, -1);
    EXPECT_LE(accelerated, 1);
    if (IsSoftwareRenderer(renderer)) {
        EXPECT_NE(accelerated, 1) << renderer;
    }
    TestWindow window(64, 64);
    D3DDisplayer d;
    d.Init(window.Id(), 0, 0);
    d.Init(0, 64, 64);
    TestPicture pic(64, 64);
    pic.Fill(235, 128, 128);
    ASSERT_EQ(d.DrawYUV(pic.y.data(), pic.strideY, pic.u.data(), pic.strideUV, pic.v.data(),
                        pic.strideUV),
              0);
    EXPECT_EQ(d.Renderer(), renderer);
}

TEST(GLDisplayer, LetterboxKeepsTheAspect) {
    TestWindow window(400, 200);
    TestPicture pic(320, 240);
    pic.Fill(235, 128, 128);
    D3DDisplayer d;
    d.Init(window.Id(), 0, 0);
    d.Init(0, 320, 240);
    d.SetMirrorMode(32);
    ASSERT_EQ(d.DrawYUV(pic.y.data(), pic.strideY, pic.u.data(), pic.strideUV, pic.v.data(),
                        pic.strideUV),
              0);
    const std::vector<uint32_t> px = window.Capture();
    // Bars of (400 - 200 * 320 / 240) / 2 = 66 columns on either side.
    EXPECT_LT(ColourDistance(px[100 * 400 + 30], kBlack), kTolerance);
    EXPECT_LT(ColourDistance(px[100 * 400 + 370], kBlack), kTolerance);
    EXPECT_LT(ColourDistance(px[100 * 400 + 70], kWhite), kTolerance);
    EXPECT_LT(ColourDistance(px[100 * 400 + 200], kWhite), kTolerance);
}

// The operator's digital zoom, drag and mosaics on the two kinds of window the engine opens.
class OperatorView : public ::testing::TestWithParam<int> {};

// The share of the window's pixels that are white.
double WhiteShare(TestWindow& window) {
    const std::vector<uint32_t> px = window.Capture();
    int white = 0;
    for (uint32_t p : px)
        white += ColourDistance(p, kWhite) < kTolerance;
    return px.empty() ? 0 : static_cast<double>(white) / px.size();
}

TEST_P(OperatorView, ZoomWithMirrorShowsTheChosenRegion) {
    TestWindow window(320, 240);
    TestPicture pic = QuadrantPicture(320, 240);
    for (int flags : {0, 1, 2, 4, 8 | 16}) {
        AnyDisplayer d(GetParam(), window, 320, 240);
        d.SetMirrorMode(flags);
        // Where the white quadrant shows with these flags, in per mille of the window.
        double x = 0.25, y = 0.25;
        MapFrameToShown(flags, &x, &y);
        d.View().SetZoom(static_cast<int>(x * 1000), static_cast<int>(y * 1000), 2);
        ASSERT_EQ(d.Draw(pic), 0);
        EXPECT_GT(WhiteShare(window), 0.95) << "flags " << flags;
        // Back to the whole picture: a quarter of it is white.
        d.View().SetZoom(0, 0, 1);
        ASSERT_EQ(d.Draw(pic), 0);
        EXPECT_NEAR(WhiteShare(window), 0.25, 0.03) << "flags " << flags;
    }
}

TEST_P(OperatorView, DragMovesTheZoomedRegion) {
    TestWindow window(320, 240);
    TestPicture pic = QuadrantPicture(320, 240);
    AnyDisplayer d(GetParam(), window, 320, 240);
    d.View().SetZoom(500, 500, 2);  // the middle: the white quadrant fills the window's top-left
    ASSERT_EQ(d.Draw(pic), 0);
    EXPECT_EQ(WhiteQuadrant(window), 0);
    // Dragged down and right by half the window: the picture's top-left quarter fills it.
    ASSERT_EQ(d.View().SetOffsetStart(1, 500, 500), 0);
    ASSERT_EQ(d.View().SetOffsetEnd(1000, 1000), 0);
    ASSERT_EQ(d.Draw(pic), 0);  // shown while the button is held
    EXPECT_GT(WhiteShare(window), 0.95);
    ASSERT_EQ(d.View().SetOffsetStart(0, 1000, 1000), 0);
    ASSERT_EQ(d.Draw(pic), 0);
    EXPECT_GT(WhiteShare(window), 0.95);
}

TEST_P(OperatorView, MosaicBlocksShowUntilDeleted) {
    TestWindow window(320, 240);
    TestPicture pic(320, 240);
    pic.Pattern();
    AnyDisplayer d(GetParam(), window, 320, 240);
    // Inside a 16 x 16 block of the masked quarter every pixel is alike; outside it the
    // pattern changes from pixel to pixel.
    auto blockIsFlat = [&](const std::vector<uint32_t>& px) {
        const uint32_t block = px[16 * 320 + 16];
        for (int y = 16; y < 32; ++y)
            for (int x = 16; x < 32; ++x)
                if (ColourDistance(px[y * 320 + x], block) >= 6)
                    return false;
        return true;
    };
    auto changes = [](const std::vector<uint32_t>& px, int row) {
        int n = 0;
        for (int x = 16; x < 32; ++x)
            n += ColourDistance(px[row * 320 + x], px[row * 320 + x + 1]) > 6;
        return n;
    };
    ASSERT_EQ(d.View().SetMosaic(0, 0, 500, 500), 0);
    ASSERT_EQ(d.Draw(pic), 0);
    std::vector<uint32_t> px = window.Capture();
    ASSERT_FALSE(px.empty());
    EXPECT_TRUE(blockIsFlat(px));
    EXPECT_GT(changes(px, 180), 8);
    // Added, it stays; a right click on it and a delete take it away.
    ASSERT_EQ(d.View().UpdateMosaics(1), 0);
    ASSERT_EQ(d.Draw(pic), 0);
    EXPECT_TRUE(blockIsFlat(window.Capture()));
    EXPECT_EQ(d.View().SetRClickPt(800, 800), 1);
    ASSERT_EQ(d.View().SetRClickPt(100, 100), 0);
    ASSERT_EQ(d.View().UpdateMosaics(0), 0);
    ASSERT_EQ(d.Draw(pic), 0);
    px = window.Capture();
    EXPECT_GT(changes(px, 20), 8);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OperatorView, ::testing::Values(0, 1), KindName);

TEST(GLDisplayer, SixteenIsASizeAndANewSizeReinitialises) {
    TestWindow window(64, 64);
    D3DDisplayer d;
    d.Init(window.Id(), 0, 0);
    EXPECT_EQ(d.Init(0, 16, 16), 0);
    EXPECT_TRUE(d.IsInit());
    TestPicture small(16, 16);
    small.Fill(235, 128, 128);
    ASSERT_EQ(d.DrawYUV(small.y.data(), small.strideY, small.u.data(), small.strideUV,
                        small.v.data(), small.strideUV),
              0);

    int height, width;
    EXPECT_EQ(d.Init(0, 704, 576), 0);
    d.GetFontSize(&height, &width);
    EXPECT_EQ(height, 40);
    EXPECT_EQ(d.GetWidth(), 704);
    TestPicture big(704, 576);
    FillRed(big, 0, 0, 704, 576);
    ASSERT_EQ(d.DrawYUV(big.y.data(), big.strideY, big.u.data(), big.strideUV, big.v.data(),
                        big.strideUV),
              0);
    EXPECT_LT(ColourDistance(window.Capture()[32 * 64 + 32], kRed), kTolerance);
}

// The window's size is followed from its events: the very first picture after the window
// grows or shrinks fills it, even when the change reaches the driver before its event reaches
// the displayer (the picture is drawn again then, its text too).
TEST(GLDisplayer, FirstPictureAfterAResizeFillsTheWindow) {
    TestWindow window(160, 120);
    TestPicture pic = RedLeftBlueRight(320, 240);
    D3DDisplayer d;
    d.Init(window.Id(), 0, 0);
    d.Init(0, 320, 240);
    d.SetOSDText(0, "12:00", 120, 100, 0, 0xFFFFFF);
    const auto draw = [&] {
        return d.DrawYUV(pic.y.data(), pic.strideY, pic.u.data(), pic.strideUV, pic.v.data(),
                         pic.strideUV);
    };
    ASSERT_EQ(draw(), 0);
    for (const auto& size : {std::pair{400, 300}, std::pair{100, 80}, std::pair{320, 240}}) {
        const auto [w, h] = size;
        window.Resize(w, h);
        ASSERT_EQ(draw(), 0);
        const std::vector<uint32_t> px = window.Capture();
        ASSERT_EQ(px.size(), static_cast<size_t>(w) * h);
        EXPECT_LT(ColourDistance(px[(h - 2) * w + 1], kRed), kTolerance) << w << "x" << h;
        EXPECT_LT(ColourDistance(px[(h - 2) * w + w - 2], kBlue), kTolerance) << w << "x" << h;
        EXPECT_LT(ColourDistance(px[w / 4], kRed), kTolerance) << w << "x" << h;
        EXPECT_LT(ColourDistance(px[w - 2], kBlue), kTolerance) << w << "x" << h;
    }
}

TEST(SoftwareDisplayer, SharedMemoryAndPlainPutBothShowThePicture) {
    for (bool shm : {true, false}) {
        TestWindow window(160, 120);
        TestPicture pic(160, 120);
        FillBlue(pic, 0, 0, 160, 120);
        CDirectDraw dd;
        dd.SetHwnd(window.Id());
        dd.Init(160, 120, 0);
        CDirectDraw::DisableSharedMemory(!shm);
        const int result = DrawShown(dd, pic);
        CDirectDraw::DisableSharedMemory(false);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(dd.UsedSharedMemory(), shm);
        EXPECT_LT(ColourDistance(window.Capture()[60 * 160 + 80], kBlue), kTolerance) << shm;
    }
}

TEST(SoftwareDisplayer, PlayRectMayReachTheFarEdgesInAnyOrder) {
    TestWindow window(160, 120);
    TestPicture pic = RedLeftBlueRight(320, 240);
    CDirectDraw dd;
    dd.SetHwnd(window.Id());
    dd.Init(320, 240, 0);
    const AVShowRect rightHalf{320, 240, 160, 0};
    dd.SetPlayRect(&rightHalf);
    AVShowRect stored;
    ASSERT_TRUE(dd.GetPlayRect(&stored));
    EXPECT_EQ(stored.left, 160);
    EXPECT_EQ(stored.right, 320);
    EXPECT_EQ(stored.top, 0);
    EXPECT_EQ(stored.bottom, 240);
    ASSERT_EQ(DrawShown(dd, pic), 0);
    const std::vector<uint32_t> px = window.Capture();
    EXPECT_LT(ColourDistance(px[60 * 160 + 5], kBlue), kTolerance);
    EXPECT_LT(ColourDistance(px[60 * 160 + 155], kBlue), kTolerance);

    const AVShowRect outside{0, 0, 321, 240};
    dd.SetPlayRect(&outside);
    EXPECT_FALSE(dd.GetPlayRect(&stored));
    const AVShowRect empty{10, 10, 10, 50};
    dd.SetPlayRect(&empty);
    EXPECT_FALSE(dd.GetPlayRect(&stored));
}

TEST(SoftwareDisplayer, GdiModeLetterboxesInsideTheWindow) {
    TestWindow window(400, 200);
    TestPicture pic(320, 240);
    pic.Fill(235, 128, 128);
    CDirectDraw dd;
    dd.SetHwnd(window.Id());
    dd.Init(320, 240, 1);
    dd.SetMirrorMode(32);
    ASSERT_EQ(DrawShown(dd, pic), 0);
    const std::vector<uint32_t> px = window.Capture();
    EXPECT_LT(ColourDistance(px[100 * 400 + 30], kBlack), kTolerance);
    EXPECT_LT(ColourDistance(px[100 * 400 + 200], kWhite), kTolerance);
}

struct CallbackRecord {
    int calls = 0;
    int index = -1;
    int width = 0, height = 0, stride = 0;
    uint32_t timeLow = 0, timeHigh = 0;
    int windowWidth = 0, windowHeight = 0;
};

void PaintGreenSquare(int32_t index, AVShowSurface* s, int32_t, int32_t, uint32_t low,
                      uint32_t high, int32_t ww, int32_t wh, int32_t, void* user) {
    auto* r = static_cast<CallbackRecord*>(user);
    ++r->calls;
    r->index = index;
    r->width = s->width;
    r->height = s->height;
    r->stride = s->stride;
    r->timeLow = low;
    r->timeHigh = high;
    r->windowWidth = ww;
    r->windowHeight = wh;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            uint8_t* p = s->pixels + y * s->stride + x * 4;
            p[0] = 0, p[1] = 255, p[2] = 0;
        }
}

TEST(SoftwareDisplayer, DisplayCallbackPaintsOnTheFinishedPicture) {
    TestWindow window(200, 100);
    TestPicture pic(160, 120);
    pic.Fill(16, 128, 128);
    CDirectDraw dd;
    CallbackRecord record;
    dd.SetDisplayCallback(&record, PaintGreenSquare);
    dd.SetIndex(3);
    dd.SetHwnd(window.Id());
    dd.Init(160, 120, 0);
    const int64_t time = (int64_t{5} << 32) | 77;
    ASSERT_EQ(DrawShown(dd, pic, time), 0);
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.index, 3);
    EXPECT_EQ(record.width, 160);
    EXPECT_EQ(record.height, 120);
    EXPECT_GE(record.stride, 160 * 4);
    EXPECT_EQ(record.timeLow, 77u);
    EXPECT_EQ(record.timeHigh, 5u);
    EXPECT_EQ(record.windowWidth, 200);
    EXPECT_EQ(record.windowHeight, 100);
    EXPECT_LT(ColourDistance(window.Capture()[5 * 200 + 5], 0x00FF00), kTolerance);
}

void LeavePictureAlone(int32_t, AVShowSurface*, int32_t, int32_t, uint32_t, uint32_t, int32_t,
                       int32_t, int32_t, void*) {}

// Texts are written on the parts of the picture they cover and shown over the scaled rest:
// the window shows exactly what writing them on the whole converted picture (as with a
// display callback) shows, for every turn and mirror, a part of the picture, texts partly
// outside it and overlapping texts.
TEST(SoftwareDisplayer, TextsOnTheShownPartsEqualTextsOnTheWholePicture) {
    struct Case {
        const char* name;
        int windowW, windowH;
        int flags;
        int gdi;
        AVShowRect play;  // all zero: the whole picture
    } cases[] = {
        {"smaller window", 200, 150, 0, 0, {}},
        {"larger window", 500, 330, 0, 0, {}},
        {"quarter turn and mirror", 230, 170, kFlagRotate90 | kFlagMirrorLR, 0, {}},
        {"half turn", 250, 190, kFlagRotate180, 0, {}},
        {"three quarters and upside down", 170, 230, kFlagRotate270 | kFlagMirrorUD, 0, {}},
        {"part of the picture", 300, 200, 0, 0, {33, 41, 291, 203}},
        {"letterboxed", 400, 200, kFlagKeepAspect, 1, {}},
    };
    TestPicture pic(320, 240);
    pic.Pattern();
    for (const Case& c : cases) {
        std::vector<uint32_t> shown[2];
        for (int reference = 0; reference < 2; ++reference) {
            TestWindow window(c.windowW, c.windowH);
            ASSERT_TRUE(window.Ok());
            CDirectDraw dd;
            if (reference)
                dd.SetDisplayCallback(nullptr, LeavePictureAlone);
            dd.SetHwnd(window.Id());
            dd.Init(320, 240, c.gdi);
            dd.SetMirrorMode(c.flags);
            if (c.play.right > 0)
                dd.SetPlayRect(&c.play);
            dd.SetOSDText(0, "2026-12-13 05:05:05", 3, 7, 0, 0x00FFFFFF);
            dd.SetOSDText(1, "87 km/h\nN 30.5 E 114.3", -9, 31, 1, 0x0000FFFF);
            dd.SetOSDText(3, "CH1", 301, 29, 0, 0x00FF00FF);
            dd.SetOSDText(4, "WWW", 13, 12, 0, 0x0000FF00);  // over the first text
            ASSERT_EQ(DrawShown(dd, pic), 0) << c.name;
            shown[reference] = window.Capture();
        }
        ASSERT_FALSE(shown[0].empty()) << c.name;
        EXPECT_TRUE(shown[0] == shown[1]) << c.name;
    }
}

// Without a turn, mirror or mosaic the OpenGL displayer draws the decoder's planes as they
// stand: a zoomed picture shows the same pixels as one that goes through the frame processor
// for a mosaic outside the part shown.
TEST(GLDisplayer, PlanesDrawnAsTheyStandEqualTheProcessedPicture) {
    TestPicture pic(320, 240);
    pic.Pattern();
    for (int keepAspect : {0, kFlagKeepAspect}) {
        std::vector<uint32_t> shown[2];
        for (int processed = 0; processed < 2; ++processed) {
            TestWindow window(400, 260);
            ASSERT_TRUE(window.Ok());
            D3DDisplayer d;
            d.Init(window.Id(), 0, 0);
            d.Init(0, 320, 240);
            d.SetMirrorMode(keepAspect);
            if (processed) {
                ASSERT_EQ(d.View().SetMosaic(600, 600, 900, 900), 0);
                d.View().UpdateMosaics(1);
            }
            d.View().SetZoom(250, 250, 2);  // the top-left quarter
            ASSERT_EQ(d.DrawYUV(pic.y.data(), pic.strideY, pic.u.data(), pic.strideUV, pic.v.data(),
                                pic.strideUV),
                      0);
            UnitRect crop;
            EXPECT_EQ(d.LastProcessed(&crop) != nullptr, processed == 1);
            shown[processed] = window.Capture();
        }
        ASSERT_FALSE(shown[0].empty());
        EXPECT_TRUE(shown[0] == shown[1]) << "aspect flag " << keepAspect;
    }
}

TEST(SoftwareDisplayer, DisabledDrawingAndMissingWindowAreNotReady) {
    TestWindow window(64, 64);
    TestPicture pic(64, 64);
    CDirectDraw dd;
    dd.Init(64, 64, 0);
    EXPECT_EQ(dd.Draw(pic.y.data(), pic.strideY, pic.u.data(), pic.v.data(), pic.strideUV, 0),
              CDirectDraw::kNotReady);
    dd.SetHwndEx(window.Id(), nullptr, 0);
    EXPECT_EQ(dd.Draw(pic.y.data(), pic.strideY, pic.u.data(), pic.v.data(), pic.strideUV, 0),
              CDirectDraw::kNotReady);
    dd.SetHwndEx(window.Id(), nullptr, 1);
    EXPECT_EQ(dd.Draw(pic.y.data(), pic.strideY, pic.u.data(), pic.v.data(), pic.strideUV, 0), 0);
    CDirectDraw unknown;
    unknown.SetHwnd(0x7FFFFF0);
    unknown.Init(64, 64, 0);
    EXPECT_EQ(unknown.Draw(pic.y.data(), pic.strideY, pic.u.data(), pic.v.data(), pic.strideUV, 0),
              CDirectDraw::kNoSurface);
}

// A window destroyed while another thread draws into it gives error results, never a crash.
TEST(Displayers, WindowDestroyedWhileDrawing) {
    for (int kind : {0, 1}) {
        auto window = std::make_unique<TestWindow>(320, 240);
        const uint32_t id = window->Id();
        DWHandle handle(kind);
        if (kind == 0) {
            handle.D3D()->Init(id, 0, 0);
            handle.D3D()->Init(0, 320, 240);
        } else {
            handle.DD()->SetHwnd(id);
            handle.DD()->Init(320, 240, 0);
        }
        TestPicture pic(320, 240);
        pic.Pattern();
        std::atomic<bool> stop{false};
        std::atomic<int> drawn{0}, failed{0};
        std::thread drawer([&] {
            while (!stop.load()) {
                const int r = kind == 0 ? handle.DrawD3D(pic.y.data(), pic.strideY, pic.u.data(),
                                                         pic.v.data(), pic.strideUV)
                                        : handle.DD()->Draw(pic.y.data(), pic.strideY, pic.u.data(),
                                                            pic.v.data(), pic.strideUV, 0);
                (r == 0 ? drawn : failed).fetch_add(1);
            }
        });
        while (drawn.load() < 3)
            std::this_thread::yield();
        window->Destroy();
        const int before = failed.load();
        while (failed.load() < before + 5)
            std::this_thread::yield();
        stop.store(true);
        drawer.join();
        EXPECT_GE(failed.load(), 5) << "kind " << kind;
        // Once the window is gone every draw fails cleanly.
        const int r = kind == 0 ? handle.DrawD3D(pic.y.data(), pic.strideY, pic.u.data(),
                                                 pic.v.data(), pic.strideUV)
                                : handle.DD()->Draw(pic.y.data(), pic.strideY, pic.u.data(),
                                                    pic.v.data(), pic.strideUV, 0);
        EXPECT_NE(r, 0) << "kind " << kind;
    }
}

}  // namespace

namespace {

// A failed hardware draw shows that picture through software in the same window and tries
// the hardware again with the next picture.
TEST(Displayers, FailedHardwareDrawFallsBackForThatWindow) {
    TestWindow window(320, 240);
    TestPicture pic(320, 240);
    FillRed(pic, 0, 0, 320, 240);
    DWHandle handle(0);
    handle.D3D()->Init(window.Id(), 0, 0);
    handle.D3D()->Init(0, 320, 240);
    CGLPresenter::FailDrawsForTesting(true);
    const int failed =
        handle.DrawD3D(pic.y.data(), pic.strideY, pic.u.data(), pic.v.data(), pic.strideUV);
    CGLPresenter::FailDrawsForTesting(false);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(handle.LastDrawFellBack());
    EXPECT_LT(ColourDistance(window.Capture()[120 * 320 + 160], kRed), kTolerance);

    FillBlue(pic, 0, 0, 320, 240);
    EXPECT_EQ(handle.DrawD3D(pic.y.data(), pic.strideY, pic.u.data(), pic.v.data(), pic.strideUV),
              0);
    EXPECT_FALSE(handle.LastDrawFellBack());
    EXPECT_LT(ColourDistance(window.Capture()[120 * 320 + 160], kBlue), kTolerance);
}

// The software copy of a failed hardware draw reads the hardware displayer's work buffers;
// a new size or a release from another thread must wait until that copy is done.
TEST(Displayers, FallbackCopyIsSafeFromResizeAndRelease) {
    TestWindow window(320, 240);
    TestPicture pic(640, 480);
    pic.Pattern();
    DWHandle handle(0);
    handle.D3D()->Init(window.Id(), 0, 0);
    handle.D3D()->Init(0, 320, 240);
    CGLPresenter::FailDrawsForTesting(true);
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        for (int i = 0; !stop.load(); ++i) {
            if (i % 3 == 2)
                handle.D3D()->Release();
            handle.D3D()->Init(0, i % 2 ? 640 : 320, i % 2 ? 480 : 240);
        }
    });
    int shown = 0;
    for (int i = 0; i < 300; ++i) {
        const int r =
            handle.DrawD3D(pic.y.data(), pic.strideY, pic.u.data(), pic.v.data(), pic.strideUV);
        if (r == 0 && handle.LastDrawFellBack())
            ++shown;
    }
    stop.store(true);
    changer.join();
    CGLPresenter::FailDrawsForTesting(false);
    EXPECT_GT(shown, 0);
}

// Pictures drawn one after another without waiting for the server take turns in the
// shared images; each one shown is whole, and the window ends with the last.
TEST(SoftwareDisplayer, PicturesDrawnWithoutWaitingEndWithTheLast) {
    TestWindow window(320, 240);
    TestPicture pictures[3] = {TestPicture(320, 240), TestPicture(320, 240), TestPicture(320, 240)};
    FillRed(pictures[0], 0, 0, 320, 240);
    FillBlue(pictures[1], 0, 0, 320, 240);
    pictures[2].Fill(235, 128, 128);
    CDirectDraw dd;
    dd.SetHwnd(window.Id());
    dd.Init(320, 240, 0);
    for (int i = 0; i < 50; ++i) {
        TestPicture& p = pictures[i % 3];
        ASSERT_EQ(dd.Draw(p.y.data(), p.strideY, p.u.data(), p.v.data(), p.strideUV, 0), 0) << i;
    }
    ASSERT_EQ(DrawShown(dd, pictures[0]), 0);
    EXPECT_TRUE(dd.UsedSharedMemory());
    const std::vector<uint32_t> px = window.Capture();
    ASSERT_FALSE(px.empty());
    for (size_t i = 0; i < px.size(); i += 97)
        ASSERT_LT(ColourDistance(px[i], kRed), kTolerance) << "pixel " << i;
}

// The window's size is followed from its own events: after the window grows or shrinks the
// picture fills it again, without the displayer being told.
TEST(SoftwareDisplayer, PictureFollowsTheWindowsNewSize) {
    TestWindow window(160, 120);
    TestPicture pic = RedLeftBlueRight(320, 240);
    CDirectDraw dd;
    dd.SetHwnd(window.Id());
    dd.Init(320, 240, 0);
    ASSERT_EQ(DrawShown(dd, pic), 0);
    for (const auto& size : {std::pair{400, 300}, std::pair{100, 80}, std::pair{320, 240}}) {
        const auto [w, h] = size;
        window.Resize(w, h);
        // The first picture may still go out at the size before; the next one has the news.
        ASSERT_EQ(DrawShown(dd, pic), 0);
        ASSERT_EQ(DrawShown(dd, pic), 0);
        const std::vector<uint32_t> px = window.Capture();
        ASSERT_EQ(px.size(), static_cast<size_t>(w) * h);
        EXPECT_LT(ColourDistance(px[(h - 2) * w + 1], kRed), kTolerance) << w << "x" << h;
        EXPECT_LT(ColourDistance(px[(h - 2) * w + w - 2], kBlue), kTolerance) << w << "x" << h;
        EXPECT_LT(ColourDistance(px[w / 4], kRed), kTolerance) << w << "x" << h;
    }
}

// Shared-memory segments this process has attached.
int AttachedSegments() {
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return -1;
    int count = 0;
    char line[512];
    while (std::fgets(line, sizeof line, maps))
        count += std::strstr(line, "SYSV") != nullptr;
    std::fclose(maps);
    return count;
}

// The shared images are detached whenever they are dropped: a new size, another window, the
// window gone, the objects freed and the displayer closed.
TEST(SoftwareDisplayer, SharedImagesAreDetachedOnEveryPath) {
    const int before = AttachedSegments();
    ASSERT_GE(before, 0);
    TestWindow first(160, 120), second(200, 100);
    TestPicture pic(160, 120);
    pic.Pattern();
    {
        CDirectDraw dd;
        dd.SetHwnd(first.Id());
        dd.Init(160, 120, 0);
        ASSERT_EQ(DrawShown(dd, pic), 0);
        ASSERT_TRUE(dd.UsedSharedMemory());
        const int inUse = AttachedSegments() - before;
        EXPECT_GT(inUse, 0);
        first.Resize(240, 180);
        ASSERT_EQ(DrawShown(dd, pic), 0);
        ASSERT_EQ(DrawShown(dd, pic), 0);
        EXPECT_EQ(AttachedSegments() - before, inUse) << "new size";
        dd.SetHwnd(second.Id());
        ASSERT_EQ(DrawShown(dd, pic), 0);
        EXPECT_EQ(AttachedSegments() - before, inUse) << "another window";
        dd.Free();
        EXPECT_EQ(AttachedSegments(), before) << "freed";
        dd.Init(160, 120, 0);
        ASSERT_EQ(DrawShown(dd, pic), 0);
        second.Destroy();
        dd.WaitUntilShown();
        EXPECT_NE(dd.Draw(pic.y.data(), pic.strideY, pic.u.data(), pic.v.data(), pic.strideUV, 0),
                  0);
        EXPECT_EQ(AttachedSegments(), before) << "window gone";
        dd.SetHwnd(first.Id());
        ASSERT_EQ(DrawShown(dd, pic), 0);
    }
    EXPECT_EQ(AttachedSegments(), before) << "closed";
}

TEST(SoftwareDisplayer, FreedObjectsWaitForTheNextInit) {
    TestWindow window(64, 64);
    TestPicture pic(64, 64);
    CDirectDraw dd;
    dd.SetHwnd(window.Id());
    dd.Init(64, 64, 0);
    ASSERT_EQ(dd.Draw(pic.y.data(), pic.strideY, pic.u.data(), pic.v.data(), pic.strideUV, 0), 0);
    dd.Free();
    EXPECT_EQ(dd.Draw(pic.y.data(), pic.strideY, pic.u.data(), pic.v.data(), pic.strideUV, 0),
              CDirectDraw::kNoSurface);
    dd.Init(64, 64, 0);
    EXPECT_EQ(dd.Draw(pic.y.data(), pic.strideY, pic.u.data(), pic.v.data(), pic.strideUV, 0), 0);
}

}  // namespace

namespace {

std::atomic<int> g_foreignErrors{0};

int CountForeignError(Display*, XErrorEvent*) {
    g_foreignErrors.fetch_add(1);
    return 0;
}

// Errors on the library's own connections are recorded; errors on anyone else's still
// reach the handler that was there before.
bool ErrorsAreSorted() {
    XSetErrorHandler(CountForeignError);
    Display* ours = CXErrorTrap::OpenDisplay();
    Display* foreign = XOpenDisplay(nullptr);
    if (!ours || !foreign)
        return false;
    XWindowAttributes attributes;
    XGetWindowAttributes(ours, 0x7FFFFF1, &attributes);
    const int recorded = CXErrorTrap::SyncAndTakeError(ours);
    const bool oursRecorded = recorded == BadWindow && g_foreignErrors.load() == 0;
    XGetWindowAttributes(foreign, 0x7FFFFF1, &attributes);
    XSync(foreign, False);
    const bool foreignChained = g_foreignErrors.load() == 1 && CXErrorTrap::TakeError(ours) == 0;
    XCloseDisplay(foreign);
    CXErrorTrap::CloseDisplay(ours);
    return oursRecorded && foreignChained;
}

TEST(XErrorTrap, RecordsOwnErrorsAndChainsOthers) {
    // A fresh process: the handler is installed once, by the first connection.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(ErrorsAreSorted() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
