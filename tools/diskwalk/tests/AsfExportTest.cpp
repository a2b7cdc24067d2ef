// The writer table: time stamps, streams and slots, stream parameters, status records.
#include <gtest/gtest.h>

#include <cstring>

#include "AsfExport.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

// Frame times in the cases are microsecond offsets from T; the stamps they expect are in
// milliseconds, so 40000 µs becomes 40.
constexpr uint64_t T = 1714637742000000ull;  // 2024-05-02 08:15:42

// The case names give the types: 1 is a key frame, 0 another video frame, 3 sound and 5
// information; other types are refused.
struct Frame {
    uint32_t type;
    int64_t offsetUs;  // from T
    int result;        // -1 refused, 0 written
    uint64_t stamp;    // the slot's last stamp afterwards (for written frames)
};

struct StampCase {
    std::string name;
    std::vector<Frame> frames;
};

void PrintTo(const StampCase& c, std::ostream* os) {
    *os << c.name;
}

class StampTest : public ::testing::TestWithParam<StampCase> {};

// A writer for `slot` with the parameters of an empty information.
int Create(CAsfExport* ex, uint32_t slot, const std::string& path) {
    // sizeCode 2 is one of the codes the parameter test checks; the status block and its size come
    // straight from GetStreamParams.
    DiskRecordInfo info{};
    info.sizeCode = 2;
    AsfVideoParams v;
    AsfAudioParams a;
    uint8_t block[kStatusBlockSize];
    uint32_t size = 0;
    GetStreamParams(info, &v, &a, block, &size);
    return ex->CreateWriter(slot, path.c_str(), v, a, block, size);
}

TEST_P(StampTest, StampsFollowTheFirstKeyFrame) {
    TempDir dir;
    CAsfExport* ex = CAsfExport::GetInstance();
    ASSERT_NE(nullptr, ex);
    ASSERT_EQ(0, Create(ex, 3, dir.file("s.asf")));
    const uint8_t data[68] = {1, 2, 3};
    for (size_t i = 0; i < GetParam().frames.size(); ++i) {
        const Frame& f = GetParam().frames[i];
        // The header fields are time, type, channel and length. Channel 3 matches the writer's
        // slot, and the length stays at 24 for every frame.
        DiskFrameHeader h{static_cast<uint64_t>(static_cast<int64_t>(T) + f.offsetUs), f.type, 3,
                          24};
        EXPECT_EQ(f.result, ex->WriteFrame(h, data)) << "frame " << i;
        if (f.result == 0) {
            EXPECT_EQ(f.stamp, ex->LastStamp(3)) << "frame " << i;
        }
    }
    EXPECT_EQ(0, ex->CloseWriter(3));
}

// Stamps count milliseconds from the first key frame. A frame that would not pass the slot's last
// stamp gets last + 5 instead, except while the last stamp is still 0. Example: after 80, a frame
// at 60 ms gets 85, then one at 120 ms gets 120. A frame at 999 µs truncates to 0 and stays 0.
INSTANTIATE_TEST_SUITE_P(
    Table, StampTest,
    ::testing::Values(
        StampCase{"sound before the first key frame is dropped",
                  {{3, -40000, -1, 0}, {0, -20000, -1, 0}, {5, 0, -1, 0}, {1, 0, 0, 0}}},
        StampCase{"a repeated time above 0 gets 5 more",
                  {{1, 0, 0, 0}, {0, 40000, 0, 40}, {0, 40000, 0, 45}}},
        StampCase{"the first key frame's time gives 0 again while the last stamp is 0",
                  {{1, 0, 0, 0}, {0, 0, 0, 0}, {2, 999, 0, 0}}},
        StampCase{"40 ms later gives 40 and sound after it 45",
                  {{1, 0, 0, 0}, {0, 40000, 0, 40}, {3, 40000, 0, 45}}},
        StampCase{"a time before the first key frame gives 5 more",
                  {{1, 0, 0, 0}, {0, 80000, 0, 80}, {0, -1000, 0, 85}}},
        StampCase{"a time below the last stamp gives 5 more",
                  {{1, 0, 0, 0}, {0, 80000, 0, 80}, {0, 60000, 0, 85}, {0, 120000, 0, 120}}},
        StampCase{"sound and status follow 5 ms apart",
                  {{1, 0, 0, 0}, {5, 0, 0, 5}, {3, 0, 0, 10}, {3, 0, 0, 15}, {0, 40000, 0, 40}}},
        StampCase{"types other than video, sound and information are refused",
                  {{1, 0, 0, 0}, {4, 0, -1, 0}, {9, 0, -1, 0}, {0, 40000, 0, 40}}},
        StampCase{"a later key frame keeps the spacing", {{1, 0, 0, 0}, {1, 1000000, 0, 1000}}}),
    [](const ::testing::TestParamInfo<StampCase>& info) {
        // Each readable case name becomes the suffix of its test's name.
        return testsupport::CaseName(info.param.name);
    });

TEST(AsfExportSlots, SlotsAreBoundedAndNeverOverwrite) {
    TempDir dir;
    CAsfExport* ex = CAsfExport::GetInstance();
    // Slots 32 and 200 are refused while 7 is accepted, and a refused create leaves no file
    // behind.
    EXPECT_EQ(-1, Create(ex, 32, dir.file("a.asf")));
    EXPECT_EQ(-1, Create(ex, 200, dir.file("a.asf")));
    EXPECT_FALSE(testsupport::FileDigest(dir.file("a.asf")));
    DiskFrameHeader key{T, 1, 32, 3};
    // Frames for a slot that is out of range, or that has no writer, are refused with -1, and so
    // is closing such a slot.
    EXPECT_EQ(-1, ex->WriteFrame(key, reinterpret_cast<const uint8_t*>("abc")));
    key.channel = 7;  // a slot without writer
    EXPECT_EQ(-1, ex->WriteFrame(key, reinterpret_cast<const uint8_t*>("abc")));
    EXPECT_EQ(-1, ex->CloseWriter(7));
    EXPECT_EQ(-1, ex->CloseWriter(32));

    testsupport::WriteFileText(dir.file("taken.asf"), "keep");
    // An existing file is never replaced: the create returns HALVOR_E_EXISTS and the old content
    // stays.
    EXPECT_EQ(HALVOR_E_EXISTS, Create(ex, 7, dir.file("taken.asf")));
    EXPECT_EQ("keep", testsupport::ReadFileText(dir.file("taken.asf")));
    ASSERT_EQ(0, Create(ex, 7, dir.file("b.asf")));
    // A slot with an open writer refuses a second create until it is closed, and a second close
    // returns -1.
    EXPECT_EQ(-1, Create(ex, 7, dir.file("c.asf")));
    EXPECT_EQ(0, ex->CloseWriter(7));
    EXPECT_EQ(-1, ex->CloseWriter(7));
}

TEST(AsfExportParams, PictureSizeAndStreamValuesComeFromTheInformation) {
    struct Case {
        uint8_t code;
        uint32_t width, height;
    };
    for (const Case& c :
         {Case{0, 704, 576}, Case{1, 704, 288}, Case{2, 352, 288}, Case{3, 1280, 720},
          Case{4, 1280, 720}, Case{5, 1920, 1080}, Case{6, 1280, 720}, Case{255, 1280, 720}}) {
        DiskRecordInfo info{};
        info.sizeCode = c.code;
        info.frameRate = 12;
        info.audioCoding = 1;
        info.videoBitRate = 384000;
        AsfVideoParams v;
        AsfAudioParams a;
        uint8_t block[kStatusBlockSize];
        std::memset(block, 0xEE, sizeof block);
        uint32_t size = 0;
        EXPECT_EQ(0, GetStreamParams(info, &v, &a, block, &size));
        EXPECT_EQ(c.width, v.width) << int(c.code);
        EXPECT_EQ(c.height, v.height) << int(c.code);
        EXPECT_EQ(0u, v.codec);
        EXPECT_EQ(16u, v.bitCount);
        EXPECT_EQ(384000u, v.bitRate);
        EXPECT_EQ(12u, v.frameRate);
        EXPECT_EQ(1u, v.planes);
        EXPECT_EQ(1u, a.channels);
        EXPECT_EQ(1u, a.codec);
        EXPECT_EQ(8000u, a.sampleRate);
        EXPECT_EQ(2000u, a.bytesPerSecond);
        EXPECT_EQ(1, a.blockAlign);
        EXPECT_EQ(100u, size);
        EXPECT_EQ(std::vector<uint8_t>(100, 0), std::vector<uint8_t>(block, block + 100));
    }
}

std::vector<uint8_t> Info(uint32_t subType, size_t length) {
    // Byte i holds 0x40 + i, so every copied output byte shows its source offset; for example,
    // 0x4A came from input byte 10. The first four bytes are then overwritten with the sub-type in
    // host byte order.
    std::vector<uint8_t> d(length);
    for (size_t i = 0; i < length; ++i)
        d[i] = static_cast<uint8_t>(0x40 + i);
    if (length >= 4)
        std::memcpy(d.data(), &subType, 4);
    return d;
}

int Convert(AsfStatusRecord* record, const std::vector<uint8_t>& data, uint8_t* out,
            uint64_t time = T) {
    // An information frame (type 5) on channel 0 whose length is the data size; the time defaults
    // to T.
    DiskFrameHeader h{time, 5, 0, static_cast<uint32_t>(data.size())};
    return ConvertInfoFrame(record, h, data.data(), out);
}

TEST(AsfStatusRecordTest, SubTypesFillTheirOffsets) {
    AsfStatusRecord record{};
    uint8_t out[68];
    // Sub-type 1: 24 bytes, head 3 and 12, bytes 4 to 11 and 20 to 23 zero.
    std::memset(out, 0xCC, sizeof out);
    // 18 bytes of sub-type 1 give the 24-byte short form, and bytes 0x4A to 0x51 at out[12..19]
    // are input bytes 10 to 17.
    ASSERT_EQ(24, Convert(&record, Info(1, 18), out));
    EXPECT_EQ(std::vector<uint8_t>({0x03, 0, 0x0C, 0}), std::vector<uint8_t>(out, out + 4));
    EXPECT_EQ(std::vector<uint8_t>(8, 0), std::vector<uint8_t>(out + 4, out + 12));
    EXPECT_EQ(std::vector<uint8_t>({0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51}),
              std::vector<uint8_t>(out + 12, out + 20));
    EXPECT_EQ(std::vector<uint8_t>(4, 0), std::vector<uint8_t>(out + 20, out + 24));
    EXPECT_EQ(0xCC, out[24]);  // nothing past the short form

    // Sub-type 0 at 2040-01-15 12:00:05 (after 2038).
    ASSERT_EQ(68, Convert(&record, Info(0, 32), out, 2210241605ull * 1000000 + 123));
    // 32 bytes of sub-type 0 give all 68 bytes: input bytes 8 to 15 land at out[36..43] and bytes
    // 16 to 30 at out[44..58], and the time is written as a little-endian year followed by month,
    // day, hour, minute and second.
    EXPECT_EQ(std::vector<uint8_t>({0x1F, 0, 0x38, 0}), std::vector<uint8_t>(out, out + 4));
    EXPECT_EQ(0x4A, out[12]);  // the G-sensor values stay
    EXPECT_EQ(std::vector<uint8_t>({0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F}),
              std::vector<uint8_t>(out + 36, out + 44));
    EXPECT_EQ(std::vector<uint8_t>({0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
                                    0x5A, 0x5B, 0x5C, 0x5D, 0x5E}),
              std::vector<uint8_t>(out + 44, out + 59));
    EXPECT_EQ(0, out[59]);
    EXPECT_EQ(std::vector<uint8_t>({2040 & 0xFF, 2040 >> 8, 1, 15, 12, 0, 5, 0}),
              std::vector<uint8_t>(out + 60, out + 68));
    EXPECT_EQ(0, out[24]);  // no status yet

    // Sub-type 2 keeps what came before.
    ASSERT_EQ(68, Convert(&record, Info(2, 41), out));
    EXPECT_EQ(0x48, out[24]);
    EXPECT_EQ(std::vector<uint8_t>(6, 0), std::vector<uint8_t>(out + 25, out + 31));
    EXPECT_EQ(0x54, out[31]);
    EXPECT_EQ(0x68, out[32]);
    EXPECT_EQ(0, out[33]);
    EXPECT_EQ(std::vector<uint8_t>({0x64, 0x65}), std::vector<uint8_t>(out + 34, out + 36));
    EXPECT_EQ(0x4A, out[12]);
    EXPECT_EQ(0x50, out[44]);
    EXPECT_EQ(2040 & 0xFF, out[60]);
}

TEST(AsfStatusRecordTest, ShortAndUnknownFramesWriteNothing) {
    struct Case {
        uint32_t subType;
        size_t length;
    };
    // Each length is one byte short of a working one (17 against 18 for sub-type 1, 40 against 41
    // for sub-type 2), or 30 for sub-type 0, which is below the 32 that worked; 3 and 0xFFFFFFFF
    // are unknown sub-types.
    for (const Case& c : {Case{0, 3}, Case{1, 3}, Case{0, 30}, Case{1, 17}, Case{2, 40},
                          Case{3, 68}, Case{0xFFFFFFFF, 68}}) {
        AsfStatusRecord record{};
        uint8_t out[68];
        std::memset(out, 0xCC, sizeof out);
        EXPECT_EQ(0, Convert(&record, Info(c.subType, c.length), out))
            << c.subType << "/" << c.length;
        AsfStatusRecord zero{};
        // Comparing with a value-initialized record shows the refused frame changed no field, and
        // out[0] shows nothing was written.
        EXPECT_EQ(0, std::memcmp(&zero, &record, sizeof record));
        EXPECT_EQ(0xCC, out[0]);
    }
}

TEST(AsfStatusRecordTest, EachFileStartsFromAnEmptyRecord) {
    TempDir dir;
    CAsfExport* ex = CAsfExport::GetInstance();
    uint8_t out[68];
    ASSERT_EQ(0, Create(ex, 5, dir.file("1.asf")));
    ASSERT_EQ(68, Convert(ex->StatusRecord(5), Info(0, 32), out));
    ASSERT_EQ(0, ex->CloseWriter(5));
    ASSERT_EQ(0, Create(ex, 5, dir.file("2.asf")));
    // The second file's record starts empty, so out[44], 0x50 after sub-type 0 in a single record,
    // is 0 here.
    ASSERT_EQ(68, Convert(ex->StatusRecord(5), Info(2, 41), out));
    EXPECT_EQ(0u, ex->StatusRecord(5)->longitude);
    EXPECT_EQ(0, out[44]);
    ASSERT_EQ(0, ex->CloseWriter(5));
}

}  // namespace
