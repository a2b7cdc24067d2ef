// The pieces of the ".h264" reader on hand-made bytes: the record in front of a video frame,
// chunk tags, file names and the settings file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "DirList.h"
#include "FileSearchMaple.h"
#include "MapleConfig.h"
#include "MapleFileName.h"
#include "MapleInfoRecord.h"
#include "MapleLayout.h"
#include "MapleTestUtil.h"
#include "TestSupport.h"

namespace {

using mapletest::Val;

using testsupport::TempDir;

// Minutes come as a whole byte plus a fraction written with a stated digit count. south and west
// hold the hemisphere letters.
struct Coordinates {
    uint8_t latDegrees, latMinutes;
    uint32_t latFraction;
    uint8_t lonDegrees, lonMinutes;
    uint32_t lonFraction;
    uint8_t digits;
    char south, west;
};

// The defaults give a 44-byte record with status 'A'. Speed unit, speed and direction are fixed:
// the positions test expects raw 27099 back as direction 270 and 0xFE as -2.
std::vector<uint8_t> Record(const Coordinates& c, char status = 'A', size_t size = 44) {
    std::vector<uint8_t> r(size, 0);
    r[kMapleRecGpsStatus] = static_cast<uint8_t>(status);
    r[kMapleRecSpeedUnit] = 0xFE;  // -2
    StoreLE16(&r[kMapleRecSpeed], 4321);
    r[kMapleRecLatDegrees] = c.latDegrees;
    r[kMapleRecLatMinutes] = c.latMinutes;
    r[kMapleRecLonDegrees] = c.lonDegrees;
    r[kMapleRecLonMinutes] = c.lonMinutes;
    StoreLE32(&r[kMapleRecLatFraction], c.latFraction);
    StoreLE32(&r[kMapleRecLonFraction], c.lonFraction);
    StoreLE16(&r[kMapleRecDirection], 27099);
    r[kMapleRecSouth] = static_cast<uint8_t>(c.south);
    r[kMapleRecWest] = static_cast<uint8_t>(c.west);
    r[kMapleRecFractionDigits] = c.digits;
    return r;
}

// The GPS part sits first in block.parts. memcpy reads it without relying on the buffer's
// alignment.
GpsInfo GpsOf(const FrameInfoBlock& block) {
    GpsInfo gps;
    std::memcpy(&gps, block.parts, sizeof(gps));
    return gps;
}

struct FractionCase {
    uint32_t digits;
    uint8_t count;
    double expected;
};

// Where the count covers the value, it divides by ten to that power: 12 with 4 gives 0.0012. Where
// the value has more digits than the count (123456 with 4), or the count is 0 or 9, the value's
// own digit count is used: 7 with 9 gives 0.7.
TEST(MapleRecord, FractionOfAMinuteFollowsTheDigitCount) {
    const FractionCase cases[] = {
        {123456, 6, 0.123456}, {1234, 4, 0.1234},
        {12, 4, 0.0012},       {12, 6, 0.000012},
        {123456, 4, 0.123456}, {5, 5, 0.00005},
        {7, 9, 0.7},           {0, 5, 0.0},
        {99999, 0, 0.99999},   {4294967295u, 6, 0.4294967295},
    };
    for (const FractionCase& c : cases) {
        EXPECT_DOUBLE_EQ(MapleMinuteFraction(c.digits, c.count), c.expected)
            << c.digits << " with count " << int{c.count};
    }
}

// S and W negate. Degrees and minutes are combined without range checks: 200 and 255 give 200 +
// 255/60. The first case is 22 + 32.586/60, about 22.5431.
TEST(MapleRecord, PositionsInEveryHemisphereAndPast127Degrees) {
    struct Case {
        Coordinates c;
        double latitude, longitude;
    } cases[] = {
        {{22, 32, 586000, 114, 3, 474000, 6, 'N', 'E'}, 22 + 32.586 / 60, 114 + 3.474 / 60},
        {{33, 26, 9340, 70, 40, 1580, 4, 'S', 'W'}, -(33 + 26.934 / 60), -(70 + 40.158 / 60)},
        {{33, 52, 12800, 151, 12, 55800, 5, 'S', 'E'}, -(33 + 52.128 / 60), 151 + 12.558 / 60},
        {{40, 42, 768000, 179, 59, 999999, 6, 'N', 'W'}, 40 + 42.768 / 60, -(179 + 59.999999 / 60)},
        {{200, 255, 0, 255, 130, 0, 6, 'N', 'E'}, 200 + 255.0 / 60, 255 + 130.0 / 60},
    };
    for (const Case& k : cases) {
        const std::vector<uint8_t> r = Record(k.c);
        FrameInfoBlock block{};
        // 48 is the block length with only the GPS part, and the decoder returns it.
        ASSERT_EQ(DecodeMapleRecord(r.data(), r.size(), &block), 48u);
        const GpsInfo gps = GpsOf(block);
        EXPECT_EQ(Val(gps.valid), 1);
        EXPECT_NEAR(gps.latitude, k.latitude, 1e-9);
        EXPECT_NEAR(gps.longitude, k.longitude, 1e-9);
        EXPECT_EQ(Val(gps.speedUnit), -2);
        EXPECT_EQ(Val(gps.speed), 4321);
        EXPECT_EQ(Val(gps.direction), 270);
    }
}

TEST(MapleRecord, BlockWithoutAndWithGSensor) {
    std::vector<uint8_t> r = Record({22, 30, 0, 114, 0, 0, 6, 'N', 'E'});
    FrameInfoBlock block{};
    ASSERT_EQ(DecodeMapleRecord(r.data(), r.size(), &block), 48u);
    EXPECT_EQ(Val(block.flags), FRAMEINFO_GPS);
    EXPECT_EQ(Val(block.length), 48);

    // The axes are signed bytes (0x81 reads as -127). They are only decoded once the present byte
    // is set, which adds a 24-byte part: 48 + 24 = 72.
    r[kMapleRecGSensor] = 0x81;  // -127
    r[kMapleRecGSensor + 1] = 0x05;
    r[kMapleRecGSensor + 2] = 0xFF;  // -1
    r[kMapleRecGSensorPresent] = 1;
    ASSERT_EQ(DecodeMapleRecord(r.data(), r.size(), &block), 72u);
    EXPECT_EQ(Val(block.flags), FRAMEINFO_GPS | FRAMEINFO_GSENSOR);
    EXPECT_EQ(Val(block.length), 72);
    GSensorInfo g;
    std::memcpy(&g, block.parts + sizeof(GpsInfo), sizeof(g));
    EXPECT_EQ(Val(g.x), -127);
    EXPECT_EQ(Val(g.y), 5);
    EXPECT_EQ(Val(g.z), -1);
    EXPECT_EQ(Val(g.divisor), 0);
}

TEST(MapleRecord, NoFixGivesAnInvalidGpsPartWithNothingElse) {
    // Status 'V' zeroes the position and speed even though coordinates are filled in.
    const std::vector<uint8_t> r = Record({22, 30, 5, 114, 1, 5, 6, 'S', 'W'}, 'V');
    FrameInfoBlock block{};
    ASSERT_EQ(DecodeMapleRecord(r.data(), r.size(), &block), 48u);
    const GpsInfo gps = GpsOf(block);
    EXPECT_EQ(Val(gps.valid), 0);
    EXPECT_EQ(Val(gps.latitude), 0.0);
    EXPECT_EQ(Val(gps.longitude), 0.0);
    EXPECT_EQ(Val(gps.speed), 0);
}

TEST(MapleRecord, ShortRecordsAreNotRead) {
    const std::vector<uint8_t> r = Record({22, 30, 5, 114, 1, 5, 6, 'N', 'E'});
    FrameInfoBlock block{};
    block.flags = 0x5A5A;
    uint32_t distance = 7;
    // Every size below 44 is refused by both functions. The sentinels 0x5A5A and 7 show nothing is
    // written on refusal, and a null record is refused too.
    for (size_t size : {size_t{0}, size_t{1}, size_t{36}, size_t{43}}) {
        EXPECT_EQ(DecodeMapleRecord(r.data(), size, &block), 0u) << size;
        EXPECT_FALSE(MapleRecordBackDistance(r.data(), size, &distance)) << size;
    }
    EXPECT_EQ(Val(block.flags), 0x5A5A);
    EXPECT_EQ(distance, 7u);
    EXPECT_EQ(DecodeMapleRecord(nullptr, 44, &block), 0u);
}

TEST(MapleLayout, ChunkTags) {
    struct Case {
        const char tag[5];
        MapleChunkKind kind;
    } cases[] = {
        {"00ip", MapleChunkKind::kKeyFrame}, {"?0ip", MapleChunkKind::kKeyFrame},
        {"01ip", MapleChunkKind::kFrame},    {"51ip", MapleChunkKind::kFrame},
        {"00aa", MapleChunkKind::kAudio},    {"?3aa", MapleChunkKind::kAudio},
        {"@0ip", MapleChunkKind::kNone},     {"02ip", MapleChunkKind::kNone},
        {"/0ip", MapleChunkKind::kNone},     {"0@aa", MapleChunkKind::kNone},
        {"00ab", MapleChunkKind::kNone},     {"00IP", MapleChunkKind::kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapleChunkKindOf(LoadLE32(reinterpret_cast<const uint8_t*>(c.tag))), c.kind)
            << c.tag;
    }
}

TEST(MapleLayout, ChunkHeadersNeedTheirWholeHeader) {
    uint8_t video[24] = {'3', '1', 'i', 'p'};
    StoreLE32(video + 8, 0xFFFFFFFF);
    StoreLE16(video + 12, 0xFFFF);
    StoreLE64(video + 16, 0x0102030405060708ull);
    MapleChunk chunk;
    // A video header needs all 24 bytes and an audio header 8. The video total is 24 + 65535 +
    // 4294967295 = 4295032854, past 32 bits. The audio length 0x140 gives 8 + 320 = 328.
    EXPECT_FALSE(ParseMapleChunk(video, 23, 0x10000, &chunk));
    ASSERT_TRUE(ParseMapleChunk(video, 24, 0x10000, &chunk));
    EXPECT_EQ(chunk.kind, MapleChunkKind::kFrame);
    EXPECT_EQ(chunk.time, 0x0102030405060708ull);
    // Lengths add up in 64 bits.
    EXPECT_EQ(chunk.Total(), 24ull + 0xFFFF + 0xFFFFFFFFull);

    uint8_t audio[8] = {'1', '2', 'a', 'a', 0x40, 0x01};
    EXPECT_FALSE(ParseMapleChunk(audio, 7, 0x10000, &chunk));
    ASSERT_TRUE(ParseMapleChunk(audio, 8, 0x10000, &chunk));
    EXPECT_EQ(chunk.kind, MapleChunkKind::kAudio);
    EXPECT_EQ(chunk.Total(), 8u + 0x140);
}

TEST(MapleLayout, ModelNamesIgnoreCaseButNotOtherText) {
    struct Case {
        const char* text;
        bool accepted;
    } cases[] = {
        {"PLV_RDR_41ZZ", true},
        {"plv_rdr_41zz", true},
        {"Plv_Cam_58zZ", true},
        {"PLV_RDR_41Z", false},
        {"PLV_RDR_41ZZ ", false},
        {"PLV_CAM_41ZZ", false},
        {"", false},
    };
    // The field is zero-padded to 40 bytes. Matching ignores case but needs the whole text, so a
    // trailing space, a shorter name or CAM with the recorder's suffix fails.
    for (const Case& c : cases) {
        uint8_t field[40] = {};
        std::memcpy(field, c.text, std::strlen(c.text));
        EXPECT_EQ(IsMapleModel(field, sizeof(field)), c.accepted) << c.text;
    }
    // Without a terminating zero the text ends with the field.
    const char* exact = "PLV_CAM_58ZZ";
    EXPECT_TRUE(IsMapleModel(reinterpret_cast<const uint8_t*>(exact), 12));
    EXPECT_FALSE(IsMapleModel(reinterpret_cast<const uint8_t*>(exact), 11));
}

TEST(MapleFileNames, NamesChannelsEventsAndTimes) {
    struct Case {
        const char* path;
        bool accepted;
        int channel = 0;  // -100: none
        bool event = false;
        int hour = -1, minute = 0, second = 0;  // hour -1: no time
        int stream = 0;
    } cases[] = {
        {"/a/RDR-01-140830-000001-000a00.h264", true, 0, false, 14, 8, 30, 1},
        {"c:\\x\\CAM-03-235959-000002-000b10.h264", true, 2, true, 23, 59, 59, 2},
        {"d/RDR-09-000000-999999-000`20.h264", true, 8, true, 0, 0, 0, 0},
        {"d/RDR-00-0  5 7-000001-000A00.h264", true, -1, false, 0, 5, 7, 25},
        {"d/RDR-0x-246000-000001-000\x7f"
         "00.h264",
         true, -100, false, -1, 0, 0, 30},
        {"d/RDR-01-1408xx-000001-000a00.h264", true, 0, false, -1, 0, 0, 1},
        {"RDR-01-140830-000001-000a00.h264", false},
        {"d/RDR-01-140830-000001-000a00.h265x", false},
        {"d/RDR_01-140830-000001-000a00.h264", false},
        {"d/RDR-01-140830-000001-000a0.h264", false},
        {"d/", false},
    };
    // A bare name or a lone directory is refused, and a backslash counts as a separator. Accepted
    // names come back as a 32-character pointer. Channel "01" maps to 0, "00" to -1 and "0x" to
    // none (marked -100). A time with spaces still reads; "1408xx" gives no time. GetFileChannel
    // returns 1 for every accepted case.
    CFileSearchMaple search;
    for (const Case& c : cases) {
        const char* name = search.CheckFileName(c.path);
        EXPECT_EQ(name != nullptr, c.accepted) << c.path;
        if (!c.accepted)
            continue;
        EXPECT_EQ(std::strlen(name), 32u);
        std::vector<int> channels;
        search.GetFileChannels(c.path, &channels);
        if (c.channel == -100) {
            EXPECT_TRUE(channels.empty()) << c.path;
        } else {
            ASSERT_EQ(channels.size(), 1u) << c.path;
            EXPECT_EQ(channels[0], c.channel) << c.path;
        }
        EXPECT_EQ(search.IsEventFile(c.path), c.event ? 1 : 0) << c.path;
        SYSTEMTIME t{};
        EXPECT_EQ(MapleNameTimeOfDay(c.path, &t), c.hour >= 0) << c.path;
        if (c.hour >= 0) {
            EXPECT_EQ(t.wHour, c.hour);
            EXPECT_EQ(t.wMinute, c.minute);
            EXPECT_EQ(t.wSecond, c.second);
        }
        int stream = 0;
        EXPECT_EQ(search.GetFileChannel(c.path, &stream), 1);
        EXPECT_EQ(stream, c.stream) << c.path;
    }
}

// Counting before and after a call catches a descriptor the call left open.
size_t OpenDescriptors() {
    std::vector<DirEntry> entries;
    ListDirectory("/proc/self/fd", "*", &entries);
    return entries.size();
}

class MapleConfigFile : public ::testing::Test {
protected:
    // Each call writes the text fresh, then checks that reading it left no descriptor open and no
    // byte changed.
    int Flag(const std::string& text) {
        const std::string path = dir.file("config.ini");
        EXPECT_TRUE(testsupport::WriteFileText(path, text));
        const uint64_t digest = testsupport::FileDigest(path);
        const size_t open = OpenDescriptors();
        const int flag = CMapleConfig::ReadAudioFlag(path);
        EXPECT_EQ(OpenDescriptors(), open) << "the settings file stayed open";
        EXPECT_EQ(testsupport::FileDigest(path), digest) << "the settings file changed";
        return flag;
    }
    TempDir dir;
};

TEST_F(MapleConfigFile, AudioTypeWhereverTheFileHasIt) {
    // The key is found in any section, in any case, with spaces around '='. Any number other than
    // zero, including -3, 7 or one too long for an int, reads as 1. Zero, empty, non-numeric,
    // commented or other keys read as 0, as do a missing file and a directory.
    EXPECT_EQ(Flag("AudioType=1\r\n"), 1);
    EXPECT_EQ(Flag("[CONFIG]\r\nAudioType=1\r\n"), 1);
    EXPECT_EQ(Flag("[A]\nx=2\n[B]\naudiotype = 7\n"), 1);
    EXPECT_EQ(Flag("AudioType=-3"), 1);
    EXPECT_EQ(Flag("AudioType=99999999999999999999"), 1);
    EXPECT_EQ(Flag("AudioType=0\r\n"), 0);
    EXPECT_EQ(Flag("AudioType=\r\n"), 0);
    EXPECT_EQ(Flag("AudioType=x1\r\n"), 0);
    EXPECT_EQ(Flag("; AudioType=1\r\n"), 0);
    EXPECT_EQ(Flag("Audio=1\r\n"), 0);
    EXPECT_EQ(Flag(""), 0);
    EXPECT_EQ(CMapleConfig::ReadAudioFlag(dir.file("missing.ini")), 0);
    EXPECT_EQ(CMapleConfig::ReadAudioFlag(dir.path()), 0);
}

}  // namespace
