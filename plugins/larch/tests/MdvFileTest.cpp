// The file library on written and hand-altered recordings: open, the bounded index, reads,
// resynchronisation and seeks.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "ByteReader.h"
#include "MdvFile.h"
#include "MdvTestFiles.h"

using namespace mdvrec;
using mdvtest::Write;

namespace {

// Two channels, 30 frames with key frames every 10, and no GPS, G-sensor or audio, so the index is
// expected to hold six key-frame entries.
MdvRecordingPlan TwoChannels() {
    MdvRecordingPlan plan;
    plan.channelMask = 0x03;
    plan.frames = 30;
    plan.gop = 10;
    plan.gps = false;
    plan.gsensor = false;
    plan.audioMask = 0;
    return plan;
}

// Opens in mode 0 and reports a failure through EXPECT. It still returns the pointer, possibly
// null, for the caller to check.
std::unique_ptr<MdvFile> Opened(const std::string& path) {
    std::unique_ptr<MdvFile> s;
    EXPECT_EQ(MdvOpen(&s, path.c_str(), 0), 0);
    return s;
}

// Rewrites the whole file with size bytes replaced at offset at. If the patch would run past the
// end, ASSERT_LE returns from Patch without writing anything.
void Patch(const std::string& path, size_t at, const void* data, size_t size) {
    std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    ASSERT_LE(at + size, bytes.size());
    std::memcpy(&bytes[at], data, size);
    ASSERT_TRUE(testsupport::WriteFileBytes(path, bytes));
}

// Stores the value in little-endian order through StoreLE32 before patching it in.
void Patch32(const std::string& path, size_t at, uint32_t value) {
    uint8_t raw[4];
    StoreLE32(raw, value);
    Patch(path, at, raw, sizeof raw);
}

// After open, the position sits at the first frame, the total size matches the written file, and
// all six entries are key frames at or past the frame area. The entries alternate between the two
// channels, so channel 1's first one is entry 1; channel 2 has none. A second MdvClose on the same
// handle returns -1.
TEST(MdvFile, OpensTheBlockAndIndexOfAWrittenRecording) {
    auto w = Write(TwoChannels());
    auto s = Opened(w->path);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->hasInfo);
    EXPECT_EQ(s->position, kMdvFrameOffset);
    EXPECT_EQ(s->totalSize, static_cast<uint32_t>(w->rec.size));
    // Key frames at 0, 10 and 20 of both channels.
    ASSERT_EQ(s->count, 6);
    for (const MdvIndexEntry& e : s->index) {
        EXPECT_EQ(e.type, kMdvKeyFrame);
        EXPECT_GE(e.offset, kMdvFrameOffset);
    }
    EXPECT_EQ(MdvFirstKeyEntry(s.get(), 1), 1);
    EXPECT_EQ(MdvFirstKeyEntry(s.get(), 2), -1);
    EXPECT_EQ(MdvClose(&s), 0);
    EXPECT_EQ(MdvClose(&s), -1);
}

// Opening a file without the signature succeeds but gives no block or index, and MdvSeekDataStart
// then returns -1. Mode 1, mode 7, a missing file, a seven-byte file and a null path all fail. The
// failed mode-1 open also empties a pointer that held the earlier file.
TEST(MdvFile, OpenFailsCleanlyOrOpensWithoutBlock) {
    testsupport::TempDir dir;
    const std::string plain = dir.file("plain.264");
    ASSERT_TRUE(testsupport::WriteFileText(plain, "not a recording, but long enough"));
    std::unique_ptr<MdvFile> s;
    // No signature: the file opens, but without information block or index.
    ASSERT_EQ(MdvOpen(&s, plain.c_str(), 0), 0);
    EXPECT_FALSE(s->hasInfo);
    EXPECT_EQ(s->count, 0);
    EXPECT_EQ(MdvSeekDataStart(s.get()), -1);
    EXPECT_FALSE(MdvHasSignature(plain.c_str()));

    auto w = Write(TwoChannels());
    EXPECT_TRUE(MdvHasSignature(w->path.c_str()));
    EXPECT_EQ(MdvOpen(&s, w->path.c_str(), 1), -1);  // nothing here writes
    EXPECT_FALSE(s);
    EXPECT_EQ(MdvOpen(&s, w->path.c_str(), 7), -1);
    EXPECT_EQ(MdvOpen(&s, dir.file("missing.264").c_str(), 0), -1);
    ASSERT_TRUE(testsupport::WriteFileText(dir.file("short"), "h264/g7"));
    EXPECT_EQ(MdvOpen(&s, dir.file("short").c_str(), 0), -1);
    EXPECT_EQ(MdvOpen(&s, nullptr, 0), -1);
}

// The count patched into the block and the number of entries expected after opening.
struct CountCase {
    const char* name;
    uint32_t count;
    int64_t expected;
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

class IndexCount : public ::testing::TestWithParam<CountCase> {};

// The count comes from the file; the index never reaches beyond its room before the frames.
TEST_P(IndexCount, IsBoundedByTheRoomBeforeTheFrames) {
    auto w = Write(TwoChannels());
    // Overwrites the index-count field of the information block, then checks both the count and
    // the index that the opener keeps.
    Patch32(w->path, kMdvInfoOffset + kMdvInfoIndexCount, GetParam().count);
    auto s = Opened(w->path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->count, GetParam().expected);
    EXPECT_EQ(static_cast<int64_t>(s->index.size()), GetParam().expected);
    // Seeks still find the written key frames among whatever else the room holds.
    if (GetParam().expected >= 6) {
        const uint64_t last = w->rec.FramesOf(1, FrameKind::Key).back().time;
        ASSERT_EQ(MdvSeek(s.get(), 1, last + 5), 0);
        EXPECT_EQ(s->position, w->rec.FramesOf(1, FrameKind::Key).back().offset);
    }
}

// Counts above the room are cut to kMdvIndexRoom. This includes 0x08000001, whose product with 32
// is 0x100000020 and wraps to 32 in 32 bits. 0xFFFFFFFF, negative as a signed value, gives 0, and
// 7 keeps one entry beyond those written.
INSTANTIATE_TEST_SUITE_P(
    Counts, IndexCount,
    ::testing::Values(CountCase{"AsWritten", 6, 6}, CountCase{"OneMore", 7, 7},
                      CountCase{"Huge", 0x7FFFFFFF, kMdvIndexRoom},
                      CountCase{"EntriesTimes32Wraps", 0x08000001, kMdvIndexRoom},
                      CountCase{"Negative", 0xFFFFFFFF, 0}, CountCase{"Zero", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MdvFile, SeeksFollowOnlyEntriesThatLeadToTheirKeyFrame) {
    auto w = Write(TwoChannels());
    const std::vector<MdvFrameRecord> keys = w->rec.FramesOf(0, FrameKind::Key);
    ASSERT_EQ(keys.size(), 3u);
    // Entry 4 (channel 0's third key frame) points into the middle of a payload.
    Patch32(w->path, kMdvIndexOffset + 4 * kMdvIndexEntrySize + 16,
            static_cast<uint32_t>(keys[2].offset + 30));
    // An entry whose offset does not lead to its key frame is not followed: a seek just past the
    // third key falls back to the second, with cursor 2.
    auto s = Opened(w->path);
    ASSERT_TRUE(s);
    ASSERT_EQ(MdvSeek(s.get(), 0, keys[2].time + 1), 0);
    EXPECT_EQ(s->position, keys[1].offset);
    EXPECT_EQ(s->cursor, 2);
    ASSERT_EQ(MdvSeek(s.get(), 0, keys[0].time), 0);
    EXPECT_EQ(s->position, keys[0].offset);
    const int64_t before = s->position;
    // A time before the first key frame fails, and so do channels 16 and -1. None of these failed
    // seeks moves the position.
    EXPECT_EQ(MdvSeek(s.get(), 0, keys[0].time - 1), -1);
    EXPECT_EQ(MdvSeek(s.get(), 16, keys[2].time), -1);
    EXPECT_EQ(MdvSeek(s.get(), -1, keys[2].time), -1);
    EXPECT_EQ(s->position, before);
    // Moves to channel 1's first key frame, and fails for channel 5, which was never recorded.
    EXPECT_EQ(MdvSeekChannelStart(s.get(), 1), 0);
    EXPECT_EQ(s->position, w->rec.FramesOf(1, FrameKind::Key).front().offset);
    EXPECT_EQ(MdvSeekChannelStart(s.get(), 5), -1);
}

// Overwrites the fifth frame's first four bytes. The first four frames read normally; the fifth
// returns kMdvReadBadFrame and leaves the position on it, and MdvResync then moves to the sixth
// frame.
TEST(MdvFile, ReadsFramesInOrderAndResyncsPastABadOne) {
    auto w = Write(TwoChannels());
    const std::vector<MdvFrameRecord>& frames = w->rec.frames;
    ASSERT_GE(frames.size(), 10u);
    Patch(w->path, static_cast<size_t>(frames[4].offset), "q..q", 4);
    auto s = Opened(w->path);
    ASSERT_TRUE(s);
    // length goes in as the buffer's capacity and comes back as the frame's size; 512000 bytes is
    // enough for every frame read here.
    std::vector<uint8_t> buffer(512000);
    for (size_t i = 0; i < 4; ++i) {
        uint32_t length = static_cast<uint32_t>(buffer.size());
        int channel = -1, type = -1;
        uint64_t time = 0;
        ASSERT_EQ(MdvReadFrame(s.get(), buffer.data(), &length, &channel, &type, &time), 0);
        EXPECT_EQ(static_cast<uint32_t>(channel), frames[i].channel);
        EXPECT_EQ(time, frames[i].time);
        EXPECT_EQ(length, frames[i].length);
    }
    EXPECT_EQ(s->cursor, 2);  // past both channels' first key frames
    uint32_t length = static_cast<uint32_t>(buffer.size());
    int channel = -1, type = -1;
    uint64_t time = 0;
    EXPECT_EQ(MdvReadFrame(s.get(), buffer.data(), &length, &channel, &type, &time),
              kMdvReadBadFrame);
    EXPECT_EQ(s->position, frames[4].offset);
    ASSERT_EQ(MdvResync(s.get(), static_cast<uint32_t>(buffer.size())), 0);
    EXPECT_EQ(s->position, frames[5].offset);
    // A buffer too small for the next frame: not read, and the position stays.
    length = frames[5].length - 1;
    EXPECT_EQ(MdvReadFrame(s.get(), buffer.data(), &length, &channel, &type, &time),
              kMdvReadBadFrame);
    EXPECT_EQ(s->position, frames[5].offset);
    // Nothing plausible after the last frame: the position goes to the end.
    s->position = frames.back().offset;
    EXPECT_EQ(MdvResync(s.get(), static_cast<uint32_t>(buffer.size())), -1);
    length = static_cast<uint32_t>(buffer.size());
    EXPECT_EQ(MdvReadFrame(s.get(), buffer.data(), &length, &channel, &type, &time), kMdvReadEnd);
}

}  // namespace
