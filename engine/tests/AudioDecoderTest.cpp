/*
 * Checks the audio decoders by feeding them bytes and reading back little-endian 16-bit samples.
 * The G.711 class expands single bytes against a pinned table. The factory is checked on which
 * decoder class it returns for a type and for a voice-frame header, and on the kind, sub-type and
 * mp4 flag that decoder then reports. CADECHis kinds decode tones encoded by voicetest, and the
 * decoded tone must come back above a minimum signal-to-noise ratio. CADECFaad is checked on how
 * much AAC audio it produces, on how much of the output room it uses, and on corrupt input.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ADECFaad.h"
#include "ADECFactory.h"
#include "ADECG711.h"
#include "ADECHis.h"
#include "VoiceTestSupport.h"

namespace {

using voicetest::SnrDb;
using voicetest::VoiceFrame;

// Rebuilds count samples from decoder output, low byte first, so bytes must hold at least 2 *
// count bytes.
std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes, size_t count) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return out;
}

TEST(ADECG711, ExpandsEachByteWithTheRecordersMuLawCodes) {
    const struct {
        int type;
        uint8_t code;
        int16_t value;
    } cases[] = {
        {5, 0xFF, 2}, {5, 0x7F, -2}, {5, 0x00, -32124}, {5, 0x80, 32124}, {5, 0xFE, 8},
        {6, 0xD5, 8}, {6, 0x55, -8}, {6, 0x2A, -32256}, {6, 0xAA, 32256}, {6, 0x80, 5504},
    };
    // Each code is decoded alone into one sample, and the two output bytes are read back as a
    // signed little-endian value to compare with the table.
    for (const auto& c : cases) {
        CADECG711 dec(c.type);
        uint8_t out[2] = {};
        uint16_t samples = 0;
        EXPECT_EQ(dec.Decode(&c.code, 1, out, &samples), 1);
        EXPECT_EQ(samples, 1);
        EXPECT_EQ(static_cast<int16_t>(out[0] | (out[1] << 8)), c.value)
            << "type " << c.type << " code " << int(c.code);
    }
}

TEST(ADECG711, FrameOf160BytesGives160Samples) {
    for (int type : {5, 6}) {
        CADECG711 dec(type);
        // The 330-byte output is prefilled with 0xEE. After 160 samples of 2 bytes each, byte 320
        // is the first byte past what the decoder may write, so it must still be 0xEE.
        std::vector<uint8_t> in(160, 0x12), out(330, 0xEE);
        uint16_t samples = 0;
        EXPECT_EQ(dec.Decode(in.data(), 160, out.data(), &samples), 160);
        EXPECT_EQ(samples, 160);
        EXPECT_EQ(out[320], 0xEE);  // nothing past the 320 bytes
    }
    // Only types 5 and 6 decode. Type 4 returns 0 and also clears the sample count, which started
    // at 9.
    CADECG711 other(4);
    std::vector<uint8_t> in(10), out(20);
    uint16_t samples = 9;
    EXPECT_EQ(other.Decode(in.data(), 10, out.data(), &samples), 0);
    EXPECT_EQ(samples, 0);
}

enum class Kind { None, Faad, G711, His };

// Maps a decoder to its concrete class, trying the classes in turn. A null pointer and any other
// class both give None, so the table tests cannot tell those two apart.
Kind KindOf(const CADEC* d) {
    if (!d)
        return Kind::None;
    if (dynamic_cast<const CADECFaad*>(d))
        return Kind::Faad;
    if (dynamic_cast<const CADECG711*>(d))
        return Kind::G711;
    if (dynamic_cast<const CADECHis*>(d))
        return Kind::His;
    return Kind::None;
}

// Faad keeps both sub-type and mp4. The G711 rows come back with sub-type and mp4 zeroed. His
// keeps sub-type but drops mp4, as the {3, 4, 1} row shows. Type -2 gives no decoder, while -1
// still gives His.
TEST(ADECFactory, ByType) {
    const struct {
        int type, subType, mp4;
        Kind kind;
        int decKind, decSub, decMp4;
    } cases[] = {
        {4, 2, 1, Kind::Faad, 4, 2, 1},  {4, 3, 0, Kind::Faad, 4, 3, 0},
        {5, 1, 1, Kind::G711, 5, 0, 0},  {6, 1, 0, Kind::G711, 6, 0, 0},
        {-2, 1, 0, Kind::None, 0, 0, 0}, {0, 1, 0, Kind::His, 0, 1, 0},
        {3, 4, 1, Kind::His, 3, 4, 0},   {10, 7, 0, Kind::His, 10, 7, 0},
        {-1, 1, 0, Kind::His, -1, 1, 0},
    };
    for (const auto& c : cases) {
        auto d = CADECFactoryByType(c.type, c.subType, c.mp4);
        ASSERT_EQ(KindOf(d.get()), c.kind) << "type " << c.type;
        if (!d)
            continue;
        EXPECT_EQ(d->GetKind(), c.decKind) << "type " << c.type;
        EXPECT_EQ(d->GetSubType(), c.decSub) << "type " << c.type;
        EXPECT_EQ(d->IsMp4(), c.decMp4) << "type " << c.type;
    }
}

// The factory reads byte 2 of the header as a length. For type 0, byte 42 gives 42 * 2 + 4 = 88
// and byte 82 gives 168; both give kind 1. Byte 50 (104) and byte 100 (204) give kind 2. Byte 60
// (124) with mp4 set gives Faad. Type 2 maps 104 to sub-type 1 and 88 to sub-type 2.
TEST(ADECFactory, ByFrame) {
    const struct {
        int type;
        uint8_t byte2;  // voice-frame length = byte2 * 2 + 4
        int mp4;
        Kind kind;
        int decKind, decSub, decMp4;
    } cases[] = {
        {0, 42, 0, Kind::His, 1, 1, 0},  {0, 82, 0, Kind::His, 1, 1, 0},
        {0, 50, 0, Kind::His, 2, 1, 0},  {0, 100, 0, Kind::His, 2, 1, 0},
        {0, 60, 1, Kind::Faad, 4, 3, 1}, {1, 7, 0, Kind::His, 1, 1, 0},
        {2, 50, 0, Kind::His, 2, 1, 0},  {2, 42, 0, Kind::His, 2, 2, 0},
        {3, 0, 0, Kind::His, 3, 5, 0},   {4, 0, 1, Kind::Faad, 4, 2, 0},
        {5, 42, 0, Kind::None, 0, 0, 0}, {-2, 42, 0, Kind::None, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const uint8_t frame[4] = {0x00, 0x01, c.byte2, 0x00};
        auto d = CADECFactoryByFrame(c.type, frame, 4, c.mp4);
        ASSERT_EQ(KindOf(d.get()), c.kind) << "type " << c.type << " byte " << int(c.byte2);
        if (!d)
            continue;
        EXPECT_EQ(d->GetKind(), c.decKind) << "type " << c.type << " byte " << int(c.byte2);
        EXPECT_EQ(d->GetSubType(), c.decSub) << "type " << c.type << " byte " << int(c.byte2);
        EXPECT_EQ(d->IsMp4(), c.decMp4) << "type " << c.type << " byte " << int(c.byte2);
    }
    // A record too short to carry a length counts as "other".
    const uint8_t shortFrame[2] = {0x00, 0x01};
    // With two bytes, VoiceFrameLength returns 0, and a type 0 frame of that length goes to Faad.
    EXPECT_EQ(KindOf(CADECFactoryByFrame(0, shortFrame, 2, 0).get()), Kind::Faad);
    EXPECT_EQ(VoiceFrameLength(shortFrame, 2), 0u);
}

// One row of the His table. minSnr is the dB the decoded tone must beat, and kbps is handed to the
// tone encoder.
struct VoiceCase {
    const char* name;
    int kind, subType;
    AudioCodec codec;
    int kbps;
    double minSnr;
};

// Lets gtest print a parameter by its name and not as raw bytes.
void PrintTo(const VoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class ADECHisKinds : public ::testing::TestWithParam<VoiceCase> {};

// Each kind and sub-type reaches its coding: a tone in that coding decodes back.
TEST_P(ADECHisKinds, DecodeTheirCoding) {
    // Every frame must decode (Decode returns 1). The decoded samples are appended and then
    // compared with the encoder's source PCM, which must be no longer than the decoded run.
    const auto& c = GetParam();
    auto clip = voicetest::EncodeTone(c.codec, 8000, c.kbps);
    ASSERT_TRUE(clip);
    CADECHis dec(c.kind, c.subType);
    ASSERT_EQ(dec.Open(), 1);
    std::vector<int16_t> decoded;
    std::vector<uint8_t> out(CADECHis::kMaxOutputBytes);
    for (const auto& f : clip->frames) {
        auto frame = VoiceFrame(f.data);
        uint16_t samples = 0;
        ASSERT_EQ(
            dec.Decode(frame.data(), static_cast<uint32_t>(frame.size()), out.data(), &samples), 1);
        auto s = Samples(out, samples);
        decoded.insert(decoded.end(), s.begin(), s.end());
    }
    ASSERT_GE(decoded.size(), clip->pcm.size());
    EXPECT_GT(SnrDb(clip->pcm, decoded, 160), c.minSnr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ADECHisKinds,
    ::testing::Values(VoiceCase{"Kind0", 0, 1, AudioCodec::G726Le, 40, 45},
                      VoiceCase{"Kind2Sub2", 2, 2, AudioCodec::G726Le, 16, 18},
                      VoiceCase{"Kind2Sub4", 2, 4, AudioCodec::G726Le, 24, 30},
                      VoiceCase{"Kind2Sub5", 2, 5, AudioCodec::G726Le, 32, 40},
                      VoiceCase{"Kind2Other", 2, 1, AudioCodec::G726Le, 40, 45},
                      VoiceCase{"Kind3Sub2", 3, 2, AudioCodec::G726, 16, 18},
                      VoiceCase{"Kind3Sub4", 3, 4, AudioCodec::G726, 24, 30},
                      VoiceCase{"Kind3Sub5", 3, 5, AudioCodec::G726, 32, 40},
                      VoiceCase{"Kind3Other", 3, 9, AudioCodec::G726, 40, 45},
                      VoiceCase{"Kind7", 7, 1, AudioCodec::G711U, 0, 35},
                      VoiceCase{"Kind8", 8, 1, AudioCodec::G711A, 0, 35},
                      VoiceCase{"Kind9", 9, 1, AudioCodec::ImaAdpcmWav, 0, 25}),
    [](const auto& info) { return std::string(info.param.name); });

// The first two bytes are 1000 in little-endian, and zero codes add no step, so all four samples
// stay at 1000.
TEST(ADECHis, Kind1ReadsDvi4Frames) {
    // Predictor 1000 and step index 0 in the header, then two bytes of zero codes: four
    // samples that stay near the predictor (an IMA frame would also give the header's value).
    auto frame = VoiceFrame({0xE8, 0x03, 0x00, 0x00, 0x00, 0x00});
    CADECHis dec(1, 1);
    ASSERT_EQ(dec.Open(), 1);
    std::vector<uint8_t> out(CADECHis::kMaxOutputBytes);
    uint16_t samples = 0;
    ASSERT_EQ(dec.Decode(frame.data(), static_cast<uint32_t>(frame.size()), out.data(), &samples),
              1);
    EXPECT_EQ(Samples(out, samples), (std::vector<int16_t>{1000, 1000, 1000, 1000}));
}

TEST(ADECHis, UnknownKindStaysSilent) {
    // Kind 10 still gets a CADECHis from the factory, but Open returns 0 and Decode returns 0 with
    // the sample count cleared from 5.
    auto d = CADECFactoryByType(10, 1, 0);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Open(), 0);
    auto frame = VoiceFrame(std::vector<uint8_t>(80, 0x55));
    std::vector<uint8_t> out(CADECHis::kMaxOutputBytes);
    uint16_t samples = 5;
    EXPECT_EQ(d->Decode(frame.data(), static_cast<uint32_t>(frame.size()), out.data(), &samples),
              0);
    EXPECT_EQ(samples, 0);
}

TEST(ADECHis, FrameRunningPastItsRecordIsRefused) {
    CADECHis dec(8, 1);
    ASSERT_EQ(dec.Open(), 1);
    // The 80-byte payload is framed and then cut to 50 bytes, so the length in its header runs
    // past the record. Decode refuses, clears samples and leaves byte 0 of out at 0xEE.
    auto frame = VoiceFrame(std::vector<uint8_t>(80, 0x55));
    std::vector<uint8_t> record(frame.begin(), frame.begin() + 50);
    std::vector<uint8_t> out(CADECHis::kMaxOutputBytes, 0xEE);
    uint16_t samples = 5;
    EXPECT_EQ(dec.Decode(record.data(), static_cast<uint32_t>(record.size()), out.data(), &samples),
              0);
    EXPECT_EQ(samples, 0);
    EXPECT_EQ(out[0], 0xEE);
}

// Totals over one clip. samples counts all channels together, so the clip's duration is samples /
// channels / rate.
struct AacRun {
    int64_t samples = 0;  // all channels
    int rate = 0;
    int channels = 0;
    int frames = 0;
};

// On the way in, samples is the room in bytes (8192 here); on the way out, it is the number of
// samples written. GetOutputFormat must report unknown (0) before any frame and known (1) after
// the clip. Decode's return is not checked, so frames that produce nothing only add zero.
AacRun DecodeAac(const AudioClip& clip, int mp4) {
    AacRun run;
    auto d = CADECFactoryByType(4, 2, mp4);
    EXPECT_TRUE(d);
    if (!d)
        return run;
    EXPECT_EQ(d->GetOutputFormat(&run.rate, &run.channels), 0);  // not known before a frame
    std::vector<uint8_t> out(8192);
    for (const auto& f : clip.frames) {
        uint16_t samples = static_cast<uint16_t>(out.size());
        d->Decode(f.data.data(), static_cast<uint32_t>(f.data.size()), out.data(), &samples);
        run.samples += samples;
        ++run.frames;
    }
    EXPECT_EQ(d->GetOutputFormat(&run.rate, &run.channels), 1);
    return run;
}

TEST(ADECFaad, OneSecondOfMonoAt16kHzDecodesToOneSecond) {
    auto clip = voicetest::EncodeTone(AudioCodec::AacAdts, 16000);
    ASSERT_TRUE(clip);
    ASSERT_FALSE(clip->frames.empty());
    // Both mp4 settings must give about one second, between 0.95 and 1.2 s, allowing for decoder
    // priming and padding. The rate is pinned to 16000 only when mp4 is set.
    for (int mp4 : {1, 0}) {
        AacRun run = DecodeAac(*clip, mp4);
        ASSERT_GT(run.rate, 0);
        ASSERT_GT(run.channels, 0);
        if (mp4) {
            EXPECT_EQ(run.rate, 16000);
        }
        double seconds = static_cast<double>(run.samples) / run.channels / run.rate;
        EXPECT_GE(seconds, 0.95) << "mp4 " << mp4;
        EXPECT_LE(seconds, 1.2) << "mp4 " << mp4;
    }
}

TEST(ADECFaad, CopiesNoMoreThanTheRoomGiven) {
    auto clip = voicetest::EncodeTone(AudioCodec::AacAdts, 16000);
    ASSERT_TRUE(clip);
    CADECFaad dec(2);
    dec.SetMp4(1);
    ASSERT_EQ(dec.Open(), 1);
    std::vector<uint8_t> out(400, 0xEE);
    int produced = 0;
    for (const auto& f : clip->frames) {
        // With 101 bytes of room the decoder writes at most 50 whole samples, that is 100 bytes.
        // Every byte from index 100 on must keep its 0xEE fill.
        uint16_t samples = 101;  // bytes of room; an odd count leaves the last byte alone
        dec.Decode(f.data.data(), static_cast<uint32_t>(f.data.size()), out.data(), &samples);
        if (samples) {
            EXPECT_EQ(samples, 50);
            ++produced;
        }
    }
    EXPECT_GT(produced, 0);
    for (size_t i = 100; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0xEE) << i;
}

TEST(ADECFaad, CorruptFramesProduceNothing) {
    CADECFaad dec(2);
    ASSERT_EQ(dec.Open(), 1);
    std::vector<uint8_t> out(8192);
    // A lone byte, a two-byte start, a seven-byte header-like run and 300 repeated bytes. Each
    // must leave the sample count at 0, starting from a room of 8192.
    const std::vector<std::vector<uint8_t>> frames = {{0x00},
                                                      {0xFF, 0xF1},
                                                      {0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F, 0xFC},
                                                      std::vector<uint8_t>(300, 0xA7)};
    for (const auto& f : frames) {
        uint16_t samples = 8192;
        dec.Decode(f.data(), static_cast<uint32_t>(f.size()), out.data(), &samples);
        EXPECT_EQ(samples, 0);
    }
}

}  // namespace
