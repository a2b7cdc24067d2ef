// The operator's acceptance table: the program's own main routine runs in this process on
// recorder trees mkrec writes at start, with its engine, plug-ins, map library and theme from
// the build's bin/ folder, and every row is one thing an operator does (a click, a key, a
// menu item chosen with the mouse, a file or message box answered) with the effect it must
// have, read back from the running program: its widgets, the files it wrote or removed, its
// settings file and the screen. The table runs inside the program's event loop, so the
// program starts once for all rows; each row brings the program to the state it needs
// through the controls, so rows do not depend on the ones before. A screenshot of the screen
// after every row goes to build/test-shots/acceptance/.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPrinter>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AboutDlg.h"
#include "AppMessageBox.h"
#include "Calendar.h"
#include "ConfigDlg.h"
#include "CxTextButton.h"
#include "CxTressloButton.h"
#include "DlgConvert.h"
#include "DlgConvertBatch.h"
#include "DlgCtrlBar.h"
#include "DlgFileType.h"
#include "DlgGetPicture.h"
#include "DlgPanelFile.h"
#include "DlgPanelVideo.h"
#include "DlgPreview.h"
#include "DlgPrintNotes.h"
#include "DlgStautsWndSetup.h"
#include "DlgTop.h"
#include "DlgUserMgr.h"
#include "DlgVideo.h"
#include "GPSExport.h"
#include "PrintWnd.h"
#include "ProcessWatch.h"
#include "QtTestSupport.h"
#include "RunningProgram.h"
#include "Setting.h"
#include "StaticProgress.h"
#include "TestSupport.h"
#include "TressloApp.h"
#include "TressloDlg.h"
#include "WndCalendar.h"
#include "WndImg.h"
#include "WndPreview.h"
#include "WndVideo.h"
#include "WndView.h"
#include "XWindowDriver.h"

namespace {

using programtest::Click;
using programtest::FileDialogAnswer;
using programtest::kWaitMs;
using programtest::MenuChoice;
using programtest::ShownWindow;
using programtest::Text;

// A row waits for a change it caused at most kRowWaitMs; a wait for something that must NOT happen
// lasts kQuietMs.
constexpr int kQuietMs = 1500;
constexpr int kRowWaitMs = 60000;
constexpr int kWindows = 9;
constexpr int kChannels = 9;
constexpr int kPerDay = 14;  // recordings on each of the first two days (12 normal, 2 alarm)
constexpr int kAlarms = 2;
// The recording the rows play when any will do: one whose channels no row deletes (the
// channel windows' delete rows take one channel each of the first nine).
constexpr int kAnyRecording = 12;

// What the rows share: the trees and the message boxes the program showed.
struct Rig {
    std::string home;
    std::string recorder;  // the tree the program starts on (9 channels)
    std::string other;     // a second tree, chosen with the browse button
    std::string out;       // where the operator saves copies and pictures
    std::vector<DateEntry> days;
    std::vector<QString> boxes;
    std::deque<int> answers;  // the answers to the next message boxes (OK when empty)
    int result = 1;
    std::atomic<bool> finished{false};
    // The table's mount table is its own (a private mount namespace), so a row may mount a
    // drive that nothing outside the table sees; false without the right to make one.
    bool ownMounts = false;
    // Set by the language row: the program closed to start again with `language`.
    bool restarting = false;
    QString language;
};
Rig* g_rig = nullptr;

CTressloDlg* Main() {
    return programtest::MainWindow();
}
CDlgVideo* Video() {
    return Main()->GetVideoView();
}
CCxTressloButton* Bar(int id) {
    return Video()->GetCtrlBar()->GetButton(id);
}
CCxTressloButton* Top(int id) {
    return Main()->GetTopBar()->Button(id);
}
CDlgFileType* Filter() {
    return Main()->GetFilePanel()->GetFileType();
}
QWidget* FilterControl(int id) {
    return Filter()->GetControl(id);
}

QString PathOf(const FileGroupRecord& group, int slot) {
    return QString::fromUtf8(group.paths[slot]);
}

bool Wait(const std::function<bool()>& done, int ms = kRowWaitMs) {
    return QTest::qWaitFor(done, ms);
}

// The key as the operator types it: to the widget that has the focus.
void Key(Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : Main(), key);
}

// The recordings the file panel lists (the day's, through the filters).
std::vector<FileGroupCopy> Listed() {
    return Main()->Search().PlayList();
}

// ---- bringing the program to a state through its controls -------------------------------------

void ShowFilePanel() {
    if (!Main()->GetFilePanel()->isVisible())
        Click(Top(CDlgTop::IDC_BTN_FILE));
    ASSERT_TRUE(Wait([] { return Main()->GetFilePanel()->isVisible(); }));
    // The panel's controls are off while a search runs.
    ASSERT_TRUE(Wait([] { return programtest::Settled(Main()); }));
}

bool ListsDay(const DateEntry& day) {
    if (!programtest::Settled(Main()))
        return false;
    const auto groups = Listed();
    if (groups.empty())
        return false;
    for (const FileGroupCopy& g : groups)
        if (g.group.start.wYear != day.year || g.group.start.wMonth != day.month ||
            g.group.start.wDay != day.day)
            return false;
    return true;
}

// The calendar's year and month cells are clicked until the grid shows the day's month, then
// the day itself.
void PickDay(const DateEntry& day) {
    ShowFilePanel();
    CWndCalendar* calendar = Main()->GetFilePanel()->GetCalendar();
    CCalendar* grid = calendar->GetCalendar();
    for (const YearCell& year : calendar->GetYearCells()) {
        if (year.year != day.year)
            continue;
        if (grid->GetYear() != day.year)
            QTest::mouseClick(calendar, Qt::LeftButton, {}, year.cell.center());
    }
    for (const YearCell& year : calendar->GetYearCells()) {
        if (year.year != day.year)
            continue;
        for (const MonthCell& month : year.months) {
            if (month.month == day.month && grid->GetMonth() != day.month)
                QTest::mouseClick(calendar, Qt::LeftButton, {}, month.cell.center());
        }
    }
    ASSERT_TRUE(Wait([&] { return grid->GetYear() == day.year && grid->GetMonth() == day.month; }))
        << "the calendar did not move to " << day.year << "-" << day.month;
    if (ListsDay(day))
        return;
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->DayBox(day.day).center());
    ASSERT_TRUE(Wait([&] { return ListsDay(day); })) << "day " << day.day << " was not listed";
}

CCxTressloButton* PreviewButton(int id) {
    for (auto* button : Main()->GetPreview()->findChildren<CCxTressloButton*>()) {
        if (button->GetDlgCtrlID() == id)
            return button;
    }
    return nullptr;
}

// A press of `button` (a double click with `twice`) in the middle of preview cell `cell`,
// delivered to the picture there as the mouse's would be.
void PressCell(int cell, Qt::MouseButton button, bool twice) {
    CWndPreview* cellWindow = Main()->GetPreview()->Cell(cell);
    const QPoint middle = cellWindow->rect().center();
    QWidget* target = cellWindow->childAt(middle) ? cellWindow->childAt(middle) : cellWindow;
    const QPoint at = target->mapFrom(cellWindow, middle);
    QCursor::setPos(target->mapToGlobal(at));
    if (twice)
        QTest::mouseDClick(target, button, {}, at);
    else
        QTest::mouseClick(target, button, {}, at);
}

// The first day is listed, its preview page holding `index` is shown, and the cell is double
// clicked: the recording plays.
void Play(int index) {
    PickDay(g_rig->days.at(0));
    CDlgPreview* preview = Main()->GetPreview();
    const int page = index / CDlgPreview::kPerPage + 1;
    for (int tries = 0; tries < 4 && preview->GetCurrentPage() != page; ++tries) {
        Click(PreviewButton(preview->GetCurrentPage() < page ? CDlgPreview::kNext
                                                             : CDlgPreview::kPrevious));
        Wait([&] { return preview->GetCurrentPage() == page; }, 5000);
    }
    ASSERT_EQ(preview->GetCurrentPage(), page);
    // The operator double-clicks once the page's pictures are there.
    Wait([&] { return !preview->IsBusy(); });
    PressCell(index % CDlgPreview::kPerPage, Qt::LeftButton, true);
    ASSERT_TRUE(Wait([&] {
        return Main()->GetVideoPanel()->isVisible() && Video()->IsPlayerOpen() &&
               Video()->GetCurrentIndex() == index;
    })) << "recording "
        << index << " did not open";
}

// A recording plays in the video panel, nine windows shown: any one when `index` is -1.
void EnsurePlaying(int index = -1) {
    const bool open = Main()->GetVideoPanel()->isVisible() && Video()->IsPlayerOpen() &&
                      Video()->GetOpenChannelCount() == kChannels;
    if (!open || (index >= 0 && Video()->GetCurrentIndex() != index))
        Play(index < 0 ? kAnyRecording : index);
    if (Video()->GetLayout().VisibleCount() != kWindows)
        Click(Bar(CDlgCtrlBar::IDC_BTN_WND9));
    ASSERT_TRUE(Wait([] { return Video()->GetLayout().VisibleCount() == kWindows; }));
}

// Play goes on (unpaused) at normal speed.
void EnsureRunning() {
    EnsurePlaying();
    if (Video()->GetPlayer().IsPaused())
        Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
    ASSERT_TRUE(Wait([] { return !Video()->GetPlayer().IsPaused(); }));
}

// Recording `index` plays in nine windows, paused, as the operator holds it before acting on one
// of its files: play cannot move on to the next recording while a dialog of the action is open.
void HoldRecording(int index) {
    for (int tries = 0; tries < 3; ++tries) {
        EnsurePlaying(index);
        if (!Video()->GetPlayer().IsPaused())
            Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
        ASSERT_TRUE(Wait([] { return Video()->GetPlayer().IsPaused() != 0; }));
        // Play may have reached the next recording just before the pause.
        if (Video()->GetCurrentIndex() == index && Video()->IsPlayerOpen())
            return;
    }
    FAIL() << "recording " << index << " could not be held";
}

bool Advances() {
    const int before = Video()->GetPlayer().GetPlayTime();
    return Wait([&] { return Video()->GetPlayer().GetPlayTime() > before + 200; }, 5000);
}

bool Halted() {
    QTest::qWait(300);
    const int before = Video()->GetPlayer().GetPlayTime();
    QTest::qWait(700);
    return Video()->GetPlayer().GetPlayTime() == before;
}

FileGroupCopy Shown() {
    FileGroupCopy shown{};
    EXPECT_TRUE(Video()->GetShownGroup(&shown));
    return shown;
}

QByteArray Digest(const QString& path) {
    return programtest::FileDigest(path);
}

// Right click in channel window `window` and choose the item of `command`.
bool ChooseInWindow(int window, int command, QStringList* items = nullptr) {
    CWndVideo* wnd = Video()->GetChannelWnd(window);
    EXPECT_NE(wnd, nullptr);
    if (!wnd)
        return false;
    MenuChoice choice(QString(), command);
    QWidget* target = wnd->GetPictureWindow() && wnd->GetPictureWindow()->isVisible()
                          ? static_cast<QWidget*>(wnd->GetPictureWindow())
                          : wnd;
    QTest::mouseClick(target, Qt::RightButton, {}, target->rect().center());
    EXPECT_TRUE(choice.Wait(kRowWaitMs)) << "no menu opened in window " << window + 1;
    if (items)
        *items = choice.Items();
    return choice.Chosen();
}

// Clicks the system menu button and chooses the item of `command`.
bool ChooseInSystemMenu(int command, QStringList* items = nullptr) {
    MenuChoice choice(QString(), command);
    Click(Top(CDlgTop::IDC_BTN_CONFIG));
    EXPECT_TRUE(choice.Wait(kRowWaitMs)) << "the system menu did not open";
    if (items)
        *items = choice.Items();
    return choice.Chosen();
}

// Closes a dialog as the operator does, with Escape.
void Dismiss(QWidget* dialog) {
    if (!dialog || !dialog->isVisible())
        return;
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(Wait([&] { return !dialog->isVisible(); }, 10000));
}

// The window belongs to the main window's (the X server's WM_TRANSIENT_FOR), so that a window
// manager keeps it above the main window.
void ExpectOwnedByMain(QWidget* window) {
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->transientParent(), Main()->windowHandle())
        << window->metaObject()->className() << " opens as a window of its own";
}

// ---- the rows ---------------------------------------------------------------------------------

struct Row {
    std::string name;
    std::string effect;
    std::function<void()> act;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.name;
}

void TopBarRows(std::vector<Row>* rows) {
    rows->push_back({"TopBar_VideoTab", "the video panel replaces the file panel", [] {
                         ShowFilePanel();
                         Click(Top(CDlgTop::IDC_BTN_VIDEO));
                         EXPECT_TRUE(Wait([] { return Main()->GetVideoPanel()->isVisible(); }));
                         EXPECT_FALSE(Main()->GetFilePanel()->isVisible());
                         EXPECT_TRUE(Top(CDlgTop::IDC_BTN_VIDEO)->GetCheck());
                     }});
    rows->push_back({"TopBar_FileTab", "the file panel replaces the video panel", [] {
                         Click(Top(CDlgTop::IDC_BTN_VIDEO));
                         ASSERT_TRUE(Wait([] { return Main()->GetVideoPanel()->isVisible(); }));
                         Click(Top(CDlgTop::IDC_BTN_FILE));
                         EXPECT_TRUE(Wait([] { return Main()->GetFilePanel()->isVisible(); }));
                         EXPECT_FALSE(Main()->GetVideoPanel()->isVisible());
                         EXPECT_TRUE(Top(CDlgTop::IDC_BTN_FILE)->GetCheck());
                     }});
    rows->push_back(
        {"SystemMenu_Configuration", "the configuration dialog opens over the window", [] {
             programtest::WhenShown<CConfigDlg> open([](CConfigDlg* dialog) {
                 EXPECT_TRUE(dialog->isActiveWindow());
                 programtest::SaveTestShotOfScreen("acceptance/SystemMenu_Configuration_open");
                 Dismiss(dialog);
             });
             EXPECT_TRUE(ChooseInSystemMenu(CDlgTop::ID_MENU_CONFIG));
             EXPECT_TRUE(open.Wait(kRowWaitMs));
         }});
    rows->push_back(
        {"SystemMenu_StatusWindowSetup", "the status window setup opens", [] {
             EXPECT_TRUE(ChooseInSystemMenu(CDlgTop::ID_MENU_STATUS_SETUP));
             CDlgStautsWndSetup* setup = nullptr;
             EXPECT_TRUE(
                 Wait([&] { return (setup = ShownWindow<CDlgStautsWndSetup>()) != nullptr; }));
             programtest::SaveTestShotOfScreen("acceptance/SystemMenu_StatusWindowSetup_open");
             // Escape would reach the main window, which closes on it: the setup's own button.
             ASSERT_NE(setup, nullptr);
             Click(setup->OkButton());
             EXPECT_TRUE(Wait([&] { return !setup->isVisible(); }));
         }});
    rows->push_back({"SystemMenu_About", "the about box opens", [] {
                         programtest::WhenShown<CAboutDlg> open([](CAboutDlg* about) {
                             programtest::SaveTestShotOfScreen("acceptance/SystemMenu_About_open");
                             Dismiss(about);
                         });
                         EXPECT_TRUE(ChooseInSystemMenu(CDlgTop::ID_MENU_ABOUT));
                         EXPECT_TRUE(open.Wait(kRowWaitMs));
                     }});
    // Unreachable on purpose: user management is an administrator's item, and with no log-in
    // the operator is never an administrator, so the menu does not offer it.
    rows->push_back({"SystemMenu_UserManagement_Unreachable",
                     "the system menu offers no user management without a log-in", [] {
                         QStringList items;
                         EXPECT_FALSE(ChooseInSystemMenu(CDlgTop::ID_MENU_USERS, &items));
                         EXPECT_FALSE(items.contains(Text(20106)));
                         EXPECT_EQ(items.size(), 3);
                     }});
    rows->push_back({"TopBar_Minimise", "the window is minimised", [] {
                         Click(Top(CDlgTop::IDC_BTN_MIN));
                         EXPECT_TRUE(Wait([] { return Main()->isMinimized(); }, 10000));
                         Main()->showMaximized();
                         ASSERT_TRUE(Wait([] { return !Main()->isMinimized(); }, 10000));
                         EXPECT_TRUE(QTest::qWaitForWindowExposed(Main(), 10000));
                     }});
    // Without a window manager a restored window keeps the size it had, so only the restore
    // half is driven; the row then fills the screen again itself.
    rows->push_back(
        {"TopBar_Restore", "the window leaves the whole screen and the button shows so", [] {
             const QString filling = Main()->GetTopBar()->RepositionPicture();
             Click(Top(CDlgTop::IDC_BTN_REPOSITION));
             EXPECT_TRUE(Wait([] { return !(Main()->windowState() & Qt::WindowMaximized); }, 10000))
                 << "the window still fills the screen";
             EXPECT_NE(Main()->GetTopBar()->RepositionPicture(), filling);
             programtest::SaveTestShotOfScreen("acceptance/TopBar_Restore_restored");
             Main()->showMaximized();
             EXPECT_TRUE(
                 Wait([] { return (Main()->windowState() & Qt::WindowMaximized) != 0; }, 10000));
         }});
    rows->push_back({"TopBar_Close_Cancelled",
                     "the close button asks first; answered Cancel, the program goes on", [] {
                         const size_t boxes = g_rig->boxes.size();
                         g_rig->answers.push_back(IDCANCEL);
                         Click(Top(CDlgTop::IDC_BTN_CLOSE));
                         ASSERT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }, 10000));
                         EXPECT_EQ(g_rig->boxes.back(), Text(11113));
                         QTest::qWait(300);
                         EXPECT_TRUE(Main()->isVisible());
                     }});
}

void FilePanelRows(std::vector<Row>* rows) {
    rows->push_back({"Calendar_Day", "a click on a marked day lists that day's recordings", [] {
                         PickDay(g_rig->days.at(0));
                         const DateEntry second = g_rig->days.at(1);
                         CCalendar* grid = Main()->GetFilePanel()->GetCalendar()->GetCalendar();
                         QTest::mouseClick(grid, Qt::LeftButton, {},
                                           grid->DayBox(second.day).center());
                         EXPECT_TRUE(Wait([&] { return ListsDay(second); }));
                         EXPECT_EQ(Listed().size(), size_t(kPerDay));
                     }});
    rows->push_back(
        {"Calendar_YearMove", "a click on another year shows its first month with recordings", [] {
             PickDay(g_rig->days.at(0));
             CWndCalendar* calendar = Main()->GetFilePanel()->GetCalendar();
             const DateEntry next = g_rig->days.at(2);
             for (const YearCell& year : calendar->GetYearCells()) {
                 if (year.year == next.year)
                     QTest::mouseClick(calendar, Qt::LeftButton, {}, year.cell.center());
             }
             CCalendar* grid = calendar->GetCalendar();
             EXPECT_TRUE(Wait(
                 [&] { return grid->GetYear() == next.year && grid->GetMonth() == next.month; }));
             EXPECT_TRUE(grid->GetMarkMask() & (1u << next.day));
         }});
    rows->push_back(
        {"Calendar_MonthMove", "a click on another month shows its marked days", [] {
             PickDay(g_rig->days.at(2));
             CWndCalendar* calendar = Main()->GetFilePanel()->GetCalendar();
             const DateEntry later = g_rig->days.at(3);
             for (const YearCell& year : calendar->GetYearCells())
                 for (const MonthCell& month : year.months) {
                     if (year.year == later.year && month.month == later.month)
                         QTest::mouseClick(calendar, Qt::LeftButton, {}, month.cell.center());
                 }
             CCalendar* grid = calendar->GetCalendar();
             EXPECT_TRUE(Wait([&] { return grid->GetMonth() == later.month; }));
             EXPECT_EQ(grid->GetMarkMask(), 1u << later.day);
             // The month's day is then listed with a click.
             QTest::mouseClick(grid, Qt::LeftButton, {}, grid->DayBox(later.day).center());
             EXPECT_TRUE(Wait([&] { return ListsDay(later); }));
         }});
    rows->push_back({"Filter_Query", "the query button searches the day again", [] {
                         PickDay(g_rig->days.at(0));
                         Click(FilterControl(CDlgFileType::IDC_QUERY));
                         EXPECT_TRUE(Wait([] { return ListsDay(g_rig->days.at(0)); }));
                         EXPECT_EQ(Listed().size(), size_t(kPerDay));
                     }});
    rows->push_back(
        {"Filter_AlarmKind", "with only alarm recordings ticked, the query lists the alarms alone",
         [] {
             PickDay(g_rig->days.at(0));
             // The row is labelled with the recording's kind.
             auto* label = qobject_cast<QLabel*>(FilterControl(CDlgFileType::IDC_STATIC_ALARM));
             ASSERT_NE(label, nullptr);
             EXPECT_EQ(label->text(), Text(10154));
             Click(FilterControl(CDlgFileType::IDC_KIND_PLAIN));
             Click(FilterControl(CDlgFileType::IDC_QUERY));
             const bool alarms = Wait([] {
                 if (!programtest::Settled(Main()))
                     return false;
                 const auto groups = Listed();
                 return groups.size() == size_t(kAlarms) &&
                        std::all_of(groups.begin(), groups.end(),
                                    [](const FileGroupCopy& g) { return g.group.eventFlag != 0; });
             });
             EXPECT_TRUE(alarms) << "listed " << Listed().size();
             programtest::SaveTestShotOfScreen("acceptance/Filter_AlarmKind_alarms");
             Click(FilterControl(CDlgFileType::IDC_KIND_PLAIN));
             Click(FilterControl(CDlgFileType::IDC_QUERY));
             EXPECT_TRUE(Wait(
                 [] { return ListsDay(g_rig->days.at(0)) && Listed().size() == size_t(kPerDay); }));
         }});
    rows->push_back({"Filter_HourButton",
                     "a click on an hour button leaves that hour out of the next query", [] {
                         // The later day holds a recording every five hours from midnight.
                         PickDay(g_rig->days.at(3));
                         const auto all = Listed();
                         ASSERT_GE(all.size(), 3u);
                         const int hour = all.at(1).group.start.wHour;
                         // Each button stands for two hours.
                         Click(FilterControl(CDlgFileType::IDC_HOUR_FIRST + hour / 2));
                         Click(FilterControl(CDlgFileType::IDC_QUERY));
                         const auto outside = [&](const FileGroupCopy& g) {
                             return g.group.start.wHour / 2 != hour / 2;
                         };
                         EXPECT_TRUE(Wait([&] {
                             const auto groups = Listed();
                             return programtest::Settled(Main()) &&
                                    groups.size() == all.size() - 1 &&
                                    std::all_of(groups.begin(), groups.end(), outside);
                         })) << "listed "
                             << Listed().size();
                         programtest::SaveTestShotOfScreen("acceptance/Filter_HourButton_hour");
                         Click(FilterControl(CDlgFileType::IDC_ALL_HOURS));
                         Click(FilterControl(CDlgFileType::IDC_QUERY));
                         EXPECT_TRUE(Wait([&] { return Listed().size() == all.size(); }));
                     }});
    // No control refreshes the drive row: it follows the mount table. The row mounts a drive
    // where the program looks for them and takes it away again.
    rows->push_back(
        {"Filter_DriveRefresh",
         "a drive mounted shows in the folder row, is searched when chosen, and leaves the row "
         "when unmounted",
         [] {
             if (!g_rig->ownMounts)
                 GTEST_SKIP()
                     << "mounting a drive needs a mount namespace of the table's own (root)";
             ShowFilePanel();
             const QString card = QStringLiteral("/media/CARD");
             // A memory file system over /media (never a drive itself) holds the mount point.
             ASSERT_EQ(mount("korvane-test", "/media", "tmpfs", 0, nullptr), 0);
             ASSERT_TRUE(QDir().mkpath(card));
             ASSERT_EQ(mount(g_rig->other.c_str(), "/media/CARD", nullptr, MS_BIND, nullptr), 0);
             const auto driveIndex = [&] {
                 const auto& drives = Filter()->GetDrives();
                 for (size_t i = 0; i < drives.size(); ++i) {
                     if (drives[i].path == card)
                         return static_cast<int>(i);
                 }
                 return -1;
             };
             EXPECT_TRUE(Wait([&] { return driveIndex() >= 0; }))
                 << "the mounted drive did not show";
             if (driveIndex() >= 0) {
                 QWidget* button = FilterControl(CDlgFileType::IDC_FOLDER_FIRST + driveIndex());
                 ASSERT_TRUE(Wait([&] { return button && button->isVisible(); }));
                 QTest::qWait(300);
                 programtest::SaveTestShotOfScreen("acceptance/Filter_DriveRefresh_mounted");
                 Click(FilterControl(CDlgFileType::IDC_FOLDER_FIRST + driveIndex()));
                 const auto days = programtest::DayFolders(g_rig->other);
                 CWndCalendar* calendar = Main()->GetFilePanel()->GetCalendar();
                 EXPECT_TRUE(Wait([&] {
                     return programtest::Settled(Main()) && calendar->GetDates() == days;
                 })) << "the chosen drive was not searched";
             }
             EXPECT_EQ(umount2("/media/CARD", MNT_DETACH), 0);
             EXPECT_TRUE(Wait([&] { return driveIndex() < 0; })) << "the drive stayed in the row";
             EXPECT_EQ(umount2("/media", MNT_DETACH), 0);
             // Back to the first tree, through the browse button.
             FileDialogAnswer back(QString::fromStdString(g_rig->recorder));
             Click(FilterControl(CDlgFileType::IDC_BROWSE));
             EXPECT_TRUE(back.Wait(kRowWaitMs));
             CWndCalendar* calendar = Main()->GetFilePanel()->GetCalendar();
             EXPECT_TRUE(Wait([&] {
                 return programtest::Settled(Main()) && calendar->GetDates() == g_rig->days;
             }));
         }});
    rows->push_back({"Filter_Browse", "the folder the operator chooses is searched and listed", [] {
                         ShowFilePanel();
                         FileDialogAnswer answer(QString::fromStdString(g_rig->other));
                         Click(FilterControl(CDlgFileType::IDC_BROWSE));
                         EXPECT_TRUE(answer.Wait(kRowWaitMs));
                         const auto days = programtest::DayFolders(g_rig->other);
                         CWndCalendar* calendar = Main()->GetFilePanel()->GetCalendar();
                         EXPECT_TRUE(Wait([&] {
                             return programtest::Settled(Main()) && calendar->GetDates() == days;
                         }));
                         programtest::SaveTestShotOfScreen("acceptance/Filter_Browse_other");
                         // Back to the first tree, the same way.
                         FileDialogAnswer back(QString::fromStdString(g_rig->recorder));
                         Click(FilterControl(CDlgFileType::IDC_BROWSE));
                         EXPECT_TRUE(back.Wait(kRowWaitMs));
                         EXPECT_TRUE(Wait([&] {
                             return programtest::Settled(Main()) &&
                                    calendar->GetDates() == g_rig->days;
                         }));
                     }});
    rows->push_back({"Preview_PageButtons",
                     "next page shows the day's last recordings, previous the first", [] {
                         PickDay(g_rig->days.at(0));
                         CDlgPreview* preview = Main()->GetPreview();
                         EXPECT_EQ(preview->GetPageCount(), 2);
                         Click(PreviewButton(CDlgPreview::kNext));
                         EXPECT_TRUE(Wait([&] { return preview->GetCurrentPage() == 2; }));
                         EXPECT_TRUE(
                             Wait([&] { return !preview->GetPreviewPath(kPerDay - 1).isEmpty(); }));
                         EXPECT_TRUE(preview->Cell(0)->isVisible());
                         programtest::SaveTestShotOfScreen("acceptance/Preview_PageButtons_second");
                         Click(PreviewButton(CDlgPreview::kPrevious));
                         EXPECT_TRUE(Wait([&] { return preview->GetCurrentPage() == 1; }));
                     }});
    rows->push_back(
        {"Preview_DoubleClick", "a double click plays the recording of that cell", [] {
             PickDay(g_rig->days.at(0));
             CDlgPreview* preview = Main()->GetPreview();
             if (preview->GetCurrentPage() != 1)
                 Click(PreviewButton(CDlgPreview::kFirst));
             ASSERT_TRUE(Wait([&] { return preview->GetCurrentPage() == 1; }));
             QTest::mouseDClick(preview->Cell(2), Qt::LeftButton);
             ASSERT_TRUE(
                 Wait([] { return Video()->IsPlayerOpen() && Video()->GetCurrentIndex() == 2; }));
             EXPECT_TRUE(CFolderSearch::SameGroup(Shown(), Main()->Search().PlayList().at(2)));
             EXPECT_TRUE(Main()->GetVideoPanel()->isVisible());
         }});
}

// The file panel's record menu, opened with a right click on preview cell `cell` of the
// second day's first page.
bool ChooseOnPreview(int cell, int command) {
    PickDay(g_rig->days.at(1));
    CDlgPreview* preview = Main()->GetPreview();
    if (preview->GetCurrentPage() != 1)
        Click(PreviewButton(CDlgPreview::kFirst));
    EXPECT_TRUE(Wait([&] { return preview->GetCurrentPage() == 1; }));
    MenuChoice choice(QString(), command);
    PressCell(cell, Qt::RightButton, false);
    EXPECT_TRUE(choice.Wait(kRowWaitMs)) << "no menu opened on the preview";
    return choice.Chosen();
}

FileGroupCopy ListedOnSecondDay(int index) {
    PickDay(g_rig->days.at(1));
    return Main()->Search().PlayList().at(size_t(index));
}

void RecordMenuRows(std::vector<Row>* rows) {
    rows->push_back(
        {"RecordMenu_DeleteOneChannel",
         "after the operator confirms, that channel's file of that recording alone is gone", [] {
             const FileGroupCopy target = ListedOnSecondDay(1);
             const FileGroupCopy neighbour = ListedOnSecondDay(0);
             const size_t boxes = g_rig->boxes.size();
             EXPECT_TRUE(ChooseOnPreview(1, CTressloDlg::ID_DELETE_CHANNEL + 2));
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() >= boxes + 2; }));
             EXPECT_FALSE(QFile::exists(PathOf(target.group, 2)));
             for (int slot = 0; slot < target.group.count; ++slot) {
                 if (slot != 2) {
                     EXPECT_TRUE(QFile::exists(PathOf(target.group, slot))) << slot;
                 }
             }
             for (int slot = 0; slot < neighbour.group.count; ++slot)
                 EXPECT_TRUE(QFile::exists(PathOf(neighbour.group, slot))) << slot;
         }});
    rows->push_back({"RecordMenu_DeleteAll",
                     "after the operator confirms, every file of that recording alone is gone and "
                     "it leaves the list",
                     [] {
                         const FileGroupCopy target = ListedOnSecondDay(3);
                         const size_t before = Listed().size();
                         const size_t boxes = g_rig->boxes.size();
                         EXPECT_TRUE(ChooseOnPreview(3, CTressloDlg::ID_DELETE_ALL));
                         EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() >= boxes + 2; }));
                         for (int slot = 0; slot < target.group.count; ++slot)
                             EXPECT_FALSE(QFile::exists(PathOf(target.group, slot))) << slot;
                         EXPECT_TRUE(Wait([&] { return Listed().size() == before - 1; }));
                     }});
    rows->push_back({"RecordMenu_DeleteCancelled", "answered Cancel, nothing is deleted", [] {
                         const FileGroupCopy target = ListedOnSecondDay(4);
                         const size_t boxes = g_rig->boxes.size();
                         g_rig->answers.push_back(IDCANCEL);
                         EXPECT_TRUE(ChooseOnPreview(4, CTressloDlg::ID_DELETE_ALL));
                         EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
                         QTest::qWait(300);
                         for (int slot = 0; slot < target.group.count; ++slot)
                             EXPECT_TRUE(QFile::exists(PathOf(target.group, slot))) << slot;
                     }});
    rows->push_back(
        {"RecordMenu_SaveCopy",
         "the channel's file is copied, byte for byte, to the name the operator typed", [] {
             const FileGroupCopy target = ListedOnSecondDay(5);
             const QString copy =
                 QDir(QString::fromStdString(g_rig->out)).filePath(QStringLiteral("menu_copy.bin"));
             FileDialogAnswer answer(copy);
             const size_t boxes = g_rig->boxes.size();
             EXPECT_TRUE(ChooseOnPreview(5, CTressloDlg::ID_COPY_CHANNEL + 1));
             EXPECT_TRUE(answer.Wait(kRowWaitMs));
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
             EXPECT_EQ(g_rig->boxes.back(), Text(20607));
             EXPECT_EQ(Digest(copy), Digest(PathOf(target.group, 1)));
             EXPECT_FALSE(Digest(copy).isEmpty());
         }});
}

void ControlBarRows(std::vector<Row>* rows) {
    rows->push_back({"CtrlBar_Pause", "play halts, and the same button goes on", [] {
                         EnsureRunning();
                         EXPECT_TRUE(Advances());
                         Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
                         EXPECT_TRUE(Wait([] { return Video()->GetPlayer().IsPaused() != 0; }));
                         EXPECT_TRUE(Halted());
                         Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
                         EXPECT_TRUE(Wait([] { return !Video()->GetPlayer().IsPaused(); }));
                         EXPECT_TRUE(Advances());
                     }});
    rows->push_back({"CtrlBar_Stop", "the recording closes and the windows go dark", [] {
                         EnsureRunning();
                         Click(Bar(CDlgCtrlBar::IDC_BTN_STOP));
                         EXPECT_TRUE(Wait([] { return !Video()->IsPlayerOpen(); }));
                         EXPECT_EQ(Video()->GetOpenChannelCount(), 0);
                     }});
    rows->push_back({"CtrlBar_Play_AfterStop", "play opens the recording again", [] {
                         EnsureRunning();
                         const int index = Video()->GetCurrentIndex();
                         Click(Bar(CDlgCtrlBar::IDC_BTN_STOP));
                         ASSERT_TRUE(Wait([] { return !Video()->IsPlayerOpen(); }));
                         Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
                         EXPECT_TRUE(Wait([] { return Video()->IsPlayerOpen(); }));
                         EXPECT_EQ(Video()->GetCurrentIndex(), index);
                         EXPECT_TRUE(Advances());
                     }});
    rows->push_back({"CtrlBar_FasterSlower", "faster raises the play rate, slower lowers it", [] {
                         EnsureRunning();
                         const int rate = Video()->GetPlayRate();
                         const QString text = Video()->GetCtrlBar()->GetSpeedText();
                         Click(Bar(CDlgCtrlBar::IDC_BTN_FAST));
                         EXPECT_TRUE(Wait([&] { return Video()->GetPlayRate() == rate + 1; }));
                         EXPECT_NE(Video()->GetCtrlBar()->GetSpeedText(), text);
                         Click(Bar(CDlgCtrlBar::IDC_BTN_SLOW));
                         Click(Bar(CDlgCtrlBar::IDC_BTN_SLOW));
                         EXPECT_TRUE(Wait([&] { return Video()->GetPlayRate() == rate - 1; }));
                         Click(Bar(CDlgCtrlBar::IDC_BTN_FAST));
                         EXPECT_TRUE(Wait([&] { return Video()->GetPlayRate() == rate; }));
                     }});
    rows->push_back(
        {"CtrlBar_NextFrame", "play pauses and moves one frame on", [] {
             EnsureRunning();
             Click(Bar(CDlgCtrlBar::IDC_BTN_NEXT_FRAME));
             EXPECT_TRUE(Wait([] { return Video()->GetPlayer().IsPaused() != 0; }));
             QTest::qWait(300);
             const int before = Video()->GetPlayer().GetPlayTime();
             Click(Bar(CDlgCtrlBar::IDC_BTN_NEXT_FRAME));
             EXPECT_TRUE(Wait([&] { return Video()->GetPlayer().GetPlayTime() > before; }, 10000));
         }});
    rows->push_back(
        {"CtrlBar_PreviousFrame", "play pauses and moves one frame back", [] {
             EnsureRunning();
             QTest::qWait(1000);
             Click(Bar(CDlgCtrlBar::IDC_BTN_NEXT_FRAME));
             ASSERT_TRUE(Wait([] { return Video()->GetPlayer().IsPaused() != 0; }));
             QTest::qWait(300);
             const int before = Video()->GetPlayer().GetPlayTime();
             Click(Bar(CDlgCtrlBar::IDC_BTN_PRIOR_FRAME));
             EXPECT_TRUE(Wait([&] { return Video()->GetPlayer().GetPlayTime() < before; }, 10000));
         }});
    rows->push_back(
        {"CtrlBar_NextPreviousRecording",
         "next plays the following recording of the list, previous the one before", [] {
             EnsurePlaying(4);
             Click(Bar(CDlgCtrlBar::IDC_BTN_NEXT_SECTION));
             EXPECT_TRUE(
                 Wait([] { return Video()->GetCurrentIndex() == 5 && Video()->IsPlayerOpen(); }));
             EXPECT_TRUE(CFolderSearch::SameGroup(Shown(), Main()->Search().PlayList().at(5)));
             Click(Bar(CDlgCtrlBar::IDC_BTN_PRIOR_SECTION));
             Click(Bar(CDlgCtrlBar::IDC_BTN_PRIOR_SECTION));
             EXPECT_TRUE(
                 Wait([] { return Video()->GetCurrentIndex() == 3 && Video()->IsPlayerOpen(); }));
             EXPECT_TRUE(CFolderSearch::SameGroup(Shown(), Main()->Search().PlayList().at(3)));
         }});
    rows->push_back(
        {"CtrlBar_Capture",
         "the selected window's picture is saved as a JPEG where the operator said", [] {
             // The operator pauses on the picture to keep.
             EnsureRunning();
             Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
             ASSERT_TRUE(Wait([] { return Video()->GetPlayer().IsPaused() != 0; }));
             const QString target =
                 QDir(QString::fromStdString(g_rig->out)).filePath(QStringLiteral("capture.jpg"));
             FileDialogAnswer answer(target);
             Click(Bar(CDlgCtrlBar::IDC_BTN_CAPTURE));
             EXPECT_TRUE(answer.Wait(kRowWaitMs));
             EXPECT_EQ(answer.Owner(), Main()->windowHandle())
                 << "the save dialog opens as a window of its own";
             EXPECT_TRUE(Wait([&] { return QFileInfo(target).size() > 0; }));
             Wait(
                 [&] {
                     return !programtest::ToolOutput(QStringLiteral("identify"), {target})
                                 .isEmpty();
                 },
                 5000);
             EXPECT_EQ(programtest::ToolOutput(
                           QStringLiteral("identify"),
                           {QStringLiteral("-format"), QStringLiteral("%m %wx%h"), target}),
                       QStringLiteral("JPEG 352x288"));
         }});
    rows->push_back({"CtrlBar_Windows149", "one, four and nine windows are shown", [] {
                         EnsurePlaying();
                         Click(Bar(CDlgCtrlBar::IDC_BTN_WND1));
                         EXPECT_TRUE(Wait([] { return Video()->GetLayout().VisibleCount() == 1; }));
                         programtest::SaveTestShotOfScreen("acceptance/CtrlBar_Windows149_one");
                         Click(Bar(CDlgCtrlBar::IDC_BTN_WND4));
                         EXPECT_TRUE(Wait([] { return Video()->GetLayout().VisibleCount() == 4; }));
                         programtest::SaveTestShotOfScreen("acceptance/CtrlBar_Windows149_four");
                         Click(Bar(CDlgCtrlBar::IDC_BTN_WND9));
                         EXPECT_TRUE(Wait([] { return Video()->GetLayout().VisibleCount() == 9; }));
                     }});
    rows->push_back(
        {"CtrlBar_FullScreen", "the video fills the screen; Escape brings the window back", [] {
             EnsurePlaying();
             Click(Bar(CDlgCtrlBar::IDC_BTN_FULLSCREEN));
             EXPECT_TRUE(Wait([] { return Main()->IsFullScreen(); }));
             programtest::SaveTestShotOfScreen("acceptance/CtrlBar_FullScreen_on");
             Key(Qt::Key_Escape);
             EXPECT_TRUE(Wait([] { return !Main()->IsFullScreen(); }));
         }});
    rows->push_back({"CtrlBar_ZoomInOut",
                     "zoom in enlarges the selected window's picture, zoom out undoes it", [] {
                         EnsurePlaying();
                         CWndVideo* wnd = Video()->GetChannelWnd(Video()->GetSelectedWindow());
                         const int level = wnd->GetZoomLevel();
                         Click(Bar(CDlgCtrlBar::IDC_BTN_MAGNIFY));
                         EXPECT_TRUE(Wait([&] { return wnd->GetZoomLevel() == level + 1; }));
                         programtest::SaveTestShotOfScreen("acceptance/CtrlBar_ZoomInOut_in");
                         Click(Bar(CDlgCtrlBar::IDC_BTN_SHRINK));
                         EXPECT_TRUE(Wait([&] { return wnd->GetZoomLevel() == level; }));
                     }});
    rows->push_back(
        {"CtrlBar_ProgressDrag", "dragging the thumb moves play to where it is let go", [] {
             EnsureRunning();
             Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
             ASSERT_TRUE(Wait([] { return Video()->GetPlayer().IsPaused() != 0; }));
             CStaticProgress* progress = Video()->GetCtrlBar()->GetProgress();
             const int duration = Video()->GetPlayer().GetDuration();
             const int y = progress->height() / 2;
             const QPoint from(progress->width() / 10, y);
             const QPoint to(progress->width() * 3 / 4, y);
             QTest::mousePress(progress, Qt::LeftButton, {}, from);
             QTest::mouseMove(progress, QPoint(progress->width() / 2, y));
             QTest::mouseMove(progress, to);
             QTest::mouseRelease(progress, Qt::LeftButton, {}, to);
             EXPECT_TRUE(Wait(
                 [&] {
                     return std::abs(Video()->GetPlayer().GetPlayTime() - duration * 3 / 4) <
                            duration / 8;
                 },
                 10000))
                 << "at " << Video()->GetPlayer().GetPlayTime() << " of " << duration;
             Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
         }});
    rows->push_back(
        {"CtrlBar_VolumeSlider", "a click on the volume slider sets the sound volume there", [] {
             EnsurePlaying();
             CStaticProgress* volume = Video()->GetCtrlBar()->GetVolumeSlider();
             QTest::mouseClick(volume, Qt::LeftButton, {},
                               QPoint(volume->width() / 4, volume->height() / 2));
             const int low = Video()->GetPlayer().GetVolume();
             QTest::mouseClick(volume, Qt::LeftButton, {},
                               QPoint(volume->width() * 9 / 10, volume->height() / 2));
             EXPECT_TRUE(Wait([&] { return Video()->GetPlayer().GetVolume() > low; }, 10000))
                 << "volume " << Video()->GetPlayer().GetVolume();
             EXPECT_GT(volume->GetPos(), 0);
         }});
    rows->push_back(
        {"CtrlBar_Convert",
         "the conversion writes each channel of the playing recording to an AVI file", [] {
             EnsurePlaying();
             Click(Bar(CDlgCtrlBar::IDC_BTN_AVI));
             CDlgConvert* convert = nullptr;
             ASSERT_TRUE(Wait([&] { return (convert = ShownWindow<CDlgConvert>()) != nullptr; }));
             EXPECT_EQ(convert->CheckedRows().size(), size_t(kChannels));
             ExpectOwnedByMain(convert);
             programtest::SaveTestShotOfScreen("acceptance/CtrlBar_Convert_dialog");
             const QDir output(CSetting::Instance()->GetOutputPath(false));
             const int before = output.entryList({QStringLiteral("*.avi")}, QDir::Files).size();
             const size_t boxes = g_rig->boxes.size();
             Click(convert->StartButton());
             EXPECT_TRUE(
                 Wait([&] { return g_rig->boxes.size() > boxes && !convert->IsConverting(); }));
             EXPECT_EQ(g_rig->boxes.back(), Text(11082));
             EXPECT_EQ(output.entryList({QStringLiteral("*.avi")}, QDir::Files).size(),
                       before + kChannels);
             Dismiss(convert);
         }});
    // After the plain conversion row: with a clip marked, the conversion button opens the batch.
    rows->push_back(
        {"CtrlBar_ClipMarks_BatchConversion",
         "two marks make a clip of the playing recording, and the batch converts it", [] {
             EnsureRunning();
             const size_t marks = Video()->GetCtrlBar()->GetClipMarks().size();
             Click(Bar(CDlgCtrlBar::IDC_BTN_AVITIME));
             EXPECT_TRUE(Wait([] { return Video()->GetClipStart() >= 0; }));
             const int start = Video()->GetPlayer().GetPlayTime();
             ASSERT_TRUE(
                 Wait([&] { return Video()->GetPlayer().GetPlayTime() > start + 1500; }, 10000));
             Click(Bar(CDlgCtrlBar::IDC_BTN_AVITIME));
             EXPECT_TRUE(
                 Wait([&] { return Video()->GetCtrlBar()->GetClipMarks().size() == marks + 1; }));
             programtest::SaveTestShotOfScreen("acceptance/CtrlBar_ClipMarks_marked");
             Click(Bar(CDlgCtrlBar::IDC_BTN_AVI));
             CDlgConvertBatch* batch = nullptr;
             ASSERT_TRUE(
                 Wait([&] { return (batch = ShownWindow<CDlgConvertBatch>()) != nullptr; }));
             EXPECT_TRUE(QTest::qWaitForWindowExposed(batch, 10000));
             ExpectOwnedByMain(batch);
             programtest::SaveTestShotOfScreen("acceptance/CtrlBar_ClipMarks_batch");
             // The button that starts the run and the one that shows the conversion dialog say
             // which is which.
             EXPECT_NE(batch->StartButton()->GetText(), batch->ShowConvertButton()->GetText());
             const QDir output(CSetting::Instance()->GetOutputPath(false));
             const QStringList before = output.entryList({QStringLiteral("*.avi")}, QDir::Files);
             const size_t boxes = g_rig->boxes.size();
             Click(batch->StartButton());
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes && !batch->IsRunning(); }));
             EXPECT_GT(output.entryList({QStringLiteral("*.avi")}, QDir::Files).size(),
                       before.size());
             Dismiss(batch);
         }});
}

void ChannelMenuRows(std::vector<Row>* rows) {
    for (int w = 0; w < kWindows; ++w) {
        const std::string n = std::to_string(w + 1);
        rows->push_back(
            {"ChannelMenu_MirrorOne_Window" + n,
             "the window's picture is mirrored, and the item undoes it", [w] {
                 EnsurePlaying();
                 const bool before = Video()->IsMirrored(w);
                 EXPECT_TRUE(ChooseInWindow(w, kCmdMirrorChannel));
                 EXPECT_TRUE(Wait([&] { return Video()->IsMirrored(w) != before; }, 5000));
                 for (int other = 0; other < kWindows; ++other) {
                     if (other != w) {
                         EXPECT_FALSE(Video()->IsMirrored(other)) << other;
                     }
                 }
                 EXPECT_TRUE(ChooseInWindow(w, kCmdMirrorChannel));
                 EXPECT_TRUE(Wait([&] { return Video()->IsMirrored(w) == before; }, 5000));
             }});
        rows->push_back({"ChannelMenu_MirrorAll_Window" + n,
                         "every window's picture is mirrored, and the item undoes it", [w] {
                             EnsurePlaying();
                             EXPECT_TRUE(ChooseInWindow(w, kCmdMirrorAll));
                             EXPECT_TRUE(Wait([] { return Video()->IsAllMirrored(); }, 5000));
                             EXPECT_TRUE(ChooseInWindow(w, kCmdMirrorAll));
                             EXPECT_TRUE(Wait([] { return !Video()->IsAllMirrored(); }, 5000));
                         }});
        rows->push_back({"ChannelMenu_Settings_Window" + n, "the configuration dialog opens", [w] {
                             EnsurePlaying();
                             programtest::WhenShown<CConfigDlg> open(
                                 [](CConfigDlg* dialog) { Dismiss(dialog); });
                             EXPECT_TRUE(ChooseInWindow(w, kCmdSettings));
                             EXPECT_TRUE(open.Wait(kRowWaitMs));
                         }});
        rows->push_back({"ChannelMenu_OneWindow_Window" + n,
                         "the menu's one-window item shows this window's channel alone", [w] {
                             EnsurePlaying();
                             EXPECT_TRUE(ChooseInWindow(w, kCmdOneWindow));
                             EXPECT_TRUE(
                                 Wait([] { return Video()->GetLayout().VisibleCount() == 1; }));
                             EXPECT_TRUE(Video()->GetChannelWnd(w)->isVisible());
                             Click(Bar(CDlgCtrlBar::IDC_BTN_WND9));
                         }});
        rows->push_back(
            {"ChannelMenu_SaveCopy_Window" + n,
             "the window's channel file of the playing recording is copied where the operator said",
             [w] {
                 HoldRecording(w % kPerDay);
                 const FileGroupCopy shown = Shown();
                 const QString copy =
                     QDir(QString::fromStdString(g_rig->out))
                         .filePath(QStringLiteral("window_copy_%1.bin").arg(w + 1));
                 // A copy of a run before (the row repeated) is not the one to compare.
                 QFile::remove(copy);
                 FileDialogAnswer answer(copy);
                 const size_t boxes = g_rig->boxes.size();
                 EXPECT_TRUE(ChooseInWindow(w, kCmdCopyFirst + w));
                 EXPECT_TRUE(answer.Wait(10000));
                 EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }, 10000));
                 EXPECT_FALSE(Digest(copy).isEmpty());
                 EXPECT_EQ(Digest(copy), Digest(PathOf(shown.group, w)));
             }});
        rows->push_back({"ChannelMenu_Delete_Window" + n,
                         "after the operator confirms, the window's channel file of the playing "
                         "recording alone is gone",
                         [w] {
                             // Each window deletes from a recording of its own of the first day.
                             HoldRecording(w % kPerDay);
                             const FileGroupCopy shown = Shown();
                             const QString path = PathOf(shown.group, w);
                             ASSERT_TRUE(QFile::exists(path));
                             const size_t boxes = g_rig->boxes.size();
                             EXPECT_TRUE(ChooseInWindow(w, kCmdDeleteFirst + w));
                             EXPECT_TRUE(
                                 Wait([&] { return g_rig->boxes.size() >= boxes + 2; }, 10000));
                             EXPECT_FALSE(QFile::exists(path));
                             for (int slot = 0; slot < shown.group.count; ++slot) {
                                 if (slot != w) {
                                     EXPECT_TRUE(QFile::exists(PathOf(shown.group, slot))) << slot;
                                 }
                             }
                         }});
    }
}

void KeyRows(std::vector<Row>* rows) {
    rows->push_back({"Key_Space", "Space pauses play and goes on again", [] {
                         EnsureRunning();
                         Key(Qt::Key_Space);
                         EXPECT_TRUE(Wait([] { return Video()->GetPlayer().IsPaused() != 0; }));
                         Key(Qt::Key_Space);
                         EXPECT_TRUE(Wait([] { return !Video()->GetPlayer().IsPaused(); }));
                     }});
    rows->push_back({"Key_RightLeft", "Right plays faster, Left slower", [] {
                         EnsureRunning();
                         const int rate = Video()->GetPlayRate();
                         Key(Qt::Key_Right);
                         EXPECT_TRUE(Wait([&] { return Video()->GetPlayRate() == rate + 1; }));
                         Key(Qt::Key_Left);
                         EXPECT_TRUE(Wait([&] { return Video()->GetPlayRate() == rate; }));
                     }});
    rows->push_back(
        {"Key_UpDown", "Up raises the volume, Down lowers it", [] {
             EnsureRunning();
             CStaticProgress* volume = Video()->GetCtrlBar()->GetVolumeSlider();
             QTest::mouseClick(volume, Qt::LeftButton, {},
                               QPoint(volume->width() / 2, volume->height() / 2));
             const int level = Video()->GetPlayer().GetVolume();
             Key(Qt::Key_Up);
             EXPECT_TRUE(Wait([&] { return Video()->GetPlayer().GetVolume() > level; }));
             // The keys move in steps of their own: Down goes below where Up left it.
             const int raised = Video()->GetPlayer().GetVolume();
             Key(Qt::Key_Down);
             EXPECT_TRUE(Wait([&] { return Video()->GetPlayer().GetVolume() < raised; }));
         }});
    rows->push_back(
        {"Key_PageDownPageUp", "PageDown plays the next recording, PageUp the one before", [] {
             EnsurePlaying(6);
             Key(Qt::Key_PageDown);
             EXPECT_TRUE(
                 Wait([] { return Video()->GetCurrentIndex() == 7 && Video()->IsPlayerOpen(); }));
             Key(Qt::Key_PageUp);
             EXPECT_TRUE(
                 Wait([] { return Video()->GetCurrentIndex() == 6 && Video()->IsPlayerOpen(); }));
         }});
    rows->push_back(
        {"Key_F11Escape", "F11 fills the screen with the video, Escape brings the window back", [] {
             EnsurePlaying();
             Key(Qt::Key_F11);
             EXPECT_TRUE(Wait([] { return Main()->IsFullScreen(); }));
             Key(Qt::Key_Escape);
             EXPECT_TRUE(Wait([] { return !Main()->IsFullScreen(); }));
             EXPECT_TRUE(Main()->isVisible());
         }});
    rows->push_back(
        {"Key_EscapeOnMenu", "Escape on an open channel-window menu closes the menu alone", [] {
             EnsurePlaying();
             const size_t boxes = g_rig->boxes.size();
             // The menu runs in a nested event loop: the key is typed from a timer once it shows,
             // through the window system as the operator's key comes.
             bool typed = false;
             QTimer poll;
             QObject::connect(&poll, &QTimer::timeout, [&] {
                 QWidget* menu = QApplication::activePopupWidget();
                 if (!menu || !menu->windowHandle())
                     return;
                 poll.stop();
                 programtest::SaveTestShotOfScreen("acceptance/Key_EscapeOnMenu_open");
                 QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
                 typed = true;
             });
             poll.start(50);
             CWndVideo* wnd = Video()->GetChannelWnd(0);
             QWidget* target = wnd->GetPictureWindow() && wnd->GetPictureWindow()->isVisible()
                                   ? static_cast<QWidget*>(wnd->GetPictureWindow())
                                   : wnd;
             QTest::mouseClick(target, Qt::RightButton, {}, target->rect().center());
             EXPECT_TRUE(Wait([&] { return typed && !QApplication::activePopupWidget(); }, 10000));
             QTest::qWait(kQuietMs);
             EXPECT_EQ(g_rig->boxes.size(), boxes)
                 << "asked: " << g_rig->boxes.back().toStdString();
             EXPECT_TRUE(Main()->isVisible());
             EXPECT_TRUE(Video()->IsPlayerOpen());
         }});
    rows->push_back({"Key_Enter", "Enter neither closes the window nor changes play", [] {
                         EnsureRunning();
                         const int index = Video()->GetCurrentIndex();
                         Key(Qt::Key_Return);
                         Key(Qt::Key_Enter);
                         QTest::qWait(kQuietMs);
                         EXPECT_TRUE(Main()->isVisible());
                         EXPECT_TRUE(Video()->IsPlayerOpen());
                         EXPECT_FALSE(Video()->GetPlayer().IsPaused());
                         EXPECT_EQ(Video()->GetCurrentIndex(), index);
                     }});
}

// The settings file's line `key=value` of the running program.
QString SettingLine(const char* key) {
    QFile file(CSetting::Instance()->GetSettingsFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.trimmed().startsWith(QByteArray(key) + '='))
            return QString::fromUtf8(line.trimmed());
    }
    return {};
}

void DialogRows(std::vector<Row>* rows) {
    rows->push_back({"Config_LoopPlay_NoRestart",
                     "a change that needs no restart is saved at once, with no question", [] {
                         const int before = CSetting::Instance()->IsLoopPlay();
                         const size_t boxes = g_rig->boxes.size();
                         for (int round = 0; round < 2; ++round) {
                             programtest::WhenShown<CConfigDlg> open([](CConfigDlg* dialog) {
                                 Click(dialog->Control(CConfigDlg::IDC_CHECK_LOOP));
                                 Click(dialog->Control(CConfigDlg::IDOK));
                                 EXPECT_TRUE(Wait([&] { return !dialog->isVisible(); }, 10000));
                             });
                             EXPECT_TRUE(ChooseInSystemMenu(CDlgTop::ID_MENU_CONFIG));
                             EXPECT_TRUE(open.Wait(kRowWaitMs));
                             const int wanted = round == 0 ? 1 - before : before;
                             EXPECT_EQ(SettingLine("LOOP"), QStringLiteral("LOOP=%1").arg(wanted));
                             EXPECT_EQ(CSetting::Instance()->IsLoopPlay(), wanted);
                         }
                         EXPECT_EQ(g_rig->boxes.size(), boxes);
                         EXPECT_TRUE(Main()->isVisible());
                     }});
    rows->push_back(
        {"GpsExport_Dialog", "the GPS export of the playing recording writes its file", [] {
             EnsurePlaying();
             Click(Bar(CDlgCtrlBar::IDC_BTN_GPS));
             CGPSExport* exporter = nullptr;
             ASSERT_TRUE(Wait([&] { return (exporter = ShownWindow<CGPSExport>()) != nullptr; }));
             EXPECT_TRUE(QTest::qWaitForWindowExposed(exporter, 10000));
             ExpectOwnedByMain(exporter);
             programtest::SaveTestShotOfScreen("acceptance/GpsExport_Dialog_open");
             Click(exporter->StartButton());
             EXPECT_TRUE(Wait(
                 [&] { return !exporter->IsExporting() && !exporter->LastOutput().isEmpty(); }));
             EXPECT_GT(QFileInfo(exporter->LastOutput()).size(), 0)
                 << exporter->LastOutput().toStdString();
             programtest::SaveTestShotOfScreen("acceptance/GpsExport_Dialog_done");
             Dismiss(exporter);
         }});
    rows->push_back(
        {"PictureSheet_SaveAndPrint",
         "the sheet shows the windows' pictures; Save writes the chosen one, Print a PDF page", [] {
             EnsurePlaying();
             const QString pdf =
                 QDir(QString::fromStdString(g_rig->out)).filePath(QStringLiteral("sheet.pdf"));
             const QString saved = QDir(QString::fromStdString(g_rig->out))
                                       .filePath(QStringLiteral("sheet_picture.jpg"));
             CPrintWnd::SetPrintDialogHandler([pdf](QPrinter* printer, QWidget*) {
                 printer->setOutputFormat(QPrinter::PdfFormat);
                 printer->setOutputFileName(pdf);
                 return true;
             });
             programtest::WhenShown<CDlgGetPicture> open([&](CDlgGetPicture* sheet) {
                 EXPECT_GE(sheet->GetPictureCount(), 1);
                 programtest::SaveTestShotOfScreen("acceptance/PictureSheet_open");
                 ASSERT_NE(sheet->Notes(), nullptr);
                 EXPECT_TRUE(Wait([&] { return sheet->Notes()->isVisible(); }, 10000));
                 QTest::mouseClick(sheet->PictureWindow(0), Qt::LeftButton);
                 EXPECT_TRUE(Wait([&] { return sheet->GetChosen() == 0; }, 5000));
                 FileDialogAnswer answer(saved);
                 Click(sheet->Notes()->SaveButton());
                 EXPECT_TRUE(answer.Wait(10000));
                 EXPECT_TRUE(Wait([&] { return QFileInfo(saved).size() > 0; }, 10000));
                 Click(sheet->Notes()->PrintButton());
                 EXPECT_TRUE(Wait([&] {
                     return QFileInfo(pdf).size() > 0 && !sheet->PrintWindow()->IsPrinting();
                 }));
                 Dismiss(sheet);
             });
             Click(Bar(CDlgCtrlBar::IDC_BTN_REPORT));
             EXPECT_TRUE(open.Wait(kRowWaitMs));
             CPrintWnd::SetPrintDialogHandler({});
             EXPECT_TRUE(programtest::ToolOutput(QStringLiteral("pdfinfo"), {pdf})
                             .contains(QStringLiteral("Pages:")));
             EXPECT_EQ(
                 programtest::ToolOutput(QStringLiteral("identify"),
                                         {QStringLiteral("-format"), QStringLiteral("%m"), saved}),
                 QStringLiteral("JPEG"));
         }});
    rows->push_back(
        {"PictureSheet_NotesOnTop",
         "the print notes window, with its Print and Save buttons, shows on top", [] {
             EnsurePlaying();
             programtest::WhenShown<CDlgGetPicture> open([](CDlgGetPicture* sheet) {
                 ASSERT_TRUE(
                     Wait([&] { return sheet->Notes() && sheet->Notes()->isVisible(); }, 10000));
                 QTest::qWait(500);
                 // What the screen shows where the Print button is, is the button.
                 QWidget* print = sheet->Notes()->PrintButton();
                 const QImage screen = print->screen()->grabWindow(0).toImage();
                 const QImage own = print->grab().toImage().convertToFormat(screen.format());
                 const QPoint at = print->mapToGlobal(QPoint(0, 0));
                 const QImage shown = screen.copy(QRect(at, own.size()));
                 int same = 0;
                 for (int y = 0; y < own.height(); ++y)
                     for (int x = 0; x < own.width(); ++x)
                         same += shown.pixel(x, y) == own.pixel(x, y);
                 EXPECT_GT(same, own.width() * own.height() * 8 / 10);
                 Dismiss(sheet);
             });
             Click(Bar(CDlgCtrlBar::IDC_BTN_REPORT));
             EXPECT_TRUE(open.Wait(kRowWaitMs));
         }});
}

// The last row: another language restarts the program, which ends this run. The main window
// closes here; the new process it starts is looked for once the program's routine has ended
// (RestartedProgramCameUp).
void RestartRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Config_Language_Restart",
         "another language is saved, the operator is told it takes effect on restart, and the "
         "program closes to start again",
         [] {
             const size_t boxes = g_rig->boxes.size();
             const QString before = SettingLine("LANG");
             programtest::WhenShown<CConfigDlg> open([](CConfigDlg* dialog) {
                 auto* combo =
                     qobject_cast<QComboBox*>(dialog->Control(CConfigDlg::IDC_COMBO_LANGUAGE));
                 ASSERT_NE(combo, nullptr);
                 ASSERT_GE(combo->count(), 2);
                 combo->setFocus();
                 QTest::keyClick(combo, combo->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
                 Click(dialog->Control(CConfigDlg::IDOK));
             });
             EXPECT_TRUE(ChooseInSystemMenu(CDlgTop::ID_MENU_CONFIG));
             EXPECT_TRUE(open.Wait(kRowWaitMs));
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }, 10000));
             if (g_rig->boxes.size() > boxes) {
                 EXPECT_EQ(g_rig->boxes.at(boxes), Text(10606));
             }
             g_rig->language = SettingLine("LANG");
             EXPECT_NE(g_rig->language, before);
             g_rig->restarting = true;
             EXPECT_TRUE(Wait([] { return !Main() || !Main()->isVisible(); }));
         }});
}

std::vector<Row> Rows() {
    std::vector<Row> rows;
    TopBarRows(&rows);
    FilePanelRows(&rows);
    RecordMenuRows(&rows);
    ControlBarRows(&rows);
    ChannelMenuRows(&rows);
    KeyRows(&rows);
    DialogRows(&rows);
    RestartRows(&rows);
    return rows;
}

class Acceptance : public ::testing::TestWithParam<Row> {
protected:
    // A dialog or menu the program runs in a nested event loop holds every wait of the row
    // until it closes: one left open for kStuckMs fails the row and is closed.
    static constexpr int kStuckMs = 30000;
    void SetUp() override {
        QObject::connect(&m_guard, &QTimer::timeout, [this] {
            QWidget* open = QApplication::activePopupWidget();
            if (!open)
                open = QApplication::activeModalWidget();
            if (open != m_open) {
                m_open = open;
                m_since.start();
                return;
            }
            if (!open || m_since.elapsed() < kStuckMs)
                return;
            ADD_FAILURE() << "a " << open->metaObject()->className() << " stayed open";
            programtest::SaveTestShotOfScreen(
                QStringLiteral("acceptance/%1_stuck").arg(QString::fromStdString(GetParam().name)));
            open->close();
        });
        m_guard.start(500);
    }
    void TearDown() override {
        m_guard.stop();
        // Whatever the row left open (a failed row may leave a dialog) is closed as the
        // operator would, so the next row starts on the main window.
        for (int i = 0; i < 5; ++i) {
            QWidget* modal = QApplication::activeModalWidget();
            QWidget* popup = QApplication::activePopupWidget();
            if (!modal && !popup)
                break;
            if (popup)
                QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-20, -20));
            else
                QTest::keyClick(modal, Qt::Key_Escape);
            QTest::qWait(100);
        }
        g_rig->answers.clear();
        // The windows a row closed leave their pixels until the program repaints what they
        // covered (a paused video within its 500 ms redraw): the screen is kept after that.
        QTest::qWait(600);
        const std::string name = GetParam().name;
        programtest::SaveTestShotOfScreen(
            QStringLiteral("acceptance/%1").arg(QString::fromStdString(name)));
    }

private:
    QTimer m_guard;
    QWidget* m_open = nullptr;
    QElapsedTimer m_since;
};

TEST_P(Acceptance, Row) {
    ASSERT_NE(Main(), nullptr) << "the program made no main window";
    SCOPED_TRACE(GetParam().effect);
    GetParam().act();
}

INSTANTIATE_TEST_SUITE_P(Operator, Acceptance, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// ---- start and end ----------------------------------------------------------------------------

// After the language row: the program started again as a process of its own on the same
// folder, with the language the row chose in its settings, and shows its main window. The
// process is this run's to end.
bool RestartedProgramCameUp() {
    const QString program =
        QFileInfo(QString::fromStdString(testsupport::BinDir() + "korvane")).canonicalFilePath();
    // It is started on the folder open at the end of the table.
    std::vector<qint64> started;
    QString folder;
    const bool found = testsupport::WaitFor(
        [&] {
            started = testsupport::ProcessesWhose("cmdline", [&](const QList<QByteArray>& parts) {
                if (parts.size() < 2 || QFile::decodeName(parts[0]) != program)
                    return false;
                folder = QFile::decodeName(parts[1]);
                return true;
            });
            return started.size() == 1;
        },
        kWaitMs);
    if (!found) {
        fprintf(stderr, "Config_Language_Restart: the program did not start again\n");
        return false;
    }
    if (!folder.startsWith(QString::fromStdString(g_rig->home))) {
        fprintf(stderr, "Config_Language_Restart: the program started again on %s\n",
                qPrintable(folder));
        ::kill(static_cast<pid_t>(started.front()), SIGKILL);
        return false;
    }
    testsupport::XWindowDriver x;
    const bool shown =
        x.IsOpen() &&
        testsupport::WaitFor([&] { return x.Area(x.MainWindowOf(started.front())) > 800L * 600L; },
                             kWaitMs);
    if (shown) {
        // Let it paint, then keep the screen as the operator sees the program come back.
        QThread::msleep(1500);
        const char* shots = std::getenv("KORVANE_TEST_SHOTS");
        if (shots)
            std::system(("import -window root '" + std::string(shots) +
                         "/acceptance/Config_Language_Restart_started.png' 2>/dev/null")
                            .c_str());
    }
    ::kill(static_cast<pid_t>(started.front()), SIGKILL);
    if (!shown) {
        fprintf(stderr, "Config_Language_Restart: the started program showed no main window\n");
        return false;
    }
    // The settings the program left for the new process hold the chosen language.
    const QString language = SettingLine("LANG");
    CSetting::Release();
    if (language != g_rig->language) {
        fprintf(stderr, "Config_Language_Restart: the settings say %s after the restart, not %s\n",
                qPrintable(language), qPrintable(g_rig->language));
        return false;
    }
    return true;
}

// Runs the table once the program's window shows the start tree, then closes the program with
// its close button, answered yes.
void RunTable() {
    QTimer::singleShot(0, [] {
        CTressloDlg* main = Main();
        if (main) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(main, kWaitMs));
            CWndCalendar* calendar = main->GetFilePanel()->GetCalendar();
            Wait([&] { return programtest::Settled(main) && calendar->GetDates() == g_rig->days; });
        }
        g_rig->result = RUN_ALL_TESTS();
        g_rig->finished = true;
        // The language row closed the program to start again; otherwise it is closed here.
        if (g_rig->restarting && (!Main() || !Main()->isVisible()))
            return;
        if (Main())
            g_rig->answers = {IDOK};
        programtest::CloseProgram(Main(), kWaitMs);
    });
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    testsupport::TempDir home;
    Rig rig;
    g_rig = &rig;
    rig.home = home.path();
    rig.recorder = home.file("recorder");
    rig.other = home.file("other");
    rig.out = home.file("out");
    QDir().mkpath(QString::fromStdString(rig.out));
    programtest::UseHome(rig.home);
    // Before any thread starts: the mounts of the drive row are the table's alone.
    rig.ownMounts = unshare(CLONE_NEWNS) == 0 &&
                    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    // Nine channels, one file each, fourteen recordings of 20 s a day on three days across a new
    // year (twelve plain and two alarm ones, so the preview has two pages), and one more day a
    // month later with a recording every five hours from midnight.
    std::string error;
    const std::vector<std::string> common{"--format", "cedar", "--channels",     "9",
                                          "--length", "20",    "--alarm-length", "20",
                                          "--fps",    "10",    "--out",          rig.recorder};
    std::vector<std::string> first = common;
    first.insert(first.end(), {"--days", "3", "--first-day", "2024-12-30", "--recordings", "12",
                               "--alarms", "2"});
    std::vector<std::string> later = common;
    later.insert(later.end(),
                 {"--days", "1", "--first-day", "2025-02-03", "--every", "300", "--alarms", "0"});
    if (!programtest::MakeTree(first, &error) || !programtest::MakeTree(later, &error) ||
        !programtest::MakeTree(
            {"--format", "cedar", "--days", "1", "--first-day", "2023-06-01", "--recordings", "2",
             "--alarms", "0", "--length", "4", "--out", rig.other},
            &error)) {
        fprintf(stderr, "mkrec failed: %s\n", error.c_str());
        return 1;
    }
    rig.days = programtest::DayFolders(rig.recorder);
    SetMessageBoxHandler([](const QString& text, unsigned, QWidget*) {
        g_rig->boxes.push_back(text);
        // The program ends only when a row (or the end of the table) says so.
        if (g_rig->answers.empty())
            return static_cast<int>(text == Text(11113) ? IDCANCEL : IDOK);
        const int answer = g_rig->answers.front();
        g_rig->answers.pop_front();
        return answer;
    });
    // Nothing in the table may hang the run: past the limit the process ends with a message.
    std::mutex lock;
    std::condition_variable done;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(lock);
        if (!done.wait_for(hold, std::chrono::seconds(540), [&] { return rig.finished.load(); })) {
            const auto* test = testing::UnitTest::GetInstance()->current_test_info();
            fprintf(stderr, "the acceptance table did not end in time (at %s)\n",
                    test ? test->name() : "start-up");
            fflush(stderr);
            _exit(4);
        }
    });
    qAddPreRoutine(&RunTable);
    const int code = programtest::RunMainRoutine(rig.recorder);
    {
        std::lock_guard<std::mutex> hold(lock);
        rig.finished = true;
    }
    done.notify_all();
    watchdog.join();
    SetMessageBoxHandler({});
    if (rig.restarting && !RestartedProgramCameUp())
        return 5;
    if (rig.result != 0)
        return rig.result;
    if (code != 0)
        fprintf(stderr, "the program ended with %d\n", code);
    return code;
}
