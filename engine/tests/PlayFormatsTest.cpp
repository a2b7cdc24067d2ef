// Every recording format the recording writer makes, played through libvelarn's exports as
// the main program plays it: to the end at normal speed on the machine's own clock, and
// stepped back picture by picture.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AVPlay.h"
#include "FormatRegistry.h"
#include "PlayFixture.h"
#include "SyntheticPicture.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

constexpr int kSeconds = 4;
constexpr int kFps = 25;
constexpr int kFrames = kSeconds * kFps;

struct PlayFormat {
    const char* format;  // as mkrec names it
    const char* plugin;
};

void PrintTo(const PlayFormat& f, std::ostream* os) {
    *os << f.format;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one.empty() ? "unknown" : one;
}

// Every luma plane the decode callback saw, by the frame number drawn into it.
class LumaLog {
public:
    static void OnDecoded(int32_t, uint8_t* y, int32_t yPitch, uint8_t*, uint8_t*, int32_t,
                          int32_t width, int32_t height, uint32_t, uint32_t, int32_t, void* user) {
        auto* self = static_cast<LumaLog*>(user);
        const int frame = SyntheticPicture::ReadFrameNumber(y, yPitch, width, height, nullptr);
        std::string luma;
        for (int row = 0; row < height; ++row)
            luma.append(reinterpret_cast<const char*>(y + row * yPitch), width);
        std::lock_guard<std::mutex> lock(self->m_lock);
        self->m_frames.push_back(frame);
        self->m_luma.push_back(std::move(luma));
    }
    std::vector<int> Frames() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_frames;
    }
    std::string LastLuma() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_luma.empty() ? std::string() : m_luma.back();
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_frames.clear();
        m_luma.clear();
    }

private:
    mutable std::mutex m_lock;
    std::vector<int> m_frames;
    std::vector<std::string> m_luma;
};

void OnEnd(int32_t, void* user) {
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
}

class PlayFormats : public ::testing::TestWithParam<PlayFormat> {
protected:
    void SetUp() override { ASSERT_EQ(AVPLAY_Initialize(), AVPLAY_OK); }
    void TearDown() override {
        if (m_handle)
            AVPLAY_CloseFile(m_handle);
        AVPLAY_UnInitialize();
    }

    // Writes a one-channel recording and opens it; false when the test cannot go on.
    bool OpenRecording() {
        const PlayFormat& f = GetParam();
        FormatRegistry registry;
        RegisterAllRecorderFormats(registry);
        const RecorderFormat* format = registry.Find(f.format);
        if (!format) {
            ADD_FAILURE() << "no writer for " << f.format;
            return false;
        }
        RecordingPlan plan;
        plan.channels = 1;
        plan.durationMs = kSeconds * 1000;
        plan.width = 176;
        plan.height = 144;
        plan.fps = kFps;
        std::vector<std::string> files;
        std::string error;
        if (!format->Write(m_dir.path(), plan, &files, &error) || files.empty()) {
            ADD_FAILURE() << error;
            return false;
        }
        m_windows = std::make_unique<TestWindows>(1);
        if (!m_windows->Ok()) {
            m_skipped = true;
            return false;
        }
        char paths[1][AVPLAY_PATH_SIZE] = {};
        std::strncpy(paths[0], files[0].c_str(), AVPLAY_PATH_SIZE - 1);
        const int32_t numbers[1] = {0};
        if (AVPLAY_OpenFile(f.plugin, paths, numbers, m_windows->Ids().data(), 1, nullptr, 0, 1,
                            &m_handle) != AVPLAY_OK) {
            ADD_FAILURE() << "the recording does not open";
            return false;
        }
        AVPLAY_SetDecCallBack(m_handle, &m_log, &LumaLog::OnDecoded);
        AVPLAY_SetEndCallBack(m_handle, &m_ends, &OnEnd);
        return true;
    }

    int32_t PlayTime() {
        int32_t ms = -1;
        AVPLAY_GetPlayTime(m_handle, &ms);
        return ms;
    }

    TempDir m_dir;
    LumaLog m_log;
    std::atomic<int> m_ends{0};
    std::unique_ptr<TestWindows> m_windows;
    AVPLAY_HANDLE m_handle = 0;
    bool m_skipped = false;
};

// Played from the start to the end at normal speed with the sound on, as the video view
// plays: every picture is shown once and in order, the end is reported once and the clock
// stands at the duration.
TEST_P(PlayFormats, NormalPlayShowsEveryPictureAndStopsAtTheEnd) {
    if (!OpenRecording()) {
        if (m_skipped)
            GTEST_SKIP() << "no X display";
        return;
    }
    PlayInfo info{};
    ASSERT_EQ(AVPLAY_GetFileInfo(m_handle, &info), AVPLAY_OK);
    const int32_t duration = info.durationMs;
    std::vector<int> expected;
    for (int f = 0; f < kFrames; ++f)
        expected.push_back(f);
    // A machine busy with other work may really hold a channel back; one more try then.
    std::string loads;
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_log.Clear();
        m_ends.store(0);
        loads += " " + LoadAverage();
        AVPLAY_SetPlayTime(m_handle, 0);
        ASSERT_EQ(AVPLAY_Play(m_handle), AVPLAY_OK);
        AVPLAY_PlaySound(m_handle, 0);
        ASSERT_TRUE(WaitUntil([&] { return m_ends.load() > 0; }, (kSeconds + 20) * 1000))
            << "no end reported; the clock reads " << PlayTime() << " ms of " << duration;
        if (m_log.Frames() == expected)
            break;
    }
    EXPECT_EQ(PlayTime(), duration);
    const std::vector<int> frames = m_log.Frames();
    // It stays there, and the end is reported once.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(PlayTime(), duration);
    EXPECT_EQ(m_ends.load(), 1);
    EXPECT_EQ(AVPLAY_Stop(m_handle), AVPLAY_OK);
    if (frames != expected && std::stod(LoadAverage()) > std::thread::hardware_concurrency()) {
        // More work than processors: the channel really fell behind, and whether every
        // picture shows could not be seen on this machine now.
        GTEST_SKIP() << frames.size() << " of " << kFrames
                     << " pictures shown on a machine with more work than processors; load "
                        "average at each try:"
                     << loads;
    }
    EXPECT_EQ(frames, expected) << "load average at each try:" << loads;
}

// Stepped on to the middle of the second group of pictures and back to the first picture:
// each step back shows the picture before, the same as that picture stepping on; at the first
// picture a step back changes nothing and says so.
TEST_P(PlayFormats, PreviousFrameShowsThePictureBefore) {
    if (!OpenRecording()) {
        if (m_skipped)
            GTEST_SKIP() << "no X display";
        return;
    }
    ASSERT_EQ(AVPLAY_PlayFirstFrame(m_handle), AVPLAY_OK);
    std::map<int, std::string> reference;
    ASSERT_EQ(m_log.Frames(), std::vector<int>{0});
    reference[0] = m_log.LastLuma();
    const int last = kFps + kFps / 2;
    for (int f = 1; f <= last; ++f) {
        m_log.Clear();
        ASSERT_EQ(AVPLAY_PlayOneFrame(m_handle, 0, 0), 0) << "step on to " << f;
        ASSERT_EQ(m_log.Frames(), std::vector<int>{f});
        reference[f] = m_log.LastLuma();
    }
    for (int f = last - 1; f >= 0; --f) {
        m_log.Clear();
        ASSERT_EQ(AVPLAY_PlayOneFrame(m_handle, 1, 0), 0) << "step back to " << f;
        ASSERT_EQ(m_log.Frames(), std::vector<int>{f});
        EXPECT_TRUE(m_log.LastLuma() == reference[f]) << "picture " << f << " differs";
        EXPECT_EQ(PlayTime(), f * 1000 / kFps);
    }
    m_log.Clear();
    EXPECT_EQ(AVPLAY_PlayOneFrame(m_handle, 1, 0), 1);
    EXPECT_TRUE(m_log.Frames().empty());
    EXPECT_EQ(PlayTime(), 0);
    // And on again from there.
    EXPECT_EQ(AVPLAY_PlayOneFrame(m_handle, 0, 0), 0);
    EXPECT_EQ(m_log.Frames(), std::vector<int>{1});
}

INSTANTIATE_TEST_SUITE_P(Formats, PlayFormats,
                         ::testing::Values(PlayFormat{"aspen", "libsorvat_aspen.so"},
                                           PlayFormat{"cedar", "libsorvat_cedar.so"},
                                           PlayFormat{"larch", "libsorvat_larch.so"},
                                           PlayFormat{"larch_birch", "libsorvat_larch_birch.so"},
                                           PlayFormat{"maple", "libsorvat_maple.so"},
                                           PlayFormat{"maple-cam", "libsorvat_maple.so"},
                                           PlayFormat{"mp4", "libsorvat_mp4.so"}),
                         [](const ::testing::TestParamInfo<PlayFormat>& info) {
                             return testsupport::CaseName(info.param.format);
                         });

}  // namespace
