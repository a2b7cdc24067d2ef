/*
 * Tests CDrawTimeScale, which maps seconds of one day (0 to 86400) onto a strip of pixels at one
 * of several zoom levels. A parameterised suite checks which level and view bounds SetRange picks,
 * and the other tests cover zoom centring and clamping, level limits, shifting, pixel and second
 * conversion, text formatting and painting. Each test builds its own scale, so no state carries
 * between them.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "DrawTimeScale.h"
#include "TestSupport.h"

namespace {

// One SetRange input pair (a, b) with the level name and view bounds the scale is expected to
// settle on.
struct RangeCase {
    const char* name;
    double a, b;
    const char* level;
    double start, end;
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

class TimeScaleRange : public testing::TestWithParam<RangeCase> {};

TEST_P(TimeScaleRange, PicksTheSmallestLevelThatCovers) {
    const RangeCase& c = GetParam();
    CDrawTimeScale scale;
    scale.SetRange(c.a, c.b);
    EXPECT_EQ(scale.GetScaleName().toStdString(), c.level);
    EXPECT_DOUBLE_EQ(scale.GetStart(), c.start);
    EXPECT_DOUBLE_EQ(scale.GetEnd(), c.end);
}

// The 5M level spans 300 s, so 3000..3100 shows 3000..3300. 85000..86400 is 1400 s, which needs
// the 1800 s 30M level, and that view is pushed back to end at 86400. Ranges that are out of the
// day, empty or reversed leave the whole-day 24H view.
INSTANTIATE_TEST_SUITE_P(
    Ranges, TimeScaleRange,
    testing::Values(RangeCase{"hundred seconds", 3000, 3100, "5M", 3000, 3300},
                    RangeCase{"end of the day", 85000, 86400, "30M", 84600, 86400},
                    RangeCase{"whole day", 0, 86400, "24H", 0, 86400},
                    RangeCase{"just over twelve hours", 0, 43201, "24H", 0, 86400},
                    RangeCase{"negative start ignored", -1, 100, "24H", 0, 86400},
                    RangeCase{"past the day ignored", 100, 86401, "24H", 0, 86400},
                    RangeCase{"equal ends ignored", 500, 500, "24H", 0, 86400},
                    RangeCase{"reversed ends ignored", 600, 500, "24H", 0, 86400}),
    [](const auto& info) { return testsupport::CaseName(info.param.name); });

// The 12H level is 43200 s wide, so the view reaches 21600 s on each side of the centre.
TEST(TimeScale, ZoomKeepsTheCursorCentredUntilADayEdge) {
    CDrawTimeScale scale;
    scale.SetCurrent(40000);
    scale.ZoomIn();  // 12H around the cursor
    EXPECT_DOUBLE_EQ(scale.GetStart(), 40000 - 21600);
    EXPECT_DOUBLE_EQ(scale.GetEnd(), 40000 + 21600);
    // 100 lies outside 18400..61600, so the view's middle, 40000, stays the centre.
    scale.SetCurrent(100);  // outside the view: around the view's middle
    scale.ZoomIn();         // 6H
    EXPECT_DOUBLE_EQ(scale.GetStart(), 40000 - 10800);
    EXPECT_DOUBLE_EQ(scale.GetEnd(), 40000 + 10800);

    CDrawTimeScale early;
    early.SetCurrent(100);  // near midnight: the view starts at 0
    early.ZoomIn();
    EXPECT_DOUBLE_EQ(early.GetStart(), 0);
    EXPECT_DOUBLE_EQ(early.GetEnd(), 43200);
    // Zooming out to 12H around 10800 would start at -10800, so the view is clamped to 0..43200.
    early.SetRange(0, 21600);  // 6H; the middle 10800 zoomed out would start below 0
    early.SetCurrent(50000);
    early.ZoomOut();
    EXPECT_DOUBLE_EQ(early.GetStart(), 0);
    EXPECT_DOUBLE_EQ(early.GetEnd(), 43200);

    CDrawTimeScale late;
    late.SetRange(86000, 86400);  // 10M at the end of the day
    late.SetCurrent(86390);
    late.ZoomOut();  // 30M around 86390 would pass 86400
    EXPECT_DOUBLE_EQ(late.GetStart(), 86400 - 1800);
    EXPECT_DOUBLE_EQ(late.GetEnd(), 86400);
}

// A fresh scale is expected to stay at level 7 after ZoomOut. Ten ZoomIn calls stop at level 0.
TEST(TimeScale, ZoomStopsAtTheOuterLevels) {
    CDrawTimeScale scale;
    scale.ZoomOut();
    EXPECT_EQ(scale.GetLevel(), 7);
    for (int i = 0; i < 10; ++i)
        scale.ZoomIn();
    EXPECT_EQ(scale.GetLevel(), 0);
    EXPECT_DOUBLE_EQ(scale.GetEnd() - scale.GetStart(), 300);
    // An out-of-range level is rejected and the current level is kept.
    scale.SetScale(8);  // no such level
    EXPECT_EQ(scale.GetLevel(), 0);
}

TEST(TimeScale, ShiftIsClampedToTheDay) {
    CDrawTimeScale scale;
    scale.SetRange(3600, 7200);  // 1H
    scale.Shift(-1e9);
    EXPECT_DOUBLE_EQ(scale.GetStart(), 0);
    EXPECT_DOUBLE_EQ(scale.GetEnd(), 3600);
    scale.Shift(1e9);
    EXPECT_DOUBLE_EQ(scale.GetStart(), 86400 - 3600);
    EXPECT_DOUBLE_EQ(scale.GetEnd(), 86400);
    // Setting the view's end keeps the 3600 s width, so the start follows to 3600.
    scale.SetViewEnd(7200);
    EXPECT_DOUBLE_EQ(scale.GetStart(), 3600);
    EXPECT_DOUBLE_EQ(scale.GetEnd(), 7200);
}

// Before SetRect both conversions are expected to give 0.
TEST(TimeScale, PixelsAndSeconds) {
    CDrawTimeScale scale;
    EXPECT_EQ(scale.XToSecond(100), 0);  // no strip yet
    EXPECT_EQ(scale.SecondToX(), 0);
    scale.SetRect(QRect(50, 0, 864, 20));
    // With 864 px spanning 86400 s, each pixel is 100 s, so 432 px from the left edge is 43200.
    EXPECT_DOUBLE_EQ(scale.XToSecond(50 + 432), 43200);
    // 10 px becomes 1000 s, and 1000 s maps back to x = 50 + 10. 1000 s prints as 00:16:40.
    scale.SetCurrentFromX(50 + 10);
    EXPECT_EQ(scale.GetCurrent(), 1000);
    EXPECT_EQ(scale.SecondToX(), 60);
    EXPECT_EQ(scale.GetCursorText(), QStringLiteral("00:16:40"));
}

TEST(TimeScale, TextsOfTheDaysEnd) {
    // Values are expected to round to the nearest minute and clamp below at 0, so 86399.6 gives
    // 24:00 and 3659.4 gives 01:00.
    EXPECT_EQ(CDrawTimeScale::FormatHourMinute(86399.6), QStringLiteral("24:00"));
    EXPECT_EQ(CDrawTimeScale::FormatHourMinute(3659.4), QStringLiteral("01:00"));
    EXPECT_EQ(CDrawTimeScale::FormatHourMinute(-5), QStringLiteral("00:00"));
    EXPECT_EQ(CDrawTimeScale::FormatClock(86400), QStringLiteral("24:00:00"));
}

// The first paint has zero width and must leave the strip's bottom row (y = 10 + 20) white. The
// second paint draws the axis there.
TEST(TimeScale, PaintsTicksAndNothingIntoAnEmptyStrip) {
    CDrawTimeScale scale;
    QImage image(400, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        scale.Paint(&painter, QRect(40, 10, 0, 20));
    }
    EXPECT_EQ(image.pixelColor(40, 30), QColor(Qt::white));
    {
        QPainter painter(&image);
        scale.Paint(&painter, QRect(40, 10, 300, 20));
    }
    // The base line at the strip's bottom and the first label's tick at its left edge.
    const QColor axis(0x7B, 0x7B, 0x7B);
    EXPECT_EQ(image.pixelColor(200, 30), axis);
    EXPECT_EQ(image.pixelColor(40, 25), axis);
}

}  // namespace
