// The control bar under Xvfb, with the theme beside the executable and a stand-in video view.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

#include "CxTressloButton.h"
#include "DlgCtrlBar.h"
#include "IniFile.h"
#include "Language.h"
#include "LayoutChecks.h"
#include "PlayRateText.h"
#include "PrivateMessages.h"
#include "QtTestSupport.h"
#include "Setting.h"
#include "StaticProgress.h"
#include "TestSupport.h"
#include "ViewTestSettings.h"

namespace {

using testsupport::TempDir;

// What the bar reads of the video view.
class VideoViewStandIn : public CtrlBarOwner {
public:
    // The bar reads the rate and clip points through these overrides, so a test steers them by
    // setting the public fields. A clip point of -1 stands for no point.
    int GetPlayRate() const override { return rate; }
    int GetClipStart() const override { return clipStart; }
    int GetClipEnd() const override { return clipEnd; }
    int rate = 0;
    int clipStart = -1;
    int clipEnd = -1;
};

// The messages the bar posted to the video view, as (message, wParam, lParam).
class ViewMessages {
public:
    // m_seen is declared before m_receiver, so the vector exists before the receiver that appends
    // to it and outlives it.
    ViewMessages()
        : m_receiver([this](CMessageEvent& m) {
              m_seen.push_back({m.Message(), m.WParam(), m.LParam()});
          }) {}
    uintptr_t Id() const { return m_receiver.Id(); }
    struct Seen {
        int message;
        uintptr_t wParam;
        intptr_t lParam;
        bool operator==(const Seen&) const = default;
    };
    // Only events posted to this receiver are delivered. The collected messages are then swapped
    // out, so each call returns what arrived since the previous one.
    std::vector<Seen> Take() {
        QCoreApplication::sendPostedEvents(&m_receiver);
        std::vector<Seen> seen;
        seen.swap(m_seen);
        return seen;
    }

private:
    std::vector<Seen> m_seen;
    CMessageReceiver m_receiver;
};

class CtrlBarTest : public ::testing::Test {
protected:
    void SetUp() override { LoadTestSettings(m_home); }
    // Releasing the CSetting instance makes the next test load its own settings from a fresh home.
    void TearDown() override { CSetting::Release(); }

    // This writes VIDEO/ShowAlarmType into the settings file. Each test writes it before building
    // a bar.
    void ShowAlarmType(int value) {
        IniFile::WriteString(CSetting::Instance()->GetSettingsFilePath().toStdString(), "VIDEO",
                             "ShowAlarmType", std::to_string(value));
    }

    TempDir m_home;
};

struct Place {
    int id;
    int x;
};

struct LayoutCase {
    const char* name;
    int showAlarmType;
    std::vector<Place> row;  // every button of the row, in order, at y 33, 30 x 30
    int separators[2];       // x of the two separators
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class CtrlBarLayout : public CtrlBarTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(CtrlBarLayout, PlacesTheRowTheBarsAndTheTexts) {
    const LayoutCase& c = GetParam();
    // Every button of the row is 30 by 30 at y 33, and the report button is hidden exactly when
    // ShowAlarmType is 0.
    ShowAlarmType(c.showAlarmType);
    CDlgCtrlBar bar;
    bar.resize(800, CDlgCtrlBar::kHeight);
    bar.show();
    for (const Place& p : c.row) {
        SCOPED_TRACE(p.id);
        const CCxTressloButton* button = bar.GetButton(p.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), QRect(p.x, 33, 30, 30));
        EXPECT_FALSE(button->isHidden());
    }
    EXPECT_EQ(bar.GetButton(CDlgCtrlBar::IDC_BTN_REPORT)->isHidden(), c.showAlarmType == 0);
    EXPECT_EQ(bar.GetSeparator(0), QRect(c.separators[0], 33, 3, 30));
    EXPECT_EQ(bar.GetSeparator(1), QRect(c.separators[1], 33, 3, 30));

    // The parts that do not depend on the row: 800 - 124 = 676.
    EXPECT_EQ(bar.GetProgress()->geometry(), QRect(10, 18, 676, 7));
    EXPECT_EQ(bar.GetButton(CDlgCtrlBar::IDC_BTN_SOUND)->geometry(), QRect(702, 15, 15, 14));
    EXPECT_EQ(bar.GetVolumeSlider()->geometry(), QRect(723, 17, 61, 9));
    EXPECT_EQ(bar.GetTimeRect(), QRect(40, 2, 636, 12));
    EXPECT_EQ(bar.GetSpeedRect(), QRect(10, 2, 30, 12));
}

// Buttons are 32 pixels apart: 30 wide with a 2-pixel gap. A separator adds 5 more, as in 230 + 30
// + 2 = 262 for the separator and 262 + 3 + 2 = 267 for the next button. The hidden case lists one
// button fewer and moves the second separator from 363 to 331.
INSTANTIATE_TEST_SUITE_P(ShowAlarmType, CtrlBarLayout,
                         ::testing::Values(LayoutCase{"picture_sheet_shown",
                                                      1,
                                                      {{1115, 6},
                                                       {1116, 38},
                                                       {1145, 70},
                                                       {1147, 102},
                                                       {1146, 134},
                                                       {1144, 166},
                                                       {1149, 198},
                                                       {1148, 230},
                                                       {1119, 267},
                                                       {1118, 299},
                                                       {1126, 331},
                                                       {1120, 368},
                                                       {1122, 400},
                                                       {1123, 432},
                                                       {1124, 464},
                                                       {1117, 496},
                                                       {1192, 528},
                                                       {1193, 560},
                                                       {1194, 592}},
                                                      {262, 363}},
                                           LayoutCase{"picture_sheet_hidden",
                                                      0,
                                                      {{1115, 6},
                                                       {1116, 38},
                                                       {1145, 70},
                                                       {1147, 102},
                                                       {1146, 134},
                                                       {1144, 166},
                                                       {1149, 198},
                                                       {1148, 230},
                                                       {1119, 267},
                                                       {1118, 299},
                                                       {1126, 336},
                                                       {1122, 368},
                                                       {1123, 400},
                                                       {1124, 432},
                                                       {1117, 464},
                                                       {1192, 496},
                                                       {1193, 528},
                                                       {1194, 560}},
                                                      {262, 331}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A bar narrower than its roomiest row: every button stays inside it, whole and apart from the
// others, and no text runs into another or into a control.
struct NarrowCase {
    const char* name;
    int width;
    int showAlarmType;
    int buttonSize;  // of every button of the row
    bool everyText;  // the span and the clock are shown too
};

void PrintTo(const NarrowCase& c, std::ostream* os) {
    *os << c.name;
}

class CtrlBarNarrow : public CtrlBarTest, public ::testing::WithParamInterface<NarrowCase> {};

TEST_P(CtrlBarNarrow, KeepsEveryButtonAndTextApart) {
    const NarrowCase& c = GetParam();
    ShowAlarmType(c.showAlarmType);
    VideoViewStandIn view;
    // Rate -6 shows "-7X", the widest speed text.
    view.rate = -6;  // the widest speed text
    QWidget main;
    main.resize(c.width + 8, CDlgCtrlBar::kHeight + 8);
    CDlgCtrlBar bar(&main);
    bar.SetOwner(&view);
    bar.setGeometry(4, 4, c.width, CDlgCtrlBar::kHeight);
    PlayInfo info{};
    // SYSTEMTIME fields run year, month, day of week, day, hour, minute, second, so the start is
    // 2024-05-14 08:30:00. Playing at 2 * 3600 + 1754 = 8954 s, 2:29:14 later, gives the clock
    // 10:59:14.
    info.start = SYSTEMTIME{2024, 5, 2, 14, 8, 30, 0, 0};
    bar.SetFileInfo(info, 3 * 3600);
    bar.SetPlayTime(2 * 3600 + 1754);
    bar.RefreshSpeed();
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    const std::vector<layoutchecks::Place> places = layoutchecks::CtrlBarPlaces(bar);
    // Faults lists every overlap or overflow among the placed parts within the bar's rectangle.
    // Lines turns them into readable text for the failure message.
    EXPECT_TRUE(layoutchecks::Faults(places, bar.rect()).empty())
        << layoutchecks::Lines(layoutchecks::Faults(places, bar.rect()));
    // The report button is skipped when it is hidden. The sound button keeps its own 15 by 14
    // size, so it is left out of the size check.
    for (int id : bar.ButtonIds()) {
        if (id == CDlgCtrlBar::IDC_BTN_REPORT && c.showAlarmType == 0)
            continue;
        SCOPED_TRACE(id);
        const CCxTressloButton* button = bar.GetButton(id);
        EXPECT_TRUE(button->isVisible());
        if (id != CDlgCtrlBar::IDC_BTN_SOUND) {
            EXPECT_EQ(button->size(), QSize(c.buttonSize, c.buttonSize));
        }
    }
    const CDlgCtrlBar::TextPlaces texts = bar.PlaceTexts();
    EXPECT_FALSE(texts.position.isEmpty());
    EXPECT_FALSE(texts.speed.isEmpty());
    if (c.everyText) {
        EXPECT_FALSE(texts.span.isEmpty());
        EXPECT_FALSE(texts.clock.isEmpty());
        // The main window is not maximised: the clock tells the time of day alone.
        EXPECT_EQ(texts.clockText.toStdString(), "10:59:14");
    }
}

// 622 is the x of the last button in the shown row plus its width, 592 + 30. At 560 and 520 the
// buttons shrink to 28 and 26 pixels, and the span and clock are no longer required.
INSTANTIATE_TEST_SUITE_P(
    Widths, CtrlBarNarrow,
    ::testing::Values(NarrowCase{"row_width_with_the_picture_sheet", 622, 1, 30, true},
                      NarrowCase{"smallest_main_window", 595, 1, 30, true},
                      NarrowCase{"smallest_main_window_without_picture_sheet", 595, 0, 30, true},
                      NarrowCase{"narrower_still", 560, 1, 28, false},
                      NarrowCase{"narrowest_tried", 520, 1, 26, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CtrlBarTest, EveryButtonSendsItsIdOnce) {
    CDlgCtrlBar bar;
    bar.resize(800, CDlgCtrlBar::kHeight);
    bar.show();
    ViewMessages view;
    bar.SetNotifyWnd(view.Id());
    const std::vector<int> ids = bar.ButtonIds();
    // Each of the 20 buttons posts exactly one WM_CTRLBAR_COMMAND, with its id as wParam and 0 as
    // lParam.
    EXPECT_EQ(ids.size(), 20u);
    for (int id : ids) {
        SCOPED_TRACE(id);
        QTest::mouseClick(bar.GetButton(id), Qt::LeftButton);
        EXPECT_EQ(
            view.Take(),
            (std::vector<ViewMessages::Seen>{{WM_CTRLBAR_COMMAND, static_cast<uintptr_t>(id), 0}}));
    }
    // Without a receiver nothing is posted.
    bar.SetNotifyWnd(0);
    QTest::mouseClick(bar.GetButton(CDlgCtrlBar::IDC_BTN_PLAY), Qt::LeftButton);
    EXPECT_TRUE(view.Take().empty());
}

TEST_F(CtrlBarTest, BarsReportToTheVideoViewWithTheirIds) {
    CDlgCtrlBar bar;
    bar.resize(800, CDlgCtrlBar::kHeight);
    bar.show();
    ViewMessages view;
    bar.SetNotifyWnd(view.Id());
    // Clicking x 338 of the 676-pixel progress bar gives 50, and clicking x 61 of the 61-pixel
    // slider gives 100. Each click posts a press message and then a seek message, carrying the
    // control's id.
    QTest::mouseClick(bar.GetProgress(), Qt::LeftButton, {}, QPoint(338, 3));
    QTest::mouseClick(bar.GetVolumeSlider(), Qt::LeftButton, {}, QPoint(61, 4));
    EXPECT_EQ(view.Take(), (std::vector<ViewMessages::Seen>{{WM_PROGRESS_PRESS, 507, 0},
                                                            {WM_PROGRESS_SEEK, 507, 50},
                                                            {WM_PROGRESS_PRESS, 502, 0},
                                                            {WM_PROGRESS_SEEK, 502, 100}}));
    // A notification sent to the bar goes on to the video view unchanged.
    PostMessageTo(bar.GetReceiverId(), WM_CTRLBAR_NOTIFY, 7, 9);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(view.Take(), (std::vector<ViewMessages::Seen>{{WM_CTRLBAR_NOTIFY, 7, 9}}));
}

struct TimeCase {
    const char* name;
    int duration;
    int at;
    const char* position;
    const char* span;
    const char* clock;
};

void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.name;
}

class CtrlBarTexts : public CtrlBarTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(CtrlBarTexts, ShowPositionSpanAndClock) {
    const TimeCase& c = GetParam();
    CDlgCtrlBar bar;
    PlayInfo info{};
    info.start = SYSTEMTIME{2024, 5, 2, 14, 23, 30, 0, 0};
    // The texts are computed without showing the bar. The start here is 2024-05-14 23:30:00.
    bar.SetFileInfo(info, c.duration);
    bar.SetPlayTime(c.at);
    EXPECT_EQ(bar.GetPositionText().toStdString(), c.position);
    EXPECT_EQ(bar.GetSpanText().toStdString(), c.span);
    EXPECT_EQ(bar.GetClockText().toStdString(), c.clock);
}

// The position reads mm:ss, and switches its total to h:mm:ss once the duration reaches an hour. A
// play time past the duration is held at the end, so 21 of 20 reads 00:20.
INSTANTIATE_TEST_SUITE_P(
    Times, CtrlBarTexts,
    ::testing::Values(TimeCase{"fifty_nine_minutes_at_the_end", 3599, 3599, "59:59/59:59",
                               "2024-05-14 23:30:00--00:29:59", "2024-05-15 00:29:59"},
                      TimeCase{"one_hour_half_a_minute_in", 3600, 30, "00:30/01:00:00",
                               "2024-05-14 23:30:00--00:30:00", "2024-05-14 23:30:30"},
                      TimeCase{"start", 20, 0, "00:00/00:20", "2024-05-14 23:30:00--23:30:20",
                               "2024-05-14 23:30:00"},
                      // A clock a little past the end (a channel that ended late) reads the end.
                      TimeCase{"past_the_end", 20, 21, "00:20/00:20",
                               "2024-05-14 23:30:00--23:30:20", "2024-05-14 23:30:20"}),
    [](const auto& info) { return std::string(info.param.name); });

// Before a recording opens and once it is gone, the bar names no time: no span, position or
// clock, while the speed stays.
TEST_F(CtrlBarTest, NoRecordingNoTimes) {
    CDlgCtrlBar bar;
    // Position, span and clock must be empty while the speed text is still present.
    const auto expectEmpty = [&bar] {
        EXPECT_TRUE(bar.GetPositionText().isEmpty()) << bar.GetPositionText().toStdString();
        EXPECT_TRUE(bar.GetSpanText().isEmpty()) << bar.GetSpanText().toStdString();
        EXPECT_TRUE(bar.GetClockText().isEmpty()) << bar.GetClockText().toStdString();
        EXPECT_FALSE(bar.GetSpeedText().isEmpty());
    };
    expectEmpty();
    PlayInfo info{};
    info.start = SYSTEMTIME{2024, 5, 2, 14, 8, 0, 0, 0};
    bar.SetFileInfo(info, 120);
    bar.SetPlayTime(21);
    EXPECT_EQ(bar.GetPositionText(), QStringLiteral("00:21/02:00"));
    // ClearFileInfo returns the bar to the state it had before any recording was set.
    bar.ClearFileInfo();
    expectEmpty();
}

TEST_F(CtrlBarTest, SpeedShowsWhatTheEnginePlays) {
    VideoViewStandIn view;
    CDlgCtrlBar bar;
    bar.SetOwner(&view);
    // Before any refresh, the speed text reads "1X".
    EXPECT_EQ(bar.GetSpeedText(), QStringLiteral("1X"));
    const char* expected[] = {"-7X", "-6X", "-5X", "-4X", "-3X", "-2X", "1X",
                              "2X",  "3X",  "4X",  "5X",  "6X",  "7X"};
    // A negative step n shows n - 1 and a non-negative step n shows n + 1. For example, -1 gives
    // "-2X", 0 gives "1X" and 6 gives "7X".
    for (int step = -6; step <= 6; ++step) {
        view.rate = step;
        bar.RefreshSpeed();
        EXPECT_EQ(bar.GetSpeedText().toStdString(), expected[step + 6]) << step;
        EXPECT_EQ(bar.GetSpeedText(), PlayRateText(step));
    }
    // 15 lies outside the step range above and reads as a fraction.
    EXPECT_EQ(PlayRateText(15), QStringLiteral("1.5X"));
}

TEST_F(CtrlBarTest, MarksStandOnTheBarAtTheirSeconds) {
    const int w = 676;
    // Each mark is 7 by 7 at y 25, with left = second * width / duration + 7. Second 0 gives 7,
    // 3600 of 3600 gives 683, and 1800 gives 345. A duration of 0 or a second of -1 gives an empty
    // rectangle.
    EXPECT_EQ(CDlgCtrlBar::MarkRect(0, 3600, w), QRect(7, 25, 7, 7)) << "x 7..14";
    EXPECT_EQ(CDlgCtrlBar::MarkRect(3600, 3600, w).left(), w + 7);
    EXPECT_EQ(CDlgCtrlBar::MarkRect(1800, 3600, w).left(), 338 + 7);
    EXPECT_TRUE(CDlgCtrlBar::MarkRect(100, 0, w).isEmpty()) << "duration 0";
    EXPECT_TRUE(CDlgCtrlBar::MarkRect(-1, 3600, w).isEmpty()) << "no mark";

    VideoViewStandIn view;
    CDlgCtrlBar bar;
    bar.resize(800, CDlgCtrlBar::kHeight);
    bar.show();
    bar.SetOwner(&view);
    // Before a recording is known the marks have nowhere to stand.
    bar.AddClipMark(10, 20);
    view.clipStart = 5;
    bar.RefreshClipMarks();
    EXPECT_TRUE(bar.GetMarkA().isEmpty());
    EXPECT_TRUE(bar.GetClipMarks()[0].startMark.isEmpty());

    PlayInfo info{};
    // Setting a 100-second recording places the pending marks. Mark B stays empty because clipEnd
    // is still -1.
    bar.SetFileInfo(info, 100);
    EXPECT_EQ(bar.GetMarkA(), CDlgCtrlBar::MarkRect(5, 100, w));
    EXPECT_TRUE(bar.GetMarkB().isEmpty());
    EXPECT_EQ(bar.GetClipMarks()[0].endMark, CDlgCtrlBar::MarkRect(20, 100, w));
    bar.AddClipMark(50, 60);
    bar.AddClipMark(70, 80);
    bar.RemoveClipMark(0);
    // After three marks, removing index 0 leaves two. Index 5 is out of range and removes nothing.
    bar.RemoveClipMark(5);
    ASSERT_EQ(bar.GetClipMarks().size(), 2u);
    EXPECT_EQ(bar.GetClipMarks()[0].start, 50);
    bar.ClearClipMarks();
    EXPECT_TRUE(bar.GetClipMarks().empty());
}

TEST_F(CtrlBarTest, PlaySoundAndZoomButtonsChangeTheirLook) {
    CDlgCtrlBar bar;
    CCxTressloButton* play = bar.GetButton(CDlgCtrlBar::IDC_BTN_PLAY);
    CLanguage* text = CLanguage::Instance();
    // The play button's tooltip switches between strings 10006 and 10007, and its picture differs
    // between the two states.
    EXPECT_EQ(play->toolTip(), text->GetString(10006));
    bar.SetPlayButton(false);
    EXPECT_EQ(play->toolTip(), text->GetString(10007));
    const QImage pausePicture = play->grab().toImage();
    bar.SetPlayButton(true);
    EXPECT_NE(play->grab().toImage(), pausePicture);
    EXPECT_EQ(bar.GetButton(CDlgCtrlBar::IDC_BTN_PRIOR_FRAME)->toolTip(), text->GetString(92401));
    EXPECT_EQ(bar.GetButton(CDlgCtrlBar::IDC_BTN_NEXT_FRAME)->toolTip(), text->GetString(92402));
    // This check keeps the two tooltip comparisons from passing on two empty strings.
    EXPECT_FALSE(text->GetString(92401).isEmpty());

    CCxTressloButton* zoom = bar.GetButton(CDlgCtrlBar::IDC_BTN_MAGNIFY);
    zoom->SetCheck(1);
    // ResetZoomButtons unchecks the magnify button.
    bar.ResetZoomButtons();
    EXPECT_EQ(zoom->GetCheck(), 0);
}

// The bar as the operator sees it, with a recording half played and two clips marked.
TEST_F(CtrlBarTest, Screenshot) {
    // The screenshot is taken only on the xcb platform; elsewhere the test is skipped.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "screenshots are taken under Xvfb";
    VideoViewStandIn view;
    view.rate = 1;
    view.clipStart = 1200;
    view.clipEnd = 1500;
    QWidget frame;
    frame.resize(908, 78);
    frame.setStyleSheet(QStringLiteral("background: #202020"));
    CDlgCtrlBar bar(&frame);
    bar.setGeometry(4, 4, 900, CDlgCtrlBar::kHeight);
    bar.SetOwner(&view);
    PlayInfo info{};
    info.start = SYSTEMTIME{2024, 5, 2, 14, 8, 30, 0, 0};
    bar.SetFileInfo(info, 3600);
    bar.SetPlayTime(1754);
    // 1754 * 100 / 3600 is 48 in integer division.
    bar.GetProgress()->SetPos(1754 * 100 / 3600);
    bar.GetVolumeSlider()->SetPos(70);
    bar.SetPlayButton(false);
    bar.RefreshSpeed();
    bar.RefreshClipMarks();
    bar.AddClipMark(300, 600);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QTest::qWait(100);
    // The test only expects a non-empty result from SaveTestShot.
    EXPECT_FALSE(testsupport::SaveTestShot(&frame, QStringLiteral("ctrlbar")).isEmpty());
}

}  // namespace
