// The operator's acceptance table of play: the control bar, the channel windows' menus and the
// program-wide keys (see AcceptanceTable.h for how a table runs).

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPrinter>
#include <QRegion>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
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

#include "AVPlayRates.h"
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

// The windows `mirrored` show the mirror image of their picture in `before`, every other
// window the picture itself.
bool MirroredAlone(const QImage& screen, const QImage& before, const std::vector<int>& mirrored) {
    for (int w = 0; w < kWindows; ++w) {
        const QImage reference = PictureIn(before, w);
        const QImage shown = PictureIn(screen, w);
        const bool flipped = std::find(mirrored.begin(), mirrored.end(), w) != mirrored.end();
        if (flipped ? !IsMirrorImage(shown, reference)
                    : ReadMarks(shown).frame != ReadMarks(reference).frame)
            return false;
    }
    return true;
}

// How loud the sound device plays once `change` (a click, a key) is done.
int LevelAfter(const std::function<void()>& change) {
    const qint64 mark = SoundMark();
    change();
    return SoundLevelSince(mark);
}

// A click on the volume slider at `fraction` of its width.
void ClickVolume(double fraction) {
    CStaticProgress* volume = Video()->GetCtrlBar()->GetVolumeSlider();
    QTest::mouseClick(volume, Qt::LeftButton, {},
                      QPoint(int(volume->width() * fraction), volume->height() / 2));
}

// The rate the engine plays at is `step`'s (within a fifth), measured against the wall clock.
void ExpectPlaysAt(int step) {
    const AVPlayRate rate = AVPLAY_RateOf(step);
    const double wanted = double(rate.numerator) / double(rate.denominator);
    const double measured = MeasuredRate();
    EXPECT_GT(measured, wanted * 0.8) << "step " << step;
    EXPECT_LT(measured, wanted * 1.25) << "step " << step;
}

void ControlBarRows(std::vector<Row>* rows) {
    rows->push_back({"CtrlBar_Pause", "play halts, and the same button goes on", [] {
                         EnsureRunning();
                         EXPECT_TRUE(Advances());
                         Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
                         EXPECT_TRUE(Halted());
                         Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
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
    rows->push_back(
        {"CtrlBar_FasterSlower",
         "faster plays twice as fast against the clock on the wall, slower at half speed", [] {
             EnsureRunning();
             EnsureNormalSpeed();
             ExpectPlaysAt(0);
             const QString text = Video()->GetCtrlBar()->GetSpeedText();
             Click(Bar(CDlgCtrlBar::IDC_BTN_FAST));
             ExpectPlaysAt(1);
             EXPECT_NE(Video()->GetCtrlBar()->GetSpeedText(), text);
             Click(Bar(CDlgCtrlBar::IDC_BTN_SLOW));
             Click(Bar(CDlgCtrlBar::IDC_BTN_SLOW));
             ExpectPlaysAt(-1);
             Click(Bar(CDlgCtrlBar::IDC_BTN_FAST));
             ExpectPlaysAt(0);
         }});
    rows->push_back({"CtrlBar_NextFrame", "play halts, and each click shows the next picture", [] {
                         EnsureRunning();
                         const int window = Video()->GetSelectedWindow();
                         Click(Bar(CDlgCtrlBar::IDC_BTN_NEXT_FRAME));
                         EXPECT_TRUE(Halted());
                         int before = -1;
                         ASSERT_TRUE(Wait([&] {
                             return (before = ReadMarks(PictureIn(ScreenNow(), window)).frame) >= 0;
                         }));
                         Click(Bar(CDlgCtrlBar::IDC_BTN_NEXT_FRAME));
                         EXPECT_TRUE(WaitForScreen(
                             "CtrlBar_NextFrame_next",
                             [&](const QImage& screen) {
                                 return ReadMarks(PictureIn(screen, window)).frame == before + 1;
                             }))
                             << "from picture " << before;
                     }});
    rows->push_back(
        {"CtrlBar_PreviousFrame", "each click shows the picture before", [] {
             EnsureRunning();
             const int window = Video()->GetSelectedWindow();
             // Away from the recording's first picture, then held there.
             ASSERT_TRUE(Wait([] { return Video()->GetPlayer().GetPlayTime() > 1000; }));
             Click(Bar(CDlgCtrlBar::IDC_BTN_NEXT_FRAME));
             EXPECT_TRUE(Halted());
             int before = -1;
             ASSERT_TRUE(Wait(
                 [&] { return (before = ReadMarks(PictureIn(ScreenNow(), window)).frame) > 0; }));
             Click(Bar(CDlgCtrlBar::IDC_BTN_PRIOR_FRAME));
             EXPECT_TRUE(WaitForScreen("CtrlBar_PreviousFrame_before",
                                       [&](const QImage& screen) {
                                           return ReadMarks(PictureIn(screen, window)).frame ==
                                                  before - 1;
                                       }))
                 << "from picture " << before;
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
         "the selected window's picture is saved as a JPEG where the operator said, a file "
         "there replaced only once the operator said yes",
         [] {
             // The operator pauses on the picture to keep.
             const QImage screen = HoldPictures();
             const int window = Video()->GetSelectedWindow();
             const PictureMarks shown = ReadMarks(PictureIn(screen, window));
             const QString target =
                 QDir(QString::fromStdString(g_rig->out)).filePath(QStringLiteral("capture.jpg"));
             const QByteArray before("a file the operator keeps");
             {
                 QFile old(target);
                 ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
                 ASSERT_EQ(old.write(before), before.size());
             }
             // Asked whether to replace it, the operator first says no: the file stays.
             {
                 FileDialogAnswer refused(target);
                 refused.AnswerReplace(false);
                 Click(Bar(CDlgCtrlBar::IDC_BTN_CAPTURE));
                 EXPECT_TRUE(refused.Wait(kRowWaitMs));
                 EXPECT_TRUE(Wait([&] { return !QApplication::activeModalWidget(); }));
                 EXPECT_EQ(refused.Questions(), 1) << "the dialog did not ask before replacing";
                 QTest::qWait(kQuietMs);
                 EXPECT_EQ(Digest(target),
                           QCryptographicHash::hash(before, QCryptographicHash::Sha256));
             }
             FileDialogAnswer answer(target);
             Click(Bar(CDlgCtrlBar::IDC_BTN_CAPTURE));
             EXPECT_TRUE(answer.Wait(kRowWaitMs));
             EXPECT_EQ(answer.Owner(), Main()->windowHandle())
                 << "the save dialog opens as a window of its own";
             EXPECT_TRUE(Wait([&] { return answer.Questions() == 1; }))
                 << "the dialog did not ask before replacing";
             // The program writes a whole file under a temporary name and renames it.
             const QByteArray kept = QCryptographicHash::hash(before, QCryptographicHash::Sha256);
             EXPECT_TRUE(Wait([&] { return Digest(target) != kept; })) << "the file stayed";
             EXPECT_EQ(programtest::ToolOutput(
                           QStringLiteral("identify"),
                           {QStringLiteral("-format"), QStringLiteral("%m %wx%h"), target}),
                       QStringLiteral("JPEG 352x288"));
             // The picture saved is the one the window showed.
             const PictureMarks saved = ReadMarks(QImage(target));
             EXPECT_EQ(saved.tag, shown.tag);
             EXPECT_EQ(saved.frame, shown.frame);
         }});
    rows->push_back(
        {"CtrlBar_Windows149",
         "one window shows the selected channel's picture over the whole video area, four "
         "windows the first four channels' in its quarters, nine all nine",
         [] {
             const std::array<int, kWindows> tags = TagsShown(HoldPictures());
             const int selected = Video()->GetSelectedWindow();
             Click(Bar(CDlgCtrlBar::IDC_BTN_WND1));
             EXPECT_TRUE(WaitForScreen("CtrlBar_Windows149_one", [&](const QImage& screen) {
                 return ShowsLayout(screen, {selected}, tags);
             }));
             Click(Bar(CDlgCtrlBar::IDC_BTN_WND4));
             EXPECT_TRUE(WaitForScreen("CtrlBar_Windows149_four", [&](const QImage& screen) {
                 return ShowsLayout(screen, {0, 1, 2, 3}, tags);
             }));
             Click(Bar(CDlgCtrlBar::IDC_BTN_WND9));
             EXPECT_TRUE(WaitForScreen("CtrlBar_Windows149_nine", [&](const QImage& screen) {
                 return ShowsLayout(screen, {0, 1, 2, 3, 4, 5, 6, 7, 8}, tags);
             }));
         }});
    rows->push_back({"CtrlBar_FullScreen",
                     "the video's pictures cover the whole screen; Escape brings the window back",
                     [] {
                         HoldPictures();
                         Click(Bar(CDlgCtrlBar::IDC_BTN_FULLSCREEN));
                         EXPECT_TRUE(WaitForScreen("CtrlBar_FullScreen_on", CoversScreen));
                         Key(Qt::Key_Escape);
                         EXPECT_TRUE(WaitForScreen("CtrlBar_FullScreen_off", ShowsWindowAgain));
                     }});
    rows->push_back(
        {"CtrlBar_ZoomInOut",
         "zoom in enlarges the selected window's picture a fifth, zoom out undoes it", [] {
             const QImage screen = HoldPictures();
             const int window = Video()->GetSelectedWindow();
             const double before = RampSlope(PictureIn(screen, window));
             ASSERT_GT(before, 0.1) << "no test picture in window " << window + 1;
             // The picture's features grow by the zoom factor: its ramp rises more slowly.
             const auto enlarged = [&](const QImage& shown) {
                 const double factor = before / std::max(0.01, RampSlope(PictureIn(shown, window)));
                 return factor > 1.1 && factor < 1.35;
             };
             Click(Bar(CDlgCtrlBar::IDC_BTN_MAGNIFY));
             EXPECT_TRUE(WaitForScreen("CtrlBar_ZoomInOut_in", enlarged, kRedrawWaitMs));
             Click(Bar(CDlgCtrlBar::IDC_BTN_SHRINK));
             EXPECT_TRUE(WaitForScreen(
                 "CtrlBar_ZoomInOut_out",
                 [&](const QImage& shown) {
                     const double now = RampSlope(PictureIn(shown, window));
                     return std::abs(now - before) < before * 0.05;
                 },
                 kRedrawWaitMs));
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
        {"CtrlBar_VolumeSlider",
         "a click on the volume slider sets how loud the sound device plays: far right is "
         "louder than a quarter in",
         [] {
             EnsureRunning();
             const int low = LevelAfter([] { ClickVolume(0.25); });
             EXPECT_GT(low, 0) << "the sound device got no sound";
             const int high = LevelAfter([] { ClickVolume(0.9); });
             // Nine tenths against a quarter: well over twice as loud.
             EXPECT_GT(high, low * 2) << "a quarter " << low << ", nine tenths " << high;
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
             EXPECT_TRUE(WaitForScreen("CtrlBar_Convert_dialog", [&](const QImage& screen) {
                 return Painted(screen, convert);
             }));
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
             // The clip is marked within one recording: from early enough in it.
             ASSERT_TRUE(Wait([] {
                 const int at = Video()->GetPlayer().GetPlayTime();
                 return at > 0 && at < Video()->GetPlayer().GetDuration() - 6000;
             }));
             const size_t marks = Video()->GetCtrlBar()->GetClipMarks().size();
             Click(Bar(CDlgCtrlBar::IDC_BTN_AVITIME));
             EXPECT_TRUE(Wait([] { return Video()->GetClipStart() >= 0; }));
             const int start = Video()->GetPlayer().GetPlayTime();
             ASSERT_TRUE(Wait([&] { return Video()->GetPlayer().GetPlayTime() > start + 1500; }));
             Click(Bar(CDlgCtrlBar::IDC_BTN_AVITIME));
             EXPECT_TRUE(
                 Wait([&] { return Video()->GetCtrlBar()->GetClipMarks().size() == marks + 1; }));
             EXPECT_TRUE(WaitForScreen("CtrlBar_ClipMarks_marked", [](const QImage& screen) {
                 return Painted(screen, Video()->GetCtrlBar()->GetProgress());
             }));
             Click(Bar(CDlgCtrlBar::IDC_BTN_AVI));
             CDlgConvertBatch* batch = nullptr;
             ASSERT_TRUE(
                 Wait([&] { return (batch = ShownWindow<CDlgConvertBatch>()) != nullptr; }));
             EXPECT_TRUE(QTest::qWaitForWindowExposed(batch, 10000));
             ExpectOwnedByMain(batch);
             EXPECT_TRUE(WaitForScreen("CtrlBar_ClipMarks_batch", [&](const QImage& screen) {
                 return Painted(screen, batch);
             }));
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
             "the window's picture turns into its mirror image at the next picture drawn, the "
             "others stay as they were, and the item undoes it",
             [w, n] {
                 const QImage before = HoldPictures();
                 EXPECT_TRUE(ChooseInWindow(w, kCmdMirrorChannel));
                 EXPECT_TRUE(WaitForScreen(
                     QStringLiteral("ChannelMenu_MirrorOne_Window%1_mirrored")
                         .arg(QString::fromStdString(n)),
                     [&](const QImage& screen) { return MirroredAlone(screen, before, {w}); },
                     kRedrawWaitMs))
                     << "window " << n << " does not show the mirror image";
                 EXPECT_TRUE(ChooseInWindow(w, kCmdMirrorChannel));
                 EXPECT_TRUE(
                     Wait([&] { return MirroredAlone(ScreenNow(), before, {}); }, kRedrawWaitMs))
                     << "window " << n << " stays mirrored";
             }});
        rows->push_back(
            {"ChannelMenu_MirrorAll_Window" + n,
             "every window's picture turns into its mirror image, and the item undoes it", [w, n] {
                 const QImage before = HoldPictures();
                 EXPECT_TRUE(ChooseInWindow(w, kCmdMirrorAll));
                 EXPECT_TRUE(WaitForScreen(
                     QStringLiteral("ChannelMenu_MirrorAll_Window%1_mirrored")
                         .arg(QString::fromStdString(n)),
                     [&](const QImage& screen) {
                         return MirroredAlone(screen, before, {0, 1, 2, 3, 4, 5, 6, 7, 8});
                     },
                     kRedrawWaitMs));
                 EXPECT_TRUE(ChooseInWindow(w, kCmdMirrorAll));
                 EXPECT_TRUE(
                     Wait([&] { return MirroredAlone(ScreenNow(), before, {}); }, kRedrawWaitMs))
                     << "the pictures stay mirrored";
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
    rows->push_back({"Key_Space", "Space halts the play clock and sets it going again", [] {
                         EnsureRunning();
                         Key(Qt::Key_Space);
                         EXPECT_TRUE(Halted());
                         Key(Qt::Key_Space);
                         EXPECT_TRUE(Advances());
                     }});
    rows->push_back({"Key_RightLeft", "Right plays twice as fast, Left at normal speed again", [] {
                         EnsureRunning();
                         EnsureNormalSpeed();
                         Key(Qt::Key_Right);
                         ExpectPlaysAt(1);
                         Key(Qt::Key_Left);
                         ExpectPlaysAt(0);
                     }});
    rows->push_back({"Key_UpDown", "Up makes the sound device play louder, Down softer", [] {
                         EnsureRunning();
                         const int level = LevelAfter([] { ClickVolume(0.5); });
                         EXPECT_GT(level, 0) << "the sound device got no sound";
                         const int raised = LevelAfter([] { Key(Qt::Key_Up); });
                         // A step is a tenth of the slider: from the middle, a fifth louder.
                         EXPECT_GT(raised, level * 11 / 10) << "from " << level;
                         const int lowered = LevelAfter([] { Key(Qt::Key_Down); });
                         EXPECT_LT(lowered, raised * 10 / 11) << "from " << raised;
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
        {"Key_F11Escape",
         "F11 covers the screen with the video's pictures, Escape brings the window back", [] {
             HoldPictures();
             Key(Qt::Key_F11);
             EXPECT_TRUE(WaitForScreen("Key_F11Escape_on", CoversScreen));
             Key(Qt::Key_Escape);
             EXPECT_TRUE(WaitForScreen("Key_F11Escape_off", ShowsWindowAgain));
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
                 EXPECT_TRUE(WaitForScreen("Key_EscapeOnMenu_open", [&](const QImage& screen) {
                     return Painted(screen, menu);
                 }));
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

// ---- lengths as the preview lists them ---------------------------------------------------------

// Loop play on or off, through the configuration dialog of the system menu.
void SetLoopPlay(bool on) {
    if ((CSetting::Instance()->IsLoopPlay() != 0) == on)
        return;
    programtest::WhenShown<CConfigDlg> open([](CConfigDlg* dialog) {
        Click(dialog->Control(CConfigDlg::IDC_CHECK_LOOP));
        Click(dialog->Control(CConfigDlg::IDOK));
        EXPECT_TRUE(Wait([&] { return !dialog->isVisible(); }, 10000));
    });
    EXPECT_TRUE(ChooseInSystemMenu(CDlgTop::ID_MENU_CONFIG));
    EXPECT_TRUE(open.Wait(kRowWaitMs));
    EXPECT_EQ(SettingLine("LOOP"), QStringLiteral("LOOP=%1").arg(on ? 1 : 0));
}

void LengthRows(std::vector<Row>* rows) {
    rows->push_back(
        {"CtrlBar_LengthAsListed",
         "the bar gives a recording's length as its preview cell lists it, the 20 seconds the "
         "recorder wrote: its span, the position against the length, and where play ends",
         [] {
             // The rig's recordings last 20 s each; the day's last one, without loop play, ends
             // there and the bar keeps where it ended.
             constexpr int kSeconds = 20;
             const int last = kPerDay - 1;
             PickDay(g_rig->days.at(0));
             const FileGroupCopy group = Listed().at(size_t(last));
             CDlgPreview* preview = Main()->GetPreview();
             if (preview->GetCurrentPage() != 2)
                 testsupport::ScreenClick(PreviewButton(CDlgPreview::kNext));
             ASSERT_TRUE(Wait([&] { return preview->GetCurrentPage() == 2; }));
             // The recording's cell, by its start time, lists 20s; the recording's kind colours
             // the cell's text.
             const QColor cellText = group.group.eventFlag ? QColor(0xFF, 0, 0) : QColor(Qt::black);
             CWndPreview* cell = preview->Cell(last % CDlgPreview::kPerPage);
             const auto listed = [&](const QImage& screen) {
                 const QFont small = CreateUIFont(12, 400);
                 return ShowsText(
                            screen, cell,
                            Text(11102) + QStringLiteral(":") + FormatDateTime(group.group.start),
                            small, cellText) &&
                        ShowsText(screen, cell, Text(10156) + QStringLiteral(":%1s").arg(kSeconds),
                                  small, cellText);
             };
             EXPECT_TRUE(WaitForScreen("CtrlBar_LengthAsListed_cell", listed))
                 << "the recording's cell does not list 20s";
             SetLoopPlay(false);
             Play(last);
             CDlgCtrlBar* bar = Video()->GetCtrlBar();
             const QFont font = CreateUIFont(14, 400);
             const QColor blue(50, 50, 255);
             const SYSTEMTIME& s = group.group.start;
             const QDateTime start(QDate(s.wYear, s.wMonth, s.wDay),
                                   QTime(s.wHour, s.wMinute, s.wSecond));
             const QString span = start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss--")) +
                                  start.addSecs(kSeconds).toString(QStringLiteral("HH:mm:ss"));
             const auto position = [&](int second) {
                 return QStringLiteral("00:%1/00:%2")
                     .arg(second, 2, 10, QLatin1Char('0'))
                     .arg(kSeconds, 2, 10, QLatin1Char('0'));
             };
             EXPECT_TRUE(
                 WaitForScreen("CtrlBar_LengthAsListed_playing",
                               [&](const QImage& screen) {
                                   if (!ShowsText(screen, bar, span, font, blue))
                                       return false;
                                   for (int second = 0; second <= kSeconds; ++second) {
                                       if (ShowsText(screen, bar, position(second), font, blue))
                                           return true;
                                   }
                                   return false;
                               }))
                 << "the bar does not show " << span.toStdString() << " and the length";
             // Near the end, then on to it: play stops there, the windows go dark and the bar
             // keeps where it ended.
             CStaticProgress* progress = bar->GetProgress();
             testsupport::ScreenClick(progress,
                                      QPoint(progress->width() * 9 / 10, progress->height() / 2));
             const auto ended = [&](const QImage& screen) {
                 // A window without a recording shows its own background, no picture over it.
                 for (int w = 0; w < kWindows; ++w) {
                     if (!Painted(screen, Video()->GetChannelWnd(w)->GetPictureWindow()))
                         return false;
                 }
                 return ShowsText(screen, bar, position(kSeconds), font, blue);
             };
             EXPECT_TRUE(WaitForScreen("CtrlBar_LengthAsListed_ended", ended))
                 << "play did not end on " << position(kSeconds).toStdString();
             SetLoopPlay(true);
         }});
}

}  // namespace

std::vector<Row> TableRows() {
    std::vector<Row> rows;
    ControlBarRows(&rows);
    ChannelMenuRows(&rows);
    KeyRows(&rows);
    LengthRows(&rows);
    return rows;
}
