/*
 * Tests CWave's refill callback, WriteWaveCallBack, which takes frames from a CFrameBuffer ring
 * and decodes them with a CADEC, or copies them when raw PCM is set, into the caller's buffer.
 * Each case encodes a clip and pushes every frame into the ring. Drain then calls the refill with
 * awkward room sizes, and the output must match Reference byte for byte. Reference decodes the
 * same frames with a separate decoder. Other tests cover bad arguments, an owner that makes the
 * decoder from the first frame, frames longer than the work area, and Stop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ADECFaad.h"
#include "ADECFactory.h"
#include "ADECG711.h"
#include "ADECHis.h"
#include "AudioEncoder.h"
#include "ChannelOwner.h"
#include "FrameBuffer.h"
#include "Wave.h"

namespace {

using Frames = std::vector<std::vector<uint8_t>>;
using DecoderMaker = std::function<std::unique_ptr<CADEC>()>;

// On an encoder failure the test is marked failed and an empty list is returned, which the
// callers' own size checks then stop on.
Frames FramesOf(const AudioSpec& spec) {
    std::string error;
    auto clip = AudioEncoder::Get(spec, &error);
    EXPECT_TRUE(clip) << error;
    Frames frames;
    if (clip)
        for (const AudioFrame& f : clip->frames)
            frames.push_back(f.data);
    return frames;
}

// Recorder voice frames: 0x00 0x01, the payload length in 16-bit words, 0x00, the payload.
Frames VoiceFrames(const Frames& payloads) {
    Frames frames;
    for (const auto& p : payloads) {
        std::vector<uint8_t> f = {0x00, 0x01, static_cast<uint8_t>(p.size() / 2), 0x00};
        // Only whole words are copied, dropping an odd last byte, so the body always matches the
        // length byte; a 160-byte payload is written as 80 words.
        f.insert(f.end(), p.begin(), p.begin() + static_cast<ptrdiff_t>(p.size() / 2 * 2));
        frames.push_back(f);
    }
    return frames;
}

// What a decoder of its own makes of every frame, given all the room it wants.
std::vector<uint8_t> Reference(const Frames& frames, const DecoderMaker& make) {
    std::vector<uint8_t> pcm;
    std::unique_ptr<CADEC> dec = make ? make() : nullptr;
    std::vector<uint8_t> out(65535);
    for (const auto& f : frames) {
        if (!dec) {
            pcm.insert(pcm.end(), f.begin(), f.end());
            continue;
        }
        // samples starts at the size of out and, as the next line reads it, comes back as a count
        // of 16-bit samples, so a frame that decodes to nothing adds no bytes.
        uint16_t samples = static_cast<uint16_t>(out.size());
        dec->Decode(f.data(), static_cast<uint32_t>(f.size()), out.data(), &samples);
        pcm.insert(pcm.end(), out.begin(), out.begin() + samples * 2);
    }
    return pcm;
}

void PushAll(CFrameBuffer* ring, const Frames& frames) {
    uint64_t t = 0;
    for (const auto& f : frames) {
        FrameHeader h;
        h.type = 2;
        h.length = static_cast<uint32_t>(f.size());
        // Times run 20000, 40000, and so on, since t advances before use. A failed push ends only
        // PushAll, not the calling test, which then goes on with a partly filled ring.
        h.time = t += 20000;
        ASSERT_EQ(ring->Push(h, f.data()), 1);
    }
}

// Calls the refill with a cycle of awkward room sizes until the ring is empty and nothing
// is left over, checking that no call writes past its room. A call stops short only at a
// frame that decodes to nothing (such as AAC's first); those calls are counted in `shortCalls`.
std::vector<uint8_t> Drain(CWave* wave, CFrameBuffer* ring, size_t expectedTotal,
                           int* shortCalls = nullptr) {
    // Odd rooms (7, 333, 1023) split 16-bit samples, rooms of 1 and 2 hold at most one sample, and
    // 9000 exceeds the 8192-byte work area; the cycle repeats every ten calls.
    static const int32_t rooms[] = {7, 1, 320, 333, 4096, 2, 1023, 64, 9000, 160};
    std::vector<uint8_t> out;
    int shorts = 0;
    for (int call = 0; call < 100000; ++call) {
        const int32_t room = rooms[call % (sizeof rooms / sizeof rooms[0])];
        std::vector<uint8_t> buffer(static_cast<size_t>(room) + 16, 0xEE);
        const int32_t n = CWave::WriteWaveCallBack(buffer.data(), room, wave);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, room);
        for (size_t i = static_cast<size_t>(room); i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], 0xEE) << "written past the room in call " << call;
        // A call counts as short only while its whole room still lies within the expected total,
        // so the calls that run out of sound at the end are not counted. With a total of 1000 and
        // 900 bytes gathered, a 320-byte room that gets 100 is not short.
        if (n < room && out.size() + static_cast<size_t>(room) <= expectedTotal)
            ++shorts;
        out.insert(out.end(), buffer.begin(), buffer.begin() + std::max(n, 0));
        // A zero result while frames remain queued, such as a frame that decodes to nothing, keeps
        // the loop going; only zero with an empty ring, or the call cap, ends it.
        if (n == 0 && ring->Count() == 0)
            break;
    }
    if (shortCalls)
        *shortCalls = shorts;
    return out;
}

struct WaveCase {
    const char* name;
    std::function<Frames()> frames;
    DecoderMaker decoder;  // null: raw PCM
    int silentFrames;      // frames that decode to nothing
};

void PrintTo(const WaveCase& c, std::ostream* os) {
    *os << c.name;
}

class WaveFillTest : public ::testing::TestWithParam<WaveCase> {};

// Passes only if the refill yields exactly Reference's bytes in order, has as many short calls as
// the case's silent frames, and leaves the ring empty.
TEST_P(WaveFillTest, FillsExactlyTheRoomWithNothingLostOrRepeated) {
    const WaveCase& c = GetParam();
    const Frames frames = c.frames();
    ASSERT_FALSE(frames.empty());
    const std::vector<uint8_t> want = Reference(frames, c.decoder);
    ASSERT_FALSE(want.empty());

    CFrameBuffer ring;
    ring.Create(1000, 512000);
    PushAll(&ring, frames);
    std::unique_ptr<CADEC> dec = c.decoder ? c.decoder() : nullptr;
    CWave wave;
    wave.SetRing(&ring);
    wave.SetDecoder(dec.get());
    wave.SetRawPcm(dec ? 0 : 1);
    int shortCalls = 0;
    const std::vector<uint8_t> got = Drain(&wave, &ring, want.size(), &shortCalls);
    EXPECT_EQ(shortCalls, c.silentFrames);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
    EXPECT_EQ(ring.Count(), 0);
}

std::unique_ptr<CADEC> Opened(std::unique_ptr<CADEC> dec) {
    dec->Open();
    return dec;
}

AudioSpec Spec(AudioCodec codec, int rate, int channels, int frameSamples) {
    AudioSpec s;
    s.codec = codec;
    s.sampleRate = rate;
    s.channels = channels;
    s.frameSamples = frameSamples;
    s.durationMs = 2000;
    return s;
}

// The 331-sample PCM frames and 500-sample u-law frames are sizes that do not line up with Drain's
// rooms. Only AacStereo expects a short call.
INSTANTIATE_TEST_SUITE_P(
    Codings, WaveFillTest,
    ::testing::Values(
        WaveCase{"Pcm", [] { return FramesOf(Spec(AudioCodec::Pcm16, 8000, 1, 331)); }, nullptr, 0},
        WaveCase{"G711Alaw", [] { return FramesOf(Spec(AudioCodec::G711A, 8000, 1, 160)); },
                 [] { return Opened(std::make_unique<CADECG711>(6)); }, 0},
        WaveCase{"G711Ulaw", [] { return FramesOf(Spec(AudioCodec::G711U, 8000, 1, 500)); },
                 [] { return Opened(std::make_unique<CADECG711>(5)); }, 0},
        // Voice frames of G.726 at 32 kbit/s (type 2, sub-type 5: mode 6).
        WaveCase{"VoiceG726",
                 [] {
                     AudioSpec s = Spec(AudioCodec::G726Le, 8000, 1, 320);
                     return VoiceFrames(FramesOf(s));
                 },
                 [] { return Opened(std::make_unique<CADECHis>(2, 5)); }, 0},
        WaveCase{"AacStereo", [] { return FramesOf(Spec(AudioCodec::AacAdts, 16000, 2, 1024)); },
                 // The decoder's first frame only primes it.
                 [] { return Opened(std::make_unique<CADECFaad>(2)); }, 1}),
    [](const ::testing::TestParamInfo<WaveCase>& info) { return info.param.name; });

TEST(WaveTest, AnEmptyRingGivesNothing) {
    CFrameBuffer ring;
    ring.Create(10, 1000);
    CWave wave;
    uint8_t buffer[64];
    EXPECT_EQ(CWave::WriteWaveCallBack(buffer, sizeof buffer, &wave), 0);  // no ring yet
    wave.SetRing(&ring);
    wave.SetRawPcm(1);
    EXPECT_EQ(CWave::WriteWaveCallBack(buffer, sizeof buffer, &wave), 0);
    EXPECT_EQ(CWave::WriteWaveCallBack(nullptr, 64, &wave), 0);
    EXPECT_EQ(CWave::WriteWaveCallBack(buffer, -1, &wave), 0);
    EXPECT_EQ(CWave::WriteWaveCallBack(buffer, 64, nullptr), 0);
}

// The channel makes its decoder from the first frame; that frame is not heard.
class DecoderMakingOwner : public CChannelOwner {
public:
    CWave* wave = nullptr;
    std::unique_ptr<CADEC> decoder;
    int asked = 0;
    void PostInitDraw() override {}
    // The test expects a single call, made during the first refill. A null result from the factory
    // leaves the wave without a decoder.
    void CreateAudioDecoderByFrame(const uint8_t* data, uint32_t length) override {
        ++asked;
        decoder = CADECFactoryByFrame(3, data, length, 0);
        if (decoder)
            wave->SetDecoder(decoder.get());
    }
};

TEST(WaveTest, TheFirstFrameChoosesTheDecoderAndIsNotHeard) {
    // Type 3 is G.726 at 32 kbit/s with the first codeword in the high bits.
    const Frames frames = VoiceFrames(FramesOf(Spec(AudioCodec::G726, 8000, 1, 320)));
    ASSERT_GT(frames.size(), 2u);
    // The first frame only picks the decoder, so the expected sound is frames 1 onward, decoded by
    // a decoder from the same factory and type.
    const Frames heard(frames.begin() + 1, frames.end());
    const std::vector<uint8_t> want =
        Reference(heard, [] { return CADECFactoryByFrame(3, nullptr, 0, 0); });
    ASSERT_FALSE(want.empty());

    CFrameBuffer ring;
    ring.Create(1000, 512000);
    PushAll(&ring, frames);
    CWave wave;
    DecoderMakingOwner owner;
    owner.wave = &wave;
    wave.SetOwner(&owner);
    wave.SetRing(&ring);
    uint8_t buffer[256];
    // Even with 256 bytes of room, the first refill gives no sound, because the first frame went
    // to choosing the decoder.
    EXPECT_EQ(CWave::WriteWaveCallBack(buffer, sizeof buffer, &wave), 0);
    EXPECT_EQ(owner.asked, 1);
    ASSERT_TRUE(owner.decoder);
    EXPECT_EQ(Drain(&wave, &ring, want.size()), want);
    EXPECT_EQ(owner.asked, 1);
}

// Frames longer than the 8192-byte work area are heard whole.
TEST(WaveTest, LongFramesAreHeardWhole) {
    Frames frames;
    for (int f = 0; f < 3; ++f) {
        // Frames of 20000, 23000 and 26000 bytes, each over twice the work area, with a pattern
        // that shifts per frame, so a skipped or repeated piece shows.
        std::vector<uint8_t> pcm(20000 + f * 3000);
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<uint8_t>(i * 7 + f);
        frames.push_back(pcm);
    }
    CFrameBuffer ring;
    ring.Create(100, 512000);
    PushAll(&ring, frames);
    CWave wave;
    wave.SetRing(&ring);
    wave.SetRawPcm(1);
    const std::vector<uint8_t> want = Reference(frames, nullptr);
    EXPECT_EQ(Drain(&wave, &ring, want.size()), want);
}

// A stop drops what was left over from the last refill: play starts with fresh sound.
TEST(WaveTest, StopDropsTheLeftovers) {
    CFrameBuffer ring;
    ring.Create(100, 512000);
    PushAll(&ring, {std::vector<uint8_t>(1000, 1), std::vector<uint8_t>(1000, 2)});
    CWave wave;
    wave.SetRing(&ring);
    wave.SetRawPcm(1);
    uint8_t buffer[600];
    // The first refill takes 600 of the 1000 bytes of ones, leaving 400 over. After Stop those are
    // gone, so the next 600 bytes come from the frame of twos.
    ASSERT_EQ(CWave::WriteWaveCallBack(buffer, sizeof buffer, &wave), 600);
    wave.Stop();
    ASSERT_EQ(CWave::WriteWaveCallBack(buffer, sizeof buffer, &wave), 600);
    EXPECT_EQ(buffer[0], 2);
}

}  // namespace
