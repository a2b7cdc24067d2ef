/*
 * Checks the container reader against recordings that BirchWriter produces, using a byte-level
 * walk of each written file as the reference rather than the reader itself. WritePlan writes a
 * plan and lists its packet headers straight from the file, IndexedPackets reduces that list to
 * what the reader is expected to index (key frames and status packets), and OpenRecording wraps
 * rc_birch_open so each test gets the handle, file information and return code together. The tests
 * cover opening closed, never-closed, truncated and damaged recordings, sequential reads, seeks,
 * key-frame steps, repaired copies and null arguments. Several tests inspect handle fields such as
 * index, position, rebuilt and dataOffset directly. Every file lives in a TempDir.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BirchWriter.h"
#include "ByteReader.h"
#include "TestSupport.h"
#include "rc_rec_read.h"

using namespace birchrec;
using testsupport::TempDir;

namespace {

// Large enough for every packet the plans write, so a sequential read in these tests skips nothing
// for size; the skip-on-size case uses its own smaller buffer.
constexpr uint32_t kBufferSize = 512000;

// The handle is released when the Opened value goes out of scope, through unique_ptr, without a
// call to rc_birch_close; info points into that handle and must not outlive it.
struct Opened {
    std::unique_ptr<BirchHandle> hand;
    const BirchFileInfo* info = nullptr;
    int rc = 0;
};

Opened OpenRecording(const std::string& path, int mode) {
    Opened o;
    o.rc = rc_birch_open(&o.hand, path.c_str(), &o.info, mode);
    return o;
}

// Two channels with two streams each, 60 frames and a key frame every 10 frames, giving key frames
// at frames 0, 10, 20, 30, 40 and 50 per channel and stream, plus two status packets.
BirchRecordingPlan TwoChannelPlan() {
    BirchRecordingPlan plan;
    plan.channels = 2;
    plan.streams = 2;
    plan.frames = 60;
    plan.gop = 10;
    plan.statusCodes = {1, 45};
    return plan;
}

// Keeps file order, so entry i of the result can be compared with entry i of the reader's index.
std::vector<BirchPacketRecord> IndexedPackets(const std::vector<BirchPacketRecord>& all) {
    std::vector<BirchPacketRecord> out;
    for (const auto& p : all)
        if (p.type == kKeyFrame || p.type == kStatus)
            out.push_back(p);
    return out;
}

// Writes the plan and lists its packets from the file's bytes, independently of the reader.
std::vector<BirchPacketRecord> WritePlan(const std::string& path, const BirchRecordingPlan& plan) {
    // EXPECT rather than ASSERT, because an ASSERT cannot return from a function with a non-void
    // return type; a failed write still fails the test.
    EXPECT_TRUE(WriteBirchRecording(path, plan));
    std::vector<BirchPacketRecord> packets;
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    // Stops once fewer bytes remain than a full packet header. The step is header size plus the
    // length read from that header, so a wrong length would desynchronise every later record.
    for (size_t pos = kDataOffset; pos + kPacketHeaderSize <= bytes.size();) {
        BirchPacketRecord r;
        r.type = bytes[pos + 8];
        r.channelByte = bytes[pos + 9];
        r.stream = bytes[pos + 10];
        r.time = LoadLE64(&bytes[pos + 12]);
        r.length = LoadLE32(&bytes[pos + 20]);
        // The offset is taken from the packet's own header field, not from pos; the tests later
        // use it to find payload bytes and to match index entries.
        r.offset = LoadLE32(&bytes[pos + 24]);
        packets.push_back(r);
        pos += kPacketHeaderSize + r.length;
    }
    return packets;
}

TEST(BirchContainer, ClosedRecordingOpensWithItsFileInformation) {
    TempDir dir;
    const std::string path = dir.file("R20240315-103000-0010.264");
    const auto packets = WritePlan(path, TwoChannelPlan());
    Opened o = OpenRecording(path, 0);
    ASSERT_EQ(o.rc, RC_BIRCH_OK);
    const uint64_t start = MicrosFromSystemTime(TwoChannelPlan().start);
    EXPECT_EQ(o.info->firstTime, start);
    // The last packet time of a closed recording is the time of its last packet of any type.
    EXPECT_EQ(o.info->lastTime, packets.back().time);
    EXPECT_EQ(o.info->streamMask, 3u);
    EXPECT_EQ(o.info->videoMask, 0x00030003u);
    EXPECT_EQ(o.info->statusFlag, 1);
    EXPECT_STREQ(o.info->terminal1, "MDVR-0042");
    EXPECT_STREQ(o.info->terminal2, "PLATE-A123");
    // Only the count is compared here; the entry-by-entry match of offsets is checked for the
    // never-closed and truncated cases.
    EXPECT_EQ(o.hand->index.size(), IndexedPackets(packets).size());
}

TEST(BirchContainer, SequentialReadDeliversEveryPacketWithItsPayload) {
    TempDir dir;
    const std::string path = dir.file("rec.264");
    const auto packets = WritePlan(path, TwoChannelPlan());
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    Opened o = OpenRecording(path, 0);
    ASSERT_EQ(o.rc, RC_BIRCH_OK);
    std::vector<uint8_t> buffer(kBufferSize);
    for (const BirchPacketRecord& want : packets) {
        BirchPacketHeader got;
        ASSERT_EQ(rc_birch_read_frame(o.hand.get(), &got, buffer.data(), kBufferSize), 0);
        EXPECT_EQ(got.type, want.type);
        EXPECT_EQ(got.channelByte, want.channelByte);
        EXPECT_EQ(got.stream, want.stream);
        EXPECT_EQ(got.time, want.time);
        ASSERT_EQ(got.length, want.length);
        // The payload sits directly after the packet header, at offset plus kPacketHeaderSize in
        // the raw file bytes.
        EXPECT_EQ(0,
                  std::memcmp(buffer.data(), &bytes[want.offset + kPacketHeaderSize], want.length));
    }
    BirchPacketHeader end;
    // Once every packet has been read, no full header remains, so the reader returns -1 and not
    // the bad-header code.
    EXPECT_EQ(rc_birch_read_frame(o.hand.get(), &end, buffer.data(), kBufferSize), RC_BIRCH_ERR);
}

TEST(BirchContainer, NeverClosedRecordingIsRefusedOrIndexedInMemoryWithoutAWrite) {
    TempDir dir;
    const std::string path = dir.file("rec.264");
    BirchRecordingPlan plan = TwoChannelPlan();
    plan.close = false;
    const auto packets = WritePlan(path, plan);
    // The digest is taken before both opens so it shows that neither the refused open nor the
    // repair-mode open changes the file.
    const uint64_t digest = testsupport::FileDigest(path);

    EXPECT_EQ(OpenRecording(path, 0).rc, RC_BIRCH_ERR_NEED_FIX);
    Opened o = OpenRecording(path, RC_BIRCH_MODE_REPAIR);
    ASSERT_EQ(o.rc, RC_BIRCH_OK);
    EXPECT_EQ(testsupport::FileDigest(path), digest);

    const auto indexed = IndexedPackets(packets);
    ASSERT_EQ(o.hand->index.size(), indexed.size());
    for (size_t i = 0; i < indexed.size(); ++i) {
        EXPECT_EQ(o.hand->index[i].offset, indexed[i].offset);
        EXPECT_EQ(o.hand->index[i].type, indexed[i].type);
    }
    EXPECT_EQ(o.info->firstTime, packets.front().time);
    EXPECT_EQ(o.info->lastTime, packets.back().time);
    // Expected as the last packet time in whole seconds, truncated: a last time of 3,400,000
    // microseconds gives 3.
    EXPECT_EQ(o.info->closeCount, static_cast<uint32_t>(packets.back().time / 1000000));
    EXPECT_EQ(o.info->streamMask, 3u);
    EXPECT_EQ(o.info->videoMask, 0x00030003u);
    EXPECT_EQ(o.info->statusFlag, 1);

    std::vector<uint8_t> buffer(kBufferSize);
    BirchPacketHeader got;
    size_t count = 0;
    // All packets are delivered, which shows the in-memory index does not cut sequential reading
    // short.
    while (rc_birch_read_frame(o.hand.get(), &got, buffer.data(), kBufferSize) == 0)
        ++count;
    EXPECT_EQ(count, packets.size());
}

// A closed recording that lost its tail in the middle of a packet: opened for play, it is
// indexed from the packets up to the last whole one and timed by the last whole video
// packet, without a write; the header's own index and times are no longer believed.
TEST(BirchContainer, ClosedRecordingCutInAPacketIsIndexedUpToItsLastWholePacket) {
    TempDir dir;
    const std::string path = dir.file("rec.264");
    const auto packets = WritePlan(path, TwoChannelPlan());
    // Half the packets stay whole. The packet at index kept is truncated halfway through its
    // payload, so its header is still complete but its body is not.
    const size_t kept = packets.size() / 2;
    const BirchPacketRecord& cut = packets[kept];
    std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    bytes.resize(cut.offset + kPacketHeaderSize + cut.length / 2);
    ASSERT_TRUE(testsupport::WriteFileBytes(path, bytes));
    const uint64_t digest = testsupport::FileDigest(path);

    Opened o = OpenRecording(path, RC_BIRCH_MODE_REPAIR);
    ASSERT_EQ(o.rc, RC_BIRCH_OK);
    EXPECT_EQ(testsupport::FileDigest(path), digest);
    // The expected packets are those before the cut one, so the partial packet must appear neither
    // in the index nor in the sequential reads.
    const std::vector<BirchPacketRecord> whole(packets.begin(), packets.begin() + kept);
    const auto indexed = IndexedPackets(whole);
    ASSERT_EQ(o.hand->index.size(), indexed.size());
    for (size_t i = 0; i < indexed.size(); ++i)
        EXPECT_EQ(o.hand->index[i].offset, indexed[i].offset);
    uint64_t lastVideo = 0;
    for (const BirchPacketRecord& p : whole) {
        // Only key frames and ordinary frames count as video here; audio and status packets after
        // the last video packet do not move the expected last time.
        if (p.type == kKeyFrame || p.type == kFrame)
            lastVideo = p.time;
    }
    EXPECT_EQ(o.info->lastTime, lastVideo);

    std::vector<uint8_t> buffer(kBufferSize);
    BirchPacketHeader got;
    size_t count = 0;
    while (rc_birch_read_frame(o.hand.get(), &got, buffer.data(), kBufferSize) == 0)
        ++count;
    // Exactly kept packets: the cut packet's header fits in the file but its payload does not, and
    // sequential reading stops there.
    EXPECT_EQ(count, kept);

    // Cut before its first whole video packet there is nothing to play.
    bytes.resize(kDataOffset + kPacketHeaderSize / 2);
    // With only half a packet header after the data offset there is no whole video packet, so the
    // repair-mode open fails with -1 rather than -2.
    ASSERT_TRUE(testsupport::WriteFileBytes(path, bytes));
    EXPECT_EQ(OpenRecording(path, RC_BIRCH_MODE_REPAIR).rc, RC_BIRCH_ERR);
}

// Key frames of channel 1, main stream, of a 2-channel recording.
BirchEntryFilter Channel1Main() {
    return [](const BirchPacketHeader& e) {
        // Compares the low four bits of the channel byte with 1, so other bits in that byte do not
        // affect the match.
        return e.type == kKeyFrame && (e.channelByte & 0x0F) == 1 && e.stream == 0;
    };
}

TEST(BirchContainer, SeekLandsOnTheLastMatchingKeyFrameAtOrBeforeTheTime) {
    TempDir dir;
    const std::string path = dir.file("rec.264");
    const BirchRecordingPlan plan = TwoChannelPlan();
    WritePlan(path, plan);
    Opened o = OpenRecording(path, 0);
    ASSERT_EQ(o.rc, 0);
    const uint64_t t0 = MicrosFromSystemTime(plan.start);
    // With frames 40,000 microseconds apart and a key frame every 10 frames, key frames fall at 0,
    // 400,000, 800,000 and so on up to 2,000,000 microseconds after the start.
    const uint64_t frame = 40000;  // 25 frames a second, key frame every 10
    struct Case {
        int64_t at;       // microseconds after the start
        int64_t landsOn;  // key-frame time after the start, -1 for a refused seek
    } cases[] = {
        {-1, -1},  // before the first key frame
        {0, 0},    // exactly on the first
        {static_cast<int64_t>(frame * 9), 0},
        {static_cast<int64_t>(frame * 10), static_cast<int64_t>(frame * 10)},
        {static_cast<int64_t>(frame * 35), static_cast<int64_t>(frame * 30)},
        {static_cast<int64_t>(frame * 50), static_cast<int64_t>(frame * 50)},  // the last entry
        {static_cast<int64_t>(frame * 500), static_cast<int64_t>(frame * 50)},
    };
    std::vector<uint8_t> buffer(kBufferSize);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        const uint64_t time = t0 + static_cast<uint64_t>(c.at);
        const int64_t before = o.hand->position;
        // The 64-bit time is split into low and high 32-bit halves, which is how rc_birch_seek
        // takes it.
        const int rc = rc_birch_seek(o.hand.get(), static_cast<uint32_t>(time),
                                     static_cast<uint32_t>(time >> 32), Channel1Main());
        if (c.landsOn < 0) {
            EXPECT_EQ(rc, RC_BIRCH_ERR);
            // A refused seek must leave the read position where it was.
            EXPECT_EQ(o.hand->position, before);
            continue;
        }
        ASSERT_EQ(rc, 0);
        BirchPacketHeader got;
        // A successful seek is shown by the next sequential read delivering the chosen key frame
        // itself.
        ASSERT_EQ(rc_birch_read_frame(o.hand.get(), &got, buffer.data(), kBufferSize), 0);
        EXPECT_EQ(got.type, kKeyFrame);
        EXPECT_EQ(got.channelByte, 1);
        EXPECT_EQ(got.stream, 0);
        EXPECT_EQ(got.time, t0 + static_cast<uint64_t>(c.landsOn));
    }
}

TEST(BirchContainer, KeyFrameStepsWalkTheIndexBothWays) {
    TempDir dir;
    const std::string path = dir.file("rec.264");
    BirchRecordingPlan plan = TwoChannelPlan();
    // Without status packets, the index holds only key frames, so each step below is decided by
    // the channel and stream filter alone.
    plan.statusCodes.clear();
    WritePlan(path, plan);
    Opened o = OpenRecording(path, 0);
    ASSERT_EQ(o.rc, 0);
    const uint64_t t0 = MicrosFromSystemTime(plan.start);
    std::vector<uint8_t> buffer(kBufferSize);
    BirchPacketHeader got;
    auto after = [&](int frame) { return t0 + 40000u * static_cast<uint64_t>(frame); };

    // Nothing before the first entry.
    EXPECT_EQ(rc_birch_read_backward_iframe(o.hand.get(), &got, buffer.data(), kBufferSize,
                                            Channel1Main()),
              RC_BIRCH_ERR);
    std::vector<uint64_t> forward;
    while (rc_birch_read_forward_iframe(o.hand.get(), &got, buffer.data(), kBufferSize,
                                        Channel1Main()) == 0)
        forward.push_back(got.time);
    EXPECT_EQ(forward, (std::vector<uint64_t>{after(0), after(10), after(20), after(30), after(40),
                                              after(50)}));
    // The first step back delivers the key frame last read, then earlier ones.
    std::vector<uint64_t> backward;
    while (rc_birch_read_backward_iframe(o.hand.get(), &got, buffer.data(), kBufferSize,
                                         Channel1Main()) == 0)
        backward.push_back(got.time);
    // Because the cursor sits past the last entry, the first backward step delivers frame 50, and
    // each step after that moves one accepted entry further back down to frame 0.
    EXPECT_EQ(backward, (std::vector<uint64_t>{after(50), after(40), after(30), after(20),
                                               after(10), after(0)}));

    // After a sequential read of a key frame, a step back delivers that same key frame and
    // a sequential read goes on after it.
    ASSERT_EQ(rc_birch_seek(o.hand.get(), static_cast<uint32_t>(after(25)),
                            static_cast<uint32_t>(after(25) >> 32), Channel1Main()),
              0);
    // The seek to frame 25 lands on the key frame at frame 20, and this read delivers that key
    // frame.
    ASSERT_EQ(rc_birch_read_frame(o.hand.get(), &got, buffer.data(), kBufferSize), 0);
    ASSERT_EQ(got.time, after(20));
    ASSERT_EQ(rc_birch_read_backward_iframe(o.hand.get(), &got, buffer.data(), kBufferSize,
                                            Channel1Main()),
              0);
    // The backward step after a sequential read returns the same key frame again, not the one
    // before it.
    EXPECT_EQ(got.time, after(20));
    ASSERT_EQ(rc_birch_read_frame(o.hand.get(), &got, buffer.data(), kBufferSize), 0);
    EXPECT_EQ(got.time, after(20));
    // Reading resumes after the key frame. In this plan the next packet in the file is an audio
    // packet with the same time.
    EXPECT_EQ(got.type, kAudio);
}

TEST(BirchContainer, BadPacketHeaderIsPassedOverToTheNextPacket) {
    TempDir dir;
    const std::string path = dir.file("rec.264");
    BirchRecordingPlan plan;
    plan.frames = 30;
    const auto packets = WritePlan(path, plan);
    ASSERT_GT(packets.size(), 10u);
    std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    // A video frame whose tag no longer matches its type, and a status tag on an audio packet.
    const BirchPacketRecord& bad1 = packets[5];
    const BirchPacketRecord& bad2 = packets[9];
    std::memcpy(&bytes[bad1.offset], "i..i", 4);
    bytes[bad2.offset + 8] = kStatus;
    // Makes sure the damaged frame is not a key frame, so it is not one of the packets the
    // header's index lists.
    ASSERT_NE(bad1.type, kKeyFrame);
    ASSERT_TRUE(testsupport::WriteFileBytes(path, bytes));

    Opened o = OpenRecording(path, 0);
    ASSERT_EQ(o.rc, 0);
    std::vector<uint8_t> buffer(kBufferSize);
    std::vector<uint32_t> offsets;
    BirchPacketHeader got;
    while (rc_birch_read_frame(o.hand.get(), &got, buffer.data(), kBufferSize) == 0)
        offsets.push_back(got.offset);
    std::vector<uint32_t> expected;
    for (const auto& p : packets)
        if (p.offset != bad1.offset && p.offset != bad2.offset)
            expected.push_back(p.offset);
    // Both damaged packets are missing from the delivered offsets and every other packet keeps its
    // place, which shows the reader resynchronises on the next valid header.
    EXPECT_EQ(offsets, expected);
}

TEST(BirchContainer, PacketLargerThanTheBufferIsSkipped) {
    TempDir dir;
    const std::string path = dir.file("rec.264");
    BirchWriter writer;
    ASSERT_TRUE(writer.Open(path));
    // The 3000-byte packet is larger than the 1000-byte buffer used below; the 100-byte packets
    // fit.
    std::vector<uint8_t> small(100, 1), big(3000, 2);
    ASSERT_TRUE(writer.WritePacket(kKeyFrame, 0, 0, 1000000, small.data(), small.size()));
    ASSERT_TRUE(writer.WritePacket(kFrame, 0, 0, 1040000, big.data(), big.size()));
    ASSERT_TRUE(writer.WritePacket(kFrame, 0, 0, 1080000, small.data(), small.size()));
    ASSERT_TRUE(writer.Close());
    Opened o = OpenRecording(path, 0);
    ASSERT_EQ(o.rc, 0);
    std::vector<uint8_t> buffer(1000);
    BirchPacketHeader got;
    ASSERT_EQ(rc_birch_read_frame(o.hand.get(), &got, buffer.data(), 1000), 0);
    EXPECT_EQ(got.time, 1000000u);
    ASSERT_EQ(rc_birch_read_frame(o.hand.get(), &got, buffer.data(), 1000), 0);
    // The oversized packet at 1,040,000 is passed over, so the second read returns the packet
    // after it.
    EXPECT_EQ(got.time, 1080000u);
}

TEST(BirchContainer, OversizedIndexChunkNeedsRepair) {
    TempDir dir;
    const std::string path = dir.file("rec.264");
    WritePlan(path, TwoChannelPlan());
    std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    // Stores a size 28 bytes over kBirchMaxIndexBytes at that place in the header, so a plain open
    // must refuse the file as needing repair.
    StoreLE32(&bytes[2072 + 4], kBirchMaxIndexBytes + 28);
    ASSERT_TRUE(testsupport::WriteFileBytes(path, bytes));
    EXPECT_EQ(OpenRecording(path, 0).rc, RC_BIRCH_ERR_NEED_FIX);
    Opened o = OpenRecording(path, RC_BIRCH_MODE_REPAIR);
    ASSERT_EQ(o.rc, 0);
    // In repair mode the index is rebuilt from the packets instead of being read from the damaged
    // chunk, and it is not empty.
    EXPECT_TRUE(o.hand->rebuilt);
    EXPECT_FALSE(o.hand->index.empty());
}

TEST(BirchContainer, RepairWritesACopyThatOpensAsClosed) {
    TempDir dir;
    const std::string source = dir.file("R20240315-103000-0010.264");
    const std::string repaired = dir.file("fixed.264");
    BirchRecordingPlan plan = TwoChannelPlan();
    plan.close = false;
    const auto packets = WritePlan(source, plan);
    const uint64_t digest = testsupport::FileDigest(source);

    ASSERT_EQ(rc_birch_file_fix(source.c_str(), repaired.c_str()), 0);
    // The source digest must not change, because repair only reads the source and writes to a
    // separate path.
    EXPECT_EQ(testsupport::FileDigest(source), digest);
    EXPECT_EQ(testsupport::ReadFileBytes(repaired).size(),
              testsupport::ReadFileBytes(source).size());

    Opened o = OpenRecording(repaired, 0);
    ASSERT_EQ(o.rc, 0);
    // The repaired copy opens without repair mode and without a rebuilt index, so its header
    // chunks are now accepted as those of a closed recording.
    EXPECT_FALSE(o.hand->rebuilt);
    EXPECT_EQ(o.hand->index.size(), IndexedPackets(packets).size());
    EXPECT_EQ(o.info->lastTime, packets.back().time);
    EXPECT_EQ(o.hand->dataOffset, kBirchDataOffset);
    // Data area copied unchanged.
    const auto a = testsupport::ReadFileBytes(source);
    const auto b = testsupport::ReadFileBytes(repaired);
    // Bytes from the data offset to the end of the file must match, so only the header area
    // differs between source and copy.
    EXPECT_TRUE(std::equal(a.begin() + kDataOffset, a.end(), b.begin() + kDataOffset));
}

TEST(BirchContainer, RepairRefusesToWriteOverItsSource) {
    TempDir dir;
    const std::string source = dir.file("rec.264");
    BirchRecordingPlan plan;
    plan.close = false;
    WritePlan(source, plan);
    const uint64_t digest = testsupport::FileDigest(source);
    // A symbolic link to the source gives the same file under a different name, so a plain string
    // comparison of the paths would not catch it.
    ASSERT_EQ(symlink(source.c_str(), dir.file("link.264").c_str()), 0);
    EXPECT_EQ(rc_birch_file_fix(source.c_str(), source.c_str()), RC_BIRCH_ERR);
    EXPECT_EQ(rc_birch_file_fix(source.c_str(), dir.file("link.264").c_str()), RC_BIRCH_ERR);
    // Every refused call must also leave the source unchanged, which the digest check below
    // confirms.
    EXPECT_EQ(rc_birch_file_fix(source.c_str(), ""), RC_BIRCH_ERR);
    EXPECT_EQ(testsupport::FileDigest(source), digest);
}

TEST(BirchContainer, NullArgumentsAreRefused) {
    std::unique_ptr<BirchHandle> hand;
    const BirchFileInfo* info = nullptr;
    uint8_t buffer[16];
    BirchPacketHeader header;
    // Each of the handle, path and info pointers is checked on its own, so a null in any one gives
    // -1.
    EXPECT_EQ(rc_birch_open(nullptr, "x", &info, 0), RC_BIRCH_ERR);
    EXPECT_EQ(rc_birch_open(&hand, nullptr, &info, 0), RC_BIRCH_ERR);
    EXPECT_EQ(rc_birch_open(&hand, "x", nullptr, 0), RC_BIRCH_ERR);
    EXPECT_EQ(rc_birch_close(nullptr), RC_BIRCH_ERR);
    EXPECT_EQ(rc_birch_read_frame(nullptr, &header, buffer, 16), RC_BIRCH_ERR);
    // The empty default filter is used here; the null handle alone is enough for the refusal.
    EXPECT_EQ(rc_birch_seek(nullptr, 0, 0), RC_BIRCH_ERR);
    EXPECT_EQ(rc_birch_seek_start(nullptr), RC_BIRCH_ERR);
    EXPECT_EQ(rc_birch_read_forward_iframe(nullptr, &header, buffer, 16), RC_BIRCH_ERR);
    EXPECT_EQ(rc_birch_read_backward_iframe(nullptr, &header, buffer, 16), RC_BIRCH_ERR);
    // rc_birch_file_fix refuses a null source or a null destination path with -1.
    EXPECT_EQ(rc_birch_file_fix(nullptr, "x"), RC_BIRCH_ERR);
    EXPECT_EQ(rc_birch_file_fix("x", nullptr), RC_BIRCH_ERR);
}

}  // namespace
