// Conversion and GPS-data separation driven through libvelarn's exports alone.

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "AVPlay.h"
#include "ConvertFixture.h"
#ifdef HAVE_CEDAR_WRITER
#include "GrecRecording.h"
#endif

namespace {

using convtest::kAspenKey;
using testsupport::TempDir;

// Callback records of one handle, with waits for its final report.
class Reports {
public:
    // Conversion reports arrive as (state, value) pairs. In these tests state 0 carries how far
    // the conversion got, and 1 or 2 ends it.
    static void OnConvert(int32_t state, int32_t value, void* user) {
        static_cast<Reports*>(user)->Add(state, value);
    }
    // Shares the event list with OnConvert, so Count and WaitFor serve a separation handle just as
    // they serve a converter.
    static void OnMessage(int32_t message, int32_t parameter, void* user) {
        static_cast<Reports*>(user)->Add(message, parameter);
    }
    // Counts only GPS text frames of exactly one GpsTextRecord (type 3) and audio frames (type 2);
    // other frame types are ignored.
    static void OnFrame(int32_t type, const uint8_t*, int32_t length, uint32_t, uint32_t,
                        void* user) {
        auto* self = static_cast<Reports*>(user);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        if (type == 3 && length == static_cast<int32_t>(sizeof(GpsTextRecord)))
            ++self->m_texts;
        if (type == 2)
            ++self->m_audio;
    }
    // The hook runs before the lock is taken, so it can do slow work, such as truncating the
    // source, without blocking a waiting test thread.
    void Add(int a, int b) {
        if (m_onReport)
            m_onReport(a, b);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.emplace_back(a, b);
        // Wakes every waiter; each one rescans the whole list under its own predicate.
        m_changed.notify_all();
    }
    // Waits (up to a minute) for a report of state 1 or 2, the end of a conversion.
    bool WaitForEnd() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate scans every stored event, so an end reported before the wait began still
        // counts. The wait gives false after a minute.
        return m_changed.wait_for(lock, std::chrono::minutes(1), [&] {
            for (const auto& e : m_events) {
                if (e.first == 1 || e.first == 2)
                    return true;
            }
            return false;
        });
    }
    // Returns a copy taken under the lock, so the caller can inspect it while reports keep
    // arriving.
    std::vector<std::pair<int, int>> Events() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    // Runs on the reporting thread before a report is kept (set before the start).
    std::function<void(int, int)> m_onReport;
    // Waits (up to a minute) for a report of `state` with a value of at least `least`.
    bool WaitFor(int state, int least = INT32_MIN) {
        // With the default of INT32_MIN, any value of `state` satisfies the wait.
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [&] {
            for (const auto& e : m_events) {
                if (e.first == state && e.second >= least)
                    return true;
            }
            return false;
        });
    }
    int Count(int state) {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const auto& e : m_events)
            n += e.first == state ? 1 : 0;
        return n;
    }
    // Written on the reporting thread under m_mutex and read by the test once the handle has been
    // stopped and closed.
    int m_texts = 0;
    int m_audio = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<int, int>> m_events;
};

// Each test starts the engine and skips unless the AVI-family plug-in claims ".avi" under
// kAspenKey and the ffmpeg tools are there. It then writes the recording that the tests convert
// from 0 to 4000 ms.
class ConvertExports : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(AVPLAY_Initialize(), 0);
        char key[AVPLAY_KEY_SIZE] = {};
        // Only the file name is probed; the plug-in's key comes back in `key`.
        if (AVPLAY_CheckFileName("probe.avi", key) != 0 || std::strcmp(key, kAspenKey) != 0)
            GTEST_SKIP() << "the AVI-family plug-in is not built beside the engine";
        if (!convtest::HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg and ffprobe are needed";
        m_src = convtest::WriteRecording(m_dir, "ch01.avi", convtest::MakeRecording(4));
        // Zeroed first so that the copied path is terminated and the rest of the slot holds no
        // stray bytes.
        std::memset(m_paths, 0, sizeof m_paths);
        std::strcpy(m_paths[0], m_src.c_str());
    }
    // Shutting the engine down after every test closes whatever handles a failed test left open.
    void TearDown() override { AVPLAY_UnInitialize(); }

    TempDir m_dir;
    std::string m_src;
    char m_paths[1][AVPLAY_PATH_SIZE];
    // One source, read as channel 0.
    int32_t m_channels[1] = {0};
};

TEST_F(ConvertExports, ConvertsThroughTheExportsAlone) {
    char key[AVPLAY_KEY_SIZE] = {};
    ASSERT_EQ(AVPLAY_CheckFileName(m_src.c_str(), key), 0);
    int32_t width = 0, height = 0;
    AVPLAY_HANDLE handle = 0;
    ASSERT_EQ(
        AVPLAY_OpenConvert(key, m_paths, m_channels, 1, 0, 0, nullptr, 0, &width, &height, &handle),
        0);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(width, 176);
    EXPECT_EQ(height, 144);
    Reports reports;
    // Set before the start so that the end report cannot come before a listener is in place.
    ASSERT_EQ(AVPLAY_SetConvertCallBack(handle, &reports, &Reports::OnConvert), 0);
    const std::string out = m_dir.file("out.avi");
    ASSERT_EQ(AVPLAY_StartConvert(handle, 0, 4000, out.c_str(), 0), 0);
    // A second start on a running converter is refused with 1.
    EXPECT_EQ(AVPLAY_StartConvert(handle, 0, 4000, out.c_str(), 0), 1);  // not twice
    // State 1 is the end of a conversion that went well.
    ASSERT_TRUE(reports.WaitFor(1));
    EXPECT_EQ(AVPLAY_StopConvert(handle), 0);
    EXPECT_EQ(AVPLAY_CloseConvert(handle), 0);
    // After a close the handle is unknown, so a second close gives 1.
    EXPECT_EQ(AVPLAY_CloseConvert(handle), 1);  // gone
    // Exactly one end report, even after a stop following the end.
    EXPECT_EQ(reports.Count(1), 1);

    // Two streams, of which the first must hold 100 frames: 4000 ms at 40 ms a frame.
    const auto streams = convtest::ProbeStreams(out);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].at("nb_read_frames"), "100");
    std::string errors;
    EXPECT_TRUE(convtest::DecodesCleanly(out, &errors)) << errors;
}

TEST_F(ConvertExports, TextFormOfTheOpen) {
    // The text form joins the paths with ';', here two channels of the same file.
    const std::string twoPaths = m_src + ";" + m_src;
    AVPLAY_HANDLE handle = 0;
    int32_t widths[2] = {}, heights[2] = {};
    // The key is the text's first piece; the rest of it is not used.
    const std::string keyText = std::string(kAspenKey) + ";7;8";
    // The channels "0;1" match the count of 2, and the two passwords match the password count of
    // 2.
    ASSERT_EQ(AVPLAY_OpenConvertEx(keyText.c_str(), twoPaths.c_str(), "0;1", 2, 1, 1, "pw1;pw2", 2,
                                   widths, heights, &handle),
              0);
    // The sizes come back per channel, one slot for each path.
    EXPECT_EQ(widths[1], 176);
    EXPECT_EQ(AVPLAY_CloseConvert(handle), 0);

    // Exactly AVPLAY_PATH_SIZE characters, so the path leaves no room for its terminator in a
    // slot.
    const std::string longPath(AVPLAY_PATH_SIZE, 'p');
    const std::string longPassword(40, 'w');
    const struct {
        const char* name;
        const char* key;
        const char* paths;
        const char* channels;
        int32_t count;
        const char* passwords;
        int32_t passwordCount;
    } refused[] = {
        {"no key text", nullptr, m_src.c_str(), "0", 1, "", 0},
        {"no paths text", kAspenKey, nullptr, "0", 1, "", 0},
        {"no channels text", kAspenKey, m_src.c_str(), nullptr, 1, "", 0},
        {"no passwords text", kAspenKey, m_src.c_str(), "0", 1, nullptr, 0},
        {"empty key", "", m_src.c_str(), "0", 1, "", 0},
        {"key too long", "libsorvat_aspen.so.and.much.more.text", m_src.c_str(), "0", 1, "", 0},
        {"fewer paths than the count", kAspenKey, m_src.c_str(), "0;1", 2, "", 0},
        {"path longer than its slot", kAspenKey, longPath.c_str(), "0", 1, "", 0},
        {"channel not a number", kAspenKey, m_src.c_str(), "x", 1, "", 0},
        {"password longer than its entry", kAspenKey, m_src.c_str(), "0", 1, longPassword.c_str(),
         1},
        {"more passwords than the text", kAspenKey, m_src.c_str(), "0", 1, "a", 2},
        {"no channels", kAspenKey, m_src.c_str(), "0", 0, "", 0},
        {"eleven channels", kAspenKey, m_src.c_str(), "0", 11, "", 0},
    };
    // Each refused open must give 1 and leave the handle at 0. The null width and height pointers
    // are accepted for opens that go well.
    for (const auto& r : refused) {
        AVPLAY_HANDLE h = 0;
        EXPECT_EQ(AVPLAY_OpenConvertEx(r.key, r.paths, r.channels, r.count, 1, 0, r.passwords,
                                       r.passwordCount, nullptr, nullptr, &h),
                  1)
            << r.name;
        EXPECT_EQ(h, 0u) << r.name;
    }
}

TEST_F(ConvertExports, SeparatesThroughTheExportsAlone) {
    AVPLAY_HANDLE handle = 0;
    // A separation takes one path as text, not the slot array of a converter.
    ASSERT_EQ(AVPLAY_OpenGPSDataSeparation(kAspenKey, m_src.c_str(), 0, nullptr, &handle), 0);
    Reports reports;
    ASSERT_EQ(AVPLAY_SetGPSDataMsgCallBack(handle, &reports, &Reports::OnMessage), 0);
    ASSERT_EQ(AVPLAY_SetGPSDataFrameCallBack(handle, &reports, &Reports::OnFrame), 0);
    ASSERT_EQ(AVPLAY_StartSeparation(handle), 0);
    // A second start while running is refused, as with conversion.
    EXPECT_EQ(AVPLAY_StartSeparation(handle), 1);
    ASSERT_TRUE(reports.WaitFor(1));
    EXPECT_EQ(AVPLAY_StopSeparation(handle), 0);
    EXPECT_EQ(AVPLAY_CloseSeparation(handle), 0);
    EXPECT_EQ(AVPLAY_StartSeparation(handle), 1);  // gone
    // The recording yields 4 GPS text records and 100 audio frames.
    EXPECT_EQ(reports.m_texts, 4);
    EXPECT_EQ(reports.m_audio, 100);
    EXPECT_EQ(reports.Count(1), 1);
}

TEST_F(ConvertExports, UnknownClosedAndForeignHandlesFail) {
    AVPLAY_HANDLE conv = 0, sep = 0;
    ASSERT_EQ(AVPLAY_OpenConvert(kAspenKey, m_paths, m_channels, 1, 0, 0, nullptr, 0, nullptr,
                                 nullptr, &conv),
              0);
    ASSERT_EQ(AVPLAY_OpenGPSDataSeparation(kAspenKey, m_src.c_str(), 0, nullptr, &sep), 0);
    const std::string out = m_dir.file("x.avi");
    // 0, a value never handed out, and a live handle of the other kind must all be refused by
    // every conversion call.
    for (AVPLAY_HANDLE h : {0u, 0xDEADBEEFu, sep}) {
        EXPECT_EQ(AVPLAY_SetConvertCallBack(h, nullptr, nullptr), 1) << h;
        EXPECT_EQ(AVPLAY_StartConvert(h, 0, 1000, out.c_str(), 0), 1) << h;
        EXPECT_EQ(AVPLAY_StopConvert(h), 1) << h;
        EXPECT_EQ(AVPLAY_CloseConvert(h), 1) << h;
    }
    // Likewise a live converter handle is refused by every separation call.
    for (AVPLAY_HANDLE h : {0u, 0xDEADBEEFu, conv}) {
        EXPECT_EQ(AVPLAY_SetGPSDataMsgCallBack(h, nullptr, nullptr), 1) << h;
        EXPECT_EQ(AVPLAY_SetGPSDataFrameCallBack(h, nullptr, nullptr), 1) << h;
        EXPECT_EQ(AVPLAY_StartSeparation(h), 1) << h;
        EXPECT_EQ(AVPLAY_StopSeparation(h), 1) << h;
        EXPECT_EQ(AVPLAY_CloseSeparation(h), 1) << h;
    }
    // A converter is no player.
    EXPECT_EQ(AVPLAY_Play(conv), 1);
    // A separation handle is not a player either.
    EXPECT_EQ(AVPLAY_CloseFile(sep), 1);
    EXPECT_FALSE(testsupport::FileDigest(out));  // nothing was written

    // Failed opens hand out nothing.
    AVPLAY_HANDLE none = 0;
    // A missing source must fail with some nonzero code, while a null path must give exactly 1.
    EXPECT_NE(AVPLAY_OpenGPSDataSeparation(kAspenKey, m_dir.file("missing.avi").c_str(), 0, nullptr,
                                           &none),
              0);
    EXPECT_EQ(AVPLAY_OpenGPSDataSeparation(kAspenKey, nullptr, 0, nullptr, &none), 1);
    EXPECT_EQ(AVPLAY_OpenConvert(kAspenKey, nullptr, m_channels, 1, 0, 0, nullptr, 0, nullptr,
                                 nullptr, &none),
              1);
    // None of the three failed opens wrote a handle.
    EXPECT_EQ(none, 0u);
    EXPECT_EQ(AVPLAY_CloseConvert(conv), 0);
    EXPECT_EQ(AVPLAY_CloseSeparation(sep), 0);
}

// Closing a running separation or conversion stops it first; shutting the engine down
// closes what is still open.
TEST_F(ConvertExports, CloseAndShutDownStopWhatRuns) {
    // A longer recording, so the separation and the conversion are still running when they are
    // closed or shut down.
    const std::string longSrc =
        convtest::WriteRecording(m_dir, "long.avi", convtest::MakeRecording(30));
    AVPLAY_HANDLE sep = 0;
    ASSERT_EQ(AVPLAY_OpenGPSDataSeparation(kAspenKey, longSrc.c_str(), 0, nullptr, &sep), 0);
    Reports sepReports;
    AVPLAY_SetGPSDataFrameCallBack(sep, &sepReports, &Reports::OnFrame);
    ASSERT_EQ(AVPLAY_StartSeparation(sep), 0);
    // Closing a separation that is still running gives 0: the close stops it first.
    EXPECT_EQ(AVPLAY_CloseSeparation(sep), 0);

    char paths[1][AVPLAY_PATH_SIZE] = {};
    std::strcpy(paths[0], longSrc.c_str());
    AVPLAY_HANDLE conv = 0;
    // The fifth argument is 1 here, so the converter re-encodes into an MP4 file.
    ASSERT_EQ(AVPLAY_OpenConvert(kAspenKey, paths, m_channels, 1, 1, 0, nullptr, 0, nullptr,
                                 nullptr, &conv),
              0);
    Reports convReports;
    ASSERT_EQ(AVPLAY_SetConvertCallBack(conv, &convReports, &Reports::OnConvert), 0);
    const std::string out = m_dir.file("open.mp4");
    ASSERT_EQ(AVPLAY_StartConvert(conv, 0, 30000, out.c_str(), 0), 0);
    // Waits for a progress report (state 0) with a value of at least 1.
    ASSERT_TRUE(convReports.WaitFor(0, 1));  // some frames are in
    // Shutting down while the conversion runs stops it and closes the handle.
    ASSERT_EQ(AVPLAY_UnInitialize(), 0);
    // The handle was closed by the shutdown, so a stop now gives 1.
    EXPECT_EQ(AVPLAY_StopConvert(conv), 1);  // closed by the shutdown
    // What the shutdown finished is a whole file.
    std::string errors;
    // Even the shutdown's output must decode without errors.
    EXPECT_TRUE(convtest::DecodesCleanly(out, &errors)) << errors;
}

#ifdef HAVE_CEDAR_WRITER
// A ".grec" recording cut short while it is converted (a card pulled, a file truncated):
// the conversion ends as a failure that says how much the file holds, and the file holds
// that much and plays. A span reaching past the end the recording held when the conversion
// started (also one that was cut before) ends well.
enum class Cut { WhileConverting, BeforeOpening, Never };
// One parameter set: whether to re-encode, when the source is cut, and how far the requested span
// reaches.
struct SourceEndCase {
    const char* name;
    int reencode;
    Cut cut;
    int endFactor;  // the span's end: this many times the recording's whole length
};
void PrintTo(const SourceEndCase& c, std::ostream* os) {
    *os << c.name;
}

class ConvertSourceEnd : public testing::TestWithParam<SourceEndCase> {
protected:
    // 60 seconds at 25 frames a second, 1500 frames.
    static constexpr int kSeconds = 60;
    // The part of the recording a cut leaves.
    static constexpr double kKept = 0.5;

    void SetUp() override {
        ASSERT_EQ(AVPLAY_Initialize(), 0);
        grecrec::GrecRecordingPlan plan;
        plan.frames = 25 * kSeconds;
        plan.width = 352;
        plan.height = 288;
        plan.audioCode = 17;
        // The file name is built from the header's start, so the plug-in can claim it by name.
        m_src = m_dir.file(grecrec::GrecFileName(plan.header.start, 0));
        std::string error;
        ASSERT_TRUE(grecrec::WriteGrecRecording(m_src, plan, &m_rec, &error)) << error;
        // The key is found from the written file's name; a failed probe means the plug-in is not
        // there.
        if (AVPLAY_CheckFileName(m_src.c_str(), m_key) != 0)
            GTEST_SKIP() << "the .grec plug-in is not built beside the engine";
        if (!convtest::HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg and ffprobe are needed";
        // The cut: at the first chunk of the kept part's end.
        const uint64_t cutTime =
            m_rec.firstVideoTime +
            static_cast<uint64_t>(kKept *
                                  static_cast<double>(m_rec.lastVideoTime - m_rec.firstVideoTime));
        // The first non-Info chunk at or past the cut time fixes both the truncation length and
        // the length that should be kept. With kKept at 0.5, that time lies halfway between the
        // first and last video times.
        for (const grecrec::ChunkRecord& chunk : m_rec.chunks) {
            if (chunk.type != grecrec::ChunkType::Info && chunk.time >= cutTime) {
                m_cutOffset = chunk.offset;
                // The chunk time is divided by 1000 into the milliseconds that the progress values
                // are compared with.
                m_keptMs = static_cast<int>((chunk.time - m_rec.firstVideoTime) / 1000);
                break;
            }
        }
        // The reader reads ahead half a megabyte at most: the cut lies past it.
        ASSERT_GT(m_cutOffset, 600000);
    }
    void TearDown() override { AVPLAY_UnInitialize(); }
    // Truncates the source at the chosen chunk's offset and reports whether the system call
    // worked.
    bool CutSource() { return truncate(m_src.c_str(), m_cutOffset) == 0; }

    TempDir m_dir;
    std::string m_src;
    grecrec::GrecRecording m_rec;
    char m_key[AVPLAY_KEY_SIZE] = {};
    // Stays 0 when no chunk reaches the cut time, and the check in SetUp then fails.
    int64_t m_cutOffset = 0;
    int m_keptMs = 0;
};

TEST_P(ConvertSourceEnd, FailsWhenTheSourceEndsEarly) {
    const SourceEndCase& c = GetParam();
    // A cut before the open makes the shorter file the whole recording, so the conversion should
    // end well.
    if (c.cut == Cut::BeforeOpening) {
        ASSERT_TRUE(CutSource());
    }
    char paths[1][AVPLAY_PATH_SIZE] = {};
    std::strcpy(paths[0], m_src.c_str());
    int32_t channels[1] = {0};
    AVPLAY_HANDLE handle = 0;
    ASSERT_EQ(AVPLAY_OpenConvert(m_key, paths, channels, 1, c.reencode, 0, nullptr, 0, nullptr,
                                 nullptr, &handle),
              0);
    Reports reports;
    bool cut = false;
    if (c.cut == Cut::WhileConverting) {
        // At the first report the conversion has just begun: the file is cut under it.
        reports.m_onReport = [&](int, int) {
            // Only the first report cuts. If the truncate fails, `cut` stays false and the next
            // report tries again.
            if (!cut)
                cut = CutSource();
        };
    }
    ASSERT_EQ(AVPLAY_SetConvertCallBack(handle, &reports, &Reports::OnConvert), 0);
    const std::string out = m_dir.file("out.avi");
    // With an endFactor of 2 the span ends at 120000 ms, twice the recording's 60 seconds.
    ASSERT_EQ(AVPLAY_StartConvert(handle, 0, kSeconds * 1000 * c.endFactor, out.c_str(), 0), 0);
    ASSERT_TRUE(reports.WaitForEnd());
    // Kept for later checks: 1 after a conversion that failed, 0 after one that ended well.
    const int stopped = AVPLAY_StopConvert(handle);
    EXPECT_EQ(AVPLAY_CloseConvert(handle), 0);

    const auto events = reports.Events();
    ASSERT_GE(events.size(), 2u);
    // The end report comes last, and the report just before it says how much was converted.
    const auto [lastState, lastValue] = events.back();
    const auto [heldState, heldMs] = events[events.size() - 2];
    // Exactly one report of state 1 or 2, whichever way it ended.
    EXPECT_EQ(reports.Count(1) + reports.Count(2), 1);
    if (c.cut == Cut::WhileConverting) {
        EXPECT_TRUE(cut);
        EXPECT_EQ(lastState, 2);
        EXPECT_EQ(lastValue, AVPLAY_CONVERT_SOURCE_ENDED);
        EXPECT_EQ(stopped, 1);
        // Said before the failure: how much was converted, the part the cut left.
        EXPECT_EQ(heldState, 0);
        // The reported length may fall up to 1.5 s short of the cut point, but may exceed it by at
        // most 100 ms.
        EXPECT_GE(heldMs, m_keptMs - 1500);
        EXPECT_LE(heldMs, m_keptMs + 100);
    } else {
        EXPECT_EQ(lastState, 1);
        EXPECT_EQ(stopped, 0);
    }
    // The file holds what the engine said and plays.
    const int converted = lastState == 2 ? heldMs : lastValue;
    const auto streams = convtest::ProbeStreams(out);
    ASSERT_FALSE(streams.empty());
    // Frames are counted at 40 ms each and must come within a second of the reported length.
    const int frames = std::stoi(streams[0].at("nb_read_frames"));
    EXPECT_NEAR(frames * 40, converted, 1000);
    if (c.cut != Cut::Never) {
        // A cut source must convert to about the part the cut left, whether the cut came before or
        // during the conversion.
        EXPECT_NEAR(converted, m_keptMs, 1500);
    }
    std::string errors;
    EXPECT_TRUE(convtest::DecodesCleanly(out, &errors)) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertSourceEnd,
    testing::Values(SourceEndCase{"CopyCutWhileConverting", 0, Cut::WhileConverting, 1},
                    SourceEndCase{"ReencodeCutWhileConverting", 1, Cut::WhileConverting, 1},
                    SourceEndCase{"CopyCutBeforeOpening", 0, Cut::BeforeOpening, 1},
                    SourceEndCase{"ReencodeCutBeforeOpening", 1, Cut::BeforeOpening, 1},
                    SourceEndCase{"CopySpanPastTheEnd", 0, Cut::Never, 2},
                    SourceEndCase{"ReencodeSpanPastTheEnd", 1, Cut::Never, 2}),
    [](const testing::TestParamInfo<SourceEndCase>& info) { return std::string(info.param.name); });
#endif

}  // namespace

// Why the output failed, in the system's words: a start the output refuses (a device that is
// always full, a folder that is not there) gives that reason; a start and a conversion that
// go well give none; a bad handle or no place for the answer fails.
TEST_F(ConvertExports, AFailedOutputSaysWhy) {
    AVPLAY_HANDLE handle = 0;
    ASSERT_EQ(AVPLAY_OpenConvert(kAspenKey, m_paths, m_channels, 1, 0, 0, nullptr, 0, nullptr,
                                 nullptr, &handle),
              0);
    int32_t error = -1;
    // Before any start, the error is 0.
    EXPECT_EQ(AVPLAY_GetConvertError(handle, &error), 0);
    EXPECT_EQ(error, 0);
    struct Refusal {
        std::string path;
        int error;
    };
    // A folder that does not exist gives ENOENT.
    std::vector<Refusal> refusals{{m_dir.file("none/out.avi"), ENOENT}};
    // /dev/full is tried only where it can be opened for writing, and it must give ENOSPC.
    if (access("/dev/full", W_OK) == 0)
        refusals.push_back({"/dev/full", ENOSPC});
    for (const Refusal& r : refusals) {
        // The refused start gives 1, and the system's reason is then read back through
        // GetConvertError.
        EXPECT_EQ(AVPLAY_StartConvert(handle, 0, 4000, r.path.c_str(), 0), 1) << r.path;
        EXPECT_EQ(AVPLAY_GetConvertError(handle, &error), 0);
        EXPECT_EQ(error, r.error) << r.path << ": " << std::strerror(error);
    }
    Reports reports;
    ASSERT_EQ(AVPLAY_SetConvertCallBack(handle, &reports, &Reports::OnConvert), 0);
    ASSERT_EQ(AVPLAY_StartConvert(handle, 0, 4000, m_dir.file("out.avi").c_str(), 0), 0);
    // A start that went well clears the reason left by the refusals before it.
    EXPECT_EQ(AVPLAY_GetConvertError(handle, &error), 0);
    EXPECT_EQ(error, 0) << "a start that went well still says " << std::strerror(error);
    ASSERT_TRUE(reports.WaitFor(1));
    EXPECT_EQ(AVPLAY_StopConvert(handle), 0);
    EXPECT_EQ(AVPLAY_GetConvertError(handle, &error), 0);
    EXPECT_EQ(error, 0);
    // No place for the answer gives 1.
    EXPECT_EQ(AVPLAY_GetConvertError(handle, nullptr), 1);
    EXPECT_EQ(AVPLAY_CloseConvert(handle), 0);
    // Once the handle is closed, it is unknown to GetConvertError too.
    EXPECT_EQ(AVPLAY_GetConvertError(handle, &error), 1);
    EXPECT_EQ(AVPLAY_GetConvertError(0, &error), 1);
}
