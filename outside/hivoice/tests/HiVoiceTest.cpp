/*
 * Tests the voice decoder end to end. Tones are encoded by the shared encoder, wrapped into voice
 * frames, decoded back and scored by signal-to-noise ratio against the source. Every state area is
 * sized by HI_VOICE_StateBytes and fenced with guard bytes, so a decode that writes past its
 * mode's share fails. Other cases check that malformed frames are refused without writing output,
 * that unknown modes and unreset or released areas are refused, and that the longest frame fills
 * exactly the largest output.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "HiVoice.h"
#include "VoiceTestSupport.h"

namespace {

using voicetest::SnrDb;
using voicetest::VoiceFrame;

std::shared_ptr<const AudioClip> Encode(AudioCodec codec, int kbps = 32) {
    return voicetest::EncodeTone(codec, 8000, kbps);
}

// A zeroed state area with guard bytes behind the mode's share of it.
struct StateArea {
    // Zero-filled, as the API requires before the first reset, with 64 guard bytes of 0xA5 after
    // the mode's share.
    explicit StateArea(int mode) : size(HI_VOICE_StateBytes(mode)), bytes(size + 64, 0) {
        std::memset(bytes.data() + size, 0xA5, 64);
    }
    // Releasing on destruction frees any G.726 decoder the area owns, also when an assertion ends
    // the test early.
    ~StateArea() { HI_VOICE_DecFree(bytes.data()); }
    bool GuardIntact() const {
        for (size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != 0xA5)
                return false;
        return true;
    }
    void* get() { return bytes.data(); }
    size_t size;
    std::vector<uint8_t> bytes;
};

// Decodes the frames in order through one state, so adaptive codecs carry their state across
// frames. Only the samples each frame reports are appended.
std::vector<int16_t> DecodeAll(int mode, const std::vector<std::vector<uint8_t>>& frames) {
    StateArea state(mode);
    EXPECT_EQ(HI_VOICE_DecReset(state.get(), mode), HI_VOICE_SUCCESS);
    std::vector<int16_t> out;
    std::vector<int16_t> buf(HI_VOICE_MAX_SAMPLES);
    for (const auto& f : frames) {
        uint16_t samples = 0;
        EXPECT_EQ(HI_VOICE_DecodeFrame(state.get(), f.data(), buf.data(), &samples,
                                       static_cast<uint32_t>(f.size())),
                  HI_VOICE_SUCCESS);
        out.insert(out.end(), buf.begin(), buf.begin() + samples);
    }
    EXPECT_TRUE(state.GuardIntact()) << "mode " << mode;
    return out;
}

struct RoundTrip {
    const char* name;
    int mode;
    AudioCodec codec;
    int kbps;
    double minSnr;
};

void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

class HiVoiceRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(HiVoiceRoundTrip, EncodedToneDecodesBack) {
    const auto& c = GetParam();
    auto clip = Encode(c.codec, c.kbps);
    ASSERT_TRUE(clip);
    std::vector<std::vector<uint8_t>> frames;
    for (const auto& f : clip->frames)
        frames.push_back(VoiceFrame(f.data));
    auto decoded = DecodeAll(c.mode, frames);
    ASSERT_GE(decoded.size(), clip->pcm.size());
    // The first 160 samples are left out of the score, and each mode has its own floor, lower for
    // the coarser G.726 rates.
    EXPECT_GT(SnrDb(clip->pcm, decoded, 160), c.minSnr);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, HiVoiceRoundTrip,
    ::testing::Values(RoundTrip{"G711A", HI_VOICE_G711A, AudioCodec::G711A, 0, 35},
                      RoundTrip{"G711U", HI_VOICE_G711U, AudioCodec::G711U, 0, 35},
                      RoundTrip{"G726Low16", HI_VOICE_G726_16, AudioCodec::G726Le, 16, 18},
                      RoundTrip{"G726Low24", HI_VOICE_G726_24, AudioCodec::G726Le, 24, 30},
                      RoundTrip{"G726Low32", HI_VOICE_G726_32, AudioCodec::G726Le, 32, 40},
                      RoundTrip{"G726Low40", HI_VOICE_G726_40, AudioCodec::G726Le, 40, 45},
                      RoundTrip{"G726High16", HI_VOICE_G726_16_MSB, AudioCodec::G726, 16, 18},
                      RoundTrip{"G726High24", HI_VOICE_G726_24_MSB, AudioCodec::G726, 24, 30},
                      RoundTrip{"G726High32", HI_VOICE_G726_32_MSB, AudioCodec::G726, 32, 40},
                      RoundTrip{"G726High40", HI_VOICE_G726_40_MSB, AudioCodec::G726, 40, 45},
                      RoundTrip{"Ima", HI_VOICE_ADPCM_IMA, AudioCodec::ImaAdpcmWav, 0, 25}),
    [](const auto& info) { return std::string(info.param.name); });

// Decoding low-bits-first G.726 in a high-bits-first mode must score under 3 dB, so confusing the
// two packings makes the test fail.
TEST(HiVoice, G726PackingsAreNotInterchangeable) {
    for (int kbps : {24, 40}) {
        auto clip = Encode(AudioCodec::G726Le, kbps);
        ASSERT_TRUE(clip);
        std::vector<std::vector<uint8_t>> frames;
        for (const auto& f : clip->frames)
            frames.push_back(VoiceFrame(f.data));
        const int msbMode = kbps == 24 ? HI_VOICE_G726_24_MSB : HI_VOICE_G726_40_MSB;
        EXPECT_LT(SnrDb(clip->pcm, DecodeAll(msbMode, frames), 160), 3) << kbps;
    }
}

TEST(HiVoice, Dvi4FramesCarryThePredictorWithoutEmittingIt) {
    // An IMA WAV block with its codes in the other nibble order is a DVI4 frame whose
    // predictor is the block's first sample.
    auto clip = Encode(AudioCodec::ImaAdpcmWav);
    ASSERT_TRUE(clip);
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int16_t> reference;
    size_t at = 0;
    for (const auto& f : clip->frames) {
        std::vector<uint8_t> payload = f.data;
        // Swaps the nibbles of every code byte but leaves the 4-byte predictor header alone, since
        // DVI4 reads the high nibble first and IMA the low.
        for (size_t i = 4; i < payload.size(); ++i)
            payload[i] = static_cast<uint8_t>((payload[i] << 4) | (payload[i] >> 4));
        frames.push_back(VoiceFrame(payload));
        // A block holds its header's sample plus two per code byte. DVI4 emits only the coded
        // samples, so the reference starts at each block's second sample, padded with zeros past
        // the clip. Worked: a 164-byte payload covers 321 samples, of which 320 are compared.
        size_t blockSamples = 1 + (payload.size() - 4) * 2;
        for (size_t i = 1; i < blockSamples; ++i)
            reference.push_back(at + i < clip->pcm.size() ? clip->pcm[at + i] : 0);
        at += blockSamples;
    }
    auto decoded = DecodeAll(HI_VOICE_ADPCM_DVI4, frames);
    ASSERT_EQ(decoded.size(), reference.size());
    EXPECT_GT(SnrDb(reference, decoded, 0), 23);
}

TEST(HiVoice, BadFramesAreRefusedWithoutWriting) {
    struct Case {
        const char* name;
        int mode;
        std::vector<uint8_t> record;
        int expected;
    };
    std::vector<uint8_t> g711(8, 0x55);
    auto runsPast = VoiceFrame(std::vector<uint8_t>(40, 0x55));
    runsPast.resize(30);  // declares 40 payload bytes, holds 26
    // Step index 89 is one past the largest, so both ADPCM forms must refuse it.
    auto badIndex = VoiceFrame({0x00, 0x10, 89, 0x00, 0x12, 0x34});
    // The ImaWithoutHeader payload is two bytes, shorter than the 4-byte ADPCM header, so it fails
    // as data rather than as a frame.
    const Case cases[] = {
        {"Empty", HI_VOICE_G711A, {}, HI_VOICE_ERR_FRAME},
        {"ShortHeader", HI_VOICE_G711A, {0x00, 0x01, 0x00}, HI_VOICE_ERR_FRAME},
        {"WrongMarker",
         HI_VOICE_G711A,
         {0x01, 0x00, 0x04, 0x00, 1, 2, 3, 4, 5, 6, 7, 8},
         HI_VOICE_ERR_FRAME},
        {"RunsPastRecordG711", HI_VOICE_G711A, runsPast, HI_VOICE_ERR_FRAME},
        {"RunsPastRecordG726", HI_VOICE_G726_40, runsPast, HI_VOICE_ERR_FRAME},
        {"RunsPastRecordIma", HI_VOICE_ADPCM_IMA, runsPast, HI_VOICE_ERR_FRAME},
        {"ImaWithoutHeader", HI_VOICE_ADPCM_IMA, VoiceFrame({0x00, 0x10}), HI_VOICE_ERR_DATA},
        {"ImaStepIndexOutOfRange", HI_VOICE_ADPCM_IMA, badIndex, HI_VOICE_ERR_DATA},
        {"Dvi4StepIndexOutOfRange", HI_VOICE_ADPCM_DVI4, badIndex, HI_VOICE_ERR_DATA},
    };
    for (const auto& c : cases) {
        StateArea state(c.mode);
        ASSERT_EQ(HI_VOICE_DecReset(state.get(), c.mode), HI_VOICE_SUCCESS) << c.name;
        // Output and count are preset to marks, so the checks below show that a refused frame
        // leaves the output untouched and the count zeroed.
        std::vector<int16_t> out(HI_VOICE_MAX_SAMPLES, 0x1234);
        uint16_t samples = 77;
        // The record is copied to a buffer of its exact size, so a read past it is caught.
        std::vector<uint8_t> record(c.record);
        // An empty record still passes a non-null pointer, so the case reaches the length check
        // rather than the null-argument check.
        uint8_t none = 0;
        EXPECT_EQ(HI_VOICE_DecodeFrame(state.get(), record.empty() ? &none : record.data(),
                                       out.data(), &samples, static_cast<uint32_t>(record.size())),
                  c.expected)
            << c.name;
        EXPECT_EQ(samples, 0) << c.name;
        EXPECT_EQ(out[0], 0x1234) << c.name;
    }
}

TEST(HiVoice, ResetRefusesUnknownModesAndDecodeNeedsAReset) {
    // Modes 8, 34 and 40 lie just outside the defined ranges.
    for (int mode : {0, 8, 34, 40, -1}) {
        std::vector<uint8_t> state(128, 0);
        EXPECT_EQ(HI_VOICE_DecReset(state.data(), mode), HI_VOICE_ERR_MODE) << mode;
        EXPECT_EQ(HI_VOICE_StateBytes(mode), 0) << mode;
    }
    std::vector<uint8_t> state(128, 0);
    auto frame = VoiceFrame({0x55, 0x55});
    std::vector<int16_t> out(HI_VOICE_MAX_SAMPLES);
    uint16_t samples = 0;
    // A zeroed area was never reset, so decode refuses it as a mode error.
    EXPECT_EQ(HI_VOICE_DecodeFrame(state.data(), frame.data(), out.data(), &samples, 6),
              HI_VOICE_ERR_MODE);
    EXPECT_EQ(HI_VOICE_DecReset(nullptr, HI_VOICE_G711A), HI_VOICE_ERR_ARG);
    EXPECT_EQ(HI_VOICE_DecodeFrame(state.data(), nullptr, out.data(), &samples, 6),
              HI_VOICE_ERR_ARG);
    // Released state decodes no more.
    ASSERT_EQ(HI_VOICE_DecReset(state.data(), HI_VOICE_G726_32), HI_VOICE_SUCCESS);
    // Resetting an area that already holds a G.726 decoder releases that decoder first, so the
    // second reset does not leak the first.
    ASSERT_EQ(HI_VOICE_DecReset(state.data(), HI_VOICE_G726_16_MSB), HI_VOICE_SUCCESS);
    HI_VOICE_DecFree(state.data());
    EXPECT_EQ(HI_VOICE_DecodeFrame(state.data(), frame.data(), out.data(), &samples, 6),
              HI_VOICE_ERR_MODE);
}

TEST(HiVoice, LongestFrameFitsTheLargestOutput) {
    StateArea state(HI_VOICE_G726_16);
    ASSERT_EQ(HI_VOICE_DecReset(state.get(), HI_VOICE_G726_16), HI_VOICE_SUCCESS);
    // 510 payload bytes is the largest length byte, 255 words. At 2 bits a sample each byte gives
    // 4 samples, 2040 in all.
    auto frame = VoiceFrame(std::vector<uint8_t>(510, 0x3C));
    std::vector<int16_t> out(HI_VOICE_MAX_SAMPLES);
    uint16_t samples = 0;
    EXPECT_EQ(HI_VOICE_DecodeFrame(state.get(), frame.data(), out.data(), &samples,
                                   static_cast<uint32_t>(frame.size())),
              HI_VOICE_SUCCESS);
    EXPECT_EQ(samples, HI_VOICE_MAX_SAMPLES);
}

}  // namespace
