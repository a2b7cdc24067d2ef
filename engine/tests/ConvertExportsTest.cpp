// Conversion and GPS-data separation driven through libvelarn's exports alone.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "AVPlay.h"
#include "ConvertFixture.h"

namespace {

using convtest::kAspenKey;
using testsupport::TempDir;

// Callback records of one handle, with waits for its final report.
class Reports {
public:
    static void OnConvert(int32_t state, int32_t value, void* user) {
        static_cast<Reports*>(user)->Add(state, value);
    }
    static void OnMessage(int32_t message, int32_t parameter, void* user) {
        static_cast<Reports*>(user)->Add(message, parameter);
    }
    static void OnFrame(int32_t type, const uint8_t*, int32_t length, uint32_t, uint32_t,
                        void* user) {
        auto* self = static_cast<Reports*>(user);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        if (type == 3 && length == static_cast<int32_t>(sizeof(GpsTextRecord)))
            ++self->m_texts;
        if (type == 2)
            ++self->m_audio;
    }
    void Add(int a, int b) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.emplace_back(a, b);
        m_changed.notify_all();
    }
    // Waits (up to a minute) for a report of `state` with a value of at least `least`.
    bool WaitFor(int state, int least = INT32_MIN) {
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
    int m_texts = 0;
    int m_audio = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<int, int>> m_events;
};

class ConvertExports : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(AVPLAY_Initialize(), 0);
        char key[AVPLAY_KEY_SIZE] = {};
        if (AVPLAY_CheckFileName("probe.avi", key) != 0 || std::strcmp(key, kAspenKey) != 0)
            GTEST_SKIP() << "the AVI-family plug-in is not built beside the engine";
        if (!convtest::HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg and ffprobe are needed";
        m_src = convtest::WriteRecording(m_dir, "ch01.avi", convtest::MakeRecording(4));
        std::memset(m_paths, 0, sizeof m_paths);
        std::strcpy(m_paths[0], m_src.c_str());
    }
    void TearDown() override { AVPLAY_UnInitialize(); }

    TempDir m_dir;
    std::string m_src;
    char m_paths[1][AVPLAY_PATH_SIZE];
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
    ASSERT_EQ(AVPLAY_SetConvertCallBack(handle, &reports, &Reports::OnConvert), 0);
    const std::string out = m_dir.file("out.avi");
    ASSERT_EQ(AVPLAY_StartConvert(handle, 0, 4000, out.c_str(), 0), 0);
    EXPECT_EQ(AVPLAY_StartConvert(handle, 0, 4000, out.c_str(), 0), 1);  // not twice
    ASSERT_TRUE(reports.WaitFor(1));
    EXPECT_EQ(AVPLAY_StopConvert(handle), 0);
    EXPECT_EQ(AVPLAY_CloseConvert(handle), 0);
    EXPECT_EQ(AVPLAY_CloseConvert(handle), 1);  // gone
    EXPECT_EQ(reports.Count(1), 1);

    const auto streams = convtest::ProbeStreams(out);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].at("nb_read_frames"), "100");
    std::string errors;
    EXPECT_TRUE(convtest::DecodesCleanly(out, &errors)) << errors;
}

TEST_F(ConvertExports, TextFormOfTheOpen) {
    const std::string twoPaths = m_src + ";" + m_src;
    AVPLAY_HANDLE handle = 0;
    int32_t widths[2] = {}, heights[2] = {};
    // The key is the text's first piece; the rest of it is not used.
    const std::string keyText = std::string(kAspenKey) + ";7;8";
    ASSERT_EQ(AVPLAY_OpenConvertEx(keyText.c_str(), twoPaths.c_str(), "0;1", 2, 1, 1, "pw1;pw2", 2,
                                   widths, heights, &handle),
              0);
    EXPECT_EQ(widths[1], 176);
    EXPECT_EQ(AVPLAY_CloseConvert(handle), 0);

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
    ASSERT_EQ(AVPLAY_OpenGPSDataSeparation(kAspenKey, m_src.c_str(), 0, nullptr, &handle), 0);
    Reports reports;
    ASSERT_EQ(AVPLAY_SetGPSDataMsgCallBack(handle, &reports, &Reports::OnMessage), 0);
    ASSERT_EQ(AVPLAY_SetGPSDataFrameCallBack(handle, &reports, &Reports::OnFrame), 0);
    ASSERT_EQ(AVPLAY_StartSeparation(handle), 0);
    EXPECT_EQ(AVPLAY_StartSeparation(handle), 1);
    ASSERT_TRUE(reports.WaitFor(1));
    EXPECT_EQ(AVPLAY_StopSeparation(handle), 0);
    EXPECT_EQ(AVPLAY_CloseSeparation(handle), 0);
    EXPECT_EQ(AVPLAY_StartSeparation(handle), 1);  // gone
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
    for (AVPLAY_HANDLE h : {0u, 0xDEADBEEFu, sep}) {
        EXPECT_EQ(AVPLAY_SetConvertCallBack(h, nullptr, nullptr), 1) << h;
        EXPECT_EQ(AVPLAY_StartConvert(h, 0, 1000, out.c_str(), 0), 1) << h;
        EXPECT_EQ(AVPLAY_StopConvert(h), 1) << h;
        EXPECT_EQ(AVPLAY_CloseConvert(h), 1) << h;
    }
    for (AVPLAY_HANDLE h : {0u, 0xDEADBEEFu, conv}) {
        EXPECT_EQ(AVPLAY_SetGPSDataMsgCallBack(h, nullptr, nullptr), 1) << h;
        EXPECT_EQ(AVPLAY_SetGPSDataFrameCallBack(h, nullptr, nullptr), 1) << h;
        EXPECT_EQ(AVPLAY_StartSeparation(h), 1) << h;
        EXPECT_EQ(AVPLAY_StopSeparation(h), 1) << h;
        EXPECT_EQ(AVPLAY_CloseSeparation(h), 1) << h;
    }
    // A converter is no player.
    EXPECT_EQ(AVPLAY_Play(conv), 1);
    EXPECT_EQ(AVPLAY_CloseFile(sep), 1);
    EXPECT_FALSE(testsupport::FileDigest(out));  // nothing was written

    // Failed opens hand out nothing.
    AVPLAY_HANDLE none = 0;
    EXPECT_NE(AVPLAY_OpenGPSDataSeparation(kAspenKey, m_dir.file("missing.avi").c_str(), 0, nullptr,
                                           &none),
              0);
    EXPECT_EQ(AVPLAY_OpenGPSDataSeparation(kAspenKey, nullptr, 0, nullptr, &none), 1);
    EXPECT_EQ(AVPLAY_OpenConvert(kAspenKey, nullptr, m_channels, 1, 0, 0, nullptr, 0, nullptr,
                                 nullptr, &none),
              1);
    EXPECT_EQ(none, 0u);
    EXPECT_EQ(AVPLAY_CloseConvert(conv), 0);
    EXPECT_EQ(AVPLAY_CloseSeparation(sep), 0);
}

// Closing a running separation or conversion stops it first; shutting the engine down
// closes what is still open.
TEST_F(ConvertExports, CloseAndShutDownStopWhatRuns) {
    const std::string longSrc =
        convtest::WriteRecording(m_dir, "long.avi", convtest::MakeRecording(30));
    AVPLAY_HANDLE sep = 0;
    ASSERT_EQ(AVPLAY_OpenGPSDataSeparation(kAspenKey, longSrc.c_str(), 0, nullptr, &sep), 0);
    Reports sepReports;
    AVPLAY_SetGPSDataFrameCallBack(sep, &sepReports, &Reports::OnFrame);
    ASSERT_EQ(AVPLAY_StartSeparation(sep), 0);
    EXPECT_EQ(AVPLAY_CloseSeparation(sep), 0);

    char paths[1][AVPLAY_PATH_SIZE] = {};
    std::strcpy(paths[0], longSrc.c_str());
    AVPLAY_HANDLE conv = 0;
    ASSERT_EQ(AVPLAY_OpenConvert(kAspenKey, paths, m_channels, 1, 1, 0, nullptr, 0, nullptr,
                                 nullptr, &conv),
              0);
    Reports convReports;
    ASSERT_EQ(AVPLAY_SetConvertCallBack(conv, &convReports, &Reports::OnConvert), 0);
    const std::string out = m_dir.file("open.mp4");
    ASSERT_EQ(AVPLAY_StartConvert(conv, 0, 30000, out.c_str(), 0), 0);
    ASSERT_TRUE(convReports.WaitFor(0, 1));  // some frames are in
    ASSERT_EQ(AVPLAY_UnInitialize(), 0);
    EXPECT_EQ(AVPLAY_StopConvert(conv), 1);  // closed by the shutdown
    // What the shutdown finished is a whole file.
    std::string errors;
    EXPECT_TRUE(convtest::DecodesCleanly(out, &errors)) << errors;
}

}  // namespace
