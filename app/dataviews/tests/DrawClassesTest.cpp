/*
 * Draws each of CDrawCurve, CDrawPulse and CDrawColorCell on a blank white 300 by 130 image
 * through a QPainter, then checks pixels at places worked out from kArea and the ranges that were
 * set. With time and value ranges of 0 to 100, second s lands at x 50 + 2s and value v at y 110 -
 * v, so second 30 at value 50 is the pixel (110, 60).
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "CurveTestSupport.h"
#include "DrawColorCell.h"
#include "DrawCurve.h"
#include "DrawPulse.h"

using curvetest::ColourNear;
using curvetest::HasColour;
using curvetest::WhiteImage;

namespace {

// These are the curve line colour, the last-point marker colour shared by curves and pulses, and
// the pulse line colour.
const QColor kCurveRed(0xFF, 0, 0);
const QColor kMarker(0x64, 0x8C, 0xFA);
const QColor kPulse(0x05, 0x57, 0xFF);
// The plot: L 50, T 10, R 250, B 110; one pixel is half a second and one value.
const QRect kArea(50, 10, 200, 100);

template <typename Draw>
QImage Drawn(Draw draw) {
    QImage image = WhiteImage(300, 130);
    QPainter painter(&image);
    draw(&painter);
    return image;
}

void HundredByHundred(CDrawCurve& curve) {
    curve.SetTimeRange(0, 100);
    curve.SetValueRange(0, 100);
}

// Second 30 lies on the line between the points at 20 and 50, and the marker is at x 150. At x 70,
// left of the first point, nothing is drawn.
TEST(DrawCurve, PointsLieAtTheirPixelsWithTheMarkerOnTheLast) {
    CDrawCurve curve;
    HundredByHundred(curve);
    curve.AddPoint({20, 50});
    curve.AddPoint({50, 50});
    const QImage image = Drawn([&](QPainter* p) { curve.Draw(p, kArea, -1, 100); });
    EXPECT_TRUE(ColourNear(image, 50 + 60, 10 + 50, kCurveRed));
    EXPECT_TRUE(ColourNear(image, 50 + 100, 10 + 50, kMarker));
    EXPECT_FALSE(ColourNear(image, 50 + 20, 10 + 50, kCurveRed, 3)) << "before the first point";
}

// The value 500 is drawn at the top edge and -500 at the bottom edge, so the line falls from (70,
// 10) to the marker at (110, 110).
TEST(DrawCurve, ValuesOutsideTheRangeSitOnTheEdge) {
    CDrawCurve curve;
    HundredByHundred(curve);
    curve.AddPoint({10, 500});
    curve.AddPoint({30, -500});
    const QImage image = Drawn([&](QPainter* p) { curve.Draw(p, kArea, -1, 100); });
    EXPECT_TRUE(ColourNear(image, 50 + 20, 10, kCurveRed));
    EXPECT_TRUE(ColourNear(image, 50 + 60, 110, kMarker, 2));
    EXPECT_FALSE(ColourNear(image, 50 + 60, 125, kCurveRed, 4)) << "nothing below the area";
}

// Without points the 0xAE left axis still shows, but no marker does. A grid count of 0, or an area
// of zero height, leaves the image blank even when a point exists.
TEST(DrawCurve, NoMarkerWithoutPointsAndNothingWithoutGrid) {
    CDrawCurve curve;
    HundredByHundred(curve);
    curve.SetValueLabel(1, QStringLiteral("20"));
    const QImage empty = Drawn([&](QPainter* p) { curve.Draw(p, kArea, -1, 100); });
    EXPECT_FALSE(HasColour(empty, kMarker));
    EXPECT_EQ(empty.pixelColor(50, 60), QColor(0xAE, 0xAE, 0xAE)) << "the left axis";

    curve.AddPoint({50, 50});
    curve.SetGridCount(0);
    const QImage none = Drawn([&](QPainter* p) { curve.Draw(p, kArea, -1, 100); });
    EXPECT_EQ(none, WhiteImage(300, 130));
    const QImage flat = Drawn([&](QPainter* p) { curve.Draw(p, QRect(50, 10, 200, 0), -1, 100); });
    EXPECT_EQ(flat, WhiteImage(300, 130));
}

// A second equal to an existing one goes after it: inserting seconds 30, 10, 30, 20 gives values
// 2, 4, 1, 3. EraseAfter(20) keeps the points at 10 and 20. Equal range ends leave the maximum at
// 100.
TEST(DrawCurve, InsertKeepsOrderAndEraseAfterCuts) {
    CDrawCurve curve;
    curve.InsertPoint(30, 1);
    curve.InsertPoint(10, 2);
    curve.InsertPoint(30, 3);
    curve.InsertPoint(20, 4);
    std::vector<int> values;
    for (const CurvePoint& p : curve.Points())
        values.push_back(p.value);
    EXPECT_EQ(values, (std::vector<int>{2, 4, 1, 3}));
    curve.EraseAfter(20);
    EXPECT_EQ(curve.Points().size(), 2u);
    curve.SetValueRange(5, 5);
    EXPECT_EQ(curve.GetValueMax(), 100) << "equal ends are refused";
}

// With a limit of 10, the runs 10 to 14 and 40 to 42 become lines, the gaps of 26 and 28 seconds
// stay empty, and 70 shows only its marker. A limit of 0 joins every point.
TEST(DrawCurve, PointsFurtherApartThanTheJoinLimitAreNotJoined) {
    CDrawCurve curve;
    HundredByHundred(curve);
    curve.SetJoinLimit(10);
    for (int second : {10, 12, 14, 40, 42, 70})
        curve.AddPoint({second, 50});
    const QImage image = Drawn([&](QPainter* p) { curve.Draw(p, kArea, -1, 100); });
    EXPECT_TRUE(ColourNear(image, 50 + 2 * 11, 10 + 50, kCurveRed)) << "within the first run";
    EXPECT_TRUE(ColourNear(image, 50 + 2 * 41, 10 + 50, kCurveRed)) << "within the second run";
    for (int second : {20, 27, 34, 50, 60})
        EXPECT_FALSE(ColourNear(image, 50 + 2 * second, 10 + 50, kCurveRed, 2))
            << "a line across the gap at second " << second;
    EXPECT_TRUE(ColourNear(image, 50 + 2 * 70, 10 + 50, kMarker)) << "the lone last point";

    // Without a limit the same points make one line.
    curve.SetJoinLimit(0);
    const QImage joined = Drawn([&](QPainter* p) { curve.Draw(p, kArea, -1, 100); });
    EXPECT_TRUE(ColourNear(joined, 50 + 2 * 27, 10 + 50, kCurveRed));
}

// Second 10 is more than 5 seconds from 30, so it becomes a dot at x 70, with nothing at x 90.
TEST(DrawCurve, ALonePointBetweenGapsIsADot) {
    CDrawCurve curve;
    HundredByHundred(curve);
    curve.SetJoinLimit(5);
    for (int second : {10, 30, 31})
        curve.AddPoint({second, 50});
    const QImage image = Drawn([&](QPainter* p) { curve.Draw(p, kArea, -1, 100); });
    EXPECT_TRUE(ColourNear(image, 50 + 2 * 10, 10 + 50, kCurveRed));
    EXPECT_FALSE(ColourNear(image, 50 + 2 * 20, 10 + 50, kCurveRed, 3));
}

// Level 0 sits 33 pixels below the middle line y 60, and level 1 sits 33 pixels above it. The edge
// is at second 50, the last level-0 point, so it crosses y 60 at x 150; the marker sits at second
// 80, which is x 210.
TEST(DrawPulse, LevelsDrawAsASquareWaveWithEdges) {
    CDrawPulse line;
    line.SetRange(0, 100);
    line.AddPoint({0, 0, 0});
    line.AddPoint({0, 50, 0});
    line.AddPoint({1, 60, 0});
    line.AddPoint({1, 80, 0});
    const QImage image = Drawn([&](QPainter* p) { line.Draw(p, kArea, -1, -1); });
    const int mid = 60;
    const int amplitude = 33;
    EXPECT_TRUE(ColourNear(image, 50 + 60, mid + amplitude, kPulse, 0)) << "level 0 run";
    EXPECT_TRUE(ColourNear(image, 50 + 100, mid, kPulse, 0)) << "the rising edge at second 50";
    EXPECT_TRUE(ColourNear(image, 50 + 140, mid - amplitude, kPulse, 0)) << "level 1 run";
    EXPECT_TRUE(ColourNear(image, 50 + 160, mid - amplitude, kMarker, 2));
}

// With 10 and 100 as the last arguments, a lone point at second 5 leaves neither the pulse colour
// nor the marker. With 50 and 50 the image stays blank.
TEST(DrawPulse, PointsBeforeTheViewDrawOnlyTheMiddleLine) {
    CDrawPulse line;
    line.AddPoint({1, 5, 0});
    const QImage image = Drawn([&](QPainter* p) { line.Draw(p, kArea, 10, 100); });
    EXPECT_FALSE(HasColour(image, kPulse));
    EXPECT_FALSE(HasColour(image, kMarker));
    const QImage empty = Drawn([&](QPainter* p) { line.Draw(p, kArea, 50, 50); });
    EXPECT_EQ(empty, WhiteImage(300, 130));
}

// The colour value keeps red in its lowest byte, so 0x42C97B draws QColor(0x7B, 0xC9, 0x42). From
// 30 at two pixels a second, span 10 to 60 fills x 50 up to 110, and span 70 to 90 starts at x
// 130.
TEST(DrawColorCell, SpansInStartOrderCutToTheView) {
    CDrawColorCell bar;
    const QColor green(0x7B, 0xC9, 0x42);
    const QColor red(0xFB, 0x14, 0x0A);
    bar.AddSpan({70, 90, 0x0A14FB});
    bar.AddSpan({10, 60, 0x42C97B});
    ASSERT_EQ(bar.Spans().front().start, 10);
    bar.SetRange(30, 130);  // two pixels a second
    const QImage image = Drawn([&](QPainter* p) { bar.Draw(p, kArea, 30, 130); });
    EXPECT_EQ(image.pixelColor(50, 50), green) << "the straddling span starts at the left edge";
    EXPECT_EQ(image.pixelColor(50 + 59, 50), green);
    EXPECT_EQ(image.pixelColor(50 + 61, 50), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(50 + 80, 50), red);
    EXPECT_EQ(image.pixelColor(49, 50), QColor(Qt::white));
}

// At 432 seconds a pixel every span is shorter than one pixel and one has no length at all, yet
// each is painted, at x 50, 58, 150 and 249. White at x 51 shows the first span takes just one
// pixel.
TEST(DrawColorCell, EveryRecordingGetsAtLeastOnePixelOverTheWholeDay) {
    CDrawColorCell bar;
    const QColor green(0x7B, 0xC9, 0x42);
    const QColor red(0xFB, 0x14, 0x0A);
    bar.SetRange(0, 86400);  // 432 seconds a pixel
    bar.AddSpan({0, 5, 0x42C97B});
    bar.AddSpan({3600, 3630, 0x0A14FB});
    bar.AddSpan({43200, 43200, 0x42C97B});  // no length at all
    bar.AddSpan({86395, 86400, 0x0A14FB});  // the day's last seconds
    const QImage image = Drawn([&](QPainter* p) { bar.Draw(p, kArea, -1, -1); });
    EXPECT_EQ(image.pixelColor(50, 50), green);
    EXPECT_EQ(image.pixelColor(50 + 3600 / 432, 50), red);
    EXPECT_EQ(image.pixelColor(50 + 43200 / 432, 50), green);
    EXPECT_EQ(image.pixelColor(249, 50), red) << "the last pixel inside the bar";
    EXPECT_EQ(image.pixelColor(250, 50), QColor(Qt::white)) << "nothing right of the bar";
    EXPECT_EQ(image.pixelColor(51, 50), QColor(Qt::white)) << "one pixel, no more";
}

}  // namespace
