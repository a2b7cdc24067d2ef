/*
 * Tests the draw object of the software displayer, fed through a decoder that is only handed
 * pictures. Each picture reaches the display callback and the window, and the owner is told only
 * when the draw is set up for a new picture size. A draw into a destroyed window makes the next
 * picture set up the draw again, and watermark text is drawn white or red depending on its valid
 * flag. SetUp turns on the software displayer through an environment variable and needs an X
 * display; TearDown clears the variable again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ChannelOwner.h"
#include "Draw.h"
#include "TestWindow.h"
#include "VDEC.h"

namespace {

// A decoder that is only ever given pictures.
class PictureHolder : public CVDEC {
public:
    // Open and Decode are stubs; the tests give pictures only through Present.
    int Open(int) override { return 1; }
    int Decode(int, const uint8_t*, int, uint32_t, uint32_t) override { return 0; }
};

// Counts PostInitDraw calls, one for each time the draw is set up for a picture size.
class CountingOwner : public CChannelOwner {
public:
    int sizePosts = 0;
    void PostInitDraw() override { ++sizePosts; }
    void CreateAudioDecoderByFrame(const uint8_t*, uint32_t) override {}
};

// A flat picture of one luma value.
struct Flat {
    int width, height;
    std::vector<uint8_t> y, c;
    // The chroma planes are a quarter of the luma size and hold 128, neutral chroma, so the
    // picture is a grey of the given luma.
    Flat(int w, int h, uint8_t luma)
        : width(w),
          height(h),
          y(static_cast<size_t>(w) * h, luma),
          c(static_cast<size_t>(w / 2) * (h / 2), 128) {}
    // The same chroma buffer serves both chroma planes, with stride width / 2 against the luma
    // stride of width.
    int Present(CVDEC* dec) const {
        return dec->Present(1, width, height, y.data(), width, c.data(), c.data(), width / 2, 0, 0,
                            0);
    }
};

// Every picture the software displayer shows, by size.
struct Shown {
    std::vector<std::pair<int, int>> sizes;
    // Records the size of each picture the displayer shows; user is the Shown given to
    // SetDisplayCB.
    static void CallBack(int32_t, AVShowSurface*, int32_t videoWidth, int32_t videoHeight, uint32_t,
                         uint32_t, int32_t, int32_t, int32_t, void* user) {
        static_cast<Shown*>(user)->sizes.emplace_back(videoWidth, videoHeight);
    }
};

// Draw windows of the software displayer (the display callback is one of its own).
class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before each test body creates its CDraw, so every draw in this suite uses the
        // software displayer.
        setenv(AVSHOW_ENV_SOFTWARE, "1", 1);
        ASSERT_TRUE(window.Ok()) << "no X display";
    }
    void TearDown() override { unsetenv(AVSHOW_ENV_SOFTWARE); }

    TestWindow window{320, 240};
};

TEST_F(DrawTest, PicturesAreDrawnAndTheWindowFollowsTheirSize) {
    CDraw draw;
    ASSERT_NE(draw.Handle(), 0u);
    EXPECT_EQ(draw.IsDrawD3D(), 0);
    Shown shown;
    ASSERT_EQ(draw.SetDisplayCB(&shown, &Shown::CallBack), 0);
    ASSERT_EQ(draw.SetHwnd(window.Id()), 0);
    PictureHolder dec;
    CountingOwner owner;
    dec.SetDraw(&draw);
    dec.SetOwner(&owner);

    const Flat small(176, 144, 60), large(352, 288, 200);
    EXPECT_EQ(small.Present(&dec), 1);
    EXPECT_EQ(small.Present(&dec), 1);
    EXPECT_EQ(large.Present(&dec), 1);
    // One post for the first 176x144 picture, none for the repeat of that size, and one when the
    // size changes to 352x288.
    EXPECT_EQ(owner.sizePosts, 2);
    // Redraw shows the last picture again, which gives the fourth 352x288 entry below.
    dec.Redraw();
    const std::vector<std::pair<int, int>> want = {{176, 144}, {176, 144}, {352, 288}, {352, 288}};
    EXPECT_EQ(shown.sizes, want);

    // The window shows the last picture: light grey everywhere.
    auto lightGrey = [](const std::vector<uint32_t>& p) {
        // Samples the centre (160, 120) of the 320-wide capture and a point near the corner (10,
        // 10): luma 200 gives a blue byte above 180, and the corner must match the centre within
        // 8.
        const uint32_t centre = p[120 * 320 + 160];
        return (centre & 0xFF) > 180u && ColourDistance(centre, p[10 * 320 + 10]) <= 8;
    };
    const std::vector<uint32_t> pixels = window.CaptureWhen(lightGrey);
    ASSERT_FALSE(pixels.empty());
    // The predicate is checked again on the returned pixels, so a capture that never turned grey
    // still fails here.
    EXPECT_TRUE(lightGrey(pixels)) << std::hex << pixels[120 * 320 + 160];
}

TEST_F(DrawTest, AFailedDrawInitialisesTheWindowAgainWithTheNextPicture) {
    CDraw draw;
    ASSERT_EQ(draw.SetHwnd(window.Id()), 0);
    PictureHolder dec;
    CountingOwner owner;
    dec.SetDraw(&draw);
    dec.SetOwner(&owner);
    const Flat pic(176, 144, 100);
    EXPECT_EQ(pic.Present(&dec), 1);
    EXPECT_EQ(owner.sizePosts, 1);
    // Destroying the window makes the next draw into it fail.
    window.Destroy();
    // The draw into the vanished window fails; the picture is still kept for captures.
    EXPECT_EQ(pic.Present(&dec), 1);
    EXPECT_TRUE(dec.HasPicture());
    // The next picture takes the size again, as for a new window.
    TestWindow again(320, 240);
    ASSERT_EQ(draw.SetHwnd(again.Id()), 0);
    EXPECT_EQ(pic.Present(&dec), 1);
    // The size has not changed, yet a second post comes because the failed draw forced the draw to
    // be set up again.
    EXPECT_EQ(owner.sizePosts, 2);
}

// Looks for the text of slot 5 in the top left corner of the window: counts clearly white
// and clearly red pixels there.
void CountTextPixels(const std::vector<uint32_t>& pixels, int width, int* white, int* red) {
    *white = *red = 0;
    // Scans x 18 to 239 and y 8 to 59; width is the row stride of the capture. White needs all
    // channels above 200, red needs red above 200 with green and blue below 80.
    for (int y = 8; y < 60; ++y)
        for (int x = 18; x < 240; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > 200 && g > 200 && b > 200)
                ++*white;
            if (r > 200 && g < 80 && b < 80)
                ++*red;
        }
}

TEST_F(DrawTest, WaterMarkTextIsWhiteWhenValidAndRedOtherwise) {
    struct Case {
        const char* text;
        int valid;
        bool wantWhite;
    };
    for (const Case& c :
         {Case{"WaterMark: Valid", 1, true}, Case{"WaterMark: UnValid", 0, false}}) {
        CDraw draw;
        ASSERT_EQ(draw.SetHwnd(window.Id()), 0);
        // No decoder is used here, so the draw is set up by hand before DrawYUV420.
        ASSERT_EQ(draw.InitDraw(320, 240), 0);
        ASSERT_EQ(draw.SetWaterMarkText(c.text, c.valid), 0);
        const Flat dark(320, 240, 40);
        ASSERT_EQ(draw.DrawYUV420(dark.y.data(), 320, dark.c.data(), dark.c.data(), 160, 0, 0, 0),
                  0);
        int white = 0, red = 0;
        window.CaptureWhen([&](const std::vector<uint32_t>& pixels) {
            CountTextPixels(pixels, 320, &white, &red);
            // Capturing stops once the expected colour has more than 20 pixels; the other colour
            // must then be absent, so the text is one colour only.
            return (c.wantWhite ? white : red) > 20;
        });
        if (c.wantWhite) {
            EXPECT_GT(white, 20) << c.text;
            EXPECT_EQ(red, 0) << c.text;
        } else {
            EXPECT_GT(red, 20) << c.text;
            EXPECT_EQ(white, 0) << c.text;
        }
    }
}

}  // namespace
