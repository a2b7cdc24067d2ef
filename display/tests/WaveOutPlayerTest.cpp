// The audio player through SDL's disk driver: everything the device plays is written to a
// file, which the tests read back.
#include "WaveOutPlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "TestSupport.h"

namespace {

constexpr int kBuffer = 1280;

AVShowWaveFormat Pcm16Mono() {
    AVShowWaveFormat f{};
    f.formatTag = 1;
    f.channels = 1;
    f.samplesPerSec = 8000;
    f.avgBytesPerSec = 16000;
    f.blockAlign = 2;
    f.bitsPerSample = 16;
    return f;
}

// A byte pattern that is never 0 (silence for 16-bit samples).
uint8_t Ramp(int64_t i) {
    return static_cast<uint8_t>(i * 7 % 251 + 1);
}

// The number of silent bytes the output starts with: the two buffers queued at the start,
// and whatever the device played before it was started.
size_t LeadingSilence(const std::vector<uint8_t>& out, uint8_t silence) {
    size_t n = 0;
    while (n < out.size() && out[n] == silence)
        ++n;
    return n;
}

// Feeds a byte ramp that never ends; counts calls and bytes.
struct Feeder {
    std::atomic<int> calls{0};
    std::atomic<int64_t> fed{0};
    std::atomic<int> give{-1};  // bytes to give per call; -1 = all asked for
    int fullCalls = 0;          // calls that give all asked for whatever `give` says
    int16_t constant = 0;       // with `constantSamples`, every sample is this value
    bool constantSamples = false;

    static int32_t Write(uint8_t* buffer, int32_t size, void* user) {
        auto* f = static_cast<Feeder*>(user);
        const int call = f->calls.fetch_add(1);
        const int n =
            f->give.load() < 0 || call < f->fullCalls ? size : std::min(size, f->give.load());
        const int64_t start = f->fed.load();
        for (int i = 0; i < n; ++i) {
            if (f->constantSamples)
                buffer[i] = static_cast<uint8_t>(i % 2 ? f->constant >> 8 : f->constant & 0xFF);
            else
                buffer[i] = Ramp(start + i);
        }
        f->fed.fetch_add(n);
        return n;
    }
};

class WaveOut : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_DISKAUDIOFILE", m_dir.file("out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "2", 1);
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        if (!driver || std::string(driver) != "disk")
            GTEST_SKIP() << "needs SDL_AUDIODRIVER=disk";
    }
    std::vector<uint8_t> Output() { return testsupport::ReadFileBytes(m_dir.file("out.raw")); }
    static void WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    testsupport::TempDir m_dir;
};

TEST_F(WaveOut, PlaysExactlyThePcmFedAfterTheStartingSilence) {
    Feeder feeder;
    CWaveOutPlayer player;
    const AVShowWaveFormat format = Pcm16Mono();
    ASSERT_TRUE(player.SetFormat(&format, kBuffer));
    player.SetWriteCallback(&feeder, Feeder::Write);
    ASSERT_EQ(player.Play(), CWaveOutPlayer::kStarted);
    WaitFor([&] { return feeder.calls.load() >= 12; });
    player.Stop();
    EXPECT_EQ(player.GetState(), CWaveOutPlayer::kClosed);
    const std::vector<uint8_t> out = Output();
    const int64_t fed = feeder.fed.load();
    const size_t start = LeadingSilence(out, 0);
    ASSERT_GE(start, static_cast<size_t>(2 * kBuffer));
    ASSERT_GE(out.size(), start + 10 * kBuffer);
    const int64_t played = static_cast<int64_t>(out.size() - start);
    // Every byte played is the byte fed at that place; at most the two queued buffers were
    // fed and not yet played when the device stopped.
    ASSERT_LE(played, fed);
    EXPECT_LE(fed - played, 2 * kBuffer);
    for (int64_t i = 0; i < played; ++i)
        ASSERT_EQ(out[start + i], Ramp(i)) << i;
}

TEST_F(WaveOut, PauseGivesSilenceWithoutCallingTheCallback) {
    Feeder feeder;
    CWaveOutPlayer player;
    const AVShowWaveFormat format = Pcm16Mono();
    player.SetFormat(&format, kBuffer);
    player.SetWriteCallback(&feeder, Feeder::Write);
    ASSERT_EQ(player.Play(), CWaveOutPlayer::kStarted);
    player.Pause(1);
    const size_t pausedAt = Output().size();
    const int callsAtPause = feeder.calls.load();
    WaitFor([&] { return Output().size() >= pausedAt + 12 * kBuffer; });
    // A refill already running when the flag was set may still call once.
    EXPECT_LE(feeder.calls.load(), callsAtPause + 1);
    player.Pause(0);
    WaitFor([&] { return feeder.calls.load() >= callsAtPause + 4; });
    player.Stop();
    EXPECT_GE(feeder.calls.load(), callsAtPause + 4);
    // Long stretches of silence were played while paused: at least eight whole buffers.
    const std::vector<uint8_t> out = Output();
    size_t run = 0, longest = 0;
    for (size_t i = pausedAt; i < out.size(); ++i) {
        run = out[i] == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_GE(longest, static_cast<size_t>(8 * kBuffer));
}

TEST_F(WaveOut, VolumeScalesTheSamples) {
    struct Case {
        int volume;
        int level;
        int16_t expected;
    } cases[] = {{100, 65535, 10000}, {50, 32767, 4999}, {0, 0, 0}};
    for (const Case& c : cases) {
        Feeder feeder;
        feeder.constantSamples = true;
        feeder.constant = 10000;
        CWaveOutPlayer player;
        const AVShowWaveFormat format = Pcm16Mono();
        player.SetFormat(&format, kBuffer);
        player.SetWriteCallback(&feeder, Feeder::Write);
        player.SetVolume(c.volume);
        EXPECT_EQ(player.GetVolumeLevel(), c.level);
        ASSERT_EQ(player.Play(), CWaveOutPlayer::kStarted);
        WaitFor([&] { return feeder.calls.load() >= 6; });
        player.Stop();
        const std::vector<uint8_t> out = Output();
        const size_t start = c.expected ? LeadingSilence(out, 0) : 2 * kBuffer;
        ASSERT_GE(start, static_cast<size_t>(2 * kBuffer));
        ASSERT_GE(out.size(), start + 2 * kBuffer);
        for (size_t i = start; i + 1 < start + 2 * kBuffer; i += 2)
            ASSERT_EQ(static_cast<int16_t>(out[i] | out[i + 1] << 8), c.expected) << c.volume;
    }
}

TEST_F(WaveOut, ShortFillsKeepTheTailFourTimesThenSilenceIt) {
    Feeder feeder;
    feeder.fullCalls = 2;  // two whole buffers, then half a buffer on every call
    feeder.give = kBuffer / 2;
    CWaveOutPlayer player;
    AVShowWaveFormat format = Pcm16Mono();
    format.bitsPerSample = 8;  // unsigned samples: silence is 0x80
    format.blockAlign = 1;
    player.SetFormat(&format, kBuffer);
    player.SetWriteCallback(&feeder, Feeder::Write);
    ASSERT_EQ(player.Play(), CWaveOutPlayer::kStarted);
    WaitFor([&] { return feeder.calls.load() >= 10; });
    player.Stop();
    const std::vector<uint8_t> out = Output();
    const size_t start = LeadingSilence(out, 0x80);
    ASSERT_GE(start, static_cast<size_t>(2 * kBuffer));
    ASSERT_GE(out.size(), start + 8 * kBuffer);
    auto ramp = Ramp;
    // Call k (from 1) fills the k-th buffer played after the silence. Calls 3 to 6 are the
    // first four short fills: their tails still hold what calls 1 and 2 wrote. From call 7
    // on the tail is silence.
    int64_t fed = 2 * kBuffer;
    for (int call = 3; call <= 8; ++call) {
        const uint8_t* buffer = &out[start + static_cast<size_t>(call - 1) * kBuffer];
        for (int j = 0; j < kBuffer / 2; ++j)
            ASSERT_EQ(buffer[j], ramp(fed + j)) << call;
        fed += kBuffer / 2;
        const int64_t oldBase = call % 2 ? 0 : kBuffer;
        for (int j = kBuffer / 2; j < kBuffer; ++j)
            ASSERT_EQ(buffer[j], call <= 6 ? ramp(oldBase + j) : 0x80)
                << "call " << call << " byte " << j;
    }
}

TEST_F(WaveOut, PlayWhilePlayingAndStopWhileClosed) {
    CWaveOutPlayer player;
    player.Stop();  // nothing to stop
    EXPECT_EQ(player.GetState(), CWaveOutPlayer::kClosed);
    const AVShowWaveFormat format = Pcm16Mono();
    player.SetFormat(&format, kBuffer);
    ASSERT_EQ(player.Play(), CWaveOutPlayer::kStarted);
    EXPECT_EQ(player.Play(), CWaveOutPlayer::kNotStarted);
    EXPECT_EQ(player.GetState(), CWaveOutPlayer::kPlaying);
    player.Stop();
    EXPECT_EQ(player.GetState(), CWaveOutPlayer::kClosed);
    ASSERT_EQ(player.Play(), CWaveOutPlayer::kStarted);  // again after a stop
    player.Stop();
}

TEST_F(WaveOut, UnplayableFormatsFailToStartCleanly) {
    struct Case {
        uint16_t tag, channels, bits;
        uint32_t rate;
    } cases[] = {
        {0, 1, 16, 8000}, {1, 0, 16, 8000}, {1, 1, 12, 8000}, {1, 1, 16, 0}, {1, 99, 16, 8000}};
    for (const Case& c : cases) {
        CWaveOutPlayer player;
        AVShowWaveFormat format = Pcm16Mono();
        format.formatTag = c.tag;
        format.channels = c.channels;
        format.bitsPerSample = c.bits;
        format.samplesPerSec = c.rate;
        player.SetFormat(&format, kBuffer);
        EXPECT_EQ(player.Play(), CWaveOutPlayer::kStartFailed);
        EXPECT_EQ(player.GetState(), CWaveOutPlayer::kClosed);
    }
    CWaveOutPlayer player;
    EXPECT_EQ(player.Play(), CWaveOutPlayer::kStartFailed);  // no format given at all
    const AVShowWaveFormat format = Pcm16Mono();
    EXPECT_FALSE(player.SetFormat(nullptr, kBuffer));
    EXPECT_FALSE(player.SetFormat(&format, 0));
    EXPECT_FALSE(player.SetFormat(&format, -5));
    EXPECT_EQ(player.GetBufferSize(), 1280);
}

// A callback that never returns cannot hold a stop up for longer than its bound.
TEST_F(WaveOut, StopIsBoundedWhenTheCallbackHangs) {
    static std::atomic<bool> release{false};
    static std::atomic<bool> entered{false};
    auto hang = [](uint8_t*, int32_t, void*) -> int32_t {
        entered.store(true);
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 0;
    };
    auto player = std::make_unique<CWaveOutPlayer>();
    const AVShowWaveFormat format = Pcm16Mono();
    player->SetFormat(&format, kBuffer);
    player->SetWriteCallback(nullptr, hang);
    ASSERT_EQ(player->Play(), CWaveOutPlayer::kStarted);
    WaitFor([&] { return entered.load(); });
    ASSERT_TRUE(entered.load());
    player->Stop();  // returns although the refill never ends
    EXPECT_EQ(player->GetState(), CWaveOutPlayer::kClosed);
    player.reset();  // the object may go while the device's thread is still stuck
    release.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace
