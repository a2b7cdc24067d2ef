// The operator's acceptance table of the window's bars, the file panel, the record menu, the
// dialogs and the language restart (see AcceptanceTable.h for how a table runs).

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
#include <array>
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
#include "AcceptanceTable.h"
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
#include "ScreenInput.h"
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

using namespace acceptance;

namespace {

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
                 // The X server gives it the keys (Qt's own flag may come later).
                 EXPECT_TRUE(Wait([&] { return testsupport::ScreenHasKeyboard(dialog); }))
                     << "the dialog does not have the keyboard";
                 EXPECT_TRUE(
                     WaitForScreen("SystemMenu_Configuration_open",
                                   [&](const QImage& screen) { return Painted(screen, dialog); }))
                     << "the dialog is not on the screen";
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
             ASSERT_NE(setup, nullptr);
             EXPECT_TRUE(WaitForScreen(
                 "SystemMenu_StatusWindowSetup_open",
                 [&](const QImage& screen) { return Viewable(setup) && Painted(screen, setup); }))
                 << "the setup is not on the screen";
             // Escape would reach the main window, which closes on it: the setup's own button.
             Click(setup->OkButton());
             EXPECT_TRUE(Wait([&] { return !Viewable(setup); })) << "the setup stays on the screen";
         }});
    rows->push_back(
        {"SystemMenu_About", "the about box opens", [] {
             programtest::WhenShown<CAboutDlg> open([](CAboutDlg* about) {
                 EXPECT_TRUE(WaitForScreen("SystemMenu_About_open", [&](const QImage& screen) {
                     return Viewable(about) && Painted(screen, about);
                 })) << "the about box is not on the screen";
                 Dismiss(about);
                 EXPECT_FALSE(Viewable(about));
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
    // Minimising is the window manager's work: without one nothing on the X server changes, so
    // the minimise button's row runs in the table under a window manager (AcceptanceWindowManager).
    rows->push_back(
        {"TopBar_Restore",
         "the window gets a smaller place on the screen and the button the other picture; "
         "pressed again, the window fills the screen",
         [] {
             const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
             const QImage filling = AreaOf(ScreenNow(), Top(CDlgTop::IDC_BTN_REPOSITION));
             Click(Top(CDlgTop::IDC_BTN_REPOSITION));
             QRect place;
             EXPECT_TRUE(Wait([&] {
                 return Viewable(Main(), &place) && place.width() < area.width() &&
                        place.height() < area.height();
             })) << "the window still fills the screen";
             EXPECT_TRUE(area.contains(place)) << "the restored window leaves the screen";
             // The button shows the other picture.
             EXPECT_TRUE(WaitForScreen("TopBar_Restore_restored", [&](const QImage& shown) {
                 return Painted(shown, Main()) &&
                        AreaOf(shown, Top(CDlgTop::IDC_BTN_REPOSITION)) != filling;
             }));
             Click(Top(CDlgTop::IDC_BTN_REPOSITION));
             EXPECT_TRUE(Wait([&] { return Viewable(Main(), &place) && place == area; }))
                 << "the window does not fill the screen again";
             EXPECT_TRUE(WaitForScreen("TopBar_Restore_maximised", [&](const QImage& shown) {
                 return Painted(shown, Main()) &&
                        AreaOf(shown, Top(CDlgTop::IDC_BTN_REPOSITION)) == filling;
             }));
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
             EXPECT_TRUE(WaitForScreen("Filter_AlarmKind_alarms", [](const QImage& screen) {
                 return Painted(screen, Main()->GetFilePanel());
             }));
             Click(FilterControl(CDlgFileType::IDC_KIND_PLAIN));
             Click(FilterControl(CDlgFileType::IDC_QUERY));
             EXPECT_TRUE(Wait(
                 [] { return ListsDay(g_rig->days.at(0)) && Listed().size() == size_t(kPerDay); }));
         }});
    rows->push_back(
        {"Filter_HourButton", "a click on an hour button leaves that hour out of the next query",
         [] {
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
                 return programtest::Settled(Main()) && groups.size() == all.size() - 1 &&
                        std::all_of(groups.begin(), groups.end(), outside);
             })) << "listed "
                 << Listed().size();
             EXPECT_TRUE(WaitForScreen("Filter_HourButton_hour", [](const QImage& screen) {
                 return Painted(screen, Main()->GetFilePanel());
             }));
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
                 EXPECT_TRUE(
                     WaitForScreen("Filter_DriveRefresh_mounted",
                                   [&](const QImage& screen) { return Painted(screen, button); }));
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
                         EXPECT_TRUE(WaitForScreen("Filter_Browse_other", [](const QImage& screen) {
                             return Painted(screen, Main()->GetFilePanel());
                         }));
                         // Back to the first tree, the same way.
                         FileDialogAnswer back(QString::fromStdString(g_rig->recorder));
                         Click(FilterControl(CDlgFileType::IDC_BROWSE));
                         EXPECT_TRUE(back.Wait(kRowWaitMs));
                         EXPECT_TRUE(Wait([&] {
                             return programtest::Settled(Main()) &&
                                    calendar->GetDates() == g_rig->days;
                         }));
                     }});
    rows->push_back(
        {"Preview_PageButtons", "next page shows the day's last recordings, previous the first",
         [] {
             PickDay(g_rig->days.at(0));
             CDlgPreview* preview = Main()->GetPreview();
             EXPECT_EQ(preview->GetPageCount(), 2);
             Click(PreviewButton(CDlgPreview::kNext));
             EXPECT_TRUE(Wait([&] { return preview->GetCurrentPage() == 2; }));
             EXPECT_TRUE(Wait([&] { return !preview->GetPreviewPath(kPerDay - 1).isEmpty(); }));
             EXPECT_TRUE(preview->Cell(0)->isVisible());
             EXPECT_TRUE(WaitForScreen("Preview_PageButtons_second", [](const QImage& screen) {
                 return Painted(screen, Main()->GetPreview());
             }));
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
             EXPECT_TRUE(WaitForScreen("GpsExport_Dialog_open", [&](const QImage& screen) {
                 return Painted(screen, exporter);
             }));
             Click(exporter->StartButton());
             EXPECT_TRUE(Wait(
                 [&] { return !exporter->IsExporting() && !exporter->LastOutput().isEmpty(); }));
             EXPECT_GT(QFileInfo(exporter->LastOutput()).size(), 0)
                 << exporter->LastOutput().toStdString();
             EXPECT_TRUE(WaitForScreen("GpsExport_Dialog_done", [&](const QImage& screen) {
                 return Painted(screen, exporter);
             })) << "the dialog's end is not on the screen";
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
             // The pictures' tags as the windows show them; the sheet holds them in this order.
             std::array<int, kWindows> tags{};
             EXPECT_TRUE(Wait([&] {
                 const QImage screen = ScreenNow();
                 for (int w = 0; w < kWindows; ++w)
                     tags[size_t(w)] = ReadMarks(PictureIn(screen, w)).tag;
                 return tags[0] >= 0 && tags[1] >= 0;
             }));
             ASSERT_NE(tags[0], tags[1]);
             CPrintWnd::SetPrintDialogHandler([pdf](QPrinter* printer, QWidget*) {
                 printer->setOutputFormat(QPrinter::PdfFormat);
                 printer->setOutputFileName(pdf);
                 return true;
             });
             programtest::WhenShown<CDlgGetPicture> open([&](CDlgGetPicture* sheet) {
                 EXPECT_GE(sheet->GetPictureCount(), 1);
                 EXPECT_TRUE(WaitForScreen("PictureSheet_open", [&](const QImage& screen) {
                     return Painted(screen, sheet);
                 }));
                 ASSERT_NE(sheet->Notes(), nullptr);
                 EXPECT_TRUE(Wait([&] { return sheet->Notes()->isVisible(); }, 10000));
                 // The second picture is chosen with a click; Save writes that one.
                 ASSERT_GE(sheet->GetPictureCount(), 2);
                 QTest::mouseClick(sheet->PictureWindow(1), Qt::LeftButton);
                 FileDialogAnswer answer(saved);
                 Click(sheet->Notes()->SaveButton());
                 EXPECT_TRUE(answer.Wait(kRowWaitMs));
                 EXPECT_TRUE(Wait([&] { return QFileInfo(saved).size() > 0; }));
                 EXPECT_EQ(ReadMarks(QImage(saved)).tag, tags[1])
                     << "the picture saved is not the second window's (" << tags[1] << ")";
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

}  // namespace

std::vector<Row> TableRows() {
    std::vector<Row> rows;
    TopBarRows(&rows);
    FilePanelRows(&rows);
    RecordMenuRows(&rows);
    DialogRows(&rows);
    RestartRows(&rows);
    return rows;
}
