// Players opened, played, sought, stepped and closed over and over from several threads at
// once through libvelarn's exports, while another thread fires requests (closes included) at
// whatever handles are about. Built for the sanitizer runs: nothing may crash, leak or race.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "AVPlay.h"
#include "PlayFixture.h"
#include "TestSupport.h"

namespace {

constexpr int kWorkers = 4;
constexpr int kRoundsPerWorker = 8;
constexpr int kRequestsPerRound = 16;
constexpr int kChaosRequests = 400;

struct Sink {
    std::atomic<int> pictures{0};
    std::atomic<int> blocks{0};
    std::atomic<int> ends{0};
};

void OnDecoded(int32_t, uint8_t*, int32_t, uint8_t*, uint8_t*, int32_t, int32_t, int32_t, uint32_t,
               uint32_t, int32_t, void* user) {
    static_cast<Sink*>(user)->pictures.fetch_add(1);
}

void OnInfo(int32_t, const FrameInfoBlock*, int32_t, uint32_t, uint32_t, void* user) {
    static_cast<Sink*>(user)->blocks.fetch_add(1);
}

void OnEnd(int32_t, void* user) {
    static_cast<Sink*>(user)->ends.fetch_add(1);
}

class PlayStress : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(AVPLAY_Initialize(), AVPLAY_OK); }
    void TearDown() override { AVPLAY_UnInitialize(); }

    testsupport::TempDir m_dir;
    std::array<std::atomic<uint32_t>, kWorkers> m_published{};
    std::atomic<int> m_badResults{0};
    Sink m_sink;

    void Check(int32_t result) {
        if (result != AVPLAY_OK && result != AVPLAY_FAIL)
            m_badResults.fetch_add(1);
    }

    // One request of the kinds the video view makes, chosen by `pick`.
    void Request(AVPLAY_HANDLE handle, std::mt19937& random, const std::string& shot) {
        std::uniform_int_distribution<int> kind(0, 11), ms(0, 2200), rate(-6, 6), mode(0, 2);
        int32_t value = 0, width = 0, height = 0;
        switch (kind(random)) {
            case 0:
                Check(AVPLAY_SetPlayTime(handle, ms(random)));
                break;
            case 1:
                Check(AVPLAY_Pause(handle, 1));
                break;
            case 2:
                Check(AVPLAY_Pause(handle, 0));
                break;
            case 3:
                Check(AVPLAY_SetPlayRate(handle, rate(random)));
                break;
            case 4:
                Check(AVPLAY_SetFrameMode(handle, mode(random)));
                break;
            case 5:
                Check(AVPLAY_PlayOneFrame(handle, mode(random) == 1, mode(random) == 2));
                break;
            case 6:
                Check(AVPLAY_GetPlayTime(handle, &value));
                break;
            case 7:
                Check(AVPLAY_PlaySound(handle, mode(random)));
                break;
            case 8:
                Check(AVPLAY_StopSound(handle));
                break;
            case 9:
                Check(AVPLAY_CaptureBMP(handle, 0, shot.c_str()));
                break;
            case 10:
                Check(AVPLAY_GetVideoSize(handle, mode(random), &width, &height));
                break;
            default:
                Check(AVPLAY_Play(handle));
                break;
        }
    }

    void Worker(int index, const std::vector<std::string>& files) {
        std::mt19937 random(1234 + index);
        TestWindows windows(2);
        std::array<char, AVPLAY_PATH_SIZE> paths[2] = {};
        for (int i = 0; i < 2; ++i)
            std::memcpy(paths[i].data(), files[i].c_str(), files[i].size());
        const int32_t channels[2] = {0, 1};
        const uint32_t none[2] = {0, 0};
        const uint32_t* ids = windows.Ok() ? windows.Ids().data() : none;
        const std::string shot = m_dir.file("shot" + std::to_string(index) + ".bmp");
        for (int round = 0; round < kRoundsPerWorker; ++round) {
            AVPLAY_HANDLE handle = 0;
            if (AVPLAY_OpenFile("libsorvat_aspen.so",
                                reinterpret_cast<const char(*)[AVPLAY_PATH_SIZE]>(paths), channels,
                                ids, 2, nullptr, 0, 1, &handle) != AVPLAY_OK) {
                m_badResults.fetch_add(1);
                continue;
            }
            m_published[index].store(handle);
            Check(AVPLAY_SetDecCallBack(handle, &m_sink, &OnDecoded));
            Check(AVPLAY_SetBFrameCallBack(handle, &m_sink, &OnInfo));
            Check(AVPLAY_SetEndCallBack(handle, &m_sink, &OnEnd));
            if (round % 2)
                Check(AVPLAY_PlayFirstFrame(handle));
            Check(AVPLAY_Play(handle));
            for (int r = 0; r < kRequestsPerRound; ++r) {
                Request(handle, random, shot);
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % 8));
            }
            if (round % 3 == 0)
                Check(AVPLAY_Stop(handle));
            m_published[index].store(0);
            Check(AVPLAY_CloseFile(handle));  // 1 when the chaos thread closed it first
        }
    }

    void Chaos() {
        std::mt19937 random(99);
        const std::string shot = m_dir.file("chaos.bmp");
        for (int i = 0; i < kChaosRequests; ++i) {
            const AVPLAY_HANDLE handle = m_published[random() % kWorkers].load();
            if (random() % 50 == 0)
                Check(AVPLAY_CloseFile(handle));
            else
                Request(handle, random, shot);
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 4));
        }
    }
};

TEST_F(PlayStress, OpenPlaySeekAndCloseFromSeveralThreads) {
    std::vector<std::string> files;
    for (int c = 0; c < 2; ++c) {
        std::string error;
        RecordingSpec spec{2, 25, 0, c, c == 0 ? AspenAudio::Pcm : AspenAudio::None};
        files.push_back(
            WriteRecording(m_dir.path(), "CH" + std::to_string(c) + ".avi", spec, &error));
        ASSERT_FALSE(files.back().empty()) << error;
    }
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w)
        threads.emplace_back([this, w, &files] { Worker(w, files); });
    threads.emplace_back([this] { Chaos(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(m_badResults.load(), 0);
    EXPECT_GT(m_sink.pictures.load(), 0);
}

}  // namespace
