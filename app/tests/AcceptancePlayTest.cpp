// The operator's acceptance table of play: the control bar, the channel windows' menus and the
// program-wide keys (see AcceptanceTable.h for how a table runs).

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

}  // namespace

std::vector<Row> TableRows() {
    std::vector<Row> rows;
    ControlBarRows(&rows);
    ChannelMenuRows(&rows);
    KeyRows(&rows);
    return rows;
}
