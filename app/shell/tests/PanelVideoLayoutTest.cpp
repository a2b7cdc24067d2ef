// The video panel's layout at a fixed client size of 1000 x 600 for every combination of
// settings that changes it: margins of 5, the charts 30 % of the height, the video 60 % of the
// width beside the map or all the room without it, the picker column 120 wide.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "PanelVideoLayout.h"

namespace {

// Every case but the tiny one uses this client; its origin at 0,0 puts the video's top-left corner
// at the margin, 5,5.
const QRect kClient(0, 0, 1000, 600);

// One expected layout for Compute(in). The curve and map are compared only when their shown flag
// is true, so the {} given for hidden ones is never checked.
struct LayoutCase {
    const char* name;
    PanelVideoLayoutInput in;
    QRect video;
    bool curveShown;
    QRect curve;
    QRect pickerArea;
    QRect picker;
    bool mapShown;
    QRect map;
    QRect fold;
};

// gtest prints a parameter through this overload, so a failing case is listed by its name.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds an input over kClient with full screen left at its default. The four ints go straight
// into the flags in the order map, curve, hidePicker, pickerShown.
PanelVideoLayoutInput Settings(int showMap, int showCurve, int hidePicker, int pickerShown) {
    PanelVideoLayoutInput in;
    in.client = kClient;
    in.showMap = showMap;
    in.showCurve = showCurve;
    in.hidePicker = hidePicker;
    in.pickerShown = pickerShown;
    return in;
}

// Height 590 between the margins: the charts take 177 from the bottom (a 173-high dialog 4
// below the video), so the video, picker column and map end at y 418.
const QRect kCurve(5, 422, 990, 173);
// One right of the picker column's left edge (599 + 1) and halfway down the 413-high video: 5 +
// (413 - 8) / 2 = 207; without the charts, 5 + (590 - 8) / 2 = 296.
const QRect kFold(600, 207, 9, 8);  // beside the picker column after a 594-wide video

class PanelLayout : public testing::TestWithParam<LayoutCase> {};

// Only the windowed layout is checked here; fullScreen must come out false because Settings never
// sets it.
TEST_P(PanelLayout, PlacesEveryPart) {
    const LayoutCase& c = GetParam();
    const PanelVideoLayout out = PanelVideoLayout::Compute(c.in);
    EXPECT_FALSE(out.fullScreen);
    EXPECT_EQ(out.video, c.video);
    EXPECT_EQ(out.curveShown, c.curveShown);
    if (c.curveShown) {
        EXPECT_EQ(out.curve, c.curve);
    }
    EXPECT_EQ(out.pickerArea, c.pickerArea);
    EXPECT_EQ(out.picker, c.picker);
    EXPECT_EQ(out.mapShown, c.mapShown);
    if (c.mapShown) {
        EXPECT_EQ(out.map, c.map);
    }
    EXPECT_EQ(out.foldButton, c.fold);
}

// Widths: 990 lie inside the margins, and 60 % of that gives a 594 video ending at 599. The 120
// column then ends at 719, and the map starts 5 later at 724, with 271 left to 995. The picker
// sits 20 in from the column's left, 8 from its right and 3 from top and bottom. Folded, the map
// starts at 611, two past the fold button's edge at 609. Hidden, the column is 0 wide and the map
// starts at 604. Without the map the video is 990 - 120 = 870, or 990 when the picker is folded or
// hidden.
INSTANTIATE_TEST_SUITE_P(
    PanelVideo, PanelLayout,
    testing::Values(LayoutCase{"Everything", Settings(1, 1, 0, 1), QRect(5, 5, 594, 413), true,
                               kCurve, QRect(599, 5, 120, 413), QRect(619, 8, 92, 407), true,
                               QRect(724, 5, 271, 413), kFold},
                    LayoutCase{"PickerFoldedMapMovesLeft", Settings(1, 1, 0, 0),
                               QRect(5, 5, 594, 413), true, kCurve, QRect(599, 5, 120, 413),
                               QRect(619, 8, 92, 407), true, QRect(611, 5, 384, 413), kFold},
                    LayoutCase{"NoMapVideoBesidePicker",
                               Settings(0, 1, 0, 1),
                               QRect(5, 5, 870, 413),
                               true,
                               kCurve,
                               QRect(875, 5, 120, 413),
                               QRect(895, 8, 92, 407),
                               false,
                               {},
                               QRect(876, 207, 9, 8)},
                    LayoutCase{"NoMapPickerFoldedVideoTakesTheWidth",
                               Settings(0, 1, 0, 0),
                               QRect(5, 5, 990, 413),
                               true,
                               kCurve,
                               QRect(995, 5, 120, 413),
                               QRect(1015, 8, 92, 407),
                               false,
                               {},
                               QRect(996, 207, 9, 8)},
                    LayoutCase{"NoCurveVideoToTheBottom",
                               Settings(1, 0, 0, 1),
                               QRect(5, 5, 594, 590),
                               false,
                               {},
                               QRect(599, 5, 120, 590),
                               QRect(619, 8, 92, 584),
                               true,
                               QRect(724, 5, 271, 590),
                               QRect(600, 296, 9, 8)},
                    LayoutCase{"HidePickerNoColumnBesideTheMap", Settings(1, 1, 1, 1),
                               QRect(5, 5, 594, 413), true, kCurve, QRect(599, 5, 0, 413),
                               QRect(619, 8, 0, 407), true, QRect(604, 5, 391, 413), kFold},
                    LayoutCase{"HidePickerWinsOverShowPicker",
                               Settings(0, 1, 1, 1),
                               QRect(5, 5, 990, 413),
                               true,
                               kCurve,
                               QRect(995, 5, 0, 413),
                               QRect(1015, 8, 0, 407),
                               false,
                               {},
                               QRect(996, 207, 9, 8)},
                    LayoutCase{"OnlyTheVideo",
                               Settings(0, 0, 1, 0),
                               QRect(5, 5, 990, 590),
                               false,
                               {},
                               QRect(995, 5, 0, 590),
                               QRect(1015, 8, 0, 584),
                               false,
                               {},
                               QRect(996, 296, 9, 8)}),
    [](const auto& info) { return std::string(info.param.name); });

// Full screen overrides the map and picker settings: in all four combinations the video equals the
// whole client, margins included, and the other parts go unchecked.
TEST(PanelLayoutFullScreen, TheVideoTakesTheWholeClientWhateverTheSettings) {
    for (int showMap : {0, 1})
        for (int hidePicker : {0, 1}) {
            PanelVideoLayoutInput in = Settings(showMap, 1, hidePicker, 1);
            in.fullScreen = true;
            const PanelVideoLayout out = PanelVideoLayout::Compute(in);
            EXPECT_TRUE(out.fullScreen);
            EXPECT_EQ(out.video, kClient);
        }
}

// At 12 x 9 the margins and the 120 column cannot fit. Every rectangle, shown or not, must still
// have a non-negative width and height.
TEST(PanelLayoutSmall, ATinyClientGivesNoNegativeSizes) {
    PanelVideoLayoutInput in = Settings(1, 1, 0, 1);
    in.client = QRect(0, 0, 12, 9);
    const PanelVideoLayout out = PanelVideoLayout::Compute(in);
    for (const QRect& r : {out.video, out.curve, out.pickerArea, out.picker, out.map}) {
        EXPECT_GE(r.width(), 0);
        EXPECT_GE(r.height(), 0);
    }
}

}  // namespace
