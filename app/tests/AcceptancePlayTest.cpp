// The operator's acceptance table of play: the control bar, the recording steps and the
// program-wide keys (see AcceptanceTable.h for how a table runs; the channel windows' menus have
// a table of their own).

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
#include "HeldMenuRows.h"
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

// How loud the sound device plays once `change` (a click, a key) is done.
int LevelAfter(const std::function<void()>& change) {
    // The mark is taken before `change` runs, so the level returned is measured over what the
    // sound device received from the change on, not over what it played earlier.
    const qint64 mark = SoundMark();
    change();
    return SoundLevelSince(mark);
}

// A click on the volume slider at `fraction` of its width.
void ClickVolume(double fraction) {
    // The click lands on the slider's vertical middle; the x position is truncated, so a 200-pixel
    // slider clicked at 0.25 gets x = 50.
    CStaticProgress* volume = Video()->GetCtrlBar()->GetVolumeSlider();
    testsupport::ScreenClick(volume, QPoint(int(volume->width() * fraction), volume->height() / 2));
}

// The highest recording index when a day's kPerDay recordings are numbered from 0; the step rows
// use it to test the end of the list.
constexpr int kLastRecording = kPerDay - 1;

// The engine holds play: its own pause state, and a clock that stands.
bool EnginePaused() {
    // Both checks must hold: a standing clock alone could be a stalled engine, and the engine's
    // pause query must also report 1.
    return Halted() && AVPLAY_IsPause(Video()->GetPlayer().Handle()) == 1;
}

// The picture number window `window` shows on the screen (-1 when none can be read).
int FrameShown(int window) {
    // Grabs a fresh screen on each call, so two calls in a row can see different pictures while
    // play runs.
    return ReadMarks(PictureIn(ScreenNow(), window)).frame;
}

// Recording `index` plays from its start: the engine has it open with its clock in the first
// seconds, every window shows its own channel's picture from them, and the pictures move on.
bool PlaysFromStart(int index) {
    // kEarlyMs and kEarlyFrames agree: at 10 pictures a second, 60 pictures is the same 6 s the
    // clock bound allows.
    constexpr int kEarlyMs = 6000;
    constexpr int kEarlyFrames = 60;  // 10 pictures a second
    int frame = -1;
    // The wait polls until all conditions meet at once, and keeps the last picture number it read
    // so the failure message can show it.
    const bool opened = Wait([&] {
        // Checked before any screen grab, so polls where the engine is on another recording or
        // already past 6 s cost no screen read.
        if (EngineRecording() != index || Video()->GetPlayer().GetPlayTime() > kEarlyMs)
            return false;
        const QImage screen = ScreenNow();
        frame = ReadMarks(PictureIn(screen, 0)).frame;
        const std::array<int, kWindows> tags = TagsShown(screen);
        // Window w must show channel w's tag; one window showing another channel's picture fails
        // the whole poll.
        for (int w = 0; w < kWindows; ++w)
            if (tags[size_t(w)] != w)
                return false;
        return frame >= 0 && frame < kEarlyFrames;
    });
    EXPECT_TRUE(opened) << "the engine has recording " << EngineRecording() << " at "
                        << Video()->GetPlayer().GetPlayTime() << " ms, picture " << frame;
    // Short-circuits when the start was not seen; otherwise window 0's picture number must rise
    // past the one read at the start within 10 s, which proves play moves rather than stands on
    // its first picture.
    return opened && Wait([&] { return FrameShown(0) > frame; }, 10000);
}

// The red frame of the selected window is on channel window `window` (its top edge's middle).
bool Highlighted(const QImage& screen, int window) {
    // The window's area is taken from the screen image; a null area (window not on screen) counts
    // as not highlighted.
    const QImage area = AreaOf(screen, Video()->GetChannelWnd(window));
    // Only one pixel is checked, in the middle of the area's second row, against the exact colour
    // 255, 0, 50.
    return !area.isNull() && area.pixel(area.width() / 2, 1) == qRgb(255, 0, 50);
}

// The operator clicks channel window `window`'s picture: the red frame moves to it. The screen
// once it shows there.
QImage SelectWindow(int window) {
    // The click goes to the picture window inside the channel window, where the operator clicks.
    testsupport::ScreenClick(Video()->GetChannelWnd(window)->GetPictureWindow());
    QImage screen;
    // The screen is kept from the last poll, so the image returned is the one on which the frame
    // was seen when the wait succeeds.
    EXPECT_TRUE(Wait([&] {
        screen = ScreenNow();
        return Highlighted(screen, window);
    })) << "window "
        << window + 1 << " did not take the red frame";
    return screen;
}

// No channel window shows a test picture: the windows are dark.
bool WindowsDark(const QImage& screen) {
    // A ramp slope above 0.1 in any window counts as a test picture; the same 0.1 bound is what
    // the zoom row requires before it starts.
    for (int w = 0; w < kWindows; ++w)
        if (RampSlope(PictureIn(screen, w)) > 0.1)
            return false;
    return true;
}

// Play runs on at normal speed in recording `index`, opened afresh whatever channels it holds,
// past `fromMs` (so that a new start shows).
void RunningInto(int index, int fromMs) {
    // Play opens the recording; the later checks make sure it runs at normal speed and unpaused,
    // whatever state earlier rows left.
    Play(index);
    EnsureNormalSpeed();
    // The play button toggles pause, so it is clicked only when the player reports paused;
    // clicking otherwise would pause a running recording.
    if (Video()->GetPlayer().IsPaused())
        Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
    ASSERT_EQ(EngineRecording(), index);
    // Callers pass a fromMs past the early window PlaysFromStart accepts, such as 6000, so a later
    // jump back to the start is distinguishable from play that simply went on.
    ASSERT_TRUE(Wait([&] { return Video()->GetPlayer().GetPlayTime() > fromMs; }));
    // Checked again after the wait: a recording that ended while waiting would have moved the
    // engine to the next one.
    ASSERT_EQ(EngineRecording(), index) << "play went on to the next recording";
}

// The sound device gets only silence, or nothing at all, once what was on its way has passed,
// while the same recording plays on (a recording that ends leaves a silence of its own).
bool Silenced() {
    // The recording and clock at the call are the baseline: play must stay on that recording with
    // its clock not gone back.
    const int recording = EngineRecording();
    const int from = Video()->GetPlayer().GetPlayTime();
    const auto playsOn = [&] {
        return EngineRecording() == recording && Video()->GetPlayer().GetPlayTime() >= from;
    };
    // The outer wait retries for up to 10 s so that sound already queued before the button took
    // effect can drain before silence is required.
    return Wait(
        [&] {
            // Each try waits for 16384 more units of sound past a fresh mark; if none arrive
            // within 3 s, the device gets nothing, which counts as silent as long as play goes on.
            const qint64 mark = SoundMark();
            if (!Wait([&] { return SoundMark() >= mark + 16384; }, 3000))
                return playsOn();
            // Sound did arrive: it must all be silence (level 0) and play must still be on the
            // same recording.
            return SoundLevelSince(mark) == 0 && playsOn();
        },
        10000);
}

// The rows of the batch conversion's list as its dialog shows them, opened with the conversion
// button and closed again: each row's first channel file, start and end.
QStringList BatchListShown(const QString& shot) {
    // Rows stay empty when the batch dialog never shows, so callers comparing lists see an empty
    // one rather than a crash.
    QStringList rows;
    Click(Bar(CDlgCtrlBar::IDC_BTN_AVI));
    CDlgConvertBatch* batch = nullptr;
    EXPECT_TRUE(Wait([&] { return (batch = ShownWindow<CDlgConvertBatch>()) != nullptr; }))
        << "the conversion button did not show the batch";
    if (!batch)
        return rows;
    // Waits until the dialog is painted with its pictures beside it, so the list read below is the
    // one the operator sees.
    EXPECT_TRUE(WaitForScreen(shot, [&](const QImage& screen) {
        return Painted(screen, batch) && PicturesShownBeside(screen, batch);
    }));
    const QAbstractItemModel* list = batch->Model();
    // Each row becomes "file start-end" from columns 5, 3 and 4, for example "path
    // 10:00:03-10:00:05"; IsClipOf parses this exact shape.
    for (int row = 0; row < list->rowCount(); ++row)
        rows << QStringLiteral("%1 %2-%3")
                    .arg(list->index(row, 5).data().toString(),
                         list->index(row, 3).data().toString(),
                         list->index(row, 4).data().toString());
    // The dialog is closed again so the next click on the conversion button opens a fresh one.
    Dismiss(batch);
    return rows;
}

// A batch row of recording `group`'s clip that starts `startMs` (the engine's clock at the mark,
// within a second) into it.
bool IsClipOf(const QString& row, const FileGroupRecord& group, int startMs) {
    // The recording's start, to the second; its date is not compared.
    const QTime start(group.start.wHour, group.start.wMinute, group.start.wSecond);
    // The row must begin with the recording's first channel file followed by a space, so a file
    // name that only shares a prefix does not match.
    if (!row.startsWith(PathOf(group, 0) + QLatin1Char(' ')))
        return false;
    // The last space-separated section is "start-end"; the part before '-' is parsed as the clip's
    // start time.
    const QTime shown =
        QTime::fromString(row.section(QLatin1Char(' '), -1).section(QLatin1Char('-'), 0, 0),
                          QStringLiteral("HH:mm:ss"));
    // Example: recording start 10:00:00, startMs 3400 gives 3 s; a shown start of 10:00:04 is 4 s
    // in, a difference of 1, which passes.
    return shown.isValid() && std::abs(start.secsTo(shown) - startMs / 1000) <= 1;
}

// The rate the engine plays at is `step`'s (within a fifth), measured against the wall clock.
void ExpectPlaysAt(int step) {
    // The rate for `step` comes as a fraction, turned into a speed factor by dividing numerator by
    // denominator.
    const AVPlayRate rate = AVPLAY_RateOf(step);
    const double wanted = double(rate.numerator) / double(rate.denominator);
    const double measured = MeasuredRate();
    // The bounds 0.8 and 1.25 are reciprocals, so the tolerance is a fifth either way: for a
    // wanted speed of 2, the measured rate must lie between 1.6 and 2.5.
    EXPECT_GT(measured, wanted * 0.8) << "step " << step;
    EXPECT_LT(measured, wanted * 1.25) << "step " << step;
}

// Rows go into the vector in the order pushed; later rows here rely on that order, for instance
// the batch rows after the plain conversion row.
void ControlBarRows(std::vector<Row>* rows) {
    rows->push_back({"CtrlBar_Pause", "play halts, and the same button goes on", [] {
                         EnsureRunning();
                         EXPECT_TRUE(Advances());
                         // The play button toggles: the first click halts play, the second sets it
                         // going again.
                         Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
                         EXPECT_TRUE(Halted());
                         Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
                         EXPECT_TRUE(Advances());
                     }});
    rows->push_back(
        {"CtrlBar_Stop",
         "the recording closes: no window shows a picture of it any more, and play does not go on",
         [] {
             EnsureRunning();
             Click(Bar(CDlgCtrlBar::IDC_BTN_STOP));
             EXPECT_TRUE(WaitForScreen("CtrlBar_Stop_dark", WindowsDark))
                 << "a picture still shows";
             // After the screen went dark, a quiet wait and a second look catch play that starts
             // again on its own.
             QTest::qWait(kQuietMs);
             EXPECT_TRUE(WindowsDark(ScreenNow())) << "play went on";
         }});
    rows->push_back(
        {"CtrlBar_Play_AfterStop",
         "play opens the same recording again and plays it from its start in every window", [] {
             // Running past 6 s first means a restart can be told from play that continued, since
             // PlaysFromStart accepts only the first 6 s.
             RunningInto(kAnyRecording, 6000);
             Click(Bar(CDlgCtrlBar::IDC_BTN_STOP));
             ASSERT_TRUE(WaitForScreen("CtrlBar_Play_AfterStop_stopped", WindowsDark));
             Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
             EXPECT_TRUE(PlaysFromStart(kAnyRecording));
         }});
    rows->push_back(
        {"CtrlBar_FasterSlower",
         "faster plays twice as fast against the clock on the wall, slower at half speed", [] {
             EnsureRunning();
             EnsureNormalSpeed();
             // Steps run 0, then 1 after faster, then -1 after two clicks of slower, then back to
             // 0 after one more faster; each step is measured against the wall clock.
             ExpectPlaysAt(0);
             const QString text = Video()->GetCtrlBar()->GetSpeedText();
             Click(Bar(CDlgCtrlBar::IDC_BTN_FAST));
             ExpectPlaysAt(1);
             // The bar's speed text must change with the speed, not only the engine's rate.
             EXPECT_NE(Video()->GetCtrlBar()->GetSpeedText(), text);
             Click(Bar(CDlgCtrlBar::IDC_BTN_SLOW));
             Click(Bar(CDlgCtrlBar::IDC_BTN_SLOW));
             ExpectPlaysAt(-1);
             Click(Bar(CDlgCtrlBar::IDC_BTN_FAST));
             ExpectPlaysAt(0);
         }});
    rows->push_back({"CtrlBar_NextFrame", "play halts, and each click shows the next picture", [] {
                         EnsureRunning();
                         // The selected window is read before the click so the pictures compared
                         // are all from the same window.
                         const int window = Video()->GetSelectedWindow();
                         Click(Bar(CDlgCtrlBar::IDC_BTN_NEXT_FRAME));
                         EXPECT_TRUE(Halted());
                         int before = -1;
                         // Polls until the held picture's number can be read; -1 means no readable
                         // marks yet.
                         ASSERT_TRUE(Wait([&] {
                             return (before = ReadMarks(PictureIn(ScreenNow(), window)).frame) >= 0;
                         }));
                         Click(Bar(CDlgCtrlBar::IDC_BTN_NEXT_FRAME));
                         EXPECT_TRUE(WaitForScreen(
                             "CtrlBar_NextFrame_next",
                             [&](const QImage& screen) {
                                 // Exactly one more than before: a jump of two pictures or a
                                 // picture still moving both fail.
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
             // The number read must be above 0 so that the picture before it, before - 1, exists.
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
        {"CtrlBar_Capture",
         "the picture of the window the operator selected is saved as a JPEG where the operator "
         "said, a file there replaced only once the operator said yes",
         [] {
             // The operator pauses on the picture to keep, in a window other than the first.
             HoldPictures();
             // Its tag must equal 5 below, so a window showing another channel's picture fails at
             // once.
             const int window = 5;
             const QImage screen = SelectWindow(window);
             const PictureMarks shown = ReadMarks(PictureIn(screen, window));
             ASSERT_EQ(shown.tag, window);
             const QString target =
                 QDir(QString::fromStdString(g_rig->out)).filePath(QStringLiteral("capture.jpg"));
             // Known contents written first, so their SHA-256 digest shows later whether the file
             // was replaced.
             const QByteArray before("a file the operator keeps");
             {
                 QFile old(target);
                 ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
                 ASSERT_EQ(old.write(before), before.size());
             }
             // Asked whether to replace it, the operator first says no: the file stays.
             {
                 // The answerer is scoped: it answers the dialog for this one click and refuses
                 // the replace question.
                 FileDialogAnswer refused(target);
                 refused.AnswerReplace(false);
                 Click(Bar(CDlgCtrlBar::IDC_BTN_CAPTURE));
                 EXPECT_TRUE(refused.Wait(kRowWaitMs));
                 // No modal widget may remain, so the refusal closed the dialog rather than
                 // leaving it open.
                 EXPECT_TRUE(Wait([&] { return !QApplication::activeModalWidget(); }));
                 EXPECT_EQ(refused.Questions(), 1) << "the dialog did not ask before replacing";
                 QTest::qWait(kQuietMs);
                 // After a quiet wait the file must still hash to the operator's bytes.
                 EXPECT_EQ(Digest(target),
                           QCryptographicHash::hash(before, QCryptographicHash::Sha256));
             }
             // A second answerer, without a refusal, for the click that should replace the file.
             FileDialogAnswer answer(target);
             Click(Bar(CDlgCtrlBar::IDC_BTN_CAPTURE));
             EXPECT_TRUE(answer.Wait(kRowWaitMs));
             // The dialog's owner must be the main window's window handle.
             EXPECT_EQ(answer.Owner(), Main()->windowHandle())
                 << "the save dialog opens as a window of its own";
             EXPECT_TRUE(Wait([&] { return answer.Questions() == 1; }))
                 << "the dialog did not ask before replacing";
             // The program writes a whole file under a temporary name and renames it.
             const QByteArray kept = QCryptographicHash::hash(before, QCryptographicHash::Sha256);
             EXPECT_TRUE(Wait([&] { return Digest(target) != kept; })) << "the file stayed";
             // The identify tool prints the image format and its width x height; the file must be
             // a 352x288 JPEG.
             EXPECT_EQ(programtest::ToolOutput(
                           QStringLiteral("identify"),
                           {QStringLiteral("-format"), QStringLiteral("%m %wx%h"), target}),
                       QStringLiteral("JPEG 352x288"));
             // The picture saved is the one the window showed.
             const PictureMarks saved = ReadMarks(QImage(target));
             // Tag and picture number read back from the saved JPEG must match those read on
             // screen before the click.
             EXPECT_EQ(saved.tag, shown.tag);
             EXPECT_EQ(saved.frame, shown.frame);
         }});
    rows->push_back(
        {"CtrlBar_Windows149",
         "one window shows the selected channel's picture over the whole video area, four "
         "windows the first four channels' in its quarters, nine all nine",
         [] {
             // Each window's tag is taken while the pictures are held, so every layout is checked
             // against the same pictures.
             const std::array<int, kWindows> tags = TagsShown(HoldPictures());
             const int selected = Video()->GetSelectedWindow();
             Click(Bar(CDlgCtrlBar::IDC_BTN_WND1));
             EXPECT_TRUE(WaitForScreen("CtrlBar_Windows149_one", [&](const QImage& screen) {
                 // In the one-window layout only the window selected before the click must show.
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
                         // CoversScreen and ShowsWindowAgain judge whole screens; Escape must undo
                         // what the button did.
                         EXPECT_TRUE(WaitForScreen("CtrlBar_FullScreen_on", CoversScreen));
                         Key(Qt::Key_Escape);
                         EXPECT_TRUE(WaitForScreen("CtrlBar_FullScreen_off", ShowsWindowAgain));
                     }});
    rows->push_back(
        {"CtrlBar_ZoomInOut",
         "zoom in enlarges the picture of the window the operator selected, and that one alone, a "
         "fifth; zoom out undoes it",
         [] {
             HoldPictures();
             const int window = 7;
             const QImage screen = SelectWindow(window);
             // Ramp slopes are measured in every window before zooming; each must exceed 0.1 or
             // the row stops.
             std::array<double, kWindows> before{};
             for (int w = 0; w < kWindows; ++w) {
                 before[size_t(w)] = RampSlope(PictureIn(screen, w));
                 ASSERT_GT(before[size_t(w)], 0.1) << "no test picture in window " << w + 1;
             }
             // The picture's features grow by the zoom factor: its ramp rises more slowly. Every
             // other window's stays as it was.
             const auto zoomed = [&](const QImage& shown, double low, double high) {
                 for (int w = 0; w < kWindows; ++w) {
                     // factor = old slope / new slope, with the new slope held at least 0.01 to
                     // avoid dividing by zero; a slope going from 0.6 to 0.5 gives 1.2.
                     const double factor =
                         before[size_t(w)] / std::max(0.01, RampSlope(PictureIn(shown, w)));
                     const bool target = w == window;
                     // The selected window's factor must lie in [low, high]; every other window
                     // must stay within 0.95 to 1.05.
                     if (factor < (target ? low : 0.95) || factor > (target ? high : 1.05))
                         return false;
                 }
                 return true;
             };
             Click(Bar(CDlgCtrlBar::IDC_BTN_MAGNIFY));
             EXPECT_TRUE(WaitForScreen(
                 "CtrlBar_ZoomInOut_in",
                 [&](const QImage& shown) { return zoomed(shown, 1.1, 1.35); }, kRedrawWaitMs));
             Click(Bar(CDlgCtrlBar::IDC_BTN_SHRINK));
             EXPECT_TRUE(WaitForScreen(
                 "CtrlBar_ZoomInOut_out",
                 [&](const QImage& shown) { return zoomed(shown, 0.95, 1.05); }, kRedrawWaitMs));
         }});
    // The thumb held pauses play, which follows the thumb; let go, play is paused or runs as it
    // was before the press.
    for (const bool pausedBefore : {true, false}) {
        rows->push_back(
            {std::string("CtrlBar_ProgressDrag_") + (pausedBefore ? "FromPaused" : "FromPlaying"),
             std::string("while the thumb is held play stands where the thumb is; let go, play ") +
                 (pausedBefore ? "stays paused there" : "goes on from there"),
             [pausedBefore] {
                 // Running past 0 ms is enough here: the drag moves play far from where it was.
                 RunningInto(kAnyRecording, 0);
                 if (pausedBefore) {
                     // The play button toggles, so this click pauses the running recording; the
                     // assert checks the engine took the pause.
                     Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
                     ASSERT_TRUE(EnginePaused());
                 }
                 CStaticProgress* progress = Video()->GetCtrlBar()->GetProgress();
                 const int duration = Video()->GetPlayer().GetDuration();
                 // The recording must last over 10 s so that the 5% tolerance below still spans
                 // several pictures.
                 ASSERT_GT(duration, 10000);
                 const int y = progress->height() / 2;
                 const QPoint from(progress->width() / 10, y);
                 const QPoint to(progress->width() * 6 / 10, y);
                 // The thumb ends at six tenths of the bar, so play should stand at six tenths of
                 // the duration; with a 20000 ms recording that is 12000 ms, within 1000 ms either
                 // way.
                 const int wanted = duration * 6 / 10;
                 const auto atThumb = [&] {
                     return std::abs(Video()->GetPlayer().GetPlayTime() - wanted) < duration / 20;
                 };
                 // Press at one tenth, then move in two steps through the middle to six tenths, as
                 // a hand drags.
                 testsupport::ScreenPress(progress, from);
                 testsupport::ScreenMove(progress, (from + to) / 2);
                 testsupport::ScreenMove(progress, to);
                 // Play may take time to reach the thumb; afterwards it must be paused and still
                 // at the thumb while the button is held.
                 EXPECT_TRUE(Wait(atThumb, 10000))
                     << "held at " << Video()->GetPlayer().GetPlayTime() << " of " << duration;
                 EXPECT_TRUE(EnginePaused()) << "play runs while the thumb is held";
                 EXPECT_TRUE(atThumb());
                 testsupport::ScreenRelease();
                 // Let go from a paused state, play must stay paused where the thumb put it.
                 if (pausedBefore) {
                     EXPECT_TRUE(EnginePaused()) << "play runs after the thumb was let go";
                     EXPECT_TRUE(atThumb()) << "at " << Video()->GetPlayer().GetPlayTime();
                     return;
                 }
                 EXPECT_TRUE(Advances()) << "play stays paused after the thumb was let go";
                 // Let go from a running state, play must run on from about the thumb and stay in
                 // the same recording.
                 EXPECT_GT(Video()->GetPlayer().GetPlayTime(), wanted - duration / 20);
                 EXPECT_EQ(EngineRecording(), kAnyRecording);
             }});
    }
    rows->push_back(
        {"CtrlBar_VolumeSlider",
         "a click on the volume slider sets how loud the sound device plays: far right is "
         "louder than a quarter in",
         [] {
             EnsureRunning();
             // The first level, at a quarter, must be above 0 or the louder check below proves
             // nothing.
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
             // With no clip marked, the conversion button opens the plain conversion dialog.
             Click(Bar(CDlgCtrlBar::IDC_BTN_AVI));
             CDlgConvert* convert = nullptr;
             ASSERT_TRUE(Wait([&] { return (convert = ShownWindow<CDlgConvert>()) != nullptr; }));
             // Every channel of the playing recording is checked in the dialog by default.
             EXPECT_EQ(convert->CheckedRows().size(), size_t(kChannels));
             ExpectOwnedByMain(convert);
             EXPECT_TRUE(WaitForScreen("CtrlBar_Convert_dialog", [&](const QImage& screen) {
                 return Painted(screen, convert);
             }));
             const QDir output(CSetting::Instance()->GetOutputPath(false));
             // The AVI count before the run is compared with the count after, so files from
             // earlier runs do not count.
             const int before = output.entryList({QStringLiteral("*.avi")}, QDir::Files).size();
             const size_t boxes = g_rig->boxes.size();
             Click(convert->StartButton());
             EXPECT_TRUE(
                 Wait([&] { return g_rig->boxes.size() > boxes && !convert->IsConverting(); }));
             EXPECT_EQ(g_rig->boxes.back(), Text(11082));
             // Exactly one new AVI file per channel.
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
                 // At least 6 s must remain in the recording so both marks, about 1.5 s apart,
                 // land in the same one.
                 const int at = Video()->GetPlayer().GetPlayTime();
                 return at > 0 && at < Video()->GetPlayer().GetDuration() - 6000;
             }));
             const size_t marks = Video()->GetCtrlBar()->GetClipMarks().size();
             // The same button sets both marks: the first starts the clip, the second ends it and
             // adds a mark pair to the bar.
             Click(Bar(CDlgCtrlBar::IDC_BTN_AVITIME));
             // The clip start is read back as non-negative once the first mark took.
             EXPECT_TRUE(Wait([] { return Video()->GetClipStart() >= 0; }));
             const int start = Video()->GetPlayer().GetPlayTime();
             ASSERT_TRUE(Wait([&] { return Video()->GetPlayer().GetPlayTime() > start + 1500; }));
             Click(Bar(CDlgCtrlBar::IDC_BTN_AVITIME));
             EXPECT_TRUE(
                 Wait([&] { return Video()->GetCtrlBar()->GetClipMarks().size() == marks + 1; }));
             EXPECT_TRUE(WaitForScreen("CtrlBar_ClipMarks_marked", [](const QImage& screen) {
                 return Painted(screen, Video()->GetCtrlBar()->GetProgress());
             }));
             // With a clip marked, the conversion button opens the batch dialog instead of the
             // plain conversion.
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
             // Done means a new message box appeared and the batch no longer reports running.
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes && !batch->IsRunning(); }));
             // More AVI files than before; the count is not fixed because the batch may hold clips
             // from earlier rows.
             EXPECT_GT(output.entryList({QStringLiteral("*.avi")}, QDir::Files).size(),
                       before.size());
             Dismiss(batch);
         }});
    // After the batch row: clips of another recording are in the batch.
    rows->push_back(
        {"CtrlBar_ClipMark_BatchHoldsOtherClips",
         "with another recording's clip in the batch, the clip button asks first: Cancel keeps the "
         "batch as it was, OK empties it and the new clip alone is listed",
         [] {
             constexpr int kFirst = 10;
             constexpr int kSecond = kFirst + 1;
             // The clip button both starts and ends a clip, depending on whether one is open.
             const auto mark = [] { Click(Bar(CDlgCtrlBar::IDC_BTN_AVITIME)); };
             // Marks a clip at least 2.5 s long and returns the clock at its start, for IsClipOf.
             const auto clipOfTwoSeconds = [&] {
                 mark();
                 // The clip starts once the button took it, after the question it asked.
                 EXPECT_TRUE(Wait([] { return Video()->GetClipStart() >= 0; }));
                 const int start = Video()->GetPlayer().GetPlayTime();
                 EXPECT_TRUE(
                     Wait([&] { return Video()->GetPlayer().GetPlayTime() > start + 2500; }));
                 mark();
                 return start;
             };
             // A clip of the first recording goes into the batch; clips there from before go,
             // should the button ask.
             RunningInto(kFirst, 1000);
             // An OK answer is queued in case the button asks about clips already in the batch,
             // and cleared once the clip has started.
             g_rig->answers = {IDOK};
             const int startFirst = Video()->GetPlayer().GetPlayTime();
             mark();
             ASSERT_TRUE(Wait([] { return Video()->GetClipStart() >= 0; }));
             g_rig->answers.clear();
             ASSERT_TRUE(
                 Wait([&] { return Video()->GetPlayer().GetPlayTime() > startFirst + 2500; }));
             mark();
             // The first recording's file group, to match the batch row against.
             const FileGroupRecord first = Listed().at(kFirst).group;
             const QStringList before =
                 BatchListShown("CtrlBar_ClipMark_BatchHoldsOtherClips_first");
             // The batch must hold exactly this one clip, whatever it held before.
             ASSERT_EQ(before.size(), 1) << before.join(QLatin1Char('\n')).toStdString();
             ASSERT_TRUE(IsClipOf(before.front(), first, startFirst))
                 << before.front().toStdString();
             // The next recording: the button asks before it lets the first one's clip go.
             Click(Bar(CDlgCtrlBar::IDC_BTN_NEXT_SECTION));
             ASSERT_TRUE(Wait([] { return EngineRecording() == kSecond; }));
             size_t boxes = g_rig->boxes.size();
             // Cancel is queued, so the question is answered no.
             g_rig->answers = {IDCANCEL};
             mark();
             ASSERT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
             // The message box's text is compared with string 11068, the same one asked again
             // below.
             EXPECT_EQ(g_rig->boxes.back(), Text(11068));
             // After Cancel the batch lists the same rows as before, unchanged.
             EXPECT_EQ(BatchListShown("CtrlBar_ClipMark_BatchHoldsOtherClips_cancelled"), before);
             boxes = g_rig->boxes.size();
             // This time OK: the batch empties and the new clip is marked.
             g_rig->answers = {IDOK};
             const int startSecond = clipOfTwoSeconds();
             ASSERT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
             EXPECT_EQ(g_rig->boxes.back(), Text(11068));
             const QStringList after =
                 BatchListShown("CtrlBar_ClipMark_BatchHoldsOtherClips_emptied");
             // Only the new clip is listed: the first recording's clip was removed.
             ASSERT_EQ(after.size(), 1) << after.join(QLatin1Char('\n')).toStdString();
             EXPECT_TRUE(IsClipOf(after.front(), Listed().at(kSecond).group, startSecond))
                 << after.front().toStdString();
         }});
    rows->push_back(
        {"CtrlBar_SoundButton",
         "the sound button silences the sound device, a second click makes it play again", [] {
             RunningInto(kAnyRecording, 0);
             // A mark taken and measured at once; the level must already be above 0 or the silence
             // test proves nothing.
             ASSERT_GT(SoundLevelSince(SoundMark()), 0) << "the sound device got no sound";
             Click(Bar(CDlgCtrlBar::IDC_BTN_SOUND));
             EXPECT_TRUE(Silenced()) << "the sound goes on after the button";
             // The mark is taken before the second click so the sound measured is what comes after
             // it.
             const qint64 again = SoundMark();
             Click(Bar(CDlgCtrlBar::IDC_BTN_SOUND));
             EXPECT_GT(SoundLevelSince(again), 0) << "the sound stays off after a second click";
         }});
}

// The bar's previous and next buttons and the keys PageUp and PageDown: each plays the recording
// before or after the playing one from its start; at the list's ends they do nothing and play
// goes on where it was.
void RecordingStepRows(std::vector<Row>* rows) {
    // `from` is the recording play runs in, `act` the operator's action, `to` the recording
    // expected after it; `from` equal to `to` means the action must do nothing.
    struct Step {
        std::string name;
        int from;
        std::function<void()> act;
        int to;
    };
    const auto next = [] { Click(Bar(CDlgCtrlBar::IDC_BTN_NEXT_SECTION)); };
    const auto previous = [] { Click(Bar(CDlgCtrlBar::IDC_BTN_PRIOR_SECTION)); };
    const auto pageDown = [] { Key(Qt::Key_PageDown); };
    const auto pageUp = [] { Key(Qt::Key_PageUp); };
    // Example: Key_PageDown runs in recording 11 and expects 12 from its start; at the list's
    // ends, previous from 0 and next from the last, the same recording stays.
    const std::vector<Step> steps{
        {"CtrlBar_NextRecording", 10, next, 11},
        {"CtrlBar_PreviousRecording", 10, previous, 9},
        {"Key_PageDown", 11, pageDown, 12},
        {"Key_PageUp", 11, pageUp, 10},
        {"CtrlBar_NextRecording_AtTheLast", kLastRecording, next, kLastRecording},
        {"Key_PageUp_AtTheFirst", 0, pageUp, 0},
    };
    for (const Step& step : steps) {
        const bool stays = step.from == step.to;
        rows->push_back({step.name,
                         stays
                             ? "nothing happens at the end of the list: the same recording plays on"
                             : "the neighbouring recording plays from its start, in every window",
                         [step, stays] {
                             // Stays rows run past 3 s; moving rows past 6 s so that a start of
                             // the new recording is told apart.
                             RunningInto(step.from, stays ? 3000 : 6000);
                             const int before = Video()->GetPlayer().GetPlayTime();
                             step.act();
                             if (!stays) {
                                 EXPECT_TRUE(PlaysFromStart(step.to));
                                 return;
                             }
                             // After a quiet wait, play must still be in the same recording with
                             // its clock over 1 s further on, so a restart from 0 fails.
                             QTest::qWait(kQuietMs);
                             EXPECT_EQ(EngineRecording(), step.from);
                             EXPECT_GT(Video()->GetPlayer().GetPlayTime(), before + 1000)
                                 << "the recording started again";
                             EXPECT_TRUE(Advances());
                         }});
    }
}

void KeyRows(std::vector<Row>* rows) {
    rows->push_back({"Key_Space", "Space halts the play clock and sets it going again", [] {
                         EnsureRunning();
                         // Space works like the play button: once to halt, once to go on.
                         Key(Qt::Key_Space);
                         EXPECT_TRUE(Halted());
                         Key(Qt::Key_Space);
                         EXPECT_TRUE(Advances());
                     }});
    rows->push_back({"Key_RightLeft", "Right plays twice as fast, Left at normal speed again", [] {
                         EnsureRunning();
                         EnsureNormalSpeed();
                         // Right is expected to step the speed to 1, Left back to 0; the rates are
                         // measured against the wall clock.
                         Key(Qt::Key_Right);
                         ExpectPlaysAt(1);
                         Key(Qt::Key_Left);
                         ExpectPlaysAt(0);
                     }});
    rows->push_back({"Key_UpDown", "Up makes the sound device play louder, Down softer", [] {
                         EnsureRunning();
                         // The slider is set to its middle first so Up and Down have room either
                         // way.
                         const int level = LevelAfter([] { ClickVolume(0.5); });
                         EXPECT_GT(level, 0) << "the sound device got no sound";
                         const int raised = LevelAfter([] { Key(Qt::Key_Up); });
                         // A step is a tenth of the slider: from the middle, a fifth louder.
                         EXPECT_GT(raised, level * 11 / 10) << "from " << level;
                         const int lowered = LevelAfter([] { Key(Qt::Key_Down); });
                         // With raised at 1200, lowered must stay below 1090 (1200 * 10 / 11,
                         // truncated).
                         EXPECT_LT(lowered, raised * 10 / 11) << "from " << raised;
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
             // No message box may appear while the menu is opened and closed.
             const size_t boxes = g_rig->boxes.size();
             // The menu runs in a nested event loop: the key is typed from a timer once it shows,
             // through the window system as the operator's key comes.
             bool typed = false;
             QTimer poll;
             // Each tick looks for an open popup with a window; the timer stops on the first one
             // found so Escape is typed only once.
             QObject::connect(&poll, &QTimer::timeout, [&] {
                 QWidget* menu = QApplication::activePopupWidget();
                 if (!menu || !menu->windowHandle())
                     return;
                 poll.stop();
                 // Escape is typed only once the menu is painted on screen, so it reaches a menu
                 // the operator could see.
                 EXPECT_TRUE(WaitForScreen("Key_EscapeOnMenu_open", [&](const QImage& screen) {
                     return Painted(screen, menu);
                 }));
                 testsupport::ScreenKey(Qt::Key_Escape);
                 typed = true;
             });
             poll.start(50);
             CWndVideo* wnd = Video()->GetChannelWnd(0);
             // The right click goes to the picture window when it exists and is visible, otherwise
             // to the channel window itself.
             QWidget* target = wnd->GetPictureWindow() && wnd->GetPictureWindow()->isVisible()
                                   ? static_cast<QWidget*>(wnd->GetPictureWindow())
                                   : wnd;
             testsupport::ScreenClick(target, target->rect().center(), Qt::RightButton);
             // Both the key must have been typed and no popup be left open.
             EXPECT_TRUE(Wait([&] { return typed && !QApplication::activePopupWidget(); }, 10000));
             QTest::qWait(kQuietMs);
             EXPECT_EQ(g_rig->boxes.size(), boxes)
                 << "asked: " << g_rig->boxes.back().toStdString();
             EXPECT_TRUE(Main()->isVisible());
             // Escape closed only the menu: the main window stays visible and the player stays
             // open.
             EXPECT_TRUE(Video()->IsPlayerOpen());
         }});
    rows->push_back(
        {"Key_Enter",
         "Enter neither closes the window nor changes play: the same recording plays on, no box "
         "asks anything",
         [] {
             // Running past 3 s, so a restart would put the clock below before + 1000.
             RunningInto(kAnyRecording, 3000);
             const int before = Video()->GetPlayer().GetPlayTime();
             const size_t boxes = g_rig->boxes.size();
             // Both Return and the keypad's Enter are typed.
             Key(Qt::Key_Return);
             Key(Qt::Key_Enter);
             QTest::qWait(kQuietMs);
             EXPECT_TRUE(Viewable(Main())) << "the main window left the screen";
             EXPECT_EQ(g_rig->boxes.size(), boxes);
             EXPECT_EQ(EngineRecording(), kAnyRecording);
             EXPECT_GT(Video()->GetPlayer().GetPlayTime(), before + 1000)
                 << "play stood or started again";
             // The pictures must still move: window 0's picture number must rise within 10 s.
             const int frame = FrameShown(0);
             EXPECT_TRUE(Wait([&] { return FrameShown(0) > frame; }, 10000))
                 << "the pictures stand at " << frame;
         }});
}

// ---- lengths as the preview lists them ---------------------------------------------------------

void LengthRows(std::vector<Row>* rows) {
    rows->push_back(
        {"CtrlBar_LengthAsListed",
         "the bar gives a recording's length as its preview cell lists it, the 20 seconds the "
         "recorder wrote: its span, the position against the length, and where play ends",
         [] {
             // The rig's recordings last 20 s each; the day's last one, without loop play, ends
             // there and the bar keeps where it ended.
             constexpr int kSeconds = 20;
             // The day's last recording is chosen because with loop play off, play stops at its
             // end instead of going on.
             const int last = kPerDay - 1;
             PickDay(g_rig->days.at(0));
             // Copied from the listing, so the recording's start and kind can be read after the
             // preview changes pages.
             const FileGroupCopy group = Listed().at(size_t(last));
             CDlgPreview* preview = Main()->GetPreview();
             // If the preview is not already on page 2, one click of its next button is made, then
             // the wait checks page 2 was reached.
             if (preview->GetCurrentPage() != 2)
                 testsupport::ScreenClick(PreviewButton(CDlgPreview::kNext));
             ASSERT_TRUE(Wait([&] { return preview->GetCurrentPage() == 2; }));
             // The recording's cell, by its start time, lists 20s; the recording's kind colours
             // the cell's text.
             const QColor cellText = group.group.eventFlag ? QColor(0xFF, 0, 0) : QColor(Qt::black);
             // The cell on the page is the recording's index modulo the number of cells per page.
             CWndPreview* cell = preview->Cell(last % CDlgPreview::kPerPage);
             const auto listed = [&](const QImage& screen) {
                 const QFont small = CreateUIFont(12, 400);
                 // Both lines must show in the cell: the start time after string 11102, and "20s"
                 // after string 10156.
                 return ShowsText(
                            screen, cell,
                            Text(11102) + QStringLiteral(":") + FormatDateTime(group.group.start),
                            small, cellText) &&
                        ShowsText(screen, cell, Text(10156) + QStringLiteral(":%1s").arg(kSeconds),
                                  small, cellText);
             };
             EXPECT_TRUE(WaitForScreen("CtrlBar_LengthAsListed_cell", listed))
                 << "the recording's cell does not list 20s";
             // Loop play is turned off so the last recording ends instead of starting again.
             EnsureLoopPlay(false);
             Play(last);
             CDlgCtrlBar* bar = Video()->GetCtrlBar();
             const QFont font = CreateUIFont(14, 400);
             const QColor blue(50, 50, 255);
             const SYSTEMTIME& s = group.group.start;
             const QDateTime start(QDate(s.wYear, s.wMonth, s.wDay),
                                   QTime(s.wHour, s.wMinute, s.wSecond));
             // The span runs from the start date and time to 20 s later, time only; a start at
             // 08:00:10 ends the span with "--08:00:30".
             const QString span = start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss--")) +
                                  start.addSecs(kSeconds).toString(QStringLiteral("HH:mm:ss"));
             // position(7) gives "00:07/00:20": seconds played against the length, both two
             // digits.
             const auto position = [&](int second) {
                 return QStringLiteral("00:%1/00:%2")
                     .arg(second, 2, 10, QLatin1Char('0'))
                     .arg(kSeconds, 2, 10, QLatin1Char('0'));
             };
             EXPECT_TRUE(WaitForScreen(
                 "CtrlBar_LengthAsListed_playing",
                 [&](const QImage& screen) {
                     if (!AllPicturesShown(screen) || !ShowsText(screen, bar, span, font, blue))
                         return false;
                     // Any second from 0 to 20 is accepted, since play moves while the screen is
                     // read.
                     for (int second = 0; second <= kSeconds; ++second) {
                         if (ShowsText(screen, bar, position(second), font, blue))
                             return true;
                     }
                     return false;
                 }))
                 << "the bar does not show " << span.toStdString()
                 << " and the length beside the recording's pictures";
             // Near the end, then on to it: play stops there, the windows go dark and the bar
             // keeps where it ended.
             CStaticProgress* progress = bar->GetProgress();
             // A click at nine tenths of the bar jumps near the end, so play reaches it in about 2
             // s.
             testsupport::ScreenClick(progress,
                                      QPoint(progress->width() * 9 / 10, progress->height() / 2));
             const auto ended = [&](const QImage& screen) {
                 // A window without a recording shows its own background, no picture over it.
                 for (int w = 0; w < kWindows; ++w) {
                     // Every picture window must be painted; with play ended each shows its own
                     // background.
                     if (!Painted(screen, Video()->GetChannelWnd(w)->GetPictureWindow()))
                         return false;
                 }
                 // The bar must keep showing 20 of 20 seconds where play ended.
                 return ShowsText(screen, bar, position(kSeconds), font, blue);
             };
             EXPECT_TRUE(WaitForScreen("CtrlBar_LengthAsListed_ended", ended))
                 << "play did not end on " << position(kSeconds).toStdString();
             // Loop play is turned on again for the rows after this one.
             EnsureLoopPlay(true);
         }});
}

}  // namespace

// Rows come in a fixed order: control bar, recording steps, keys, then lengths; the batch rows
// rely on coming after the conversion row.
std::vector<Row> TableRows() {
    std::vector<Row> rows;
    ControlBarRows(&rows);
    RecordingStepRows(&rows);
    KeyRows(&rows);
    LengthRows(&rows);
    return rows;
}
