// A group whose channels start apart, as recorders that start their cameras one after
// another write it: seeks place every channel for the clock. A channel whose recording has
// not begun waits at its start and shows its first picture when the clock reaches it; one
// whose recording has ended shows its last picture and counts as done; the others show the
// key frame at or before the time. Recordings come from each format whose frames carry the
// recorder's clock, written by the test writers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AVFileMgr.h"
#include "FormatRegistry.h"
#include "MulPlay.h"
#include "PlayFixture.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

constexpr int kChannels = 4;
constexpr int kStaggerSeconds = 2;
constexpr int kSeconds = 3;  // each channel's length
constexpr int kFps = 25;
constexpr uint64_t kFrameUs = 1000000 / kFps;
constexpr int kLastFrame = kSeconds * kFps - 1;

struct GroupFormat {
    const char* format;  // as mkrec names it
    const char* plugin;
    // Each channel's reader ends with the channel's own frames. Every channel of an ".mdv"
    // file also delivers the file's information blocks, so its reader goes on to the file's
    // end, and a channel whose pictures have ended still has blocks to hand out.
    bool endsWithItsFrames = true;
};

void PrintTo(const GroupFormat& f, std::ostream* os) {
    *os << f.format;
}

class StaggeredGroup : public ::testing::TestWithParam<GroupFormat> {
protected:
    static void SetUpTestSuite() {
        CAVFileMgr::GetInstance()->LoadPlugins(testsupport::BinDir());
        _AVSHOW_Initialize();
    }
    static void TearDownTestSuite() { CAVFileMgr::ReleaseInstance(); }

    // Writes the group and opens it; false when the test cannot go on.
    bool OpenGroup() {
        const GroupFormat& f = GetParam();
        if (!CAVFileMgr::GetInstance()->Find(f.plugin)) {
            ADD_FAILURE() << f.plugin << " is not built beside the engine";
            return false;
        }
        FormatRegistry registry;
        RegisterAllRecorderFormats(registry);
        const RecorderFormat* format = registry.Find(f.format);
        if (!format) {
            ADD_FAILURE() << "no writer for " << f.format;
            return false;
        }
        RecordingPlan plan;
        plan.channels = kChannels;
        plan.staggerSeconds = kStaggerSeconds;
        plan.durationMs = kSeconds * 1000;
        plan.width = 176;
        plan.height = 144;
        plan.fps = kFps;
        plan.audio = "none";
        std::vector<std::string> files;
        std::string error;
        if (!format->Write(m_dir.path(), plan, &files, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        m_windows = std::make_unique<TestWindows>(kChannels);
        if (!m_windows->Ok()) {
            m_skipped = true;
            return false;
        }
        // One file per channel, or one file that holds every channel.
        std::vector<std::array<char, AV_PATH_SIZE>> paths(kChannels);
        std::vector<int32_t> numbers;
        for (int c = 0; c < kChannels; ++c) {
            const std::string& path = files[files.size() == 1 ? 0 : static_cast<size_t>(c)];
            paths[static_cast<size_t>(c)].fill(0);
            std::memcpy(paths[static_cast<size_t>(c)].data(), path.c_str(), path.size());
            numbers.push_back(c);
        }
        if (m_player.Open(f.plugin, reinterpret_cast<const char(*)[AV_PATH_SIZE]>(paths.data()),
                          numbers.data(), m_windows->Ids().data(), kChannels, nullptr, 0, 1) != 0) {
            ADD_FAILURE() << "the group does not open";
            return false;
        }
        m_player.SetDecCallBack(&m_log, &PlayLog::OnDecoded);
        return true;
    }

    // The last frame channel `c` showed since the log was cleared: -1 when none.
    int Shown(int c) const {
        const std::vector<int> frames = m_log.Frames(c);
        return frames.empty() ? -1 : frames.back();
    }

    bool Done(int c) {
        bool done = false;
        m_player.WithChannel(c, [&](CPlayer& p) {
            done = p.IsDone();
            return 0;
        });
        return done;
    }

    // Moves the ticks until the clock reaches `ms` from the group's start.
    bool PlayUntil(int ms) {
        const uint64_t until = m_player.GetStart() + static_cast<uint64_t>(ms) * 1000;
        for (int step = 0; m_player.Clock() < until; ++step) {
            if (step > 2000)
                return false;
            // Ticks count once the clock runs (every channel ready at it).
            if (!WaitUntil([&] { return m_player.StartWait() == 0; }))
                return false;
            const uint64_t before = m_player.Clock();
            m_ticks.Advance(20);
            if (!WaitUntil([&] { return m_player.Clock() != before; }))
                return false;
        }
        return true;
    }

    TempDir m_dir;
    PlayLog m_log;
    std::unique_ptr<TestWindows> m_windows;
    ManualTicks m_ticks;
    CMulPlay m_player;
    bool m_skipped = false;
};

// Channel c starts c x 2 s after the group and lasts 3 s: at the group's start only channel
// 0 has a picture, at 1 s still only channel 0, at 3.5 s channel 0 has ended, channel 1 is
// 1.5 s in (the key frame at 1 s into it), and channels 2 and 3 have not begun.
TEST_P(StaggeredGroup, SeeksPlaceEveryChannelForTheClock) {
    if (!OpenGroup()) {
        if (m_skipped)
            GTEST_SKIP() << "no X display";
        return;
    }
    // The group lasts until the last channel's last frame (to the next whole second where a
    // format keeps its end in seconds).
    const uint64_t end =
        static_cast<uint64_t>((kChannels - 1) * kStaggerSeconds + kSeconds) * 1000000;
    EXPECT_GE(m_player.GetEnd() - m_player.GetStart(), end - kFrameUs);
    EXPECT_LE(m_player.GetEnd() - m_player.GetStart(), end);

    struct Seek {
        int ms;
        std::array<int, kChannels> frames;  // shown by the seek, -1 nothing
    };
    const Seek seeks[] = {
        {0, {0, -1, -1, -1}},
        {1000, {25, -1, -1, -1}},
        {3500, {kLastFrame, 25, -1, -1}},
    };
    for (const Seek& s : seeks) {
        SCOPED_TRACE("seek to " + std::to_string(s.ms) + " ms");
        m_log.Clear();
        m_player.SetPlayTime(s.ms);
        EXPECT_EQ(m_player.GetPlayTime(), s.ms);
        for (int c = 0; c < kChannels; ++c)
            EXPECT_EQ(Shown(c), s.frames[static_cast<size_t>(c)]) << "channel " << c;
    }
    if (GetParam().endsWithItsFrames) {
        EXPECT_TRUE(Done(0)) << "an ended channel counts as done";
    }
    for (int c = 1; c < kChannels; ++c)
        EXPECT_FALSE(Done(c)) << "channel " << c;

    // Play on: each waiting channel starts with its first picture when the clock reaches
    // its start, not before.
    m_player.Play();
    ASSERT_TRUE(PlayUntil(3940));
    ASSERT_TRUE(WaitUntil([&] { return Shown(1) >= 48; }));
    EXPECT_EQ(Shown(2), -1) << "channel 2 starts at 4 s";
    ASSERT_TRUE(PlayUntil(4000));
    ASSERT_TRUE(WaitUntil([&] { return Shown(2) >= 0; }));
    EXPECT_EQ(Shown(2), 0);
    EXPECT_EQ(Shown(3), -1) << "channel 3 starts at 6 s";
    EXPECT_EQ(Shown(0), kLastFrame);
    ASSERT_TRUE(PlayUntil(6100));
    ASSERT_TRUE(WaitUntil([&] { return Shown(3) >= 2; }));
    EXPECT_LE(Shown(3), 3);
    m_player.Close();
}

INSTANTIATE_TEST_SUITE_P(Formats, StaggeredGroup,
                         ::testing::Values(GroupFormat{"cedar", "libsorvat_cedar.so"},
                                           GroupFormat{"maple", "libsorvat_maple.so"},
                                           GroupFormat{"larch_birch", "libsorvat_larch_birch.so"},
                                           GroupFormat{"larch", "libsorvat_larch.so", false}),
                         [](const ::testing::TestParamInfo<GroupFormat>& info) {
                             return testsupport::CaseName(info.param.format);
                         });

}  // namespace
