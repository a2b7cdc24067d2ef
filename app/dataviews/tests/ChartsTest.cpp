/*
 * Tests the data-view chart widgets (speed curve, sensor, I/O lines, channel-record bars and
 * template) through their public calls, posted slider and click messages, and rendered pixels.
 * Each test builds a chart and gives it a PlayInfo from InfoAt. It feeds samples whose stamps
 * StampAfter counts in microseconds from kFirstStamp, then checks scales, curve points, labels or
 * image colours. Posted messages only reach a chart once ProcessPosted runs, so every post is
 * followed by it before the check. The parameterised suites derive from the Charts fixture, so
 * each of their cases also gets its own ChartHome.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "CurveTestSupport.h"
#include "PrivateMessages.h"
#include "WndChannelRecord.h"
#include "WndCurveTemplate.h"
#include "WndIO.h"
#include "WndPickerSlider.h"
#include "WndSensor.h"
#include "WndSliderEx.h"
#include "WndSpeedCurve.h"

using curvetest::ChartHome;
using curvetest::HasColour;
using curvetest::ProcessPosted;

namespace {

// The first frame's stamp in microseconds; 5,000,000,000 is 5000 s, so StampAfter(-5) gives
// 4,995,000,000.
constexpr uint64_t kFirstStamp = 5'000'000'000ULL;

// The default duration of 600,000 ms is ten minutes; fields not set stay zero from the
// value-initialisation below, so seconds-of-day come from hour, minute and second only.
PlayInfo InfoAt(int year, int month, int day, int hour, int minute, int second,
                int durationMs = 600'000) {
    PlayInfo info{};
    info.start.wYear = uint16_t(year);
    info.start.wMonth = uint16_t(month);
    info.start.wDay = uint16_t(day);
    info.start.wHour = uint16_t(hour);
    info.start.wMinute = uint16_t(minute);
    info.start.wSecond = uint16_t(second);
    info.durationMs = durationMs;
    // Pairing the wall-clock start with kFirstStamp is what lets the charts turn a stamp into a
    // second of the day: at 23:59:50, StampAfter(-5) lands on 86385.
    info.firstFrameTime = kFirstStamp;
    return info;
}

// Turns a signed offset in seconds into a stamp around kFirstStamp, e.g. StampAfter(9) =
// 5,009,000,000.
uint64_t StampAfter(int64_t seconds) {
    // The sum is taken in int64_t so negative offsets subtract before the cast back to unsigned.
    return uint64_t(int64_t(kFirstStamp) + seconds * 1'000'000);
}

class Charts : public testing::Test {
protected:
    ChartHome m_home;
};

// ---- the base: slider and wheel ----

TEST_F(Charts, TimeSliderNearTheDaysEndShowsTheEnd) {
    CWndSpeedCurve chart;
    chart.resize(600, 200);
    chart.SetTimeRange(3000, 3100);
    // 0.99 of 86400 is 85536, so 85600 is past that mark; the drag must pin the view's end to
    // 86400 rather than centre it on 85600.
    ASSERT_TRUE(PostMessageTo(chart.ReceiverId(), WM_SLIDER_DRAG, CWndCurveBase::kTimeSliderId,
                              85600));  // 0.99 of the day or more
    ProcessPosted();
    // The view is 300 s wide after the drag, from 86100 to the day's last second.
    EXPECT_DOUBLE_EQ(chart.TimeScale().GetEnd(), 86400);
    EXPECT_DOUBLE_EQ(chart.TimeScale().GetStart(), 86100);

    // A click away from the day's end places the view's end at the clicked second itself.
    ASSERT_TRUE(
        PostMessageTo(chart.ReceiverId(), WM_SLIDER_CLICK, CWndCurveBase::kTimeSliderId, 7200));
    ProcessPosted();
    EXPECT_DOUBLE_EQ(chart.TimeScale().GetEnd(), 7200);
}

TEST_F(Charts, WheelZoomsAndShowsTheLevelForAMoment) {
    CWndSpeedCurve chart;
    chart.resize(600, 200);
    // One wheel notch of 120 zooms in one level, from the whole-day 24H scale to 12H, leaving the
    // thumb at the middle.
    chart.WheelZoom(120);
    EXPECT_EQ(chart.TimeScale().GetScaleName(), QStringLiteral("12H"));
    EXPECT_TRUE(chart.IsZoomTipShown());
    EXPECT_NEAR(chart.TimeSlider()->GetThumbRatio(), 0.5, 1e-9);
    // The first notch out returns to 24H; the second has no wider level to go to.
    chart.WheelZoom(-120);
    chart.WheelZoom(-120);  // already 24H: nothing changes, the tip still shows
    EXPECT_EQ(chart.TimeScale().GetScaleName(), QStringLiteral("24H"));
    EXPECT_TRUE(chart.IsZoomTipShown());
    // The tip hides on its own; qWaitFor keeps the event loop running for up to 30 s until it
    // does.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !chart.IsZoomTipShown(); }, 30'000));
}

// ---- speed ----

struct SpeedCase {
    const char* name;
    std::vector<uint32_t> speeds;
    double maximum;
    // Label 4 is four fifths of the maximum in every case: 150→120, 200→160, 300→240, 700→560.
    const char* topLabel;  // label 4
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const SpeedCase& c, std::ostream* os) {
    *os << c.name;
}

class SpeedRange : public Charts, public testing::WithParamInterface<SpeedCase> {};

// Samples go in one second apart; whatever the largest speed was, Clear brings the maximum back to
// 150.
TEST_P(SpeedRange, GrowsInStepsOfFiftyAndNeverShrinks) {
    const SpeedCase& c = GetParam();
    CWndSpeedCurve chart;
    chart.SetFileInfo(InfoAt(2024, 5, 6, 10, 0, 0));
    int64_t t = 0;
    for (uint32_t speed : c.speeds)
        chart.AddSpeed(StampAfter(t++), speed);
    // The maximum rounds up to a multiple of 50 and is kept against smaller later samples: 151
    // gives 200, 655 gives 700, and 300 then 151 stays 300.
    EXPECT_DOUBLE_EQ(chart.Curve().GetValueMax(), c.maximum);
    EXPECT_EQ(chart.Curve().GetValueLabel(4).toStdString(), c.topLabel);
    chart.Clear();
    EXPECT_DOUBLE_EQ(chart.Curve().GetValueMax(), 150);
}

// Each case's name, through CaseName, becomes the suffix of its test's name.
INSTANTIATE_TEST_SUITE_P(
    Speeds, SpeedRange,
    testing::Values(SpeedCase{"150 keeps the range", {150}, 150, "120"},
                    SpeedCase{"151 raises it to 200", {151}, 200, "160"},
                    SpeedCase{"300 then 151 keeps 300", {300, 151}, 300, "240"},
                    SpeedCase{"655 the most a fix carries", {655}, 700, "560"}),
    [](const auto& info) { return testsupport::CaseName(info.param.name); });

// With the start at 23:59:50 (86390 s), a stamp's offset from kFirstStamp is added to that second;
// offsets that land outside 0..86399 are dropped.
TEST_F(Charts, SpeedSamplesMapToSecondsOfTheRecordingsDay) {
    CWndSpeedCurve chart;
    chart.SetFileInfo(InfoAt(2024, 5, 6, 23, 59, 50));
    chart.AddSpeed(StampAfter(-5), 10);  // before the first stamp: 23:59:45
    chart.AddSpeed(StampAfter(0), 20);
    chart.AddSpeed(StampAfter(9), 30);       // 23:59:59
    chart.AddSpeed(StampAfter(10), 40);      // the next day: not on this one
    chart.AddSpeed(StampAfter(-86400), 50);  // a day before: not on this day either
    std::vector<int> seconds;
    for (const CurvePoint& p : chart.Curve().Points())
        seconds.push_back(p.second);
    // -5 gives 86385, 0 gives 86390 and 9 gives 86399; +10 would be 86400 and -86400 a day
    // earlier, so neither shows.
    EXPECT_EQ(seconds, (std::vector<int>{86385, 86390, 86399}));
    // Points at or before the given second stay: 86385 and 86390 remain, 86399 goes.
    chart.EraseAfter(86390);
    EXPECT_EQ(chart.Curve().Points().size(), 2u);
}

TEST_F(Charts, FileInfoZoomsToTheRecordingAndSetsTheTip) {
    CWndSpeedCurve chart;
    chart.resize(600, 200);
    // A 100,000 ms recording at 00:50:00 is 100 s long, so the 5M level is chosen and the view
    // starts at the recording's second, 3000.
    chart.SetFileInfo(InfoAt(2024, 5, 6, 0, 50, 0, 100'000));
    EXPECT_EQ(chart.TimeScale().GetScaleName(), QStringLiteral("5M"));
    EXPECT_DOUBLE_EQ(chart.TimeScale().GetStart(), 3000);
    // The cursor text shows the recording's date at second 0, not its start time.
    EXPECT_EQ(chart.GetCursorText(), QStringLiteral("2024-05-06 00:00:00"));
    // Unit 2 is expected to title the curve in miles per hour.
    chart.SetSpeedUnit(2);
    EXPECT_EQ(chart.Curve().GetTitle(), QStringLiteral("mph"));
}

// ---- sensor ----

TEST_F(Charts, SensorValuesOfTwoGSitOnTheEdges) {
    // The area runs from y=20 down to y=220, so its middle is 120.
    const QRect area(50, 20, 400, 200);
    // ±2048 reaches the edges: 2048 maps to the top, -2048 to the bottom and 0 to the middle.
    EXPECT_EQ(CWndSensor::ValueToY(area, 2048), 20);
    EXPECT_EQ(CWndSensor::ValueToY(area, -2048), 220);
    EXPECT_EQ(CWndSensor::ValueToY(area, 0), 120);
    // Values beyond ±2048 are clamped to the edges instead of being drawn outside the area.
    EXPECT_EQ(CWndSensor::ValueToY(area, 30000), 20);
    EXPECT_EQ(CWndSensor::ValueToY(area, INT_MIN / 2), 220);
}

TEST_F(Charts, SensorSeriesAreKeyedByTheirDate) {
    CWndSensor chart;
    chart.resize(600, 240);
    // The start is 23:59:58, two seconds before midnight, so the samples below fall on two dates.
    const PlayInfo info = InfoAt(2024, 5, 6, 23, 59, 58);
    chart.SetFileInfo(info);
    chart.SetDate(info.start);
    chart.AddSample(StampAfter(-3), 0, 0, 0);  // 23:59:55
    chart.AddSample(StampAfter(1), 2048, 0, -2048);
    // StampAfter(-3) is 86395 and StampAfter(1) is 86399 of the first day; StampAfter(5) passes
    // midnight and goes to a second series.
    chart.AddSample(StampAfter(5), 0, 0, 0);  // 00:00:03 of the next day
    ASSERT_EQ(chart.Series().size(), 2u);
    // The keys are in seconds: the next day's series is keyed day + 86400.
    const int64_t day = CWndSensor::DateKey(info.start);
    EXPECT_EQ(chart.ShownKey(), day);
    EXPECT_EQ(chart.Series()[0].key, day);
    EXPECT_EQ(chart.Series()[0].x.size(), 2u);
    EXPECT_EQ(chart.Series()[0].x.front().second, 86395);
    EXPECT_EQ(chart.Series()[1].key, day + 86400);
    EXPECT_EQ(chart.Series()[1].x.front().second, 3);

    // Only the shown day's series draws: zoomed on the first minutes of the day, where the
    // next day's sample lies, nothing of X's colour appears.
    chart.SetTimeRange(0, 60);
    // The image matches the widget's size, so CurveRect can crop it directly.
    QImage image(chart.size(), QImage::Format_RGB32);
    {
        // The painter's scope ends before the image is read, so the painting has finished.
        QPainter painter(&image);
        chart.Render(&painter);
    }
    const QColor xColour(0x14, 0x14, 0xE6);
    // Cropping to the plot keeps the axes and labels out of the colour check.
    QImage plot = image.copy(chart.CurveRect());
    EXPECT_FALSE(HasColour(plot, xColour));

    // This view covers the day's last minute, where the shown day's samples at 86395 and 86399
    // lie.
    chart.SetTimeRange(86340, 86400);
    {
        QPainter painter(&image);
        chart.Render(&painter);
    }
    plot = image.copy(chart.CurveRect());
    EXPECT_TRUE(HasColour(plot, xColour));

    // The same year and month on the 7th gives a different date key.
    SYSTEMTIME next = info.start;
    next.wDay = 7;
    chart.SetDate(next);
    EXPECT_TRUE(chart.Series().empty()) << "another date clears the samples";
}

// ---- input/output ----

AVIOName IoNames(int count, const std::vector<std::pair<int, std::string>>& names) {
    // Value-initialisation zeroes every 20-byte field, so a short name is followed by zero bytes.
    AVIOName record{};
    record.count = count;
    // At most 20 bytes are copied and no terminator is added, so a 20-byte name fills its field
    // completely.
    for (const auto& [index, bytes] : names)
        std::memcpy(record.names + index * 20, bytes.data(), std::min<size_t>(bytes.size(), 20));
    return record;
}

struct IoCountCase {
    const char* name;
    int count;
    int lines;
    // Whether the vertical slider is expected to show.
    bool slider;
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const IoCountCase& c, std::ostream* os) {
    *os << c.name;
}

class IoCounts : public Charts, public testing::WithParamInterface<IoCountCase> {};

// The count is clamped to 16 and 0 falls back to 4 lines; the slider shows only above four lines,
// and its maximum is lines × 1.5 truncated, e.g. 16 gives 24.
TEST_P(IoCounts, SliderShowsForMoreThanFourLines) {
    const IoCountCase& c = GetParam();
    CWndIO chart;
    chart.resize(600, 200);
    chart.SetLineNames(IoNames(c.count, {}));
    EXPECT_EQ(chart.GetLineCount(), c.lines);
    EXPECT_EQ(chart.IsPickerVisible(), c.slider);
    if (c.slider) {
        EXPECT_EQ(chart.VerticalSlider()->GetMax(), int(c.lines * 1.5));
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, IoCounts,
                         testing::Values(IoCountCase{"sixteen lines", 16, 16, true},
                                         IoCountCase{"four lines", 4, 4, false},
                                         IoCountCase{"seventeen kept to sixteen", 17, 16, true},
                                         IoCountCase{"zero keeps the default", 0, 4, false}),
                         [](const auto& info) { return testsupport::CaseName(info.param.name); });

// The 20 'A's leave no terminator in their field, so the name must stop at the field's end rather
// than run into the next one.
TEST_F(Charts, IoNamesStayWithinTheirFieldAndDecodeRecorderText) {
    CWndIO chart;
    const std::string gb18030 = "\xBF\xAA\xB9\xD8";  // "开关"
    chart.SetLineNames(IoNames(3, {{0, std::string(20, 'A')}, {1, gb18030}, {2, "Door"}}));
    EXPECT_EQ(chart.Line(0).GetName(), QString(20, QLatin1Char('A')));
    EXPECT_EQ(chart.Line(1).GetName(), QString::fromUtf8("开关"));
    EXPECT_EQ(chart.Line(2).GetName(), QStringLiteral("Door"));
    // Line index 3 has no name in the record and takes the default, numbered from 1.
    EXPECT_EQ(chart.Line(3).GetName(), QStringLiteral("I/O_4"));
}

TEST_F(Charts, IoStatesReachOnlyTheFirstEightLines) {
    CWndIO chart;
    chart.SetFileInfo(InfoAt(2024, 5, 6, 8, 0, 0));
    chart.AddIOState(StampAfter(2), 0x85, 7);
    for (int i = 0; i < 16; ++i) {
        const auto& points = chart.Line(i).Points();
        if (i >= 8) {
            EXPECT_TRUE(points.empty()) << "line " << i;
            continue;
        }
        ASSERT_EQ(points.size(), 1u) << "line " << i;
        // Every point lands at 8 × 3600 + 2 = 28802 s.
        EXPECT_EQ(points[0].level, (0x85u >> i) & 1) << "line " << i;
        EXPECT_EQ(points[0].second, 8 * 3600 + 2);
    }
    // 28802 is after 28800, so the only point goes.
    chart.EraseAfter(8 * 3600);
    EXPECT_TRUE(chart.Line(0).Points().empty());
}

TEST_F(Charts, IoScrollKeepsFourRowsShown) {
    CWndIO chart;
    chart.SetLineNames(IoNames(6, {}));
    // With six lines and four shown, the first row can go no further than 6 - 4 = 2; 9 is also
    // int(6 × 1.5), the slider's maximum.
    ASSERT_TRUE(
        PostMessageTo(chart.ReceiverId(), WM_SLIDER_CLICK, CWndCurveBase::kVerticalSliderId, 9));
    ProcessPosted();
    EXPECT_EQ(chart.GetFirstRow(), 2);
}

TEST_F(Charts, RowsFollowTheVerticalSliderWhileItIsDragged) {
    CWndIO chart;
    chart.SetLineNames(IoNames(8, {}));
    for (const int position : {3, 1, 11}) {
        ASSERT_TRUE(PostMessageTo(chart.ReceiverId(), WM_SLIDER_DRAG,
                                  CWndCurveBase::kVerticalSliderId, position));
        ProcessPosted();
        // With eight lines the last first row is 8 - 4 = 4, so positions 3, 1 and 11 give rows 3,
        // 1 and 4.
        EXPECT_EQ(chart.GetFirstRow(), std::min(position, 4)) << "dragged to " << position;
    }
}

// ---- channel records ----

FileGroupCopy Group(int hour, int minute, int seconds, bool event, std::vector<int> channels,
                    int year = 2024) {
    // Value-initialisation leaves the seconds at zero, so a group starts at hour × 3600 + minute ×
    // 60 of 2024-03-09 unless another year is given.
    FileGroupCopy copy{};
    copy.group.start.wYear = uint16_t(year);
    copy.group.start.wMonth = 3;
    copy.group.start.wDay = 9;
    copy.group.start.wHour = uint16_t(hour);
    copy.group.start.wMinute = uint16_t(minute);
    // The duration argument is in seconds and stored in milliseconds.
    copy.group.durationMs = seconds * 1000;
    copy.group.eventFlag = event ? 1 : 0;
    copy.group.count = int(channels.size());
    for (size_t i = 0; i < channels.size(); ++i)
        copy.group.channels[i] = channels[i];
    return copy;
}

TEST_F(Charts, ChannelBarsTakeEachRecordingsChannels) {
    CWndChannelRecord chart;
    // The chart registers itself as the instance while it lives.
    EXPECT_EQ(CWndChannelRecord::GetInstance(), &chart);
    const std::vector<FileGroupCopy> list = {Group(1, 0, 600, false, {0, 3, 20}),
                                             Group(2, 0, 60, true, {3})};
    // The chart is given a pointer to the list, so the list must outlive the UpdateRecords call.
    chart.SetFileList(&list);
    chart.UpdateRecords();
    // The summary takes one span per group, whatever its channels.
    EXPECT_EQ(chart.Summary().Spans().size(), 2u);
    ASSERT_EQ(chart.Bar(0).Spans().size(), 1u);
    EXPECT_EQ(chart.Bar(0).Spans()[0].start, 3600);
    EXPECT_EQ(chart.Bar(0).Spans()[0].end, 4200);
    // The group at 01:00 lasting 600 s spans 3600 to 4200 on its channel's bar.
    EXPECT_EQ(chart.Bar(0).Spans()[0].colour, 0x42C97Bu);
    ASSERT_EQ(chart.Bar(3).Spans().size(), 2u);
    EXPECT_EQ(chart.Bar(3).Spans()[1].colour, 0x0A14FBu) << "an event recording is red";
    for (int i : {1, 2, 4, 15})
        EXPECT_TRUE(chart.Bar(i).Spans().empty()) << "bar " << i;
    // Channel 20 gets no bar; the highest barred channel, 3, gives four rows.
    EXPECT_EQ(chart.GetRowCount(), 4);
    EXPECT_EQ(chart.Bar(0).GetName(), QStringLiteral("Channel1"));
    EXPECT_EQ(chart.Summary().GetName(), QStringLiteral("All"));
}

TEST_F(Charts, SpeedCurveLeavesTheTimeBetweenTwoRecordingsEmpty) {
    CWndSpeedCurve chart;
    chart.resize(600, 200);
    chart.SetFileInfo(InfoAt(2024, 5, 6, 1, 0, 0, 100'000));
    // The view covers 3600 to 3720, two minutes from the recording's start.
    chart.SetTimeRange(3600, 3720);
    // A fix a second in two recordings, a minute apart.
    for (int s = 0; s <= 20; ++s)
        chart.AddSpeed(StampAfter(s), 75);
    // Fixes at 0 to 20 and 80 to 100 s after the start leave 60 s without any.
    for (int s = 80; s <= 100; ++s)
        chart.AddSpeed(StampAfter(s), 75);
    const QImage image = chart.grab().toImage();
    // The columns holding the curve's red: two runs, with columns of none between them.
    std::vector<int> columns;
    // For each column, the scan stops at the first pure-red pixel, so each column is listed once.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == QColor(0xFF, 0, 0)) {
                columns.push_back(x);
                break;
            }
    ASSERT_FALSE(columns.empty());
    // The widest run of columns without red between two with red.
    int widestHole = 0;
    for (size_t i = 1; i < columns.size(); ++i)
        widestHole = std::max(widestHole, columns[i] - columns[i - 1] - 1);
    const int span = columns.back() - columns.front();
    // The curve covers 100 s and the gap 60 s of it, well over a third.
    EXPECT_GT(widestHole, span / 3) << "a line crosses the minute without fixes";
}

TEST_F(Charts, ChannelBarsMarkEvenAFewSecondsAtTheWholeDay) {
    CWndChannelRecord chart;
    chart.resize(900, 260);
    // At 900 px for 86400 s, three seconds are far less than one pixel wide.
    const std::vector<FileGroupCopy> list = {Group(8, 0, 3, false, {0}), Group(9, 0, 2, true, {1})};
    chart.SetFileList(&list);
    chart.UpdateRecords();
    chart.SetTimeRange(0, 86400);
    const QImage image = chart.grab().toImage();
    // The colours are the span values from the earlier test with their bytes in reverse order.
    EXPECT_TRUE(HasColour(image, QColor(0x7B, 0xC9, 0x42))) << "the three-second recording";
    EXPECT_TRUE(HasColour(image, QColor(0xFB, 0x14, 0x0A))) << "the two-second event recording";
}

struct RowCase {
    const char* name;
    std::vector<int> channels;
    int rows;
    bool slider;
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

class ChannelRows : public Charts, public testing::WithParamInterface<RowCase> {};

// Rows reach the highest channel below 16 plus one, with at least four; the picker shows above
// four rows, so {1,5} gives 6 and channel 20 alone keeps 4.
TEST_P(ChannelRows, CoverTheHighestChannelWithSpans) {
    const RowCase& c = GetParam();
    CWndChannelRecord chart;
    const std::vector<FileGroupCopy> list = {Group(1, 0, 60, false, c.channels)};
    chart.SetFileList(&list);
    chart.UpdateRecords();
    EXPECT_EQ(chart.GetRowCount(), c.rows);
    EXPECT_EQ(chart.IsPickerVisible(), c.slider);
}

INSTANTIATE_TEST_SUITE_P(Rows, ChannelRows,
                         testing::Values(RowCase{"channel 0 only", {0}, 4, false},
                                         RowCase{"channel 20 only", {20}, 4, false},
                                         RowCase{"channel 5", {1, 5}, 6, true},
                                         RowCase{"channel 15", {15}, 16, true}),
                         [](const auto& info) { return testsupport::CaseName(info.param.name); });

TEST_F(Charts, DoubleClickPostsTheFullLocalSeconds) {
    std::vector<std::pair<uintptr_t, intptr_t>> posts;
    // A receiver with the video view's id collects each WM_CHANNEL_RECORD_CLICK posted to it.
    CMessageReceiver view(
        [&](CMessageEvent& m) {
            if (m.Message() == WM_CHANNEL_RECORD_CLICK)
                posts.emplace_back(m.WParam(), m.LParam());
        },
        kReceiverVideoView);
    ASSERT_EQ(view.Id(), uintptr_t(kReceiverVideoView));

    CWndChannelRecord chart;
    chart.resize(700, 240);
    // Shown so that the mouse events reach the widget.
    chart.show();
    // Nothing is listed: a double click plays nothing.
    const QPoint inside = chart.CurveRect().center();
    QTest::mouseDClick(&chart, Qt::LeftButton, {}, inside);
    ProcessPosted();
    EXPECT_TRUE(posts.empty());

    // One recording covering the whole day means any clicked second lies within it.
    const std::vector<FileGroupCopy> list = {Group(0, 0, 86400, false, {0}, 2040)};
    chart.SetFileList(&list);
    chart.UpdateRecords();
    QTest::mouseDClick(&chart, Qt::LeftButton, {}, inside);
    ProcessPosted();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].first, uintptr_t(CWndChannelRecord::kPlayTimeCode));
    // The double click moves the current second, which the post is checked against.
    const int second = chart.TimeScale().GetCurrent();
    SYSTEMTIME midnight{};
    midnight.wYear = 2040;
    midnight.wMonth = 3;
    midnight.wDay = 9;
    // The posted value is the date's midnight as a 64-bit time plus the clicked second of the day.
    EXPECT_EQ(posts[0].second, SystemTimeToTime64(midnight, true) + second);
    // A time in 2040 is past INT32_MAX seconds, so the value must travel through intptr_t without
    // being cut to 32 bits.
    EXPECT_GT(posts[0].second, int64_t(INT32_MAX)) << "2040 does not fit 32 bits";
}

// ---- template ----

TEST_F(Charts, TemplateShowsNoMadeUpValuesAndPointsOfTheFilesDate) {
    CWndCurveTemplate chart;
    chart.resize(600, 240);
    chart.SetFileInfo(InfoAt(2024, 5, 6, 10, 0, 0));
    TemplateStatusRecord on{};
    on.time = InfoAt(2024, 5, 6, 12, 0, 0).start;
    TemplateStatusRecord other = on;
    other.time.wDay = 7;
    // One record on the file's date at noon and one on the next day.
    chart.SetStatusRecords({on, other});
    // Records alone add no values to any series.
    for (int s = 0; s < CWndCurveTemplate::kSeries; ++s)
        EXPECT_TRUE(chart.Series(s).IsEmpty()) << "series " << s;
    EXPECT_EQ(chart.Series(1).GetValueLabel(9), QStringLiteral("44"));
    EXPECT_EQ(chart.Series(0).GetValueLabel(0), QStringLiteral("1"));
    const QRect area(50, 10, 400, 200);
    QPoint at;
    EXPECT_TRUE(chart.PointPlace(0, area, 0, 86400, &at));
    // Noon is 43200 of 86400 s, half the width: 50 + 400/2 = 250.
    EXPECT_EQ(at.x(), 250);
    // Record 1 is on the 7th, so it has no place on this date.
    EXPECT_FALSE(chart.PointPlace(1, area, 0, 86400, &at)) << "another date";
    // Noon is outside a view of 0 to 3600.
    EXPECT_FALSE(chart.PointPlace(0, area, 0, 3600, &at)) << "outside the view";
    // Item 2000 belongs to no series and gives -1.
    EXPECT_EQ(CWndCurveTemplate::SeriesOfItem(4005), 7);
    EXPECT_EQ(CWndCurveTemplate::SeriesOfItem(2000), -1);
}

}  // namespace
