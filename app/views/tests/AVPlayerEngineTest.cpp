// The engine wrapper on the real engine and plug-ins: a recorder folder written by mkrec,
// found and searched as the program does, played into native windows under Xvfb.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AVPlayer.h"
#include "PrivateMessages.h"
#include "RecorderTestTools.h"
#include "Setting.h"
#include "TestSupport.h"
#include "ViewTestSettings.h"

namespace {

using testsupport::TempDir;

// One recorder folder for each test program: one day of two 3-second recordings, each with
// two channels, in the .grec format (one file per channel, grouped by the search).
struct RecorderFolder {
    // Holds the recorder files for as long as the program runs.
    std::unique_ptr<TempDir> dir;
    std::string error;
    // Filled by WriteAndSearchRecorderFolder; Open hands it to each player as the plug-in name.
    char key[AVPLAY_KEY_SIZE] = {};
    std::vector<FileGroupRecord> groups;
};

RecorderFolder* Folder() {
    // Built once on first call; a failure is kept in `error` instead of asserting, so each test's
    // SetUp reports it.
    static RecorderFolder* folder = [] {
        auto* f = new RecorderFolder;
        f->dir = std::make_unique<TempDir>();
        f->dir->RemoveAtExit();  // the folder object is never destroyed
        f->error = WriteAndSearchRecorderFolder(
            f->dir->path(),
            {"--format", "cedar", "--audio", "g711a", "--days", "1", "--channels", "2",
             "--recordings", "2", "--alarms", "0", "--length", "3", "--size", "176x144"},
            f->key, &f->groups);
        if (!f->error.empty())
            return f;
        // The tests open group 1 as well as group 0.
        if (f->groups.size() < 2)
            f->error = "fewer than two recordings found";
        return f;
    }();
    return folder;
}

// Native picture windows, one per channel, as the video view's are.
class PictureWindows {
public:
    // Each window is 176 by 144, the recordings' size, placed 180 pixels apart in a top window
    // wide enough for all of them.
    explicit PictureWindows(int count) {
        m_top.resize(count * 180, 150);
        for (int i = 0; i < count; ++i) {
            auto* w = new QWidget(&m_top);
            w->setAttribute(Qt::WA_NativeWindow);
            w->setGeometry(i * 180, 0, 176, 144);
            m_windows.push_back(w);
        }
        // The ids are read after show() and events are processed so the windows exist on the
        // display before the engine draws into them.
        m_top.show();
        for (QWidget* w : m_windows)
            m_ids.push_back(static_cast<uint32_t>(w->winId()));
        QApplication::processEvents();
    }
    const uint32_t* Ids() const { return m_ids.data(); }
    QWidget* Top() { return &m_top; }

private:
    // Declared first, so it is destroyed last; deleting it also deletes the child windows.
    QWidget m_top;
    std::vector<QWidget*> m_windows;
    std::vector<uint32_t> m_ids;
};

class AVPlayerEngine : public ::testing::Test {
protected:
    // The engine is initialised once for the whole suite and released after its last test.
    static void SetUpTestSuite() { AVPLAY_Initialize(); }
    static void TearDownTestSuite() { AVPLAY_UnInitialize(); }

    void SetUp() override {
        // Settings are loaded before any skip because gtest still runs TearDown, which releases
        // them.
        LoadTestSettings(m_home);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform (an X display)";
        ASSERT_TRUE(Folder()->error.empty()) << Folder()->error;
    }
    void TearDown() override { CSetting::Release(); }

    const FileGroupRecord& Group(int i) const { return Folder()->groups[static_cast<size_t>(i)]; }

    int Open(CAVPlayer* player, const PictureWindows& windows, int group = 0) {
        player->SetPluginName(Folder()->key);
        const FileGroupRecord& g = Group(group);
        // The group's own channels and count pair with the first window ids of `windows`.
        return player->Open(g, g.channels, windows.Ids(), g.count, 1);
    }

    TempDir m_home;
    TempDir m_out;
};

// The bit count of a BMP's info header sits little-endian at bytes 28 and 29; a 24-bit file holds
// 0x18 and 0x00 there. Anything shorter than 30 bytes or without the "BM" mark gives 0.
int BmpBitCount(const std::string& path) {
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    if (bytes.size() < 30 || bytes[0] != 'B' || bytes[1] != 'M')
        return 0;
    return bytes[28] | (bytes[29] << 8);
}

bool Exists(const std::string& path) {
    struct stat st {};
    // True for a folder as well as a file.
    return ::stat(path.c_str(), &st) == 0;
}

// The operations in the order the video view uses them, each with its result and the
// states the wrapper reports afterwards.
struct Step {
    // Shown by SCOPED_TRACE when a step fails.
    const char* name;
    std::function<bool(CAVPlayer&)> op;
    // The result the operation must return, then the expected IsPlaying, IsPaused, sound-off (as 0
    // or 1) and play rate after it.
    bool result;
    int playing, paused, soundOff, rate;
};

TEST_F(AVPlayerEngine, OperationsReportTheEnginesResultsAndKeepTheirStates) {
    PictureWindows windows(2);
    CAVPlayer player(CAVPlayer::kPromptForPassword);
    ASSERT_EQ(Open(&player, windows), AVPLAY_OK);
    ASSERT_TRUE(player.IsOpen());
    // No sound channel is chosen before the first PlaySound.
    EXPECT_EQ(player.GetSoundChannel(), -1);

    // The table expects PlaySound on a missing channel to fail and leave the sound off, Faster
    // from 0 to give 1 and from 6 to give 0, and Slower from -6 to give 0 and from 0 to give -1.
    const std::vector<Step> steps = {
        {"first frame", [](CAVPlayer& p) { return p.PlayFirstFrame(); }, true, 0, 0, 1, 0},
        {"play", [](CAVPlayer& p) { return p.Play(); }, true, 1, 0, 1, 0},
        {"sound on channel 0", [](CAVPlayer& p) { return p.PlaySound(0); }, true, 1, 0, 0, 0},
        {"sound on the same channel", [](CAVPlayer& p) { return p.PlaySound(0); }, true, 1, 0, 0,
         0},
        {"sound on channel 1", [](CAVPlayer& p) { return p.PlaySound(1); }, true, 1, 0, 0, 0},
        {"sound on channel 5 (none)", [](CAVPlayer& p) { return p.PlaySound(5); }, false, 1, 0, 1,
         0},
        {"volume", [](CAVPlayer& p) { return p.SetVolume(60); }, true, 1, 0, 1, 0},
        {"pause", [](CAVPlayer& p) { return p.Pause(1); }, true, 1, 1, 1, 0},
        {"resume", [](CAVPlayer& p) { return p.Pause(0); }, true, 1, 0, 1, 0},
        {"faster", [](CAVPlayer& p) { return p.Faster(); }, true, 1, 0, 1, 1},
        {"rate 6", [](CAVPlayer& p) { return p.SetPlayRate(6); }, true, 1, 0, 1, 6},
        {"faster from 6", [](CAVPlayer& p) { return p.Faster(); }, true, 1, 0, 1, 0},
        {"rate -6", [](CAVPlayer& p) { return p.SetPlayRate(-6); }, true, 1, 0, 1, -6},
        {"slower from -6", [](CAVPlayer& p) { return p.Slower(); }, true, 1, 0, 1, 0},
        {"slower", [](CAVPlayer& p) { return p.Slower(); }, true, 1, 0, 1, -1},
        {"seek", [](CAVPlayer& p) { return p.SetPlayTime(1500); }, true, 1, 0, 1, -1},
        {"zoom", [](CAVPlayer& p) { return p.SetZoom(0, 500, 500, 200); }, true, 1, 0, 1, -1},
        {"zoom on channel 7 (none)", [](CAVPlayer& p) { return p.SetZoom(7, 500, 500, 200); },
         false, 1, 0, 1, -1},
        {"text on every channel",
         [](CAVPlayer& p) {
             return p.ShowOSDText(-1, 2, QStringLiteral("KV-0001"), 10, 30, 0, 0xFFFFFF);
         },
         true, 1, 0, 1, -1},
        {"null text",
         [](CAVPlayer& p) {
             return p.ShowOSDText(0, 2, static_cast<const char*>(nullptr), 10, 30, 0, 0);
         },
         false, 1, 0, 1, -1},
        {"play rectangle", [](CAVPlayer& p) { return p.SetPlayRect(0, nullptr); }, true, 1, 0, 1,
         -1},
        // The software displayer the tests draw with pans the zoomed picture as OpenGL does.
        {"pan start (software display)",
         [](CAVPlayer& p) { return p.SetOffsetStart(0, 1, 400, 400); }, true, 1, 0, 1, -1},
        {"pan move (software display)", [](CAVPlayer& p) { return p.SetOffsetEnd(0, 450, 420); },
         true, 1, 0, 1, -1},
        {"stop", [](CAVPlayer& p) { return p.Stop(); }, true, 0, 0, 1, -1},
    };
    // Every step checks its result, all four states and that the player is still open.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.op(player), s.result);
        EXPECT_EQ(player.IsPlaying(), s.playing);
        EXPECT_EQ(player.IsPaused(), s.paused);
        EXPECT_EQ(player.IsSoundOff() ? 1 : 0, s.soundOff);
        EXPECT_EQ(player.GetPlayRate(), s.rate);
        EXPECT_TRUE(player.IsOpen());
    }
    // The volume set by the table's volume step.
    EXPECT_EQ(player.GetVolume(), 60);
    player.Close();
    EXPECT_FALSE(player.IsOpen());
    EXPECT_FALSE(player.IsSoundOff()) << "nothing open: not 'sound off' either";
    EXPECT_EQ(player.GetPlayRate(), -1) << "the rate step survives the close";
}

TEST_F(AVPlayerEngine, InformationComesFromTheRecording) {
    PictureWindows windows(2);
    CAVPlayer player(CAVPlayer::kPromptForPassword);
    ASSERT_EQ(Open(&player, windows), AVPLAY_OK);
    PlayInfo info;
    // Filling with 0x5A shows any field the wrapper leaves unwritten.
    std::memset(&info, 0x5A, sizeof info);
    ASSERT_TRUE(player.GetFileInfo(&info));
    EXPECT_EQ(info.start.wYear, Group(0).start.wYear);
    EXPECT_EQ(player.GetDuration(), info.durationMs);
    EXPECT_EQ(player.GetDuration(), Group(0).durationMs);
    EXPECT_GT(player.GetDuration(), 0);
    TerminalInfo terminal;
    std::memset(&terminal, 0x5A, sizeof terminal);
    player.GetTerminalInfo(&terminal);
    EXPECT_EQ(terminal.reserved[8], 0) << "the record is zeroed before the engine fills it";
    GpsInfo gps{};
    EXPECT_TRUE(player.ReadFirstGPSInfo(0, &gps));
    EXPECT_EQ(gps.valid, 1);

    ASSERT_TRUE(player.PlayFirstFrame());
    int width = 1, height = 1;
    EXPECT_TRUE(player.GetVideoSize(1, &width, &height));
    EXPECT_EQ(width, 176);
    EXPECT_EQ(height, 144);
    width = 352, height = 288;
    // The recording has channels 0 and 1 only, so channel 3 has no size.
    EXPECT_FALSE(player.GetVideoSize(3, &width, &height));
    EXPECT_EQ(width, 352) << "an unknown size keeps the caller's value";
    EXPECT_EQ(height, 288);

    ASSERT_TRUE(player.SetPlayTime(1500));
    // A seek to 1500 ms must land between 1000 ms and 3100 ms.
    EXPECT_GE(player.GetPlayTime(), 1000) << "the seek lands on the key frame before the time";
    EXPECT_LT(player.GetPlayTime(), 3100);
}

// The engine's size message goes to a receiver by id, through the post function the
// wrapper installed; a receiver that is gone gets nothing.
TEST_F(AVPlayerEngine, SizeMessagesReachTheirReceiverById) {
    PictureWindows windows(2);
    std::vector<uintptr_t> channels;
    // Records the channel carried in WParam of each WM_INIT_DRAW message.
    auto receiver = std::make_unique<CMessageReceiver>([&](CMessageEvent& m) {
        if (m.Message() == WM_INIT_DRAW)
            channels.push_back(m.WParam());
    });
    CAVPlayer player(CAVPlayer::kPromptForPassword);
    ASSERT_EQ(Open(&player, windows), AVPLAY_OK);
    ASSERT_TRUE(player.SetMsgInitDraw(receiver->Id(), WM_INIT_DRAW));
    ASSERT_TRUE(player.PlayFirstFrame());
    // Processes events for up to 10000 ms until both channels' messages have come.
    QTRY_COMPARE_WITH_TIMEOUT(channels.size(), size_t{2}, 10000);
    EXPECT_EQ(channels, (std::vector<uintptr_t>{0, 1}));

    const uintptr_t gone = receiver->Id();
    // The receiver is destroyed before the second open, so its old id names no receiver.
    receiver.reset();
    ASSERT_EQ(Open(&player, windows, 1), AVPLAY_OK);
    ASSERT_TRUE(player.SetMsgInitDraw(gone, WM_INIT_DRAW));
    ASSERT_TRUE(player.PlayFirstFrame());
    QApplication::processEvents();
    // Still two: nothing reached the callback after the receiver was gone.
    EXPECT_EQ(channels.size(), 2u);
}

struct CaptureCase {
    const char* name;
    int kind;
    // The suffix is added to the capture's base path; the text is what Identify must return for
    // that file.
    std::vector<std::pair<const char*, const char*>> files;  // suffix, what identify reads
};

// Lets gtest print the case by its name.
void PrintTo(const CaptureCase& c, std::ostream* os) {
    *os << c.name;
}

class AVPlayerCapture : public AVPlayerEngine, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(AVPlayerCapture, WritesEachFileOfItsKind) {
    const CaptureCase& c = GetParam();
    PictureWindows windows(2);
    CAVPlayer player(CAVPlayer::kPromptForPassword);
    ASSERT_EQ(Open(&player, windows), AVPLAY_OK);
    ASSERT_TRUE(player.PlayFirstFrame());
    const std::string base = m_out.file("shot");
    // Channel 1 is captured with the case's kind.
    ASSERT_TRUE(player.Capture(1, QString::fromStdString(base), c.kind));
    for (const auto& [suffix, expected] : c.files) {
        const std::string path = base + suffix;
        EXPECT_EQ(Identify(path), expected) << path;
        // A file Identify reads as BMP3 must also have 24 bits per pixel.
        if (std::string(expected).rfind("BMP3", 0) == 0) {
            EXPECT_EQ(BmpBitCount(path), 24);
        }
    }

    // Nothing can be written in /proc, not even by root.
    EXPECT_FALSE(player.Capture(1, "/proc/korvane-shot", c.kind));
    // Root can write into a 0555 folder, so this check runs only for other users.
    if (::geteuid() != 0) {
        const std::string locked = m_out.file("locked/");
        ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
        EXPECT_FALSE(player.Capture(1, (locked + "shot").c_str(), c.kind));
    }
}

// Kind 0 writes BMP and kind 1 JPEG, each at the plain path; kind 2 adds .jpg and .bmp. The case
// names name the instances.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AVPlayerCapture,
    ::testing::Values(CaptureCase{"bmp", 0, {{"", "BMP3 176x144"}}},
                      CaptureCase{"jpeg", 1, {{"", "JPEG 176x144"}}},
                      CaptureCase{"both", 2, {{".jpg", "JPEG 176x144"}, {".bmp", "BMP3 176x144"}}}),
    [](const ::testing::TestParamInfo<CaptureCase>& info) { return std::string(info.param.name); });

TEST_F(AVPlayerEngine, CaptureRefusesWhatItCannotWriteWhole) {
    PictureWindows windows(2);
    CAVPlayer player(CAVPlayer::kPromptForPassword);
    ASSERT_EQ(Open(&player, windows), AVPLAY_OK);
    ASSERT_TRUE(player.PlayFirstFrame());

    // Kind 2 with its BMP blocked by a folder of that name: the JPEG alone is no success.
    const std::string base = m_out.file("half");
    // A folder named base.bmp blocks the BMP file while the JPEG can still be written.
    ASSERT_EQ(::mkdir((base + ".bmp").c_str(), 0755), 0);
    EXPECT_FALSE(player.Capture(0, base.c_str(), CAVPlayer::kCaptureBoth));
    // The JPEG is left behind although the call failed.
    EXPECT_TRUE(Exists(base + ".jpg"));

    // An unknown kind captures nothing and fails.
    EXPECT_FALSE(player.Capture(0, m_out.file("odd").c_str(), 3));
    EXPECT_FALSE(player.Capture(0, m_out.file("odd").c_str(), -1));
    // Neither unknown kind made a file.
    EXPECT_FALSE(Exists(m_out.file("odd")));

    // A path that fits the engine's 260 bytes alone but not with its suffix is refused.
    std::string longBase = m_out.path();
    // The base is padded with 'x' to three bytes under the limit; with the 260 of the comment it
    // is 257 bytes, so base.jpg needs 261.
    longBase += std::string(AVPLAY_PATH_SIZE - 3 - longBase.size(), 'x');
    ASSERT_EQ(longBase.size(), static_cast<size_t>(AVPLAY_PATH_SIZE - 3));
    EXPECT_FALSE(player.Capture(0, longBase.c_str(), CAVPlayer::kCaptureBoth));
    EXPECT_FALSE(Exists(longBase + ".jpg"));
    // Nor a clipped ".bm" name.
    EXPECT_FALSE(Exists(longBase + ".bm"));
    // A name as long as the whole limit fails on its own.
    std::string tooLong(AVPLAY_PATH_SIZE, 'y');
    EXPECT_FALSE(player.Capture(0, tooLong.c_str(), CAVPlayer::kCaptureBmp));
}

// Workers each with their own wrapper, beside the UI thread's: what the preview pictures do.
TEST_F(AVPlayerEngine, WorkersUseTheirOwnPlayersBesideTheViews) {
    PictureWindows windows(2);
    CAVPlayer view(CAVPlayer::kPromptForPassword);
    ASSERT_EQ(Open(&view, windows), AVPLAY_OK);
    ASSERT_TRUE(view.Play());

    // Atomic because both worker threads add to it.
    std::atomic<int> captured{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w) {
        workers.emplace_back([&, w] {
            for (int round = 0; round < 3; ++round) {
                CAVPlayer preview;
                preview.SetPluginName(Folder()->key);
                const FileGroupRecord& g = Group(1);
                // Zero ids and a count of 1: the preview player opens without picture windows.
                const uint32_t noWindows[AV_MAX_GROUP_FILES] = {};
                if (preview.Open(g, g.channels, noWindows, 1, 0) != AVPLAY_OK)
                    continue;
                const std::string path = m_out.file("preview" + std::to_string(w) + "_" +
                                                    std::to_string(round) + ".bmp");
                if (preview.PlayFirstFrame() && preview.Capture(0, path.c_str(), 0))
                    captured.fetch_add(1);
                preview.Close();
            }
        });
    }
    // While the workers run, the UI-thread player seeks from 0 to 1900 ms in 100 ms steps with
    // events processed between.
    for (int i = 0; i < 20; ++i) {
        view.SetPlayTime(i * 100);
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Joined before the count is read, so every increment has been made.
    for (std::thread& t : workers)
        t.join();
    // Two workers of three rounds each: every round must capture.
    EXPECT_EQ(captured.load(), 6);
    EXPECT_TRUE(view.Stop());
}

}  // namespace
