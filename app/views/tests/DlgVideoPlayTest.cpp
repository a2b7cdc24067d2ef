// The video view playing recorder folders end to end under Xvfb: the real engine, plug-ins and
// display library draw into the channel windows, and the test reads each window back from the
// screen (the synthetic pictures carry their frame number and channel tag in a row of cells).
// Every wait is on a condition with a generous time-out; nothing depends on how fast the
// machine is.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AppMessageBox.h"
#include "CxTressloButton.h"
#include "DamagedFiles.h"
#include "DlgCtrlBar.h"
#include "DlgVideo.h"
#include "Language.h"
#include "PlayRateText.h"
#include "PrivateMessages.h"
#include "QtTestSupport.h"
#include "RecorderTestTools.h"
#include "ScopedXdgHome.h"
#include "Setting.h"
#include "StaticProgress.h"
#include "SyntheticPicture.h"
#include "TestSupport.h"
#include "VideoViewFakes.h"
#include "VideoWindowFakes.h"
#include "ViewTestSettings.h"
#include "WndVideo.h"
#include "WndView.h"

namespace {

using testsupport::TempDir;

// The upper bound for every condition wait; a wait ends as soon as its condition holds, so only a
// failing test spends the whole minute.
constexpr int kWaitMs = 60000;
// The picture size mkrec is asked for; a window is read only when it is at least half this wide,
// 88 pixels.
constexpr int kWidth = 176;
constexpr int kHeight = 144;

// A recorder folder that mkrec writes once per test program, searched as the program does.
struct RecorderFolder {
    std::unique_ptr<TempDir> dir;
    std::string error;
    // The plug-in name the search reports, passed to SetPluginName by Use.
    char key[AVPLAY_KEY_SIZE] = {};
    // One entry per recording moment, each with four channel paths sorted by file name, and the
    // entries sorted by start time.
    std::vector<FileGroupCopy> entries;
};

// Writes the folder with mkrec, searches it, and merges the per-channel records into entries.
// Problems are returned in error rather than reported as failures, so the test that uses the
// folder reports them through Use. The object lives on the heap and is kept by function statics.
RecorderFolder* MakeFolder(const std::string& format, int recordings, int seconds) {
    auto* f = new RecorderFolder;
    f->dir = std::make_unique<TempDir>();
    f->dir->RemoveAtExit();  // the folder object is never destroyed
    std::vector<FileGroupRecord> groups;
    f->error =
        WriteAndSearchRecorderFolder(f->dir->path(),
                                     {"--format", format, "--days", "1", "--channels", "4",
                                      "--recordings", std::to_string(recordings), "--alarms", "0",
                                      "--length", std::to_string(seconds), "--size", "176x144"},
                                     f->key, &groups);
    // On a writer or search failure the entries stay empty.
    if (!f->error.empty())
        return f;
    // The AVI-family and MP4 searches report each channel file on its own: the channels of
    // one moment (the same start) make one entry, in channel order.
    for (const FileGroupRecord& g : groups) {
        FileGroupCopy copy{};
        if (!CopyFileGroupRecord(&copy, g))
            continue;
        // Records are matched byte for byte on their start time, so channel files that start at
        // the same moment share one entry.
        auto same = std::find_if(f->entries.begin(), f->entries.end(), [&](const FileGroupCopy& e) {
            return std::memcmp(&e.group.start, &g.start, sizeof(g.start)) == 0;
        });
        if (same == f->entries.end()) {
            f->entries.push_back(copy);
            continue;
        }
        // Channels beyond AV_MAX_GROUP_FILES are dropped.
        for (int i = 0; i < g.count && same->group.count < AV_MAX_GROUP_FILES; ++i) {
            std::memcpy(same->group.paths[same->group.count], g.paths[i], AV_PATH_SIZE);
            same->group.channels[same->group.count] = g.channels[i];
            ++same->group.count;
        }
    }
    // File names begin "CH01_", "CH02_" and so on, so sorting the paths puts channel 0 in window
    // 0, which ExpectedTag relies on.
    for (FileGroupCopy& e : f->entries) {
        std::vector<std::string> paths(e.group.paths, e.group.paths + e.group.count);
        std::sort(paths.begin(), paths.end());
        for (size_t i = 0; i < paths.size(); ++i)
            std::snprintf(e.group.paths[i], AV_PATH_SIZE, "%s", paths[i].c_str());
    }
    // Entries are ordered by their start converted to seconds, so index 0 is the earliest
    // recording.
    std::sort(f->entries.begin(), f->entries.end(),
              [](const FileGroupCopy& a, const FileGroupCopy& b) {
                  return SystemTimeToTime64(a.group.start, true) <
                         SystemTimeToTime64(b.group.start, true);
              });
    // Any entry without exactly four channels marks the folder as failed.
    for (const FileGroupCopy& e : f->entries)
        if (e.group.count != 4)
            f->error = "an entry of " + std::to_string(e.group.count) + " channels";
    // Checked only when every entry had four channels, so that message is not overwritten.
    if (f->error.empty() && static_cast<int>(f->entries.size()) != recordings)
        f->error = "found " + std::to_string(f->entries.size()) + " recordings";
    return f;
}

// Three 3-second AVI-family recordings, for the end of the list.
RecorderFolder* ShortAvi() {
    // Written on first use and then shared by every test in the program that asks for it.
    static RecorderFolder* f = MakeFolder("aspen", 3, 3);
    return f;
}
// One 40-second AVI-family recording, for seeks, steps and clip marks.
RecorderFolder* LongAvi() {
    static RecorderFolder* f = MakeFolder("aspen", 1, 40);
    return f;
}
// Two 3-second MP4 recordings, the second format of the playing test.
RecorderFolder* ShortMp4() {
    static RecorderFolder* f = MakeFolder("mp4", 2, 3);
    return f;
}

// Processes events while polling, so the view and the engine's messages keep running during the
// wait.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = kWaitMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// The view with its save dialog answered by the test.
class TestVideoView : public CDlgVideo {
public:
    // What AskJpegPath returns in place of a save dialog.
    QString jpegPath;
    // The default name the view proposed when it asked.
    QString askedName;

protected:
    QString AskJpegPath(const QString&, const QString& defaultName) override {
        askedName = defaultName;
        return jpegPath;
    }
};

// Every test gets the real video view over fake owner and tools that record what the view asks of
// them. Message boxes are answered with m_boxAnswer.
class VideoView : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AVPLAY_Initialize(); }
    static void TearDownTestSuite() { AVPLAY_UnInitialize(); }

    void SetUp() override {
        // Pictures are read back from the screen, so a display is needed.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform (an X display)";
        CSetting* setting = LoadTestSettings();
        // Each picture window takes its picture's own shape, so a window read back and scaled
        // to the picture size lines up with the picture's cells.
        setting->SetFilmMode(0);
        setting->SetWndNum(2);
        UseEnglishTexts();
        // Returns m_boxAnswer, so a test can refuse a question by setting it to IDCANCEL before
        // the command.
        SetMessageBoxHandler([this](const QString& text, unsigned, QWidget*) {
            m_boxes.push_back(text);
            return m_boxAnswer;
        });
        m_view = std::make_unique<TestVideoView>();
        m_view->SetOwner(&m_owner);
        m_view->SetTools(&m_tools);
        m_view->setWindowTitle(QStringLiteral("Video view"));
        // A fixed, large geometry gives each channel window room to pass ReadFrame's width check.
        m_view->setGeometry(40, 40, 900, 700);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void TearDown() override {
        m_view.reset();
        SetMessageBoxHandler({});
        CSetting::Release();
    }

    // A failed ASSERT here ends only this helper; the test is still marked failed.
    void Use(RecorderFolder* folder) {
        ASSERT_TRUE(folder->error.empty()) << folder->error;
        m_view->SetPluginName(folder->key);
        m_view->SetPlayList(folder->entries);
    }

    // A control-bar command, carried out before this returns.
    void Command(int id) { Post(WM_CTRLBAR_COMMAND, static_cast<uintptr_t>(id), 0); }
    // Posts to the view's receiver and delivers posted events at once, so the message is handled
    // before this returns.
    void Post(int message, uintptr_t wParam, intptr_t lParam) {
        ASSERT_TRUE(PostMessageTo(m_view->GetReceiverId(), message, wParam, lParam));
        QCoreApplication::sendPostedEvents();
    }

    // A channel window's picture as the screen shows it, scaled to the picture's size.
    QImage Grab(int window) {
        CWndVideo* w = m_view->GetChannelWnd(window);
        CWndView* view = w->GetPictureWindow();
        const QPoint at = view->mapToGlobal(QPoint(0, 0));
        return m_view->screen()
            ->grabWindow(0, at.x(), at.y(), view->width(), view->height())
            .toImage()
            .scaled(w->GetPictureSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    // The frame number a channel window shows, read from the screen (-1 unreadable).
    int ReadFrame(int window, int* tag = nullptr) {
        // A hidden or narrow window returns -1 rather than a number guessed from too few pixels.
        CWndView* view = m_view->GetChannelWnd(window)->GetPictureWindow();
        if (!view->isVisible() || view->width() < kWidth / 2)
            return -1;
        // The reader takes one byte per pixel, so the grab is converted to 8-bit gray first.
        const QImage shot = Grab(window).convertToFormat(QImage::Format_Grayscale8);
        return SyntheticPicture::ReadFrameNumber(shot.constBits(), shot.bytesPerLine(),
                                                 shot.width(), shot.height(), tag);
    }

    // The frame numbers every open channel window shows now, each with its own channel's tag;
    // empty when a window cannot be read or shows another channel.
    std::vector<int> ReadPictures() {
        // All or nothing: a single unreadable window empties the result.
        std::vector<int> frames;
        for (int i = 0; i < m_view->GetOpenChannelCount(); ++i) {
            int tag = -1;
            const int frame = ReadFrame(i, &tag);
            // A tag from another channel means the window shows the wrong picture; it is treated
            // as unreadable.
            if (frame < 0 || tag != ExpectedTag(i))
                return {};
            frames.push_back(frame);
        }
        return frames;
    }

    // Waits until every open channel window shows its own channel's picture.
    std::vector<int> WaitForPictures() {
        std::vector<int> frames;
        const bool ok = WaitFor([&] {
            frames = ReadPictures();
            return !frames.empty();
        });
        // On a time-out, saves the whole view and each window's grab so the failure can be
        // inspected.
        if (!ok) {
            SaveShot(QStringLiteral("video-view-unreadable"));
            for (int i = 0; i < m_view->GetOpenChannelCount(); ++i)
                Grab(i).save(testsupport::TestShotFolder() +
                             QStringLiteral("/video-view-unreadable-%1.png").arg(i));
        }
        std::string seen;
        // Runs only on failure, reading each window once more to say what it showed.
        for (int i = 0; !ok && i < m_view->GetOpenChannelCount(); ++i) {
            int tag = -1;
            const int frame = ReadFrame(i, &tag);
            seen += " window " + std::to_string(i) + ": frame " + std::to_string(frame) + " tag " +
                    std::to_string(tag) + " (expected " + std::to_string(ExpectedTag(i)) + ")";
        }
        EXPECT_TRUE(ok) << "the channel windows never showed their pictures:" << seen;
        return frames;
    }

    // Waits until every window shows the frames given; on failure, says what they showed.
    ::testing::AssertionResult WaitForFrames(const std::vector<int>& expected) {
        std::vector<int> seen(expected.size(), -1);
        const bool ok = WaitFor([&] {
            for (size_t i = 0; i < expected.size(); ++i)
                seen[i] = ReadFrame(static_cast<int>(i));
            return seen == expected;
        });
        if (ok)
            return ::testing::AssertionSuccess();
        std::string shown;
        for (int frame : seen)
            shown += " " + std::to_string(frame);
        return ::testing::AssertionFailure() << "the windows show" << shown;
    }

    // Pictures a paused player holds: two reads a while apart agree.
    std::vector<int> WaitForStill() {
        std::vector<int> before = WaitForPictures();
        for (int tries = 0; tries < 100 && !before.empty(); ++tries) {
            QTest::qWait(300);
            std::vector<int> now = WaitForPictures();
            if (now == before)
                return now;
            before = now;
        }
        ADD_FAILURE() << "the pictures never stood still";
        return before;
    }

    // mkrec tags each channel's pictures with its channel index, which the AVI-family and MP4
    // files carry in their names ("CH01_..." for channel 0); the plug-ins report every such
    // file as channel 0 of its own.
    int ExpectedTag(int window) const {
        FileGroupCopy shown{};
        if (!m_view->GetShownGroup(&shown))
            return -1;
        // The file name alone, so the folder part of the path cannot affect the parsed number.
        const QString name = QFileInfo(QString::fromUtf8(shown.group.paths[window])).fileName();
        bool ok = false;
        const int channel = name.mid(2, 2).toInt(&ok);
        return name.startsWith(QStringLiteral("CH")) && ok ? (channel - 1) & 15
                                                           : shown.group.channels[window] & 15;
    }

    // The view as the screen shows it, with the pictures the engine draws.
    void SaveShot(const QString& name) {
        // The whole view grabbed from the screen, so the engine's pictures appear in the saved
        // shot.
        const QPoint at = m_view->mapToGlobal(QPoint(0, 0));
        testsupport::SaveTestShot(
            m_view->screen()
                ->grabWindow(0, at.x(), at.y(), m_view->width(), m_view->height())
                .toImage(),
            name);
    }

    bool Playing() const { return m_view->IsPlayerOpen() && !m_view->GetPlayer().IsPaused(); }

    testsupport::ScopedXdgHome m_home;
    RecordingViewOwner m_owner;
    RecordingViewTools m_tools;
    // Declared after m_owner and m_tools, so the view is destroyed before the fakes it was given,
    // even if TearDown did not reset it.
    std::unique_ptr<TestVideoView> m_view;
    std::vector<QString> m_boxes;
    // The answer given to every message box; IDOK unless a test changes it.
    int m_boxAnswer = IDOK;
};

// ---- open and play ------------------------------------------------------------------------------

struct FolderCase {
    const char* name;
    // A function rather than a folder, so a folder is written only when a case using it runs, not
    // at instantiation.
    RecorderFolder* (*folder)();
};
void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name;
}

class VideoViewFolders : public VideoView, public ::testing::WithParamInterface<FolderCase> {};

// PlayIndex returns 1 when the entry opens; the volume starts at 50. Every window must move past
// its first frame number, and after a pause the pictures must hold.
TEST_P(VideoViewFolders, EachWindowShowsItsChannelAdvancingAndStillWhenPaused) {
    Use(GetParam().folder());
    ASSERT_EQ(m_view->PlayIndex(0), 1);
    ASSERT_EQ(m_view->GetOpenChannelCount(), 4);
    EXPECT_EQ(m_owner.picked, 0);
    EXPECT_EQ(m_view->GetPlayer().GetVolume(), 50);

    const std::vector<int> first = WaitForPictures();
    ASSERT_EQ(first.size(), 4u);
    // Only the AVI case saves a screenshot, so the two cases do not write the same file.
    if (std::string(GetParam().name) == "avi")
        SaveShot(QStringLiteral("video-view-playing"));
    // Every window must show a later frame than in the first read, so one stalled channel fails
    // the test.
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<int> now = ReadPictures();
        if (now.size() != first.size())
            return false;
        for (size_t i = 0; i < now.size(); ++i)
            if (now[i] <= first[i])
                return false;
        return true;
    })) << "the frame numbers do not advance";

    Command(CDlgCtrlBar::IDC_BTN_PLAY);
    ASSERT_TRUE(m_view->GetPlayer().IsPaused());
    const std::vector<int> still = WaitForStill();
    // After the pictures settle, another 500 ms must change nothing.
    QTest::qWait(500);
    EXPECT_EQ(WaitForPictures(), still);
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoViewFolders,
                         ::testing::Values(FolderCase{"avi", ShortAvi},
                                           FolderCase{"mp4", ShortMp4}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- speed --------------------------------------------------------------------------------------

TEST_F(VideoView, FasterCyclesTheSpeedsAndTheStepCarriesToTheNextEntry) {
    Use(ShortAvi());
    ASSERT_EQ(m_view->PlayIndex(0), 1);
    // The entries last three seconds, so pausing keeps the entry from ending while the speeds are
    // cycled.
    Command(CDlgCtrlBar::IDC_BTN_PLAY);  // paused, so the entry does not end meanwhile
    // Seven presses step from 2X up to 7X and then wrap back to 1X.
    const char* const texts[] = {"2X", "3X", "4X", "5X", "6X", "7X", "1X"};
    for (const char* text : texts) {
        Command(CDlgCtrlBar::IDC_BTN_FAST);
        EXPECT_EQ(m_view->GetCtrlBar()->GetSpeedText(), QString::fromLatin1(text));
        EXPECT_EQ(m_view->GetCtrlBar()->GetSpeedText(), PlayRateText(m_view->GetPlayRate()));
    }
    // Two more presses from 1X give a nonzero rate, which must survive the move to the next entry.
    Command(CDlgCtrlBar::IDC_BTN_FAST);
    Command(CDlgCtrlBar::IDC_BTN_FAST);
    const int step = m_view->GetPlayRate();
    ASSERT_NE(step, 0);
    Command(CDlgCtrlBar::IDC_BTN_NEXT_SECTION);
    ASSERT_EQ(m_view->GetCurrentIndex(), 1);
    ASSERT_TRUE(m_view->IsPlayerOpen());
    EXPECT_EQ(m_view->GetPlayRate(), step);
    EXPECT_EQ(m_view->GetCtrlBar()->GetSpeedText(), PlayRateText(step));
}

// ---- end of the list ----------------------------------------------------------------------------

TEST_F(VideoView, TheLastEntryEndingStartsTheListAgainUnderLoop) {
    Use(ShortAvi());
    CSetting::Instance()->SetLoopPlay(1);
    // Starts at the last entry; the open serial changes when a new player opens, so a changed
    // serial means the list has moved on.
    ASSERT_EQ(m_view->PlayIndex(2), 1);
    const uint32_t serial = m_view->GetOpenSerial();
    EXPECT_TRUE(WaitFor([&] { return m_view->GetOpenSerial() != serial; }));
    EXPECT_EQ(m_view->GetCurrentIndex(), 0);
    EXPECT_TRUE(m_view->IsPlayerOpen());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(VideoView, TheLastEntryEndingStopsWithoutLoop) {
    Use(ShortAvi());
    CSetting::Instance()->SetLoopPlay(0);
    ASSERT_EQ(m_view->PlayIndex(2), 1);
    // Without loop, the player closes at the end and the index stays on the last entry.
    EXPECT_TRUE(WaitFor([&] { return !m_view->IsPlayerOpen(); }));
    EXPECT_EQ(m_view->GetCurrentIndex(), 2);
    // Stopped at the end: the bar reads the whole duration and offers play.
    const QString position = m_view->GetCtrlBar()->GetPositionText();
    // The position text is "elapsed/total"; at the end both halves are equal.
    EXPECT_EQ(position.section(QLatin1Char('/'), 0, 0), position.section(QLatin1Char('/'), 1, 1))
        << position.toStdString();
    EXPECT_EQ(m_view->GetCtrlBar()->GetButton(CDlgCtrlBar::IDC_BTN_PLAY)->toolTip(),
              CLanguage::Instance()->GetString(10006));
    for (int i = 0; i < CDlgVideo::kWindowCount; ++i)
        EXPECT_FALSE(m_view->GetChannelWnd(i)->GetPictureWindow()->IsShowingVideo());
    EXPECT_NE(std::find(m_owner.calls.begin(), m_owner.calls.end(), "clear vehicle"),
              m_owner.calls.end());
}

// Next at the last entry and Prior at the first do not move. A WM_PLAY_END carrying an older
// serial must change neither the index nor the open player.
TEST_F(VideoView, NextAndPreviousNeverWrapAndAStaleEndChangesNothing) {
    Use(ShortAvi());
    ASSERT_EQ(m_view->PlayIndex(2), 1);
    Command(CDlgCtrlBar::IDC_BTN_PLAY);
    Command(CDlgCtrlBar::IDC_BTN_NEXT_SECTION);
    EXPECT_EQ(m_view->GetCurrentIndex(), 2);

    ASSERT_EQ(m_view->PlayIndex(0), 1);
    Command(CDlgCtrlBar::IDC_BTN_PLAY);
    Command(CDlgCtrlBar::IDC_BTN_PRIOR_SECTION);
    EXPECT_EQ(m_view->GetCurrentIndex(), 0);

    const uint32_t first = m_view->GetOpenSerial();
    Command(CDlgCtrlBar::IDC_BTN_NEXT_SECTION);
    ASSERT_EQ(m_view->GetCurrentIndex(), 1);
    Command(CDlgCtrlBar::IDC_BTN_PLAY);
    const uint32_t second = m_view->GetOpenSerial();
    ASSERT_NE(second, first);
    // The end of entry 0's player, arriving after Next.
    Post(WM_PLAY_END, 0, static_cast<intptr_t>(first));
    EXPECT_EQ(m_view->GetCurrentIndex(), 1);
    EXPECT_EQ(m_view->GetOpenSerial(), second);
    EXPECT_TRUE(m_view->IsPlayerOpen());
}

// ---- seeking with the progress bar --------------------------------------------------------------

class VideoViewSeek : public VideoView, public ::testing::WithParamInterface<bool> {};

// The press pauses while the thumb is held; the release seeks and restores the earlier pause
// state. The engine lands on a key frame, up to a second before the target. Example: a start of
// 14:00:00 and a target of 24000 ms give a cut at 50400 + 24.
TEST_P(VideoViewSeek, DraggingTheBarLandsNearTheTargetAndKeepsThePauseState) {
    const bool paused = GetParam();
    Use(LongAvi());
    ASSERT_EQ(m_view->PlayIndex(0), 1);
    WaitForPictures();
    if (paused)
        Command(CDlgCtrlBar::IDC_BTN_PLAY);
    CStaticProgress* bar = m_view->GetCtrlBar()->GetProgress();
    const int y = bar->height() / 2;
    const QPoint from(bar->width() / 5, y);
    const QPoint to(bar->width() * 3 / 5, y);

    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(m_view->GetPlayer().IsPaused()) << "holding the thumb pauses";
    // Moves in 20-pixel steps with short waits, so the bar sees a drag rather than a jump.
    for (int x = from.x(); x <= to.x(); x += 20) {
        QTest::mouseMove(bar, QPoint(x, y));
        QTest::qWait(30);
    }
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    QCoreApplication::sendPostedEvents();

    const int target = bar->PositionAt(to.x());
    EXPECT_EQ(m_view->GetPlayer().IsPaused(), paused ? 1 : 0);
    const int landed = m_view->GetPlayer().GetPlayTime();
    // Within a key-frame interval (one second) before the target; a playing one moves on.
    EXPECT_GE(landed, target - 1000);
    // A playing view goes on moving after the seek, so it is allowed more time past the target.
    EXPECT_LE(landed, target + (paused ? 1000 : 5000));
    ASSERT_FALSE(m_owner.cuts.empty());
    // The curves are cut at a second of the day, after the recording's start.
    PlayInfo info{};
    m_view->GetFileInfo(&info);
    const int startSecond = info.start.wHour * 3600 + info.start.wMinute * 60 + info.start.wSecond;
    EXPECT_EQ(m_owner.cuts.back(), startSecond + target / 1000);
}

INSTANTIATE_TEST_SUITE_P(PauseStates, VideoViewSeek, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "paused" : "playing");
                         });

// ---- volume -------------------------------------------------------------------------------------

TEST_F(VideoView, TheEnginesVolumeFollowsTheSliderAndTheKeys) {
    Use(ShortAvi());
    ASSERT_EQ(m_view->PlayIndex(0), 1);
    Command(CDlgCtrlBar::IDC_BTN_PLAY);
    const CAVPlayer& player = m_view->GetPlayer();
    EXPECT_EQ(player.GetVolume(), 50);
    const struct {
        const char* name;
        std::function<void()> act;
        int volume;
        bool soundOff;
    } steps[] = {
        {"volume up", [&] { Command(CDlgVideo::kVolumeUp); }, 60, false},
        {"volume down", [&] { Command(CDlgVideo::kVolumeDown); }, 50, false},
        {"released at 80", [&] { Post(WM_PROGRESS_SEEK, CDlgCtrlBar::IDC_SLIDER_SOUND, 80); }, 80,
         false},
        {"released at 0", [&] { Post(WM_PROGRESS_SEEK, CDlgCtrlBar::IDC_SLIDER_SOUND, 0); }, 80,
         true},
        {"volume up from 0", [&] { Command(CDlgVideo::kVolumeUp); }, 10, false},
    };
    for (const auto& step : steps) {
        // The slider is set to 0 first, so the key starts from 0 and not from the engine's kept
        // 80.
        if (std::string(step.name) == "volume up from 0")
            m_view->GetCtrlBar()->GetVolumeSlider()->SetPos(0);
        step.act();
        EXPECT_EQ(player.GetVolume(), step.volume) << step.name;
        EXPECT_EQ(player.IsSoundOff(), step.soundOff) << step.name;
    }
}

// ---- captures -----------------------------------------------------------------------------------

TEST_F(VideoView, ASavedJpegReadsBackAtThePictureSizeAndAFailedOneSaysSo) {
    Use(LongAvi());
    ASSERT_EQ(m_view->PlayIndex(0), 1);
    WaitForPictures();
    Command(CDlgCtrlBar::IDC_BTN_PLAY);
    TempDir out;
    m_view->jpegPath = QString::fromStdString(out.file("picture.jpg"));
    Command(CDlgCtrlBar::IDC_BTN_CAPTURE);
    // Identify reads back the written file's format and size.
    EXPECT_EQ(Identify(out.file("picture.jpg")), "JPEG 176x144");
    EXPECT_TRUE(m_view->askedName.endsWith(QStringLiteral("_1")))
        << m_view->askedName.toStdString();
    EXPECT_TRUE(m_boxes.empty());

    // A folder that cannot be written to (the tests may run as root, whom modes do not stop).
    m_view->jpegPath = QString::fromStdString(out.file("missing/picture.jpg"));
    Command(CDlgCtrlBar::IDC_BTN_CAPTURE);
    ASSERT_EQ(m_boxes.size(), 1u);
    // The box names the file and why it could not be written.
    EXPECT_EQ(m_boxes[0], QStringLiteral("The picture could not be saved.\n") +
                              m_view->jpegPath + QStringLiteral(": No such file or directory"));
}

// The fakes record the request and whether each picture file existed while it was handled. After
// the request, no such file remains under any of its base names. The sheet's speed text is
// expected to read "12.3 kn" for speed 1234 in unit 3.
TEST_F(VideoView, ThePictureSheetGetsEveryChannelAndItsPicturesGoWhenItCloses) {
    Use(LongAvi());
    ASSERT_EQ(m_view->PlayIndex(0), 1);
    WaitForPictures();
    Command(CDlgCtrlBar::IDC_BTN_PLAY);
    m_view->SetSpeed(1234);
    m_view->SetSpeedUnit(3);
    m_view->SetDirection(5);
    m_view->SetGpsFix(QStringLiteral("E113.5"), QStringLiteral("N22.5"));
    Command(CDlgCtrlBar::IDC_BTN_REPORT);
    ASSERT_EQ(m_tools.sheets.size(), 1u);
    const PictureSheetRequest& sheet = m_tools.sheets[0];
    ASSERT_EQ(sheet.pictures.size(), 4u);
    EXPECT_EQ(m_tools.picturesPresent, std::vector<bool>(4, true));
    EXPECT_EQ(sheet.speedText, QStringLiteral("12.3 kn"));
    EXPECT_EQ(sheet.direction, 5);
    EXPECT_EQ(sheet.longitude, QStringLiteral("E113.5"));
    for (const QString& base : sheet.pictures) {
        EXPECT_FALSE(QFile::exists(base + QStringLiteral(".jpg"))) << base.toStdString();
        EXPECT_FALSE(QFile::exists(base + QStringLiteral(".bmp"))) << base.toStdString();
        EXPECT_FALSE(QFile::exists(base)) << base.toStdString();
    }

    // One window shown: only the selected channel's picture.
    m_view->SelectWindow(2);
    // The one-window layout limits the sheet to the selected channel's picture.
    Command(CDlgCtrlBar::IDC_BTN_WND1);
    Command(CDlgCtrlBar::IDC_BTN_REPORT);
    ASSERT_EQ(m_tools.sheets.size(), 2u);
    EXPECT_EQ(m_tools.sheets[1].pictures.size(), 1u);
}

// ---- clip marks ---------------------------------------------------------------------------------

TEST_F(VideoView, ClipMarksAddTheClipInOrderAndStartTheNext) {
    Use(LongAvi());
    ASSERT_EQ(m_view->PlayIndex(0), 1);
    Command(CDlgCtrlBar::IDC_BTN_PLAY);
    for (int second : {20, 10, 30}) {
        Post(WM_PROGRESS_SEEK, CDlgCtrlBar::IDC_PROGRESS, second * 1000);
        // Waits for the whole second, since the seek lands on a key frame near the target.
        ASSERT_TRUE(WaitFor([&] { return m_view->GetPlayer().GetPlayTime() / 1000 == second; }))
            << "at " << m_view->GetPlayer().GetPlayTime() << " ms, not second " << second;
        Command(CDlgCtrlBar::IDC_BTN_AVITIME);
    }
    ASSERT_EQ(m_tools.clips.size(), 1u);
    EXPECT_EQ(m_tools.clips[0].start, 10);
    EXPECT_EQ(m_tools.clips[0].end, 20);
    EXPECT_EQ(m_tools.clips[0].entryCount, 4);
    EXPECT_EQ(m_view->GetClipStart(), 30);
    EXPECT_EQ(m_view->GetClipEnd(), -1);
    EXPECT_TRUE(m_boxes.empty());
}

// Two clips of other recordings are already queued. A refusal leaves them and sets no mark;
// agreement empties the queue and sets the start mark.
TEST_F(VideoView, ABatchListOfOtherRecordingsIsEmptiedOnlyWhenTheOperatorAgrees) {
    Use(LongAvi());
    ASSERT_EQ(m_view->PlayIndex(0), 1);
    Command(CDlgCtrlBar::IDC_BTN_PLAY);
    m_tools.otherClips = 2;
    m_boxAnswer = IDCANCEL;
    Command(CDlgCtrlBar::IDC_BTN_AVITIME);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], CLanguage::Instance()->GetString(11068));
    EXPECT_EQ(m_tools.GetBatchCount(), 2);
    EXPECT_EQ(m_view->GetClipStart(), -1);

    m_boxAnswer = IDOK;
    Command(CDlgCtrlBar::IDC_BTN_AVITIME);
    EXPECT_EQ(m_tools.GetBatchCount(), 0);
    EXPECT_NE(m_view->GetClipStart(), -1);
}

// ---- the channel-record bar, mirror and sound ---------------------------------------------------

TEST_F(VideoView, TheChannelRecordBarPlaysTheEntryHoldingATimeFromThatTime) {
    Use(LongAvi());
    const int64_t start = SystemTimeToTime64(LongAvi()->entries[0].group.start, true);
    Post(WM_CHANNEL_RECORD_CLICK, CDlgVideo::kRecordClickTime, static_cast<intptr_t>(start + 20));
    ASSERT_TRUE(m_view->IsPlayerOpen());
    EXPECT_EQ(m_view->GetCurrentIndex(), 0);
    EXPECT_EQ(m_view->GetCtrlBar()->GetProgress()->GetPos(), 20000);
    EXPECT_GE(m_view->GetPlayer().GetPlayTime(), 19000);

    m_view->StopPlay();
    Post(WM_CHANNEL_RECORD_CLICK, CDlgVideo::kRecordClickTime, static_cast<intptr_t>(start - 400));
    EXPECT_FALSE(m_view->IsPlayerOpen()) << "nothing lies near 400 s before the recording";
    Post(WM_CHANNEL_RECORD_CLICK, CDlgVideo::kRecordClickTime, static_cast<intptr_t>(start - 200));
    ASSERT_TRUE(m_view->IsPlayerOpen());
    EXPECT_LT(m_view->GetPlayer().GetPlayTime(), 5000) << "plays from the beginning";

    m_view->StopPlay();
    Post(WM_CHANNEL_RECORD_CLICK, CDlgVideo::kRecordClickIndex, 0);
    EXPECT_TRUE(m_view->IsPlayerOpen());
}

// Mirroring is per window. MirrorAll sets every window when they are not all set, and clears every
// window when they are. The flags survive a move to the next entry.
TEST_F(VideoView, MirrorFlagsFollowTheMenuAndStayFromFileToFile) {
    Use(ShortAvi());
    ASSERT_EQ(m_view->PlayIndex(0), 1);
    Command(CDlgCtrlBar::IDC_BTN_PLAY);
    m_view->ToggleMirror(1);
    EXPECT_TRUE(m_view->IsMirrored(1));
    EXPECT_FALSE(m_view->IsAllMirrored());
    m_view->MirrorAll();
    EXPECT_TRUE(m_view->IsAllMirrored());
    m_view->MirrorAll();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(m_view->IsMirrored(i)) << i;
    m_view->ToggleMirror(2);
    Command(CDlgCtrlBar::IDC_BTN_NEXT_SECTION);
    ASSERT_EQ(m_view->GetCurrentIndex(), 1);
    EXPECT_TRUE(m_view->IsMirrored(2));
    EXPECT_FALSE(m_view->IsMirrored(1));
}

// In the nine-window layout, windows 2 and 3 hold channels, so the sound follows them. Windows 6
// and 8 lie beyond the four channels and give channel 0.
TEST_F(VideoView, TheSoundFollowsTheSelectedWindowOnlyWhileItShowsAChannel) {
    Use(ShortAvi());
    ASSERT_EQ(m_view->PlayIndex(0), 1);
    Command(CDlgCtrlBar::IDC_BTN_PLAY);
    Command(CDlgCtrlBar::IDC_BTN_WND9);
    const struct { int window, sound; } cases[] = {{2, 2}, {6, 0}, {3, 3}, {8, 0}};
    for (const auto& c : cases) {
        m_view->SelectWindow(c.window);
        EXPECT_EQ(m_view->GetSoundChannel(), c.sound) << "window " << c.window;
        EXPECT_EQ(m_view->GetPlayer().GetSoundChannel(), c.sound) << "window " << c.window;
        EXPECT_TRUE(m_view->GetChannelWnd(c.window)->IsSelected());
    }
}

// A path in upper case still finds entry 1. A path with ".bak" added matches no file, returns 0
// and leaves the index where it was.
TEST_F(VideoView, AFileOfTheListPlaysItsEntryWhateverTheCaseOfItsName) {
    Use(ShortAvi());
    const QString path = QString::fromUtf8(ShortAvi()->entries[1].group.paths[2]);
    EXPECT_EQ(m_view->PlayFile(path.toUpper()), 1);
    EXPECT_EQ(m_view->GetCurrentIndex(), 1);
    EXPECT_TRUE(m_view->IsPlayerOpen());
    m_view->StopPlay();
    EXPECT_EQ(m_view->PlayFile(path + QStringLiteral(".bak")), 0);
    EXPECT_FALSE(m_view->IsPlayerOpen());
    EXPECT_EQ(m_view->GetCurrentIndex(), 1);
}

// ---- bad input ----------------------------------------------------------------------------------

// A copy of an entry whose channel files live in `dir`.
FileGroupCopy CopyEntry(const FileGroupCopy& entry, const TempDir& dir) {
    FileGroupCopy copy = entry;
    for (int i = 0; i < entry.group.count; ++i) {
        const QString from = QString::fromUtf8(entry.group.paths[i]);
        const std::string to = dir.file(QFileInfo(from).fileName().toStdString());
        QFile::copy(from, QString::fromStdString(to));
        std::snprintf(copy.group.paths[i], AV_PATH_SIZE, "%s", to.c_str());
    }
    return copy;
}

// Entry 0 is cut short and entry 1 is removed. Each fails with its own box and leaves no player
// open, yet the next press still reaches entry 2 and plays it.
TEST_F(VideoView, ARefusedRecordingSaysSoAndTheNextEntryStillPlays) {
    ASSERT_TRUE(ShortAvi()->error.empty()) << ShortAvi()->error;
    TempDir damagedDir;
    TempDir vanishedDir;
    std::vector<FileGroupCopy> list = {CopyEntry(ShortAvi()->entries[0], damagedDir),
                                       CopyEntry(ShortAvi()->entries[1], vanishedDir),
                                       ShortAvi()->entries[2]};
    // Every channel file of entry 0 cut after its first 64 bytes.
    for (int i = 0; i < list[0].group.count; ++i) {
        const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(list[0].group.paths[i]);
        const auto damaged = testsupport::MakeDamagedFiles(bytes, {{"header", 64}}, {});
        ASSERT_FALSE(damaged.empty());
        ASSERT_TRUE(testsupport::WriteFileBytes(list[0].group.paths[i], damaged[0].bytes));
    }
    // Entry 1's files are gone before it plays.
    for (int i = 0; i < list[1].group.count; ++i)
        QFile::remove(QString::fromUtf8(list[1].group.paths[i]));
    m_view->SetPluginName(ShortAvi()->key);
    m_view->SetPlayList(list);

    // Taken before playing, to show that a failed open leaves the file's bytes unchanged.
    const std::vector<uint64_t> digests = {testsupport::FileDigest(list[0].group.paths[0])};
    EXPECT_EQ(m_view->PlayIndex(0), 0);
    EXPECT_FALSE(m_view->IsPlayerOpen());
    Command(CDlgCtrlBar::IDC_BTN_NEXT_SECTION);
    EXPECT_FALSE(m_view->IsPlayerOpen());
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0], CLanguage::Instance()->GetString(10501));
    EXPECT_EQ(testsupport::FileDigest(list[0].group.paths[0]), digests[0]);

    Command(CDlgCtrlBar::IDC_BTN_NEXT_SECTION);
    EXPECT_EQ(m_view->GetCurrentIndex(), 2);
    EXPECT_TRUE(m_view->IsPlayerOpen());
    WaitForPictures();
}

// Sixteen slots reuse the four files in turn. Only nine are opened, one per window, and every
// window shows video.
TEST_F(VideoView, ASixteenChannelGroupPlaysItsFirstNineInNineWindows) {
    ASSERT_TRUE(ShortAvi()->error.empty()) << ShortAvi()->error;
    // Sixteen channels over the folder's four files.
    FileGroupCopy big = ShortAvi()->entries[0];
    for (int i = 4; i < AV_MAX_GROUP_FILES; ++i) {
        std::memcpy(big.group.paths[i], big.group.paths[i % 4], AV_PATH_SIZE);
        big.group.channels[i] = big.group.channels[i % 4];
    }
    big.group.count = AV_MAX_GROUP_FILES;
    m_view->SetPluginName(ShortAvi()->key);
    m_view->SetPlayList({big});
    ASSERT_EQ(m_view->PlayIndex(0), 1);
    EXPECT_EQ(m_view->GetOpenChannelCount(), 9);
    EXPECT_EQ(m_view->GetLayout().GetMode(), 30);
    for (int i = 0; i < CDlgVideo::kWindowCount; ++i)
        EXPECT_TRUE(m_view->GetChannelWnd(i)->GetPictureWindow()->IsShowingVideo()) << i;
    WaitForPictures();
}

// A one-channel group shows window 0 alone, whichever window was selected.
TEST_F(VideoView, AOneChannelGroupShowsWindowZeroAlone) {
    ASSERT_TRUE(ShortAvi()->error.empty()) << ShortAvi()->error;
    FileGroupCopy one = ShortAvi()->entries[0];
    one.group.count = 1;
    m_view->SetPluginName(ShortAvi()->key);
    m_view->SetPlayList({one});
    // Window 3 is selected and enlarged in the one-window layout before play, so the reset to
    // window 0 is observable.
    m_view->SelectWindow(3);
    Command(CDlgCtrlBar::IDC_BTN_WND1);
    ASSERT_EQ(m_view->GetLayout().GetEnlargedWindow(), 3);
    ASSERT_EQ(m_view->PlayIndex(0), 1);
    EXPECT_EQ(m_view->GetLayout().GetMode(), CArrangeWindow::kSingleMode);
    EXPECT_EQ(m_view->GetLayout().GetEnlargedWindow(), 0);
    EXPECT_EQ(m_view->GetSelectedWindow(), 0);
    EXPECT_TRUE(m_view->GetChannelWnd(0)->isVisible());
    EXPECT_FALSE(m_view->GetChannelWnd(3)->isVisible());
    WaitForPictures();
}

}  // namespace
