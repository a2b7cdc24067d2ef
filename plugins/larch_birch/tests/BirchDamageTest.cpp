// Damaged and hostile recordings: every one fails cleanly or plays what is left, nothing
// runs away, and the file's bytes are the same afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "BirchWriter.h"
#include "ByteReader.h"
#include "FileAsf.h"
#include "FileSearchRec.h"
#include "TestSupport.h"
#include "rc_rec_read.h"

using namespace birchrec;
using testsupport::TempDir;

namespace {

using Bytes = std::vector<uint8_t>;

// Offsets of the written layout.
constexpr size_t kHead = 24;        // "head" content
// The idx1 header sits right after a 2048-byte head (24 + 2048 = 2072). Its length field is at
// kIndexTag + 4, and its 8 bytes end where the entries begin at 2080.
constexpr size_t kIndexTag = 2072;  // "idx1" chunk header
constexpr size_t kEntries = 2080;   // first index entry
// The data chunk's 8-byte header ends here, so its tag is at kData - 8 and its length at kData -
// 4. The cases that cut or overwrite those bytes rely on this.
constexpr size_t kData = 0x500000;  // first packet header
// More steps than any of these small files can take without looping.
constexpr int kStepLimit = 5000;

// Any leaves the probe's open result unchecked, for damage whose outcome is not pinned down. Opens
// and Fails require a return of 0 or of nonzero.
enum class Expect { Any, Opens, Fails };

// One row of the table. damage edits the bytes of a freshly written recording in place, before
// they are saved under the test's file name.
struct DamageCase {
    const char* name;
    bool closed;  // damage a closed recording, else one that was never closed
    std::function<void(Bytes*)> damage;
    Expect open;  // of the recording class, which indexes unclosed recordings in memory
};

// Writes a 2-channel, 2-stream recording of 20 frames with a key frame every 5 and two status
// packets, then returns its bytes. The temporary directory goes away on return, so each case
// damages its own copy. EXPECT_TRUE is used because an ASSERT cannot return from a function that
// yields a value.
Bytes Written(bool closed) {
    TempDir dir;
    BirchRecordingPlan plan;
    plan.channels = 2;
    plan.streams = 2;
    plan.frames = 20;
    plan.gop = 5;
    plan.statusCodes = {1, 33};
    plan.close = closed;
    EXPECT_TRUE(WriteBirchRecording(dir.file("r.264"), plan));
    return testsupport::ReadFileBytes(dir.file("r.264"));
}

// Offsets of the packets of a written file, in file order.
std::vector<size_t> PacketOffsets(const Bytes& b) {
    // Stops once a whole header no longer fits, so a payload cut short still yields its header's
    // offset. The payload length at byte 20 of each header sets the step: a 100-byte payload at
    // kData puts the next header at kData + kPacketHeaderSize + 100.
    std::vector<size_t> offsets;
    for (size_t pos = kData; pos + kPacketHeaderSize <= b.size();) {
        offsets.push_back(pos);
        pos += kPacketHeaderSize + LoadLE32(&b[pos + 20]);
    }
    return offsets;
}

// Index entries are packet-header-sized records starting at kEntries, so Entry(3) is 2080 + 3 *
// kPacketHeaderSize.
size_t Entry(int i) {
    return kEntries + static_cast<size_t>(i) * kPacketHeaderSize;
}

// Clamped to the current size, so a cut never lengthens the file.
std::function<void(Bytes*)> TruncateAt(size_t size) {
    return [size](Bytes* b) { b->resize(std::min(size, b->size())); };
}
// These write at fixed offsets without bounds checks, so each offset used in the table must lie
// inside the file that Written returns.
std::function<void(Bytes*)> Put32(size_t at, uint32_t v) {
    return [at, v](Bytes* b) { StoreLE32(&(*b)[at], v); };
}
std::function<void(Bytes*)> Put64(size_t at, uint64_t v) {
    return [at, v](Bytes* b) { StoreLE64(&(*b)[at], v); };
}
std::function<void(Bytes*)> PutByte(size_t at, uint8_t v) {
    return [at, v](Bytes* b) { (*b)[at] = v; };
}
// Changes a field of the n-th packet header.
std::function<void(Bytes*)> Packet(int n, size_t field, uint32_t v, int width = 4) {
    // Finds the packet when the damage runs, from the bytes as they are at that moment. Width 1
    // stores only the low byte, so Packet(5, 9, 0xFF, 1) sets byte 9 of the sixth packet to 0xFF.
    return [n, field, v, width](Bytes* b) {
        const size_t at = PacketOffsets(*b)[static_cast<size_t>(n)] + field;
        if (width == 1)
            (*b)[at] = static_cast<uint8_t>(v);
        else
            StoreLE32(&(*b)[at], v);
    };
}

// A closed file cut anywhere before its first complete payload must fail to open. An unclosed file
// cut inside a payload still opens from what is left. Damage to the head's close count, sizes and
// times, and to packets or index entries, still opens.
const DamageCase kCases[] = {
    {"empty", true, TruncateAt(0), Expect::Fails},
    {"signature only", true, TruncateAt(16), Expect::Fails},
    {"cut in head chunk header", true, TruncateAt(20), Expect::Fails},
    {"cut in head", true, TruncateAt(1000), Expect::Fails},
    {"cut before idx1", true, TruncateAt(kIndexTag), Expect::Fails},
    {"cut in idx1 entries", true, TruncateAt(Entry(3) + 5), Expect::Fails},
    {"cut in zero", true, TruncateAt(kData - 100), Expect::Fails},
    {"cut in data chunk header", true, TruncateAt(kData - 4), Expect::Fails},
    {"cut at data start", true, TruncateAt(kData), Expect::Fails},
    {"cut in first packet header", true, TruncateAt(kData + 10), Expect::Fails},
    {"cut in first payload", true, TruncateAt(kData + kPacketHeaderSize + 5), Expect::Fails},
    {"cut in last payload", true, [](Bytes* b) { b->pop_back(); }, Expect::Opens},
    {"unclosed cut in a payload", false, TruncateAt(kData + 9000), Expect::Opens},
    {"unclosed cut at data start", false, TruncateAt(kData), Expect::Fails},
    {"wrong signature", true, PutByte(2, 'X'), Expect::Fails},
    {"head length 2047", true, Put32(20, 2047), Expect::Fails},
    {"head length huge", true, Put32(20, 0xFFFFFFFF), Expect::Fails},
    {"unknown first tag", true, PutByte(16, 'x'), Expect::Fails},
    {"video mask zero", true, Put64(kHead + 12, 0), Expect::Fails},
    {"fix flag zero", true, Put32(kHead + 28, 0), Expect::Fails},
    {"channel array length zero", true, Put32(kHead + 128, 0), Expect::Fails},
    {"close count zero", true, Put32(kHead + 1160, 0), Expect::Opens},
    {"data size zero", true, Put32(kHead + 1180, 0), Expect::Opens},
    {"total size tiny", true, Put32(kHead + 1184, 1), Expect::Opens},
    {"total size huge", true, Put32(kHead + 1184, 0xFFFFFFFF), Expect::Opens},
    {"first time past any calendar", true, Put64(kHead + 1164, ~uint64_t{0}), Expect::Opens},
    {"last time before first", true, Put64(kHead + 1172, 1), Expect::Opens},
    {"idx1 length huge", true, Put32(kIndexTag + 4, 0xFFFFFFFF), Expect::Opens},
    {"idx1 length odd", true, Put32(kIndexTag + 4, 5), Expect::Any},
    {"idx1 length into data", true, Put32(kIndexTag + 4, 28 * 187000), Expect::Any},
    {"idx1 length zero", true, Put32(kIndexTag + 4, 0), Expect::Opens},
    {"zero length huge", true,
     [](Bytes* b) {
         // The zero chunk follows the entries directly, so its header is at kEntries plus the idx1
         // length read from the file, and its length field is 4 bytes further on.
         const size_t zero = kEntries + LoadLE32(&(*b)[kIndexTag + 4]);
         StoreLE32(&(*b)[zero + 4], 0xFFFFFFF0);
     },
     Expect::Fails},
    {"data chunk misplaced", true, Put32(kData - 8, 0x61746164 + 1), Expect::Fails},
    {"data length zero", true, Put32(kData - 4, 0), Expect::Fails},
    {"packet length huge", true, Packet(3, 20, 0xFFFFFFFF), Expect::Opens},
    {"packet length zero", true, Packet(3, 20, 0), Expect::Opens},
    {"packet length past the end", true, Packet(7, 20, 0x7FFFFFF), Expect::Opens},
    {"packet length into the next packet", true, Packet(7, 20, 40), Expect::Opens},
    {"packet offset zero", true, Packet(4, 24, 0), Expect::Opens},
    {"packet fix flag", true, Packet(4, 4, 12345), Expect::Opens},
    {"packet tag", true, Packet(0, 0, 0x21212121), Expect::Opens},
    {"packet type unknown", true, Packet(5, 8, 9, 1), Expect::Opens},
    {"packet channel byte", true, Packet(5, 9, 0xFF, 1), Expect::Opens},
    {"unclosed packet length huge", false, Packet(3, 20, 0xFFFFFFFF), Expect::Opens},
    // Packet 1 is the first key frame (packet 0 a status packet).
    {"unclosed key frame of stream 200", false, Packet(1, 10, 200, 1), Expect::Opens},
    {"unclosed key frame channel 15", false, Packet(1, 9, 0x3F, 1), Expect::Opens},
    {"unclosed zeros after the packets", false, [](Bytes* b) { b->resize(b->size() + 300000, 0); },
     Expect::Opens},
    {"unclosed garbage after the packets", false,
     [](Bytes* b) {
         // Appends 70000 bytes of a repeating 'i', '.', '.' pattern after the last packet of an
         // unclosed file.
         for (int i = 0; i < 70000; ++i)
             b->push_back(i % 3 ? '.' : 'i');
     },
     Expect::Opens},
    {"entry offset zero", true, Put32(Entry(0) + 24, 0), Expect::Opens},
    {"entry offset past the end", true, Put32(Entry(1) + 24, 0xFFFFFF00), Expect::Opens},
    {"entry offset into a payload", true,
     [](Bytes* b) { StoreLE32(&(*b)[Entry(2) + 24], LoadLE32(&(*b)[Entry(2) + 24]) + 35); },
     Expect::Opens},
    {"entry time differs from its packet", true, Put64(Entry(2) + 12, 5), Expect::Opens},
    {"entry length huge", true, Put32(Entry(2) + 20, 0xFFFFFFF0), Expect::Opens},
    {"entry of a plain video frame", true, PutByte(Entry(1) + 8, 1), Expect::Opens},
    {"entries reversed", true,
     [](Bytes* b) {
         // n is the entry count derived from the idx1 length. Pairs from both ends swap 28 bytes
         // each, and with an odd n the middle entry stays in place.
         const size_t n = LoadLE32(&(*b)[kIndexTag + 4]) / kPacketHeaderSize;
         for (size_t i = 0; i < n / 2; ++i)
             std::swap_ranges(b->begin() + static_cast<long>(Entry(static_cast<int>(i))),
                              b->begin() + static_cast<long>(Entry(static_cast<int>(i)) + 28),
                              b->begin() + static_cast<long>(Entry(static_cast<int>(n - 1 - i))));
     },
     Expect::Opens},
    {"every entry the same", true,
     [](Bytes* b) {
         // Copies the first entry's 28 bytes over every later entry, so every entry carries the
         // same offset.
         const size_t n = LoadLE32(&(*b)[kIndexTag + 4]) / kPacketHeaderSize;
         for (size_t i = 1; i < n; ++i)
             std::copy_n(b->begin() + static_cast<long>(kEntries), 28,
                         b->begin() + static_cast<long>(Entry(static_cast<int>(i))));
     },
     Expect::Opens},
};

// Bounded walks over everything a reader offers.
void ExerciseContainer(const std::string& path, int mode) {
    // A handle that fails to open ends the walk, since failing is allowed for damaged files. Every
    // loop counts its steps, so a reader that never reports the end fails the test at kStepLimit
    // instead of hanging.
    std::unique_ptr<BirchHandle> hand;
    const BirchFileInfo* info = nullptr;
    if (rc_birch_open(&hand, path.c_str(), &info, mode) != RC_BIRCH_OK)
        return;
    // Each read may fill at most this buffer, so a reported frame length above it fails the case.
    std::vector<uint8_t> buffer(CFileAsf::kFrameBufferSize);
    const uint32_t size = static_cast<uint32_t>(buffer.size());
    BirchPacketHeader h;
    int steps = 0;
    while (rc_birch_read_frame(hand.get(), &h, buffer.data(), size) == 0) {
        EXPECT_LE(h.length, size);
        ASSERT_LT(++steps, kStepLimit);
    }
    // Seeks to time zero, to the file's own first and last times, and to the largest time, each
    // passed as low and high 32-bit halves. The results are ignored; only returning matters.
    for (uint64_t t : {uint64_t{0}, info->firstTime, info->lastTime, ~uint64_t{0}})
        rc_birch_seek(hand.get(), static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32));
    // Forward key-frame steps start from the beginning. The backward walk then begins wherever the
    // forward walk stopped.
    rc_birch_seek_start(hand.get());
    steps = 0;
    while (rc_birch_read_forward_iframe(hand.get(), &h, buffer.data(), size) == 0)
        ASSERT_LT(++steps, kStepLimit);
    steps = 0;
    while (rc_birch_read_backward_iframe(hand.get(), &h, buffer.data(), size) == 0)
        ASSERT_LT(++steps, kStepLimit);
}

// Channel 15 of a two-channel file is opened too, so the reader meets a channel it has no packets
// for. main sets the sound marker, which asks for the main stream instead of the sub-stream.
void ExerciseRecording(const std::string& path, int channel, bool main) {
    CFileAsf file;
    if (file.Open(path.c_str(), channel, nullptr, 0, 0) != 0)
        return;
    PlayInfo info{};
    file.GetFileInfo(&info);
    AVFrameRecord frame{}, request{};
    request.type = main ? AVFRAME_REQ_SOUND : 0;
    int steps = 0;
    while (file.ReadFrame(&frame, &request) == 0) {
        EXPECT_LE(frame.type, AVFRAME_INFO);
        EXPECT_LE(frame.length, CFileAsf::kFrameBufferSize);
        ASSERT_LT(++steps, kStepLimit);
    }
    // From the last frame's time ForwardIFrame steps toward the start, and after SeekBegin
    // BackwardIFrame steps toward the end, as the fixture tests in FileAsfTest show. Each step
    // must deliver a key frame.
    file.SeekIFrame(static_cast<uint32_t>(info.lastFrameTime),
                    static_cast<uint32_t>(info.lastFrameTime >> 32), 0);
    steps = 0;
    while (file.ForwardIFrame(&frame, &request) == 0) {
        EXPECT_EQ(frame.type, AVFRAME_VIDEO_KEY);
        ASSERT_LT(++steps, kStepLimit);
    }
    file.SeekBegin();
    steps = 0;
    while (file.BackwardIFrame(&frame, &request) == 0) {
        EXPECT_EQ(frame.type, AVFRAME_VIDEO_KEY);
        ASSERT_LT(++steps, kStepLimit);
    }
}

// Cases print as their names.
void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class BirchDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(BirchDamage, FailsCleanlyAndLeavesTheFileAsItWas) {
    const DamageCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("R20240315-103000-0010.264");
    Bytes bytes = Written(c.closed);
    c.damage(&bytes);
    ASSERT_TRUE(testsupport::WriteFileBytes(path, bytes));
    // The digest is taken before any reader opens the damaged file and is compared at the end.
    // Every open mode, the search calls and the repair must therefore leave its bytes unchanged.
    const uint64_t digest = testsupport::FileDigest(path);

    CFileAsf probe;
    // The probe is closed at once, so the later readers open the file on their own. Only its
    // return code is compared with the case.
    const int rc = probe.Open(path.c_str(), 0, nullptr, 0, 0);
    probe.Close();
    if (c.open != Expect::Any) {
        EXPECT_EQ(rc == 0, c.open == Expect::Opens) << "open gave " << rc;
    }

    // The plain mode and the repair mode of the container open are both walked on the same damaged
    // file.
    ExerciseContainer(path, 0);
    ExerciseContainer(path, RC_BIRCH_MODE_REPAIR);
    // Channels 0 and 1 exist in the written file and 15 does not. Each is read for both streams.
    for (int channel : {0, 1, 15})
        for (bool main : {true, false})
            ExerciseRecording(path, channel, main);

    CFileSearchRec search;
    std::vector<int> channels;
    // The search calls' results are not checked; they only have to return with a damaged file in
    // the folder.
    search.GetFileChannels(path.c_str(), &channels);
    TerminalInfo terminal{};
    AVIOName names{};
    search.ExportCheckFolder(dir.path().c_str(), nullptr, 0, 0, &terminal, &names);
    search.ExportSearchFile(dir.path().c_str(), nullptr, nullptr);

    // The explicit repair writes a copy, which then opens as a closed recording.
    const std::string copy = dir.file("repaired.264");
    // Repair writes to a separate file. When it reports success, the copy must open in the plain
    // mode and play.
    if (rc_birch_file_fix(path.c_str(), copy.c_str()) == RC_BIRCH_OK) {
        std::unique_ptr<BirchHandle> hand;
        const BirchFileInfo* info = nullptr;
        EXPECT_EQ(rc_birch_open(&hand, copy.c_str(), &info, 0), RC_BIRCH_OK);
        // The handle is released before CFileAsf opens the copy itself.
        hand.reset();
        ExerciseRecording(copy, 0, true);
    }
    EXPECT_EQ(testsupport::FileDigest(path), digest);
}

// Test names come from the case names through testsupport::CaseName.
INSTANTIATE_TEST_SUITE_P(Cases, BirchDamage, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return testsupport::CaseName(info.param.name); });

}  // namespace
