#include <gtest/gtest.h>

#include <sys/stat.h>
#include <ostream>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "AVFileMgr.h"
#include "ByteReader.h"
#include "MulPlay.h"
#include "PlayFixture.h"
#include "SoundStarted.h"
#include "SyntheticPicture.h"
#include "TestSupport.h"
#include "TurnGate.h"

namespace {

using testsupport::TempDir;

constexpr const char* kAspen = "libsorvat_aspen.so";

class MulPlayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CAVFileMgr::GetInstance()->LoadPlugins(testsupport::BinDir());
        _AVSHOW_Initialize();
    }
    static void TearDownTestSuite() { CAVFileMgr::ReleaseInstance(); }

    void SetUp() override {
        ASSERT_NE(CAVFileMgr::GetInstance()->Find(kAspen), nullptr)
            << "the AVI-family plug-in is not built beside the engine";
    }

    // Writes a recording for each RecordingSpec and opens them all in `player`, channel i
    // drawing into window i.
    void Open(CMulPlay* player, const std::vector<RecordingSpec>& specs) {
        player->Close();
        m_windows = std::make_unique<TestWindows>(static_cast<int>(specs.size()));
        if (!m_windows->Ok())
            GTEST_SKIP() << "no X display";
        std::vector<std::array<char, AV_PATH_SIZE>> paths(specs.size());
        std::vector<int32_t> numbers;
        for (size_t i = 0; i < specs.size(); ++i) {
            std::string error;
            const std::string path =
                WriteRecording(m_dir.path(), "CH" + std::to_string(i) + ".avi", specs[i], &error);
            ASSERT_FALSE(path.empty()) << error;
            paths[i].fill(0);
            std::memcpy(paths[i].data(), path.c_str(), path.size());
            numbers.push_back(static_cast<int32_t>(i));
        }
        ASSERT_EQ(player->Open(kAspen, reinterpret_cast<const char(*)[AV_PATH_SIZE]>(paths.data()),
                               numbers.data(), m_windows->Ids().data(),
                               static_cast<int>(specs.size()), nullptr, 0, 1),
                  0);
        player->SetDecCallBack(&m_log, &PlayLog::OnDecoded);
        player->SetBFrameCallBack(&m_log, &PlayLog::OnInfo);
    }

    // The time of the newest frame due at the player's clock (shown a little early), no
    // later than the last frame.
    static uint64_t DueTime(const CMulPlay& player, uint64_t period, uint64_t lastFrame) {
        const uint64_t due = (player.Clock() + CPlayer::EarlyUs(period)) / period * period;
        return std::min(due, lastFrame);
    }

    // Waits until every channel shows the frame at `time`.
    bool WaitShown(int channels, uint64_t time) {
        return WaitUntil([&] {
            for (int c = 0; c < channels; ++c) {
                Presented p;
                if (!m_log.Last(c, &p) || p.time < time)
                    return false;
            }
            return true;
        });
    }

    // Moves the ticks by `ms` once the clock runs and waits until the synchronisation thread
    // has taken the new tick (the clock moved, or the end was reported).
    bool Tick(CMulPlay& player, ManualTicks& ticks, uint32_t ms) {
        if (!WaitUntil([&] { return player.StartWait() == 0 || player.IsPaused(); }))
            return false;
        const uint64_t before = player.Clock();
        const int ends = m_log.Ends();
        ticks.Advance(ms);
        return WaitUntil([&] { return player.Clock() != before || m_log.Ends() != ends; });
    }

    // Moves the ticks `steps` times by 20 ms, each time waiting until channel 0 shows the
    // picture that made due (`lastFrame`: the time of the recording's last picture): a busy
    // machine does not turn the pictures into late ones that play passes over.
    bool TicksShown(int steps, uint64_t lastFrame) {
        for (int i = 0; i < steps; ++i) {
            if (!Tick(m_player, m_ticks, 20) || !WaitShown(1, DueTime(m_player, 40000, lastFrame)))
                return false;
        }
        return true;
    }

    // Plays in lockstep: after every tick step each channel must show the frame due, and
    // no channel may be more than a frame interval from another. Ends with the end report.
    void PlayToEnd(CMulPlay& player, ManualTicks& ticks, int channels, uint64_t period,
                   uint64_t lastFrame) {
        for (int step = 0; m_log.Ends() == 0; ++step) {
            ASSERT_LT(step, 1000) << "no end reported";
            ASSERT_TRUE(Tick(player, ticks, 20));
            if (m_log.Ends())
                break;
            const uint64_t due = DueTime(player, period, lastFrame);
            ASSERT_TRUE(WaitShown(channels, due)) << "a channel fell behind at " << due;
            uint64_t low = UINT64_MAX, high = 0;
            for (int c = 0; c < channels; ++c) {
                Presented p;
                m_log.Last(c, &p);
                low = std::min(low, p.time);
                high = std::max(high, p.time);
            }
            ASSERT_LE(high - low, period);
        }
    }

    // Opens recordings of `specs` in the test's player; false when the test cannot go on
    // (skipped without a display, or failed).
    bool OpenPlayer(const std::vector<RecordingSpec>& specs) {
        Open(&m_player, specs);
        return !IsSkipped() && !HasFatalFailure();
    }

    TempDir m_dir;
    PlayLog m_log;
    std::unique_ptr<TestWindows> m_windows;
    ManualTicks m_ticks;
    CMulPlay m_player;
};

std::vector<int> Range(int first, int last) {
    std::vector<int> frames;
    for (int f = first; f <= last; ++f)
        frames.push_back(f);
    return frames;
}

class PlayChannels : public MulPlayTest, public ::testing::WithParamInterface<int> {};

TEST_P(PlayChannels, EveryFrameInOrderAndOneEndAfterTheLastPicture) {
    const int channels = GetParam();
    std::vector<RecordingSpec> specs(channels);
    for (int c = 0; c < channels; ++c)
        specs[c].tag = c;
    if (!OpenPlayer(specs))
        return;
    m_player.SetEndCallBack(&m_log, &PlayLog::OnEnd);
    m_player.Play();
    PlayToEnd(m_player, m_ticks, channels, 40000, 49 * 40000);
    if (HasFatalFailure())
        return;

    for (int c = 0; c < channels; ++c) {
        EXPECT_EQ(m_log.Frames(c), Range(0, 49)) << "channel " << c;
        EXPECT_EQ(m_log.AtEnd()[c].frame, 49) << "the end came before channel " << c << " ended";
    }
    for (const Presented& p : m_log.Pictures())
        EXPECT_EQ(p.tag, p.channel);
    // The end is reported once, however long the player stands there.
    for (int i = 0; i < 5; ++i)
        m_ticks.Advance(100);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(m_log.Ends(), 1);
    m_player.Close();
}

INSTANTIATE_TEST_SUITE_P(Counts, PlayChannels, ::testing::Values(1, 4, 9));

TEST_F(MulPlayTest, AChannelThatFellBehindSkipsToTheNewestDueKeyFrame) {
    if (!OpenPlayer({RecordingSpec{4}}))
        return;
    m_player.Play();
    // Up to the leap the channel keeps up: each tick waits for the frame it makes due, so a
    // busy machine does not turn these frames into late ones.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(Tick(m_player, m_ticks, 20));
        ASSERT_TRUE(WaitShown(1, DueTime(m_player, 40000, 49 * 40000)));
    }
    ASSERT_TRUE(WaitShown(1, 200000));
    // The clock leaps to 1.7 s: frames 6 to 24 are not worth decoding, the key frame at 1 s
    // is; it and the frames after it are decoded without being shown up to the frames due.
    ASSERT_TRUE(Tick(m_player, m_ticks, 1500));
    ASSERT_TRUE(WaitShown(1, 1680000));
    // The picture one frame late is still shown.
    std::vector<int> expected = Range(0, 5);
    expected.push_back(41);
    expected.push_back(42);
    EXPECT_EQ(m_log.Frames(0), expected);
    // Every picture passed over counts as skipped.
    EXPECT_EQ(m_player.WithChannel(0, [](CPlayer& c) { return int(c.PicturesSkipped()); }), 35);
}

// Pictures as the decode callback sees them, with the player's clock at that moment; the
// picture after Arm() makes the tick count jump by 200 ms, as a first decode (decoder
// start-up, the first group of pictures) that takes that long would.
class SlowFirstDecode {
public:
    SlowFirstDecode(PlayLog* log, ManualTicks* ticks, const CMulPlay* player)
        : m_log(log), m_ticks(ticks), m_player(player) {}

    static void OnDecoded(int32_t channel, uint8_t* y, int32_t yPitch, uint8_t* u, uint8_t* v,
                          int32_t uvPitch, int32_t width, int32_t height, uint32_t timeLow,
                          uint32_t timeHigh, int32_t reserved, void* user) {
        auto* self = static_cast<SlowFirstDecode*>(user);
        PlayLog::OnDecoded(channel, y, yPitch, u, v, uvPitch, width, height, timeLow, timeHigh,
                           reserved, self->m_log);
        {
            std::lock_guard<std::mutex> lock(self->m_lock);
            self->m_shownAt.push_back(
                {static_cast<uint64_t>(timeHigh) << 32 | timeLow, self->m_player->Clock()});
        }
        if (self->m_armed.exchange(false))
            self->m_ticks->Advance(200);
    }
    void Arm() { m_armed.store(true); }
    // Each picture's time and the clock when it was shown.
    std::vector<std::pair<uint64_t, uint64_t>> ShownAt() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_shownAt;
    }

private:
    PlayLog* m_log;
    ManualTicks* m_ticks;
    const CMulPlay* m_player;
    std::atomic<bool> m_armed{false};
    std::mutex m_lock;
    std::vector<std::pair<uint64_t, uint64_t>> m_shownAt;
};

struct SlowStartCase {
    const char* name;
    int seekMs;  // -1: play from the start after opening; else a seek while playing
};

void PrintTo(const SlowStartCase& c, std::ostream* os) {
    *os << c.name;
}

class SlowStart : public MulPlayTest, public ::testing::WithParamInterface<SlowStartCase> {
protected:
    // Plays `steps` ticks of 20 ms, each time waiting for the picture due.
    void PlaySteps(int steps) {
        for (int i = 0; i < steps; ++i) {
            ASSERT_TRUE(Tick(m_player, m_ticks, 20));
            ASSERT_TRUE(WaitShown(1, DueTime(m_player, 40000, 99 * 40000)));
        }
    }
};

// The clock starts once the first picture is ready: however long that took, every picture
// from the first is shown, in order, none before its time, none skipped.
TEST_P(SlowStart, EveryPictureFromTheFirstAtItsTime) {
    const SlowStartCase& c = GetParam();
    if (!OpenPlayer({RecordingSpec{4}}))
        return;
    SlowFirstDecode slow(&m_log, &m_ticks, &m_player);
    m_player.SetDecCallBack(&slow, &SlowFirstDecode::OnDecoded);
    int first = 0;
    if (c.seekMs < 0) {
        slow.Arm();
        m_player.Play();
    } else {
        m_player.Play();
        PlaySteps(10);
        m_log.Clear();
        slow.Arm();
        m_player.SetPlayTime(c.seekMs);
        first = c.seekMs / 40;
    }
    ASSERT_TRUE(WaitShown(1, static_cast<uint64_t>(first) * 40000));
    PlaySteps(40);
    const int last = m_log.Frames(0).back();
    EXPECT_EQ(m_log.Frames(0), Range(first, last));
    EXPECT_GE(last, first + 19) << "the clock did not run";
    EXPECT_EQ(m_player.WithChannel(0, [](CPlayer& p) { return int(p.PicturesSkipped()); }), 0);
    for (const auto& [time, clock] : slow.ShownAt())
        EXPECT_LE(time, clock + CPlayer::EarlyUs(40000)) << "shown before its time";
}

INSTANTIATE_TEST_SUITE_P(After, SlowStart,
                         ::testing::Values(SlowStartCase{"Open", -1},
                                           SlowStartCase{"SeekWhilePlaying", 2000},
                                           SlowStartCase{"SeekBackWhilePlaying", 120}),
                         [](const ::testing::TestParamInfo<SlowStartCase>& info) {
                             return std::string(info.param.name);
                         });

// A pause and every rate that shows every picture: the clock waits for the channel after
// each change, so nothing is skipped and nothing shown twice.
TEST_F(MulPlayTest, PauseAndSlowAndNearNormalRatesShowEveryPictureOnce) {
    if (!OpenPlayer({RecordingSpec{6}}))
        return;
    m_player.Play();
    const auto play = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            ASSERT_TRUE(Tick(m_player, m_ticks, 20));
            ASSERT_TRUE(WaitShown(1, DueTime(m_player, 40000, 149 * 40000)));
        }
    };
    play(10);
    m_player.Pause(1);
    m_ticks.Advance(5000);
    m_player.Pause(0);
    play(10);
    for (int rate : {-1, -3, 11, 19, 0}) {
        SCOPED_TRACE("rate " + std::to_string(rate));
        m_player.SetPlayRate(rate);
        play(15);
    }
    const std::vector<int> frames = m_log.Frames(0);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames, Range(0, frames.back()));
    EXPECT_EQ(m_player.WithChannel(0, [](CPlayer& p) { return int(p.PicturesSkipped()); }), 0);
}

struct RateCase {
    int code;
    uint64_t num, den;  // the speed as a fraction
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << "rate code " << c.code;
}

class ClockRates : public MulPlayTest, public ::testing::WithParamInterface<RateCase> {};

// The clock moves by the ticks times the speed of the rate code, to the microsecond, in
// both directions, however the ticks are cut into turns.
TEST_P(ClockRates, ClockFollowsTheTicksAtTheRatesSpeed) {
    const RateCase& c = GetParam();
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode ? "backward" : "forward");
        if (!OpenPlayer({RecordingSpec{20, 10}}))
            return;
        m_player.SetPlayTime(10000);
        m_player.Play();
        m_player.SetFrameMode(mode);
        m_player.SetPlayRate(c.code);
        const uint64_t start = m_player.Clock();
        ASSERT_EQ(start, 10000000u);
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(Tick(m_player, m_ticks, 10));
        ASSERT_TRUE(Tick(m_player, m_ticks, 990));
        const uint64_t moved = 1090000 * c.num / c.den;
        EXPECT_EQ(m_player.Clock(), mode ? start - moved : start + moved) << "rate " << c.code;
        m_player.Close();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ClockRates,
    ::testing::Values(RateCase{0, 1, 1}, RateCase{1, 2, 1}, RateCase{2, 3, 1}, RateCase{3, 4, 1},
                      RateCase{4, 5, 1}, RateCase{5, 6, 1}, RateCase{6, 7, 1}, RateCase{11, 11, 10},
                      RateCase{12, 12, 10}, RateCase{13, 13, 10}, RateCase{14, 14, 10},
                      RateCase{15, 15, 10}, RateCase{16, 16, 10}, RateCase{17, 17, 10},
                      RateCase{18, 18, 10}, RateCase{19, 19, 10}, RateCase{-1, 1, 2},
                      RateCase{-2, 1, 3}, RateCase{-3, 1, 4}, RateCase{-4, 1, 5},
                      RateCase{-5, 1, 6}, RateCase{-6, 1, 7}),
    [](const ::testing::TestParamInfo<RateCase>& info) {
        return (info.param.code < 0 ? "minus" : "code") + std::to_string(std::abs(info.param.code));
    });

TEST_F(MulPlayTest, PausedTimeDoesNotCount) {
    if (!OpenPlayer({RecordingSpec{4}}))
        return;
    m_player.Play();
    ASSERT_TRUE(Tick(m_player, m_ticks, 500));
    EXPECT_EQ(m_player.GetPlayTime(), 500);
    m_player.Pause(1);
    EXPECT_EQ(m_player.IsPaused(), 1);
    m_ticks.Advance(10000);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_EQ(m_player.GetPlayTime(), 500);
    m_player.Pause(0);
    ASSERT_TRUE(Tick(m_player, m_ticks, 300));
    EXPECT_EQ(m_player.GetPlayTime(), 800);
}

TEST_F(MulPlayTest, SeekShowsTheKeyFrameAtOrBeforeTheTargetThenPlaysOnFromTheTarget) {
    if (!OpenPlayer({RecordingSpec{6}}))
        return;
    m_player.SetPlayTime(3500);
    EXPECT_EQ(m_log.Frames(0), std::vector<int>{75});
    EXPECT_EQ(m_player.GetPlayTime(), 3500);

    // Play catches up from the key frame without showing what lies before the target: the
    // first picture shown is the one at 3.5 s, and the one after it waits for its time.
    m_log.Clear();
    m_player.Play();
    ASSERT_TRUE(WaitShown(1, 87 * 40000));
    ASSERT_TRUE(WaitUntil([&] { return m_player.StartWait() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(m_log.Frames(0), std::vector<int>{87}) << "nothing beyond the target is shown early";

    // A leap of the clock: the pictures passed over are decoded, not shown.
    ASSERT_TRUE(Tick(m_player, m_ticks, 200));
    ASSERT_TRUE(WaitShown(1, 92 * 40000));
    EXPECT_EQ(m_log.Frames(0), (std::vector<int>{87, 91, 92}));

    // Back while playing: decoded from the key frame at 1 s without being shown, then on
    // from the picture at 1.2 s, the next one when it is due.
    m_log.Clear();
    m_player.SetPlayTime(1200);
    EXPECT_EQ(m_log.Frames(0), std::vector<int>{30});
    EXPECT_EQ(m_player.GetPlayTime(), 1200);
    ASSERT_TRUE(Tick(m_player, m_ticks, 40));
    ASSERT_TRUE(WaitShown(1, 31 * 40000));
    EXPECT_EQ(m_log.Frames(0), Range(30, 31));
}

TEST_F(MulPlayTest, SingleStepsForwardAndBack) {
    if (!OpenPlayer({RecordingSpec{4}}))
        return;
    struct Step {
        int backward, keyOnly;
        int result;
        int frame;  // shown by the step, -1 none
    };
    m_player.PlayFirstFrame();
    ASSERT_EQ(m_log.Frames(0), std::vector<int>{0});
    const Step steps[] = {
        {0, 0, 0, 1},  {0, 0, 0, 2},                  // on, frame by frame
        {1, 0, 0, 1},  {1, 0, 0, 0},                  // back, frame by frame
        {1, 0, 1, -1}, {1, 1, 1, -1},                 // nothing before the first picture
        {0, 1, 0, 25},                                // on to the next key frame
        {0, 0, 0, 26}, {1, 0, 0, 25}, {1, 0, 0, 24},  // back across a key frame
        {0, 0, 0, 25}, {0, 0, 0, 26}, {1, 1, 0, 25}, {1, 1, 0, 0},  // back by key frames
    };
    for (const Step& s : steps) {
        m_log.Clear();
        EXPECT_EQ(m_player.PlayOneFrame(s.backward, s.keyOnly), s.result);
        const std::vector<int> shown = m_log.Frames(0);
        if (s.frame < 0) {
            EXPECT_TRUE(shown.empty());
        } else {
            EXPECT_EQ(shown, std::vector<int>{s.frame});
            EXPECT_EQ(m_player.GetPlayTime(), s.frame * 40);
        }
    }
    EXPECT_EQ(m_player.IsPaused(), 1);

    // From a sought position: a step on shows the frame after the key frame shown, a step
    // back the picture before the one shown, never one after it.
    m_player.SetPlayTime(2600);
    m_log.Clear();
    EXPECT_EQ(m_player.PlayOneFrame(0, 0), 0);
    EXPECT_EQ(m_player.PlayOneFrame(1, 0), 0);
    EXPECT_EQ(m_player.PlayOneFrame(1, 0), 0);
    EXPECT_EQ(m_player.PlayOneFrame(1, 1), 0);
    const std::vector<int> shown = m_log.Frames(0);
    EXPECT_EQ(shown, (std::vector<int>{51, 50, 49, 25}));
}

TEST_F(MulPlayTest, StepsDuringPlayGoOnFromThePictureShownNotFromThoseDecodedAhead) {
    if (!OpenPlayer({RecordingSpec{4}}))
        return;
    m_player.Play();
    ASSERT_TRUE(Tick(m_player, m_ticks, 400));
    ASSERT_TRUE(WaitShown(1, DueTime(m_player, 40000, 99 * 40000)));
    // The channel has decoded pictures beyond the clock by now; the steps show the ones right
    // after the picture shown, one each, and nothing else.
    Presented last;
    ASSERT_TRUE(m_log.Last(0, &last));
    m_log.Clear();
    EXPECT_EQ(m_player.PlayOneFrame(0, 0), 0);
    EXPECT_EQ(m_player.PlayOneFrame(0, 0), 0);
    EXPECT_EQ(m_log.Frames(0), (std::vector<int>{last.frame + 1, last.frame + 2}));
    EXPECT_EQ(m_player.GetPlayTime(), (last.frame + 2) * 40);
}

TEST_F(MulPlayTest, PlayAfterTheFirstFrameOrAStopGoesOnWithoutStartingAgain) {
    if (!OpenPlayer({RecordingSpec{4}}))
        return;
    m_player.PlayFirstFrame();
    m_player.Play();
    ASSERT_TRUE(TicksShown(20, 99 * 40000));
    ASSERT_TRUE(WaitShown(1, 10 * 40000));
    EXPECT_EQ(m_log.Frames(0), Range(0, 10));

    m_player.Stop();
    EXPECT_EQ(m_player.GetPlayTime(), 400);
    m_player.Play();
    ASSERT_TRUE(TicksShown(10, 99 * 40000));
    ASSERT_TRUE(WaitShown(1, 15 * 40000));
    EXPECT_EQ(m_log.Frames(0), Range(0, 15));
}

TEST_F(MulPlayTest, InformationBlocksOnceEachInTimeOrderAcrossChannelsAndSeeks) {
    if (!OpenPlayer({RecordingSpec{3, 25, 0, 0}, RecordingSpec{3, 25, 0, 1}}))
        return;
    m_player.SetEndCallBack(&m_log, &PlayLog::OnEnd);
    // Reading every block first must not keep them from play.
    m_player.ReadInfoFrame();
    const std::vector<uint64_t> all = {0, 1000000, 2000000};
    EXPECT_EQ(m_log.InfoTimes(), all);
    m_log.Clear();

    m_player.Play();
    PlayToEnd(m_player, m_ticks, 2, 40000, 74 * 40000);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(m_log.InfoTimes(), all);
    EXPECT_EQ(m_log.Frames(0), Range(0, 74)) << "play started at the start";

    // Back to 1 s: the blocks from there on come once more.
    m_log.Clear();
    m_player.SetPlayTime(1000);
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(Tick(m_player, m_ticks, 20));
    ASSERT_TRUE(WaitShown(2, 2200000));
    EXPECT_EQ(m_log.InfoTimes(), (std::vector<uint64_t>{1000000, 2000000}));
}

TEST_F(MulPlayTest, FirstGpsFixThenPlayFromTheStart) {
    if (!OpenPlayer({RecordingSpec{2}}))
        return;
    GpsInfo gps{};
    ASSERT_EQ(m_player.ReadFirstGpsInfo(0, 500, &gps), 0);
    // Packed fields are copied before they are compared.
    const int32_t valid = gps.valid;
    const double latitude = gps.latitude;
    EXPECT_EQ(valid, 1);
    EXPECT_NE(latitude, 0.0);
    EXPECT_EQ(m_player.ReadFirstGpsInfo(3, 500, &gps), 1) << "empty slot";
    EXPECT_EQ(m_player.ReadFirstGpsInfo(0, 0, &gps), 1) << "no read allowed";

    m_player.Play();
    ASSERT_TRUE(WaitShown(1, 0));
    ASSERT_TRUE(TicksShown(5, 49 * 40000));
    ASSERT_TRUE(WaitShown(1, 2 * 40000));
    EXPECT_EQ(m_log.Frames(0), Range(0, 2));
    EXPECT_EQ(m_log.InfoTimes(), std::vector<uint64_t>{0});
}

TEST_F(MulPlayTest, AChangeOfRateSignReadsAgainFromAKeyFrame) {
    if (!OpenPlayer({RecordingSpec{6}}))
        return;
    m_player.Play();
    m_player.SetPlayRate(2);  // three times, key frames only
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(Tick(m_player, m_ticks, 20));
    ASSERT_TRUE(WaitShown(1, 2000000));
    m_log.Clear();
    m_player.SetPlayRate(-1);  // half speed, every frame
    const uint64_t clock = m_player.Clock();
    ASSERT_TRUE(Tick(m_player, m_ticks, 200));
    ASSERT_TRUE(WaitShown(1, clock + 100000 - CPlayer::kEarlyUs));
    const std::vector<int> frames = m_log.Frames(0);
    ASSERT_FALSE(frames.empty());
    // Decoded again from the key frame at 2 s, so every picture is whole: the first shown is
    // the one due when the channel turned (between the two clocks), not the key frame.
    EXPECT_GE(frames.front(), static_cast<int>(clock / 40000));
    EXPECT_LE(frames.front(), static_cast<int>((clock + 100000 + CPlayer::kEarlyUs) / 40000));
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_GT(frames[i], frames[i - 1]) << "in order";
}

TEST_F(MulPlayTest, VideoSizeAndCapturesReportWhetherThereIsAPicture) {
    if (!OpenPlayer({RecordingSpec{1}}))
        return;
    int width = -7, height = -7;
    EXPECT_EQ(m_player.GetVideoSize(0, &width, &height), 1);
    EXPECT_EQ(width, -7);
    const std::string bmp = m_dir.file("shot.bmp");
    EXPECT_EQ(m_player.WithChannel(0, [&](CPlayer& c) { return c.CaptureBMP(bmp.c_str()); }), 0);

    m_player.PlayFirstFrame();
    ASSERT_EQ(m_player.GetVideoSize(0, &width, &height), 0);
    EXPECT_EQ(width, 176);
    EXPECT_EQ(height, 144);
    EXPECT_EQ(m_player.GetVideoSize(1, &width, &height), 1);
    EXPECT_EQ(m_player.GetVideoSize(10, &width, &height), 1);
    EXPECT_EQ(m_player.WithChannel(0, [&](CPlayer& c) { return c.CaptureBMP(bmp.c_str()); }), 1);
    struct stat st {};
    ASSERT_EQ(stat(bmp.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 54 + 176 * 3 * 144);
    EXPECT_EQ(
        m_player.WithChannel(0, [&](CPlayer& c) { return c.CaptureJPEG("/no/such/dir/x.jpg"); }),
        0);
}

// What the software displayer's display callback was last given: the frame number read from
// the finished picture (-1 before any).
class ScreenLog {
public:
    static void OnDisplay(int32_t, AVShowSurface* surface, int32_t, int32_t, uint32_t, uint32_t,
                          int32_t, int32_t, int32_t, void* user) {
        // The number's cells are black and white: green stands for the luma.
        std::vector<uint8_t> green(static_cast<size_t>(surface->width) * surface->height);
        for (int r = 0; r < surface->height; ++r)
            for (int c = 0; c < surface->width; ++c)
                green[static_cast<size_t>(r) * surface->width + c] =
                    surface->pixels[r * surface->stride + c * 4 + 1];
        const int frame = SyntheticPicture::ReadFrameNumber(green.data(), surface->width,
                                                            surface->width, surface->height);
        auto* self = static_cast<ScreenLog*>(user);
        std::lock_guard<std::mutex> lock(self->m_lock);
        self->m_last = frame;
    }
    int Last() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_last;
    }

private:
    std::mutex m_lock;
    int m_last = -1;
};

// The frame number of a captured picture, -1 when none was written or none can be read.
int CapturedFrame(CMulPlay& player, const std::string& path) {
    std::remove(path.c_str());
    if (player.WithChannel(0, [&](CPlayer& c) { return c.CaptureBMP(path.c_str()); }) != 1)
        return -1;
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    if (bytes.size() < 54)
        return -1;
    const int width = static_cast<int>(LoadLE32(bytes.data() + 18));
    const int height = static_cast<int>(LoadLE32(bytes.data() + 22));
    const size_t row = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    if (width <= 0 || height <= 0 || bytes.size() < 54 + row * height)
        return -1;
    std::vector<uint8_t> green(static_cast<size_t>(width) * height);
    for (int r = 0; r < height; ++r)  // bottom-up rows of B, G, R
        for (int c = 0; c < width; ++c)
            green[static_cast<size_t>(r) * width + c] =
                bytes[54 + (height - 1 - r) * row + c * 3 + 1];
    return SyntheticPicture::ReadFrameNumber(green.data(), width, width, height);
}

// The clock stops between a picture's decoding and its presentation, the next picture being
// due (a little early) at the stopped clock: once the pause is in force, the screen shows
// nothing new, and a capture taken after it, however late the channel's thread runs, is the
// picture the display callback last showed. So are captures after steps and seeks.
TEST_F(MulPlayTest, ACaptureIsThePictureOnTheScreenInEveryState) {
    // The display callback comes with the software displayer.
    setenv(AVSHOW_ENV_SOFTWARE, "1", 1);
    const bool opened = OpenPlayer({RecordingSpec{4}});
    unsetenv(AVSHOW_ENV_SOFTWARE);
    if (!opened)
        return;
    ScreenLog screen;
    m_player.ForEachChannel(
        [&](CPlayer& c) { c.GetDraw().SetDisplayCB(&screen, &ScreenLog::OnDisplay); });
    const std::string bmp = m_dir.file("shot.bmp");
    m_player.Play();
    ASSERT_TRUE(Tick(m_player, m_ticks, 400));
    ASSERT_TRUE(WaitUntil([&] { return screen.Last() == 10; }));
    {
        TurnGate gate;
        gate.Close();
        ASSERT_TRUE(gate.WaitHeld());
        // Frame 11 (440 ms) is due at 430 ms; the held channel has not shown it.
        ASSERT_TRUE(Tick(m_player, m_ticks, 30));
        ASSERT_EQ(screen.Last(), 10);
        m_player.Pause(1);
        const int atPause = screen.Last();
        // The channel's thread runs late, as on a busy machine, before the capture.
        gate.Open();
        ASSERT_TRUE(gate.WaitTurns(3));
        EXPECT_EQ(CapturedFrame(m_player, bmp), atPause);
        EXPECT_EQ(screen.Last(), atPause) << "the screen changed after the pause";
    }
    // After single steps, forward and back.
    for (int backward : {0, 0, 1}) {
        ASSERT_EQ(m_player.PlayOneFrame(backward, 0), 0);
        EXPECT_EQ(CapturedFrame(m_player, bmp), screen.Last());
    }
    // After a paused seek, once the channel stands at the picture due at the target.
    m_player.Pause(0);
    m_player.Pause(1);
    m_player.SetPlayTime(2000);
    ASSERT_TRUE(WaitUntil([&] { return screen.Last() == 50; }));
    EXPECT_EQ(CapturedFrame(m_player, bmp), 50);
}

struct Posted {
    uintptr_t window;
    uint32_t message;
    uintptr_t wParam;
};
std::mutex g_postedLock;
std::vector<Posted> g_posted;

int32_t RecordPost(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t) {
    std::lock_guard<std::mutex> lock(g_postedLock);
    g_posted.push_back({window, message, wParam});
    return 1;
}

TEST_F(MulPlayTest, EachChannelPostsItsSizeMessageWhenItsPictureSizeIsKnown) {
    CMulPlay::SetPostMessage(&RecordPost);
    if (!OpenPlayer({RecordingSpec{1, 25, 0, 0}, RecordingSpec{1, 25, 0, 1}}))
        return;
    m_player.SetMsgInitDraw(0x1234, 777);
    m_player.PlayFirstFrame();
    CMulPlay::SetPostMessage(nullptr);
    std::lock_guard<std::mutex> lock(g_postedLock);
    ASSERT_EQ(g_posted.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(g_posted[i].window, 0x1234u);
        EXPECT_EQ(g_posted[i].message, 777u);
        EXPECT_EQ(g_posted[i].wParam, i);
    }
}

TEST_F(MulPlayTest, StopAlwaysStopsTheSoundAndCloseAfterSoundWithoutPlayIsClean) {
    {
        if (!OpenPlayer({RecordingSpec{2, 25, 0, 0, AspenAudio::Pcm}}))
            return;
        m_player.PlaySound(0);
        EXPECT_EQ(m_player.WithChannel(0, [](CPlayer& c) { return c.IsSoundOn(); }), 1);
        m_player.Stop();
        EXPECT_EQ(m_player.WithChannel(0, [](CPlayer& c) { return c.IsSoundOn(); }), 0);
        m_player.PlaySound(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_player.Close();
    }
    // Sound decoded through a decoder, on while playing, to the end.
    if (!OpenPlayer({RecordingSpec{1, 25, 0, 0, AspenAudio::Aac}}))
        return;
    m_player.SetEndCallBack(&m_log, &PlayLog::OnEnd);
    m_player.Play();
    m_player.PlaySound(0);
    PlayToEnd(m_player, m_ticks, 1, 40000, 24 * 40000);
    EXPECT_EQ(m_log.Frames(0), Range(0, 24));
    m_player.Close();
}

// Sound on where no sound device can be opened (a driver that does not exist): the sound is
// skipped, every picture is shown and the end is reported once, as without sound.
TEST_F(MulPlayTest, WithoutASoundDevicePlayWithSoundEndsAsWithout) {
    if (testsupport::SoundStartedInProcess())
        GTEST_SKIP() << "sound was started by an earlier test of this process";
    setenv("SDL_AUDIODRIVER", "korvane-no-such-driver", 1);
    if (!OpenPlayer({RecordingSpec{2, 25, 0, 0, AspenAudio::Pcm}}))
        return;
    m_player.SetEndCallBack(&m_log, &PlayLog::OnEnd);
    m_player.Play();
    m_player.PlaySound(0);
    EXPECT_EQ(m_player.WithChannel(0, [](CPlayer& c) { return c.IsSoundOn(); }), 1);
    PlayToEnd(m_player, m_ticks, 1, 40000, 49 * 40000);
    EXPECT_EQ(m_log.Frames(0), Range(0, 49));
    EXPECT_EQ(m_log.Ends(), 1);
    m_player.Close();
}

TEST_F(MulPlayTest, OpenRefusesBadCountsAndUnreadableFiles) {
    const char paths[11][AV_PATH_SIZE] = {};
    const int32_t numbers[11] = {};
    const uint32_t windows[11] = {};
    EXPECT_EQ(m_player.Open(kAspen, paths, numbers, windows, 0, nullptr, 0, 1), 1);
    EXPECT_EQ(m_player.Open(kAspen, paths, numbers, windows, 11, nullptr, 0, 1), 1);
    char missing[1][AV_PATH_SIZE] = {};
    std::strcpy(missing[0], (m_dir.path() + "none.avi").c_str());
    EXPECT_EQ(m_player.Open(kAspen, missing, numbers, windows, 1, nullptr, 0, 1), 1);
    EXPECT_EQ(m_player.Open("libsorvat_none.so", missing, numbers, windows, 1, nullptr, 0, 1), 1);
    EXPECT_EQ(m_player.ChannelCount(), 0);
    // Nothing open: every request is harmless.
    m_player.Play();
    m_player.SetPlayTime(1000);
    EXPECT_EQ(m_player.PlayOneFrame(0, 0), 1);
    PlayInfo info{};
    EXPECT_EQ(m_player.GetFileInfo(&info), 1);
    m_player.Stop();
}

}  // namespace
