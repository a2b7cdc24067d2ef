// A pause stands from the moment it returns: every channel shows the picture due at the
// stopped clock, and none presents another until play goes on, however late its thread runs.
// The channels play on the real tick count here, on a machine made busy on purpose: their
// threads share one processor with threads that only spin, and are held back behind the clock
// before the pause comes.

#include <gtest/gtest.h>
#include <sched.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AVFileMgr.h"
#include "MulPlay.h"
#include "PlayFixture.h"
#include "TestSupport.h"
#include "TurnGate.h"

namespace {

constexpr const char* kAspen = "libsorvat_aspen.so";
constexpr int kChannels = 4;
constexpr uint64_t kPeriodUs = 40000;  // 25 pictures a second
constexpr int kCycles = 8;

// Threads that do nothing but spin on the processor the test's thread runs on (and with it
// every thread it starts): the channel threads get it only in turns.
class BusyProcessor {
public:
    explicit BusyProcessor(int threads) {
        cpu_set_t all;
        CPU_ZERO(&all);
        m_pinned = sched_getaffinity(0, sizeof all, &m_before) == 0;
        if (m_pinned) {
            int first = 0;
            while (first < CPU_SETSIZE && !CPU_ISSET(first, &m_before))
                ++first;
            CPU_SET(first, &all);
            m_pinned = sched_setaffinity(0, sizeof all, &all) == 0;
        }
        for (int i = 0; i < threads; ++i) {
            m_spinners.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
        }
    }
    ~BusyProcessor() {
        m_stop = true;
        for (std::thread& t : m_spinners)
            t.join();
        if (m_pinned)
            sched_setaffinity(0, sizeof m_before, &m_before);
    }

private:
    cpu_set_t m_before{};
    bool m_pinned = false;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_spinners;
};

class PauseStill : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CAVFileMgr::GetInstance()->LoadPlugins(testsupport::BinDir());
        _AVSHOW_Initialize();
    }
    static void TearDownTestSuite() { CAVFileMgr::ReleaseInstance(); }

    void TearDown() override { m_player.Close(); }

    // Four channels of long recordings, large enough pictures that catching up takes work.
    void Open() {
        m_windows = std::make_unique<TestWindows>(kChannels, 640, 480);
        if (!m_windows->Ok())
            GTEST_SKIP() << "no X display";
        std::vector<std::array<char, AV_PATH_SIZE>> paths(kChannels);
        std::vector<int32_t> numbers;
        for (int i = 0; i < kChannels; ++i) {
            RecordingSpec spec;
            spec.seconds = 60;
            // Key frames far apart: a channel behind the clock decodes its way up to it.
            spec.gop = 250;
            spec.tag = i;
            spec.width = 640;
            spec.height = 480;
            std::string error;
            const std::string path =
                WriteRecording(m_dir.path(), "CH" + std::to_string(i) + ".avi", spec, &error);
            ASSERT_FALSE(path.empty()) << error;
            paths[i].fill(0);
            std::memcpy(paths[i].data(), path.c_str(), path.size());
            numbers.push_back(i);
        }
        ASSERT_EQ(m_player.Open(kAspen, reinterpret_cast<const char(*)[AV_PATH_SIZE]>(paths.data()),
                                numbers.data(), m_windows->Ids().data(), kChannels, nullptr, 0, 1),
                  0);
    }

    // Pictures each channel has presented so far.
    std::array<uint64_t, kChannels> Presented() {
        std::array<uint64_t, kChannels> shown{};
        for (int c = 0; c < kChannels; ++c) {
            m_player.WithChannel(c, [&](CPlayer& channel) {
                shown[c] = channel.PicturesShown();
                return 0;
            });
        }
        return shown;
    }
    // Every channel has presented `more` pictures since `from`.
    bool EveryChannelPresents(const std::array<uint64_t, kChannels>& from, uint64_t more) {
        return WaitUntil(
            [&] {
                const auto now = Presented();
                for (int c = 0; c < kChannels; ++c) {
                    if (now[c] < from[c] + more)
                        return false;
                }
                return true;
            },
            60000);
    }

    testsupport::TempDir m_dir;
    std::unique_ptr<TestWindows> m_windows;
    CMulPlay m_player;
};

TEST_F(PauseStill, NoChannelPresentsAPictureAfterThePauseReturns) {
    Open();
    if (IsSkipped() || HasFatalFailure())
        return;
    TurnGate gate;
    // Before play starts, so that the channel threads share the processor.
    BusyProcessor busy(3);
    m_player.Play();
    int late = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        ASSERT_TRUE(EveryChannelPresents(Presented(), 2)) << "play does not go on";
        // The channel threads stop before their next turn while the clock runs on for three
        // seconds: the pause finds them far behind it, with pictures to decode up to it.
        gate.Close();
        ASSERT_TRUE(gate.WaitHeld(kChannels));
        const uint64_t from = m_player.Clock();
        ASSERT_TRUE(WaitUntil([&] { return m_player.Clock() > from + 3000000; }, 60000));
        m_player.Pause(1);
        const auto atReturn = Presented();
        const uint64_t clock = m_player.Clock();
        for (int c = 0; c < kChannels; ++c) {
            uint64_t last = 0;
            m_player.WithChannel(
                c, [&](CPlayer& channel) { return channel.GetLastShownTime(&last) ? 0 : 1; });
            EXPECT_GE(last + kPeriodUs, clock) << "channel " << c << " stands behind the clock";
            EXPECT_LE(last, clock + CPlayer::EarlyUs(kPeriodUs)) << "channel " << c;
        }
        gate.Open();
        // Each channel's thread runs whole turns after the return.
        ASSERT_TRUE(gate.WaitEveryChannel(kChannels, 3));
        const auto after = Presented();
        for (int c = 0; c < kChannels; ++c) {
            EXPECT_EQ(after[c], atReturn[c]) << "channel " << c;
            late += static_cast<int>(after[c] - atReturn[c]);
        }
        m_player.Pause(0);
        // Near the end of the recordings: back to the start.
        if (m_player.Clock() > 50000000)
            m_player.SetPlayTime(0);
    }
    EXPECT_EQ(late, 0) << "pictures presented after the pause returned, in " << kCycles
                       << " cycles";
}

}  // namespace
