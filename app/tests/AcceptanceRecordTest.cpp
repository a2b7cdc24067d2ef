// The operator's acceptance table of what stays on the screen about a recording: the status
// line before any play and after the playing recording is deleted, the speed chart's trace,
// the conversion dialog's last output and bar for the next recording or a refused start, and
// the record menu's delete of a file that holds several channels, with the channel numbers
// every menu gives the same file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <map>
#include <string>
#include <vector>

#include "AcceptanceTable.h"
#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "CxTressloButton.h"
#include "DlgConvert.h"
#include "DlgCtrlBar.h"
#include "DlgCurve.h"
#include "DlgFileType.h"
#include "DlgPanelFile.h"
#include "DlgPanelVideo.h"
#include "DlgPreview.h"
#include "DlgTop.h"
#include "DlgVideo.h"
#include "DrawTimeScale.h"
#include "FolderSearch.h"
#include "HeldMenuRows.h"
#include "ScreenInput.h"
#include "TressloDlg.h"
#include "WndCalendar.h"
#include "WndChannelRecord.h"
#include "WndPickerSlider.h"
#include "WndSpeedCurve.h"
#include "WndVideo.h"

using namespace acceptance;

namespace {

// A recording of the first day whose files the rows below leave alone but for the one that
// deletes it, and one that loses its second channel's file.
constexpr int kDeletedRecording = 5;
constexpr int kGapRecording = 3;
// The recordings the conversion rows convert one after the other.
constexpr int kFirstConverted = 7;
constexpr int kSecondConverted = 8;
// The shared-file tree: four channels in one file a recording.
constexpr int kSharedChannels = 4;

// ---- what the operator reads ------------------------------------------------------------------

// Pixels of the status line's text colour (blue on the bar's grey) in the part of the control
// bar where the span, clock and position stand: right of the speed text.
int StatusTextPixels(const QImage& screen) {
    CDlgCtrlBar* bar = Video()->GetCtrlBar();
    const QImage area = AreaOf(screen, bar);
    const QRect time = bar->GetTimeRect();
    const QRect speed = bar->GetSpeedRect();
    int count = 0;
    for (int y = std::max(time.top() - 1, 0); y <= std::min(time.bottom() + 1, area.height() - 1);
         ++y) {
        for (int x = speed.right() + 20; x <= std::min(time.right(), area.width() - 1); ++x) {
            const QColor c = area.pixelColor(x, y);
            if (c.blue() > 140 && c.blue() - c.red() > 70 && c.blue() - c.green() > 70)
                ++count;
        }
    }
    return count;
}

// Pixels of the speed chart's red trace where the chart shows on the screen.
int SpeedTracePixels(const QImage& screen) {
    const QImage area = AreaOf(screen, Main()->GetVideoPanel()->GetCurveDlg()->GetSpeedCurve());
    int count = 0;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QColor c = area.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                ++count;
        }
    }
    return count;
}

// "Channel3:name" items of a menu's texts: the file name (after the last slash) with the
// channel number each gives it.
std::map<std::string, int> ChannelNumbers(const QStringList& items) {
    const QRegularExpression line(QRegularExpression::escape(Text(10004)) +
                                  QStringLiteral("(\\d+):(.+)$"));
    std::map<std::string, int> numbers;
    for (const QString& item : items) {
        const QRegularExpressionMatch m = line.match(item);
        if (!m.hasMatch())
            continue;
        QString name = m.captured(2);
        name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
        const int number = m.captured(1).toInt();
        const auto [at, added] = numbers.emplace(name.toStdString(), number);
        EXPECT_EQ(at->second, number) << "one menu gives " << at->first << " two numbers";
    }
    return numbers;
}

// ---- bringing the program to a state ----------------------------------------------------------

// A tree mkrec writes into the home's folder `name` with `arguments`; empty when it failed.
std::string WrittenTree(const std::string& name, std::vector<std::string> arguments) {
    std::string error;
    const std::string folder = g_rig->home + "/" + name;
    arguments.insert(arguments.end(), {"--out", folder});
    if (programtest::MakeTree(arguments, &error))
        return folder;
    ADD_FAILURE() << "mkrec failed: " << error;
    return {};
}

// The tree of recordings whose one file holds all four channels, written once.
const std::string& SharedTree() {
    static std::string tree;
    if (tree.empty())
        tree = WrittenTree("shared",
                           {"--format", "larch", "--channels", "4", "--days", "1", "--first-day",
                            "2024-03-04", "--recordings", "3", "--alarms", "0", "--length", "8"});
    return tree;
}

// The tree whose nine channels start ten seconds apart, written once: each channel's file is a
// recording of its own, so its bar on the channel-record chart holds a span of its own time.
constexpr int kStaggerSeconds = 10;
const std::string& StaggeredTree() {
    static std::string tree;
    if (tree.empty())
        tree = WrittenTree("staggered",
                           {"--format", "cedar", "--channels", "9", "--days", "1", "--first-day",
                            "2024-04-08", "--recordings", "1", "--alarms", "0", "--length", "8",
                            "--stagger", std::to_string(kStaggerSeconds)});
    return tree;
}

// The channel-record chart of the file panel.
CWndChannelRecord* ChannelRecordBar() {
    return qobject_cast<CWndChannelRecord*>(Main()->GetFilePanel()->GetChannelRecordBar());
}

// The channel (from 0) of each bar row the channel-record chart shows on the screen below its
// summary row, told by where the row's green span starts against the summary's first span
// (channel 0's): ten seconds a channel on the chart's time scale; -1 for a row without a span.
std::vector<int> ChannelRowsShown(const QImage& screen) {
    CWndChannelRecord* bar = ChannelRecordBar();
    const QRect curve = bar->CurveRect();
    const QImage area = AreaOf(screen, bar);
    const int rows = CWndChannelRecord::kVisibleRows;
    const int height = curve.height() / (rows + 1);
    const auto spanStart = [&](int row) {
        const int y = curve.top() + row * height + height / 2;
        for (int x = curve.left(); x <= curve.right() && y < area.height(); ++x) {
            const QRgb p = area.pixel(x, y);
            if (std::abs(qRed(p) - 0x7b) <= 8 && std::abs(qGreen(p) - 0xc9) <= 8 &&
                std::abs(qBlue(p) - 0x42) <= 8)
                return x;
        }
        return -1;
    };
    const double pixelsPerSecond =
        curve.width() / (bar->TimeScale().GetEnd() - bar->TimeScale().GetStart());
    const int first = spanStart(0);
    std::vector<int> channels;
    for (int row = 1; row <= rows; ++row) {
        const int x = spanStart(row);
        channels.push_back(first < 0 || x < 0
                               ? -1
                               : int(std::lround((x - first) / pixelsPerSecond / kStaggerSeconds)));
    }
    return channels;
}

// The folder the operator chooses with the file panel's browse button is searched and its
// days listed.
void OpenTree(const std::string& folder) {
    ShowFilePanel();
    const auto days = programtest::DayFolders(folder);
    CWndCalendar* calendar = Main()->GetFilePanel()->GetCalendar();
    if (programtest::Settled(Main()) && calendar->GetDates() == days)
        return;
    FileDialogAnswer answer(QString::fromStdString(folder));
    Click(FilterControl(CDlgFileType::IDC_BROWSE));
    ASSERT_TRUE(answer.Wait(kRowWaitMs));
    ASSERT_TRUE(Wait([&] { return programtest::Settled(Main()) && calendar->GetDates() == days; }))
        << "the tree " << folder << " was not listed";
}

// The day listed, its first preview page shown.
void ShowFirstPage(const DateEntry& day) {
    PickDay(day);
    CDlgPreview* preview = Main()->GetPreview();
    if (preview->GetCurrentPage() != 1)
        Click(PreviewButton(CDlgPreview::kFirst));
    ASSERT_TRUE(Wait([&] { return preview->GetCurrentPage() == 1; }));
}

// The record menu, opened with a right click on preview cell `cell` of the listed day's first
// page, with the item of `command` chosen; `items` receives the texts of the menus it went
// through.
bool ChooseOnPreview(int cell, int command, QStringList* items = nullptr) {
    MenuChoice choice(QString(), command);
    PressCell(cell, Qt::RightButton, false);
    EXPECT_TRUE(choice.Wait(kRowWaitMs)) << "no menu opened on the preview";
    if (items)
        *items = choice.Items();
    return choice.Chosen();
}

// The conversion dialog, opened with the control bar's button on the playing recording.
CDlgConvert* OpenConversion() {
    return OpenedBy<CDlgConvert>(Bar(CDlgCtrlBar::IDC_BTN_AVI));
}

// A click in the check box of a channel row of the dialog's list: it turns.
void ToggleRow(CDlgConvert* convert, int row) {
    QTreeWidget* list = convert->List();
    const Qt::CheckState before = list->topLevelItem(row)->checkState(0);
    ClickCheckBox(list, row);
    EXPECT_TRUE(Wait([&] { return list->topLevelItem(row)->checkState(0) != before; }, 5000))
        << "row " << row << " did not turn";
}

// The playing recording's first channel is converted, to the end message.
void ConvertFirstChannel(CDlgConvert* convert) {
    const int rows = convert->List()->topLevelItemCount();
    for (int row = 1; row < rows; ++row)
        ToggleRow(convert, row);
    ASSERT_EQ(convert->CheckedRows(), std::vector<int>{0});
    const size_t boxes = g_rig->boxes.size();
    Click(convert->StartButton());
    ASSERT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes && !convert->IsConverting(); }));
    ASSERT_EQ(g_rig->boxes.back(), Text(11082));
}

QString LastOutputShown(CDlgConvert* convert) {
    return qobject_cast<QLineEdit*>(convert->Control(CDlgConvert::IDC_EDIT_LAST))->text();
}

// ---- the rows ---------------------------------------------------------------------------------

void StatusLineRows(std::vector<Row>* rows) {
    // First of the table: no recording has played yet.
    rows->push_back(
        {"StatusLine_BeforeAnyPlay", "the video panel's status line names no time", [] {
             if (Video()->GetOpenSerial() != 0)
                 GTEST_SKIP() << "a recording played before this row";
             Click(Top(CDlgTop::IDC_BTN_VIDEO));
             ASSERT_TRUE(Wait([] { return Main()->GetVideoPanel()->isVisible(); }));
             EXPECT_TRUE(WaitForScreen("StatusLine_BeforeAnyPlay_bar", [](const QImage& screen) {
                 return Painted(screen, Video()->GetCtrlBar()) && StatusTextPixels(screen) == 0;
             })) << "the status line shows a time before any play";
         }});
    rows->push_back(
        {"StatusLine_PlayingRecordingDeleted",
         "once the playing recording's files are deleted, the status line names no time and the "
         "speed chart shows no trace",
         [] {
             OpenTree(g_rig->recorder);
             EnsurePlaying(kDeletedRecording);
             // What the operator sees while it plays: the times and the speed's trace.
             ASSERT_TRUE(WaitForScreen("StatusLine_PlayingRecordingDeleted_playing",
                                       [](const QImage& screen) {
                                           return StatusTextPixels(screen) > 50 &&
                                                  SpeedTracePixels(screen) > 10;
                                       }))
                 << "the status line or the speed chart showed nothing while playing";
             const FileGroupCopy target = Shown();
             ShowFirstPage(g_rig->days.at(0));
             const size_t boxes = g_rig->boxes.size();
             EXPECT_TRUE(ChooseOnPreview(kDeletedRecording, CTressloDlg::ID_DELETE_ALL));
             ASSERT_TRUE(Wait([&] { return g_rig->boxes.size() >= boxes + 2; }));
             for (int slot = 0; slot < target.group.count; ++slot)
                 EXPECT_FALSE(QFile::exists(PathOf(target.group, slot))) << slot;
             Click(Top(CDlgTop::IDC_BTN_VIDEO));
             ASSERT_TRUE(Wait([] { return Main()->GetVideoPanel()->isVisible(); }));
             EXPECT_TRUE(WaitForScreen("StatusLine_PlayingRecordingDeleted_cleared",
                                       [](const QImage& screen) {
                                           return Painted(screen, Video()->GetCtrlBar()) &&
                                                  StatusTextPixels(screen) == 0 &&
                                                  SpeedTracePixels(screen) == 0;
                                       }))
                 << "the deleted recording's times or speed stay on the screen";
         }});
}

void ConversionRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Conversion_NextRecording_NoLastOutput",
         "the conversion dialog opened on another recording names no last output file of the one "
         "before and shows an empty bar",
         [] {
             OpenTree(g_rig->recorder);
             HoldRecording(kFirstConverted);
             CDlgConvert* convert = OpenConversion();
             ASSERT_NE(convert, nullptr);
             ConvertFirstChannel(convert);
             const QString first = LastOutputShown(convert);
             EXPECT_TRUE(QFile::exists(first)) << first.toStdString();
             EXPECT_EQ(convert->Progress()->text().toStdString(), "100%");
             Dismiss(convert);
             HoldRecording(kSecondConverted);
             convert = OpenConversion();
             ASSERT_NE(convert, nullptr);
             EXPECT_EQ(convert->List()->topLevelItem(0)->text(2), PathOf(Shown().group, 0));
             EXPECT_TRUE(
                 WaitForScreen("Conversion_NextRecording_dialog",
                               [&](const QImage& screen) { return Painted(screen, convert); }));
             EXPECT_EQ(LastOutputShown(convert).toStdString(), "")
                 << "the recording before's output";
             EXPECT_EQ(convert->Progress()->text().toStdString(), "0%");
             Dismiss(convert);
         }});
    rows->push_back(
        {"Conversion_RefusedStart_BarReset",
         "a start refused for want of a checked channel leaves the bar at 0 %, not at the run "
         "before's 100 %",
         [] {
             OpenTree(g_rig->recorder);
             HoldRecording(kFirstConverted);
             CDlgConvert* convert = OpenConversion();
             ASSERT_NE(convert, nullptr);
             ConvertFirstChannel(convert);
             ASSERT_EQ(convert->Progress()->text().toStdString(), "100%");
             ToggleRow(convert, 0);
             ASSERT_TRUE(convert->CheckedRows().empty());
             const size_t boxes = g_rig->boxes.size();
             Click(convert->StartButton());
             ASSERT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
             EXPECT_EQ(g_rig->boxes.back().toStdString(), Text(11088).toStdString());
             EXPECT_FALSE(convert->IsConverting());
             EXPECT_TRUE(WaitForScreen("Conversion_RefusedStart_dialog", [&](const QImage& screen) {
                 return Painted(screen, convert);
             }));
             EXPECT_EQ(convert->Progress()->text().toStdString(), "0%");
             Dismiss(convert);
         }});
}

// Deleting one channel of a recording whose one file holds all four: the question names the
// channel chosen and says all four go; the result names each channel deleted on a line.
void SharedFileDeleteRow(std::vector<Row>* rows, int recording, int slot) {
    const std::string n = std::to_string(slot + 1);
    rows->push_back(
        {"RecordMenu_SharedFile_DeleteChannel" + n,
         "the question names channel " + n +
             " of the file and says its four channels go; the result lists each channel deleted",
         [recording, slot] {
             const std::string& tree = SharedTree();
             ASSERT_FALSE(tree.empty());
             OpenTree(tree);
             ShowFirstPage(programtest::DayFolders(tree).at(0));
             const FileGroupCopy target = Listed().at(size_t(recording));
             ASSERT_EQ(target.group.count, kSharedChannels);
             const QString path = PathOf(target.group, 0);
             for (int s = 1; s < kSharedChannels; ++s)
                 ASSERT_EQ(PathOf(target.group, s), path) << "not one file for every channel";
             ASSERT_TRUE(QFile::exists(path));
             const size_t boxes = g_rig->boxes.size();
             g_rig->answers = {IDOK, IDOK};
             EXPECT_TRUE(ChooseOnPreview(recording, CTressloDlg::ID_DELETE_CHANNEL + slot));
             ASSERT_TRUE(Wait([&] { return g_rig->boxes.size() >= boxes + 2; }));
             const QString channel = [&](int s) {
                 return Text(10004) + QString::number(target.group.channels[s] + 1) +
                        QLatin1Char(':') + path;
             }(slot);
             const QStringList question = g_rig->boxes.at(boxes).split(QLatin1Char('\n'));
             EXPECT_EQ(question.value(0).toStdString(), channel.toStdString());
             EXPECT_TRUE(question.value(1).contains(QStringLiteral("1 %1 4").arg(Text(93303))))
                 << question.value(1).toStdString();
             QString result;
             for (int s = 0; s < kSharedChannels; ++s)
                 result += Text(10004) + QString::number(target.group.channels[s] + 1) +
                           QLatin1Char(':') + path + QLatin1Char(' ') + Text(20601) +
                           QLatin1Char('\n');
             EXPECT_EQ(g_rig->boxes.at(boxes + 1).toStdString(), result.toStdString());
             EXPECT_FALSE(QFile::exists(path));
             OpenTree(g_rig->recorder);
         }});
}

void ChannelNumberRows(std::vector<Row>* rows) {
    SharedFileDeleteRow(rows, 0, 1);
    SharedFileDeleteRow(rows, 1, 3);
    rows->push_back(
        {"ChannelNumbers_AfterDelete_SameInEveryMenu",
         "after channel 2's file is deleted, the record menu and every channel window's menu give "
         "each remaining file the same channel number",
         [] {
             OpenTree(g_rig->recorder);
             ShowFirstPage(g_rig->days.at(0));
             FileGroupCopy target = Listed().at(size_t(kGapRecording));
             if (target.group.count == kChannels) {
                 const size_t boxes = g_rig->boxes.size();
                 EXPECT_TRUE(ChooseOnPreview(kGapRecording, CTressloDlg::ID_DELETE_CHANNEL + 1));
                 ASSERT_TRUE(Wait([&] { return g_rig->boxes.size() >= boxes + 2; }));
                 EXPECT_FALSE(QFile::exists(PathOf(target.group, 1)));
                 ASSERT_TRUE(Wait([] {
                     return Listed().size() > size_t(kGapRecording) &&
                            Listed().at(size_t(kGapRecording)).group.count == kChannels - 1;
                 }));
             }
             // The record menu's delete items, read and left with Cancel.
             QStringList recordItems;
             g_rig->answers = {IDCANCEL};
             const size_t boxes = g_rig->boxes.size();
             ShowFirstPage(g_rig->days.at(0));
             EXPECT_TRUE(
                 ChooseOnPreview(kGapRecording, CTressloDlg::ID_DELETE_CHANNEL, &recordItems));
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
             const std::map<std::string, int> fromRecordMenu = ChannelNumbers(recordItems);
             ASSERT_EQ(fromRecordMenu.size(), size_t(kChannels - 1));
             // Each channel window's menu of the same recording, playing.
             Play(kGapRecording);
             ASSERT_TRUE(Wait([] { return Video()->GetOpenChannelCount() == kChannels - 1; }));
             if (Video()->GetLayout().VisibleCount() != kWindows)
                 Click(Bar(CDlgCtrlBar::IDC_BTN_WND9));
             ASSERT_TRUE(Wait([] { return Video()->GetLayout().VisibleCount() == kWindows; }));
             if (!Video()->GetPlayer().IsPaused())
                 Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
             std::map<std::string, int> fromWindows;
             for (int w = 0; w < kChannels - 1; ++w) {
                 QStringList items;
                 // No item carries command 1: the menu is read and closed.
                 ChooseInWindow(w, 1, &items);
                 const std::map<std::string, int> numbers = ChannelNumbers(items);
                 ASSERT_EQ(numbers.size(), 1u) << "window " << w + 1;
                 fromWindows.insert(*numbers.begin());
             }
             EXPECT_EQ(fromWindows, fromRecordMenu);
         }});
}

void ChannelRecordRows(std::vector<Row>* rows) {
    rows->push_back(
        {"ChannelRecord_VerticalSlider",
         "the chart shows four channels' rows; its vertical slider dragged to its foot shows the "
         "last four channels, a click at its head the first four again",
         [] {
             const std::string& tree = StaggeredTree();
             ASSERT_FALSE(tree.empty());
             OpenTree(tree);
             PickDay(programtest::DayFolders(tree).at(0));
             CWndChannelRecord* bar = ChannelRecordBar();
             ASSERT_NE(bar, nullptr);
             ASSERT_TRUE(Wait([&] { return bar->isVisible() && !bar->Summary().IsEmpty(); }))
                 << "the chart shows no recordings";
             // The operator clicks at the recordings and zooms in on them with the wheel.
             const QRect curve = bar->CurveRect();
             const CDrawTimeScale& scale = bar->TimeScale();
             const double middle = 8 * 3600 + 44;
             testsupport::ScreenClick(
                 bar,
                 QPoint(curve.left() + int((middle - scale.GetStart()) /
                                           (scale.GetEnd() - scale.GetStart()) * curve.width()),
                        curve.center().y()));
             for (int i = 0; i < 8; ++i)
                 testsupport::ScreenWheel(bar, curve.center(), 1);
             const std::vector<int> firstFour{0, 1, 2, 3};
             EXPECT_TRUE(
                 WaitForScreen("ChannelRecord_VerticalSlider_head",
                               [&](const QImage& s) { return ChannelRowsShown(s) == firstFour; }))
                 << "rows of channels " << ::testing::PrintToString(ChannelRowsShown(ScreenNow()));
             CWndPickerSlider* slider = bar->VerticalSlider();
             ASSERT_TRUE(slider->isVisible()) << "nine channels' rows and no slider";
             const auto thumb = [&] { return slider->ThumbRect(slider->rect()).center(); };
             testsupport::ScreenDrag(slider, thumb(),
                                     QPoint(slider->width() / 2, slider->height() + 20));
             const std::vector<int> lastFour{5, 6, 7, 8};
             EXPECT_TRUE(
                 WaitForScreen("ChannelRecord_VerticalSlider_foot",
                               [&](const QImage& s) { return ChannelRowsShown(s) == lastFour; }))
                 << "rows of channels " << ::testing::PrintToString(ChannelRowsShown(ScreenNow()));
             testsupport::ScreenClick(slider, QPoint(slider->width() / 2, 1));
             EXPECT_TRUE(
                 WaitForScreen("ChannelRecord_VerticalSlider_back",
                               [&](const QImage& s) { return ChannelRowsShown(s) == firstFour; }))
                 << "rows of channels " << ::testing::PrintToString(ChannelRowsShown(ScreenNow()));
             // Back to the whole day and the start tree for the rows after.
             for (int i = 0; i < 8; ++i)
                 testsupport::ScreenWheel(bar, curve.center(), -1);
             OpenTree(g_rig->recorder);
         }});
}

}  // namespace

std::vector<Row> TableRows() {
    std::vector<Row> rows;
    StatusLineRows(&rows);
    ConversionRows(&rows);
    ChannelNumberRows(&rows);
    ChannelRecordRows(&rows);
    HeldChannelMenuRows(&rows, "");
    return rows;
}
