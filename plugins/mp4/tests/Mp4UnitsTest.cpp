// The pieces of the MP4 reader on hand-made bytes: sample conversion, configuration
// records, ADTS headers, track times and the movie header walk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "AacAdts.h"
#include "Mp4Index.h"
#include "Mp4MovieHeader.h"
#include "Mp4SampleConverter.h"
#include "Mp4TrackTiming.h"
#include "Mp4VideoConfig.h"
#include "ReadOnlyFile.h"
#include "TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A sample of NAL units, each behind a big-endian length of `lengthSize` bytes.
Bytes Sample(const std::vector<Bytes>& units, int lengthSize) {
    // Each length is written most significant byte first in `lengthSize` bytes; for example, a
    // 5-byte unit with 2-byte lengths is preceded by 00 05.
    Bytes out;
    for (const Bytes& u : units) {
        for (int i = lengthSize - 1; i >= 0; --i)
            out.push_back(static_cast<uint8_t>(u.size() >> (8 * i)));
        out.insert(out.end(), u.begin(), u.end());
    }
    return out;
}

Bytes AnnexB(const std::vector<Bytes>& units) {
    Bytes out;
    for (const Bytes& u : units) {
        // Each unit gets a four-byte start code, which is the form the expected converter output
        // takes.
        out.insert(out.end(), {0, 0, 0, 1});
        out.insert(out.end(), u.begin(), u.end());
    }
    return out;
}

const Bytes kSps = {0x67, 0x42, 0xC0, 0x1E, 0xAA};
const Bytes kPps = {0x68, 0xCE, 0x3C, 0x80};
const Bytes kSei = {0x06, 0x05, 0x01, 0x55, 0x80};
const Bytes kIdr1 = {0x65, 0x88, 0x84, 0x01};
const Bytes kIdr2 = {0x65, 0x00, 0x21, 0x02};  // second slice of the same picture
const Bytes kIdrLowRef = {0x25, 0x88, 0x10};   // an IDR slice with nal_ref_idc 1
const Bytes kP1 = {0x41, 0x9A, 0x02};
const Bytes kP2 = {0x41, 0x00, 0x6F, 0x03};

// The H.264 converter is configured with false as its first argument; the HEVC test passes true,
// and the track's parameter sets are given as start-code-prefixed units.
Mp4SampleConverter H264Converter(int lengthSize) {
    Mp4VideoConfig config;
    config.lengthSize = lengthSize;
    config.parameterSets = AnnexB({kSps, kPps});
    Mp4SampleConverter c;
    c.Configure(false, config);
    return c;
}

struct ConvertCase {
    const char* name;
    int lengthSize;
    std::vector<Bytes> units;
    bool key;
    Bytes expected;
};

// The cases cover length fields of 4, 2 and 1 bytes, multi-slice pictures, SEI handling, parameter
// sets already inside the sample and empty units.
TEST(Mp4SampleConverterTest, EveryUnitBecomesAStartCodeAndKeyFramesGetTheParameterSets) {
    const std::vector<ConvertCase> cases = {
        {"multi-slice key frame, 4-byte lengths",
         4,
         {kIdr1, kIdr2},
         true,
         AnnexB({kSps, kPps, kIdr1, kIdr2})},
        {"multi-slice key frame, 2-byte lengths",
         2,
         {kIdr1, kIdr2},
         true,
         AnnexB({kSps, kPps, kIdr1, kIdr2})},
        {"multi-slice key frame, 1-byte lengths",
         1,
         {kIdr1, kIdr2},
         true,
         AnnexB({kSps, kPps, kIdr1, kIdr2})},
        {"multi-slice other frame", 4, {kP1, kP2}, false, AnnexB({kP1, kP2})},
        {"IDR recognised by its type, not its whole header byte",
         4,
         {kIdrLowRef},
         true,
         AnnexB({kSps, kPps, kIdrLowRef})},
        {"SEI in front of a key frame is dropped",
         4,
         {kSei, kIdr1, kIdr2},
         true,
         AnnexB({kSps, kPps, kIdr1, kIdr2})},
        {"SEI in front of another frame stays", 4, {kSei, kP1}, false, AnnexB({kSei, kP1})},
        {"parameter sets inside the sample stay behind the track's",
         4,
         {kSps, kPps, kIdr1},
         true,
         AnnexB({kSps, kPps, kSps, kPps, kIdr1})},
        {"empty units are left out", 2, {Bytes{}, kP1}, false, AnnexB({kP1})},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh converter, so no state from an earlier sample can affect the next
        // one.
        Mp4SampleConverter converter = H264Converter(c.lengthSize);
        Bytes sample = Sample(c.units, c.lengthSize);
        Bytes out;
        Mp4SampleConverter::Result result;
        ASSERT_TRUE(converter.Convert(sample.data(), sample.size(), &out, &result));
        EXPECT_EQ(result.key, c.key);
        EXPECT_FALSE(result.truncated);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(Mp4SampleConverterTest, LengthsAreCheckedAgainstTheSample) {
    Mp4SampleConverter converter = H264Converter(4);
    Bytes good = Sample({kP1}, 4);
    Bytes out;
    Mp4SampleConverter::Result result;

    // A second unit whose length runs past the end: the first is kept.
    Bytes overrun = good;
    // The second unit's length field claims 0x1000 = 4096 bytes, but only two bytes follow it, so
    // it is dropped and the result is marked truncated.
    overrun.insert(overrun.end(), {0x00, 0x00, 0x10, 0x00, 0x41, 0x01});
    ASSERT_TRUE(converter.Convert(overrun.data(), overrun.size(), &out, &result));
    EXPECT_TRUE(result.truncated);
    EXPECT_EQ(out, AnnexB({kP1}));

    // Trailing bytes too short for a length field.
    Bytes tail = good;
    // Two leftover bytes cannot hold a 4-byte length, and they also mark the result truncated.
    tail.insert(tail.end(), {0x00, 0x00});
    ASSERT_TRUE(converter.Convert(tail.data(), tail.size(), &out, &result));
    EXPECT_TRUE(result.truncated);

    // Lengths of 0xFFFFFFFF and nothing usable.
    const Bytes hostile = {0xFF, 0xFF, 0xFF, 0xFF, 0x65, 0x88};
    // A length far beyond the 6-byte sample leaves no whole unit, so Convert fails, and `out` is
    // empty even though the previous call had filled it.
    EXPECT_FALSE(converter.Convert(hostile.data(), hostile.size(), &out, &result));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(converter.Convert(nullptr, 0, &out, &result));

    // Nothing but empty units.
    Bytes empties = Sample({Bytes{}, Bytes{}}, 4);
    // A sample made only of empty units yields nothing, and that counts as a failure, not as an
    // empty frame.
    EXPECT_FALSE(converter.Convert(empties.data(), empties.size(), &out, &result));
}

TEST(Mp4SampleConverterTest, WithoutParameterSetsInTheTrackKeyFramesKeepTheirOwn) {
    Mp4SampleConverter converter;
    // With an empty configuration there are no track parameter sets to put in front, so the key
    // frame's own SPS and PPS pass through once, in place.
    converter.Configure(false, Mp4VideoConfig{});
    Bytes sample = Sample({kSps, kPps, kIdr1}, 4);
    Bytes out;
    Mp4SampleConverter::Result result;
    ASSERT_TRUE(converter.Convert(sample.data(), sample.size(), &out, &result));
    EXPECT_TRUE(result.key);
    EXPECT_EQ(out, AnnexB({kSps, kPps, kIdr1}));
}

TEST(Mp4SampleConverterTest, HevcIrapSlicesAreKeyFramesWithVpsSpsPpsInFront) {
    const Bytes vps = {0x40, 0x01, 0x0C};
    const Bytes sps = {0x42, 0x01, 0x01};
    const Bytes pps = {0x44, 0x01, 0xC1};
    const Bytes sei = {0x4E, 0x01, 0x05, 0x01, 0x00, 0x80};
    const Bytes idr = {0x26, 0x01, 0xAF};    // IDR_W_RADL (19)
    const Bytes cra = {0x2A, 0x01, 0xAF};    // CRA (21)
    const Bytes trail = {0x02, 0x01, 0xD0};  // TRAIL_R (1)
    Mp4VideoConfig config;
    config.parameterSets = AnnexB({vps, sps, pps});
    Mp4SampleConverter converter;
    converter.Configure(true, config);
    Bytes out;
    Mp4SampleConverter::Result result;

    // The SEI before the key frame is dropped, and the track's VPS, SPS and PPS are put in front
    // of both slices.
    Bytes key = Sample({sei, idr, idr}, 4);
    ASSERT_TRUE(converter.Convert(key.data(), key.size(), &out, &result));
    EXPECT_TRUE(result.key);
    EXPECT_EQ(out, AnnexB({vps, sps, pps, idr, idr}));

    Bytes open = Sample({cra}, 4);
    ASSERT_TRUE(converter.Convert(open.data(), open.size(), &out, &result));
    // A CRA slice also counts as a key frame.
    EXPECT_TRUE(result.key);

    Bytes other = Sample({trail, trail}, 4);
    ASSERT_TRUE(converter.Convert(other.data(), other.size(), &out, &result));
    EXPECT_FALSE(result.key);
    EXPECT_EQ(out, AnnexB({trail, trail}));
}

// The record holds the version (1), three profile bytes, then the length size minus one in the low
// two bits and the SPS count in the low five bits; for example, lengthSize 2 gives 0xFD. Each set
// has a two-byte length whose high byte is 0, so sets longer than 255 bytes cannot be built here.
Bytes AvcRecord(int lengthSize, const std::vector<Bytes>& sps, const std::vector<Bytes>& pps) {
    Bytes r = {1,
               0x42,
               0xC0,
               0x1E,
               static_cast<uint8_t>(0xFC | (lengthSize - 1)),
               static_cast<uint8_t>(0xE0 | sps.size())};
    for (const Bytes& s : sps) {
        r.push_back(0);
        r.push_back(static_cast<uint8_t>(s.size()));
        r.insert(r.end(), s.begin(), s.end());
    }
    r.push_back(static_cast<uint8_t>(pps.size()));
    for (const Bytes& p : pps) {
        r.push_back(0);
        r.push_back(static_cast<uint8_t>(p.size()));
        r.insert(r.end(), p.begin(), p.end());
    }
    return r;
}

TEST(Mp4VideoConfigTest, AvcRecordGivesLengthSizeAndEveryParameterSet) {
    const Bytes pps2 = {0x68, 0x01, 0x02};
    Bytes record = AvcRecord(2, {kSps}, {kPps, pps2});
    Mp4VideoConfig config;
    ASSERT_TRUE(ParseAvcConfig(record.data(), record.size(), &config));
    EXPECT_EQ(config.lengthSize, 2);
    EXPECT_EQ(config.parameterSets, AnnexB({kSps, kPps, pps2}));

    // Every shorter cut of the record fails cleanly and keeps the defaults.
    for (size_t cut = 0; cut < record.size(); ++cut) {
        Mp4VideoConfig partial;
        EXPECT_FALSE(ParseAvcConfig(record.data(), cut, &partial)) << cut;
        EXPECT_EQ(partial.lengthSize, 4);
        EXPECT_TRUE(partial.parameterSets.empty());
    }
    Bytes wrongVersion = record;
    // A record whose version byte is 0 is rejected.
    wrongVersion[0] = 0;
    EXPECT_FALSE(ParseAvcConfig(wrongVersion.data(), wrongVersion.size(), &config));
}

TEST(Mp4VideoConfigTest, HevcRecordPutsVpsSpsPpsInThatOrderAndSkipsOtherArrays) {
    const Bytes vps = {0x40, 0x01, 0x0C};
    const Bytes sps = {0x42, 0x01, 0x01};
    const Bytes pps = {0x44, 0x01, 0xC1};
    const Bytes sei = {0x4E, 0x01, 0x05};
    // The 22-byte fixed part is all zeros apart from the version and the length-size byte; 0xF0 |
    // 3 means lengths of 3 + 1 = 4 bytes.
    Bytes record(22, 0);
    record[0] = 1;
    record[21] = 0xF0 | 3;  // 4-byte lengths
    record.push_back(4);    // arrays: PPS, SEI, SPS, VPS
    for (const auto& [type, unit] :
         std::vector<std::pair<int, Bytes>>{{34, pps}, {39, sei}, {33, sps}, {32, vps}}) {
        // Each array is a type byte with the top bit set, a two-byte unit count (1) and a two-byte
        // unit length; the parser must reorder the arrays to VPS, SPS, PPS and drop the SEI array.
        record.push_back(static_cast<uint8_t>(0x80 | type));
        record.insert(record.end(), {0, 1, 0, static_cast<uint8_t>(unit.size())});
        record.insert(record.end(), unit.begin(), unit.end());
    }
    Mp4VideoConfig config;
    ASSERT_TRUE(ParseHevcConfig(record.data(), record.size(), &config));
    EXPECT_EQ(config.lengthSize, 4);
    EXPECT_EQ(config.parameterSets, AnnexB({vps, sps, pps}));
    for (size_t cut = 0; cut < record.size(); ++cut) {
        Mp4VideoConfig partial;
        EXPECT_FALSE(ParseHevcConfig(record.data(), cut, &partial)) << cut;
    }
}

TEST(AacAdtsTest, AudioSpecificConfigsAndTheHeadersBuiltFromThem) {
    struct Case {
        const char* name;
        Bytes asc;
        bool ok;
        int objectType, rateIndex, channels, rate;
    };
    const std::vector<Case> cases = {
        {"LC 44.1 kHz stereo", {0x12, 0x10}, true, 2, 4, 2, 44100},
        {"LC 16 kHz mono", {0x14, 0x08}, true, 2, 8, 1, 16000},
        {"LC 8 kHz mono", {0x15, 0x88}, true, 2, 11, 1, 8000},
        {"HE-AAC: the LC core at 24 kHz", {0x2B, 0x11, 0x88, 0x00}, true, 2, 6, 2, 24000},
        {"explicit rate of the table", {0x17, 0x80, 0x1F, 0x40, 0x08}, true, 2, 8, 1, 16000},
        {"explicit rate outside the table", {0x17, 0x80, 0x1F, 0x40, 0x88}, false, 0, 0, 0, 0},
        {"cut short", {0x12}, false, 0, 0, 0, 0},
        {"empty", {}, false, 0, 0, 0, 0},
        {"ER AAC-LD cannot be named by ADTS", {0xB8, 0x88}, false, 0, 0, 0, 0},
        {"reserved rate index", {0x16, 0x88}, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AacConfig config;
        ASSERT_EQ(ParseAudioSpecificConfig(c.asc.data(), c.asc.size(), &config), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(config.objectType, c.objectType);
        EXPECT_EQ(config.rateIndex, c.rateIndex);
        EXPECT_EQ(config.channelConfig, c.channels);
        EXPECT_EQ(config.sampleRate, c.rate);

        uint8_t h[7];
        // A 300-byte payload must give a header whose frame length counts the 7 header bytes as
        // well: 300 + 7 = 307.
        ASSERT_TRUE(BuildAdtsHeader(config, 300, h));
        EXPECT_EQ(h[0], 0xFF);
        EXPECT_EQ(h[1] & 0xF6, 0xF0);  // sync, MPEG-4, layer 0
        EXPECT_EQ(h[1] & 1, 1);        // no CRC
        EXPECT_EQ((h[2] >> 6) + 1, c.objectType);
        EXPECT_EQ((h[2] >> 2) & 0x0F, c.rateIndex);
        EXPECT_EQ(((h[2] & 1) << 2) | (h[3] >> 6), c.channels);
        // The 13-bit frame length is spread over the low two bits of h[3], all of h[4] and the top
        // three bits of h[5].
        EXPECT_EQ(((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5), 307);
    }
}

TEST(AacAdtsTest, FramesTooLargeForAHeaderAndFormatsWithoutARecord) {
    AacConfig config;
    // AacConfigFromFormat builds a configuration from a rate and channel count alone; 48000 Hz
    // maps to rate index 3.
    ASSERT_TRUE(AacConfigFromFormat(48000, 2, &config));
    EXPECT_EQ(config.rateIndex, 3);
    EXPECT_EQ(config.channelConfig, 2);
    uint8_t h[7];
    // The largest payload allowed is kAdtsMaxFrame minus the header size, and one byte more must
    // be refused.
    EXPECT_TRUE(BuildAdtsHeader(config, kAdtsMaxFrame - kAdtsHeaderSize, h));
    EXPECT_FALSE(BuildAdtsHeader(config, kAdtsMaxFrame - kAdtsHeaderSize + 1, h));
    // A rate outside the table, zero channels and nine channels are all rejected.
    EXPECT_FALSE(AacConfigFromFormat(12345, 1, &config));
    EXPECT_FALSE(AacConfigFromFormat(16000, 0, &config));
    EXPECT_FALSE(AacConfigFromFormat(16000, 9, &config));
}

TEST(Mp4TrackTest, TimesInTrackUnitsAndSyncSampleLookUp) {
    Mp4Track track;
    track.codec = Mp4Codec::kH264;
    track.timeScale = 90000;
    EXPECT_EQ(track.MicrosToUnits(10000000), 900000);
    EXPECT_EQ(track.UnitsToMs(900000), 10000);
    // Negative times give 0 ms.
    EXPECT_EQ(track.UnitsToMs(-3600), 0);
    // 3599 units are 39.99 ms, and the result is rounded down to 39.
    EXPECT_EQ(track.UnitsToMs(3599), 39);  // whole milliseconds, rounded down
    // UINT64_MAX microseconds × 90000 / 1000000 is about 1.66 × 10^18, which fits in 64 bits,
    // though multiplying first would overflow.
    EXPECT_EQ(track.MicrosToUnits(UINT64_MAX), 1660206966633859645);  // no overflow on the way
    track.timeScale = 4000000000u;
    // With a scale of 4000000000 the result would exceed INT64_MAX, so it is clamped to that
    // value.
    EXPECT_EQ(track.MicrosToUnits(UINT64_MAX), INT64_MAX);
    track.timeScale = 90000;

    // Frames every 3600 units, sync samples at 0, 10 and 20.
    for (int i = 0; i < 25; ++i)
        track.samples.push_back(Mp4Sample{0, 10, i * 3600, i % 10 == 0});
    const std::vector<std::pair<int64_t, int64_t>> lookups = {
        {0, 0}, {3599, 0}, {36000, 10}, {35999, 0}, {72000 + 1, 20}, {INT64_MAX, 20}, {-1, -1},
    };
    for (const auto& [units, sample] : lookups)
        EXPECT_EQ(track.SyncSampleAtOrBefore(units), sample) << units;
}

// Top-level boxes for the movie header walk.
Bytes Box(const char* type, const Bytes& body) {
    // The 32-bit size is written big-endian and counts the 8-byte size-and-type header.
    const uint32_t size = static_cast<uint32_t>(body.size() + 8);
    Bytes b(size);
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<uint8_t>(size >> (24 - 8 * i));
        b[4 + i] = static_cast<uint8_t>(type[i]);
    }
    std::copy(body.begin(), body.end(), b.begin() + 8);
    return b;
}

Bytes Mvhd(int version, uint64_t creation) {
    // After the version byte and three flag bytes, the creation time is written in 8 bytes for
    // version 1 and in 4 otherwise, and the body is then padded to 112 or 100 bytes.
    Bytes body = {static_cast<uint8_t>(version), 0, 0, 0};
    int width = version == 1 ? 8 : 4;
    for (int i = width - 1; i >= 0; --i)
        body.push_back(static_cast<uint8_t>(creation >> (8 * i)));
    body.resize(version == 1 ? 112 : 100, 0);
    return Box("mvhd", body);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(Mp4MovieHeaderTest, CreationTimeFromTheMovieHeaderOrNone) {
    const uint64_t t = 3793162200;  // 2024-03-15 10:30:00 UTC since 1904
    const Bytes ftyp = Box("ftyp", {'i', 's', 'o', 'm', 0, 0, 2, 0});
    const Bytes mdat = Box("mdat", Bytes(64, 0xAB));
    // A size field of 1 means a 64-bit size follows the type; here it is 32, the whole box.
    Bytes largeMdat = {0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0, 0, 0, 0, 0, 0, 32};
    largeMdat.resize(32, 0);
    // A size of 0xFFFFFFFF runs past the end of the file, so the walk must stop and find nothing,
    // even though a valid movie box follows.
    Bytes hostile = {0xFF, 0xFF, 0xFF, 0xFF, 'f', 'r', 'e', 'e'};
    // A size of 4 is smaller than the 8-byte header, which also stops the walk.
    Bytes tiny = {0, 0, 0, 4, 'f', 'r', 'e', 'e'};
    // A size of 0 means the box runs to the end of the file, so no movie box can follow it.
    Bytes toEnd = {0, 0, 0, 0, 'm', 'd', 'a', 't', 1, 2, 3};

    struct Case {
        const char* name;
        Bytes file;
        bool found;
        uint64_t time;
    };
    Bytes cutMoov = Cat({ftyp, Box("moov", Mvhd(0, t))});
    // The version 0 movie header box is 108 bytes; cutting 80 bytes off the end of the file still
    // leaves its first bytes, and with them the creation time.
    cutMoov.resize(cutMoov.size() - 80);  // the creation time is still inside
    const std::vector<Case> cases = {
        {"version 0", Cat({ftyp, mdat, Box("moov", Mvhd(0, t))}), true, t},
        {"version 1", Cat({ftyp, Box("moov", Mvhd(1, t))}), true, t},
        {"after a 64-bit sized box", Cat({ftyp, largeMdat, Box("moov", Mvhd(0, t))}), true, t},
        {"zero creation time", Cat({ftyp, Box("moov", Mvhd(0, 0))}), true, 0},
        {"truncated movie box", cutMoov, true, t},
        {"no movie header", Cat({ftyp, Box("moov", Box("trak", {}))}), false, 0},
        {"no movie box", Cat({ftyp, mdat}), false, 0},
        {"box claiming 4 GB", Cat({ftyp, hostile, Box("moov", Mvhd(0, t))}), false, 0},
        {"box smaller than its header", Cat({ftyp, tiny, Box("moov", Mvhd(0, t))}), false, 0},
        {"last box runs to the end", Cat({ftyp, toEnd}), false, 0},
        {"movie header cut inside its time",
         Cat({ftyp, Box("moov", Bytes{0, 0, 0, 16, 'm', 'v', 'h', 'd', 1, 0, 0, 0, 0, 0, 0, 0})}),
         false, 0},
        {"empty file", {}, false, 0},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file("movie.mp4");
        ASSERT_TRUE(testsupport::WriteFileBytes(path, c.file));
        ReadOnlyFile file;
        ASSERT_TRUE(file.Open(path));
        // The time starts at 99, and every not-found case expects 0, so a failed search also
        // resets the output.
        uint64_t time = 99;
        EXPECT_EQ(ReadMovieCreationTime(file, &time), c.found);
        EXPECT_EQ(time, c.time);
    }
}

// A fragmented movie of one track whose sample table counts `tableSamples` samples, and one
// fragment run of a sample shown 2 units after its decode time.
Bytes FragmentedMovie(uint32_t tableSamples) {
    // The lambda writes a 32-bit value big-endian.
    const auto be32 = [](uint32_t v) {
        return Bytes{static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                     static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    };
    const Bytes fullBox(4, 0);  // version 0, no flags
    // The track ID 1 follows the version and flags and the two 4-byte time fields.
    const Bytes tkhd = Box("tkhd", Cat({fullBox, Bytes(8, 0), be32(1), Bytes(68, 0)}));
    // The media time scale is 1000 units per second.
    const Bytes mdhd = Box("mdhd", Cat({fullBox, Bytes(8, 0), be32(1000), Bytes(8, 0)}));
    // A sample size of 0 followed by the sample count gives the table `tableSamples` entries.
    const Bytes stsz = Box("stsz", Cat({fullBox, be32(0), be32(tableSamples)}));
    const Bytes trak =
        Box("trak", Cat({tkhd, Box("mdia", Cat({mdhd, Box("minf", Box("stbl", stsz))}))}));
    // Track 1's fragment defaults are description 1, duration 40, size 0 and flags 0.
    const Bytes trex = Box("trex", Cat({fullBox, be32(1), be32(1), be32(40), be32(0), be32(0)}));
    const Bytes moov = Box("moov", Cat({trak, Box("mvex", trex)}));
    const Bytes tfhd = Box("tfhd", Cat({fullBox, be32(1)}));
    const Bytes tfdt = Box("tfdt", Cat({fullBox, be32(0)}));
    // Runs with a composition offset per sample.
    const Bytes trun = Box("trun", Cat({be32(0x000800), be32(1), be32(2)}));
    return Cat({Box("ftyp", {'i', 's', 'o', '6', 0, 0, 0, 0}), moov,
                Box("moof", Box("traf", Cat({tfhd, tfdt, trun})))});
}

TEST(Mp4TrackTimingTest, FragmentRunsFollowTheSampleTableUnlessItCountsTooManySamples) {
    struct Case {
        const char* name;
        uint32_t tableSamples;
        bool usable;
    };
    const Case cases[] = {{"empty table", 0, true},
                          {"three samples in the table", 3, true},
                          {"more samples than are played", 5000, false},
                          {"hostile count", 0xFFFFFFF0u, false}};
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("fragmented.mp4");
        ASSERT_TRUE(testsupport::WriteFileBytes(path, FragmentedMovie(c.tableSamples)));
        ReadOnlyFile file;
        ASSERT_TRUE(file.Open(path));
        const std::vector<Mp4TrackTiming> tracks = ReadMp4TrackTimings(file, 1000);
        ASSERT_EQ(tracks.size(), 1u);
        const Mp4TrackTiming& t = tracks[0];
        EXPECT_EQ(t.compositionUsable, c.usable);
        if (c.usable) {
            // The table's samples at their decode times, then the run's sample.
            std::vector<int32_t> offsets(c.tableSamples, 0);
            offsets.push_back(2);
            EXPECT_EQ(t.compositionOffsets, offsets);
            // fragmentStart is the index of the first fragment sample, just after the table's
            // samples, and that run starts at decode time 0.
            EXPECT_EQ(t.fragmentStart, c.tableSamples);
            EXPECT_EQ(t.fragmentDecodeTimes, std::vector<int64_t>{0});
        } else {
            EXPECT_LE(t.compositionOffsets.size(), 1000u);
        }
    }
}

}  // namespace
