// Damaged and hostile recordings: every one fails cleanly or plays what is left, nothing
// runs away, and the file's bytes are the same afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "FileMdv.h"
#include "FileSearch.h"
#include "MdvFile.h"
#include "MdvTestFiles.h"

using namespace mdvrec;
using testsupport::TempDir;

namespace {

using Bytes = std::vector<uint8_t>;

// More frames than any of these small files holds.
constexpr int kStepLimit = 5000;

// Any skips the open check; Opens and Fails say whether CFileMdv::Open must return 0.
enum class Expect { Any, Opens, Fails };

struct DamageCase {
    const char* name;
    bool closed;  // damage a closed recording, else one that was never closed
    std::function<void(Bytes*, const MdvRecording&)> damage;
    Expect open;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

// Writes each kind of recording once, with channel mask 0x03, 20 frames and gop 5, and keeps its
// bytes in statics indexed by `closed`. Later calls copy the cached bytes, so every case damages a
// fresh copy.
const MdvRecording& Written(bool closed, Bytes* bytes) {
    static MdvRecording recs[2];
    static Bytes files[2];
    MdvRecording& rec = recs[closed];
    if (files[closed].empty()) {
        TempDir dir;
        MdvRecordingPlan plan;
        plan.channelMask = 0x03;
        plan.frames = 20;
        plan.gop = 5;
        plan.close = closed;
        std::string error;
        EXPECT_TRUE(WriteMdvRecording(dir.file("r.264"), plan, &rec, &error)) << error;
        files[closed] = testsupport::ReadFileBytes(dir.file("r.264"));
    }
    *bytes = files[closed];
    return rec;
}

// The byte offset of index entry i: Entry(2) is 4096 + 2 * 32 = 4160.
size_t Entry(int i) {
    return static_cast<size_t>(kMdvIndexOffset) + static_cast<size_t>(i) * kMdvIndexEntrySize;
}
size_t Frame(const MdvRecording& rec, size_t n) {
    return static_cast<size_t>(rec.frames.at(n).offset);
}

using Damage = std::function<void(Bytes*, const MdvRecording&)>;

// The min keeps a size above the file's own from growing it.
Damage TruncateAt(size_t size) {
    return [size](Bytes* b, const MdvRecording&) { b->resize(std::min(size, b->size())); };
}
Damage Put32(size_t at, uint32_t v) {
    return [at, v](Bytes* b, const MdvRecording&) { StoreLE32(&(*b)[at], v); };
}
Damage Put64(size_t at, uint64_t v) {
    return [at, v](Bytes* b, const MdvRecording&) { StoreLE64(&(*b)[at], v); };
}
Damage PutText(size_t at, const char* text) {
    return [at, text](Bytes* b, const MdvRecording&) {
        std::copy(text, text + std::strlen(text), b->begin() + static_cast<long>(at));
    };
}
// Changes a field of the n-th frame header.
Damage FrameField(size_t n, size_t field, uint32_t v) {
    return [n, field, v](Bytes* b, const MdvRecording& rec) {
        StoreLE32(&(*b)[Frame(rec, n) + field], v);
    };
}
Damage FrameTag(size_t n, const char* tag) {
    return [n, tag](Bytes* b, const MdvRecording& rec) {
        std::copy(tag, tag + 4, b->begin() + static_cast<long>(Frame(rec, n)));
    };
}
// Cuts the file `into` bytes after the start of frame n's header; with into 40 that is 16 bytes
// into the payload behind the 24-byte header.
Damage CutInFrame(size_t n, size_t into) {
    return [n, into](Bytes* b, const MdvRecording& rec) { b->resize(Frame(rec, n) + into); };
}
// Grows the file by `count` bytes, with byte i given by the function.
Damage Append(size_t count, uint8_t (*byte)(size_t)) {
    return [count, byte](Bytes* b, const MdvRecording&) {
        for (size_t i = 0; i < count; ++i)
            b->push_back(byte(i));
    };
}

constexpr size_t kInfo = static_cast<size_t>(kMdvInfoOffset);
constexpr size_t kFrames = static_cast<size_t>(kMdvFrameOffset);

// The cases below use these field offsets: an index entry has its channel at 4, its time at 8 and
// its frame offset at 16, and a frame header has its channel at 4 and its payload length at 20.
const DamageCase kCases[] = {
    {"empty", true, TruncateAt(0), Expect::Fails},
    {"signature only", true, TruncateAt(16), Expect::Fails},
    {"cut in the marker", true, TruncateAt(20), Expect::Fails},
    {"cut in the block", true, TruncateAt(100), Expect::Fails},
    {"cut in the index", true, TruncateAt(Entry(2) + 7), Expect::Fails},
    {"cut at the frames", true, TruncateAt(kFrames), Expect::Fails},
    {"cut in the first header", true, TruncateAt(kFrames + 10), Expect::Fails},
    {"cut in the third payload", true, CutInFrame(2, 40), Expect::Opens},
    {"cut in the last payload", true, [](Bytes* b, const MdvRecording&) { b->pop_back(); },
     Expect::Opens},
    {"wrong signature", true, PutText(3, "5"), Expect::Fails},
    {"wrong marker", true, PutText(17, "x"), Expect::Fails},
    {"block length huge", true, Put32(20, 0xFFFFFFFF), Expect::Opens},
    {"index count huge", true, Put32(kInfo + kMdvInfoIndexCount, 0x7FFFFFFF), Expect::Opens},
    {"index count wraps", true, Put32(kInfo + kMdvInfoIndexCount, 0x08000002), Expect::Opens},
    {"index count negative", true, Put32(kInfo + kMdvInfoIndexCount, 0x80000000), Expect::Opens},
    {"index count huge, file cut", true,
     [](Bytes* b, const MdvRecording&) {
         // An index count far beyond the room, with the file ending one byte short of the first
         // frame.
         StoreLE32(&(*b)[kInfo + kMdvInfoIndexCount], 0x7FFFFFFF);
         b->resize(kFrames - 1);
     },
     Expect::Fails},
    {"start past any calendar", true, Put64(kInfo + kMdvInfoStartSeconds, ~uint64_t{0}),
     Expect::Opens},
    {"end before start", true, Put64(kInfo + kMdvInfoEndSeconds, 1), Expect::Opens},
    {"start zero", true, Put64(kInfo + kMdvInfoStartSeconds, 0), Expect::Opens},
    {"total size zero", true, Put32(kInfo + kMdvInfoTotalSize, 0), Expect::Opens},
    {"entry offset zero", true, Put32(Entry(0) + 16, 0), Expect::Opens},
    {"entry offset past the end", true, Put32(Entry(1) + 16, 0xFFFFFF00), Expect::Opens},
    {"entry offset into a payload", true,
     [](Bytes* b, const MdvRecording&) {
         // Adds 35 to entry 2's frame offset, which moves it past the 24-byte header it named.
         StoreLE32(&(*b)[Entry(2) + 16], LoadLE32(&(*b)[Entry(2) + 16]) + 35);
     },
     Expect::Opens},
    {"entry channel huge", true, Put32(Entry(0) + 4, 0xFFFFFFFF), Expect::Opens},
    {"entry tag unknown", true, PutText(Entry(0), "zzzz"), Expect::Opens},
    {"entry time huge", true, Put64(Entry(3) + 8, ~uint64_t{0}), Expect::Opens},
    {"entries reversed", true,
     [](Bytes* b, const MdvRecording&) {
         // Reads the count the block gives, then swaps entry i with entry n-1-i over the first
         // half, which reverses the index in place.
         const int n = static_cast<int>(LoadLE32(&(*b)[kInfo + kMdvInfoIndexCount]));
         for (int i = 0; i < n / 2; ++i)
             std::swap_ranges(b->begin() + static_cast<long>(Entry(i)),
                              b->begin() + static_cast<long>(Entry(i) + kMdvIndexEntrySize),
                              b->begin() + static_cast<long>(Entry(n - 1 - i)));
     },
     Expect::Opens},
    {"every entry the same", true,
     [](Bytes* b, const MdvRecording&) {
         // Copies entry 0 over every later entry.
         const int n = static_cast<int>(LoadLE32(&(*b)[kInfo + kMdvInfoIndexCount]));
         for (int i = 1; i < n; ++i)
             std::copy_n(b->begin() + static_cast<long>(Entry(0)), kMdvIndexEntrySize,
                         b->begin() + static_cast<long>(Entry(i)));
     },
     Expect::Opens},
    {"first frame tag unknown", true, FrameTag(0, "x..x"), Expect::Opens},
    {"every frame tag unknown", true,
     [](Bytes* b, const MdvRecording& rec) {
         // With every tag overwritten, no frame is left to read, and the case expects Open to
         // fail.
         for (const MdvFrameRecord& f : rec.frames)
             std::copy_n("y..y", 4, b->begin() + f.offset);
     },
     Expect::Fails},
    {"frame length huge", true, FrameField(3, 20, 0xFFFFFFFF), Expect::Opens},
    {"frame length beyond the buffer", true, FrameField(3, 20, 600000), Expect::Opens},
    {"frame length zero", true, FrameField(3, 20, 0), Expect::Opens},
    {"frame length into the next frame", true, FrameField(3, 20, 60), Expect::Opens},
    {"frame channel huge", true, FrameField(4, 4, 0xFFFFFFFF), Expect::Opens},
    {"information payload short", true,
     [](Bytes* b, const MdvRecording& rec) {
         // Gives the first information frame a length of 3, below the 4 bytes a record needs for
         // its flags and offset.
         StoreLE32(&(*b)[Frame(rec, rec.infos.at(0).frame) + 20], 3);
     },
     Expect::Opens},
    {"information offset huge", true,
     [](Bytes* b, const MdvRecording& rec) {
         // Sets the record's data offset, at payload byte 2, to 0xFFF0, which lies beyond the
         // payload.
         StoreLE16(&(*b)[Frame(rec, rec.infos.at(0).frame) + kMdvFrameHeaderSize + 2], 0xFFF0);
     },
     Expect::Opens},
    {"zeros after the frames", true, Append(300000, [](size_t) -> uint8_t { return 0; }),
     Expect::Opens},
    {"tags without frames after the frames", true,
     Append(70000, [](size_t i) -> uint8_t { return "i..i"[i % 4]; }), Expect::Opens},
    {"unclosed", false, [](Bytes*, const MdvRecording&) {}, Expect::Opens},
    {"unclosed cut in a payload", false, CutInFrame(7, 50), Expect::Opens},
    {"unclosed index count huge", false, Put32(kInfo + kMdvInfoIndexCount, 0x7FFFFFFF),
     Expect::Opens},
};

// Bounded walks over everything the file library offers.
void ExerciseLibrary(const std::string& path) {
    // Drives MdvFile directly, without CFileMdv; a file that does not open has nothing more to
    // exercise.
    std::unique_ptr<MdvFile> s;
    if (MdvOpen(&s, path.c_str(), 0) != 0)
        return;
    std::vector<uint8_t> buffer(CFileMdv::kFrameBufferSize);
    int steps = 0;
    for (;;) {
        uint32_t length = static_cast<uint32_t>(buffer.size());
        int channel = 0, type = 0;
        uint64_t time = 0;
        // A bad frame is skipped with MdvResync and the walk goes on; an end, or a resync that
        // finds nothing, stops it.
        const int rc = MdvReadFrame(s.get(), buffer.data(), &length, &channel, &type, &time);
        if (rc == kMdvReadOk) {
            EXPECT_LE(length, buffer.size());
        } else if (rc != kMdvReadBadFrame ||
                   MdvResync(s.get(), static_cast<uint32_t>(buffer.size())) != 0) {
            break;
        }
        // Each read or resync counts as a step, so a walk that never ends fails the test at
        // kStepLimit instead of hanging.
        ASSERT_LT(++steps, kStepLimit);
    }
    // Channel 16 lies above kMdvMaxChannel, and the times run from 0 to the largest value. The
    // results are not checked; the calls only have to return.
    for (int channel : {0, 1, 15, 16})
        for (uint64_t t : {uint64_t{0}, uint64_t{1710498600000000}, ~uint64_t{0}})
            MdvSeek(s.get(), channel, t);
    MdvSeekChannelStart(s.get(), 0);
    MdvSeekDataStart(s.get());
}

// Runs the same walks through CFileMdv for one channel: it reads to the end, seeks by times, then
// steps backwards through key frames.
void ExerciseRecording(const std::string& path, int channel) {
    CFileMdv file;
    if (file.Open(path.c_str(), channel, nullptr, 0, 0) != 0)
        return;
    PlayInfo info{};
    file.GetFileInfo(&info);
    AVFrameRecord frame{}, request{};
    int steps = 0;
    while (file.ReadFrame(&frame, &request) == 0) {
        EXPECT_LE(frame.type, AVFRAME_INFO);
        EXPECT_LE(frame.length, CFileMdv::kFrameBufferSize);
        ASSERT_LT(++steps, kStepLimit);
    }
    // Each 64-bit time is passed as its low and high 32 bits.
    for (uint64_t t : {info.firstFrameTime, info.lastFrameTime, uint64_t{0}, ~uint64_t{0}})
        file.SeekIFrame(static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32), 0);
    EXPECT_EQ(file.SeekBegin(), 0);
    steps = 0;
    while (file.BackwardIFrame(&frame, &request) == 0) {
        EXPECT_EQ(frame.type, AVFRAME_VIDEO_KEY);
        ASSERT_LT(++steps, kStepLimit);
    }
    // Once the backward walk has run out, the test expects ForwardIFrame to return 1 rather than
    // 0.
    EXPECT_EQ(file.ForwardIFrame(&frame, &request), 1);
}

class MdvDamage : public ::testing::TestWithParam<DamageCase> {};

// Builds, damages and writes one recording, checks Open against the case's expectation, runs every
// reader over the file, and compares its digest at the end, so any write made by a reader shows
// up.
TEST_P(MdvDamage, FailsCleanlyAndLeavesTheFileAsItWas) {
    const DamageCase& c = GetParam();
    TempDir dir;
    // The name follows the recorders' pattern, so the search treats the file as a recording; its
    // characters 20 to 24 give frame rate 25 and channel mask 03.
    const std::string path = dir.file("R20240315-103000N0025-03.264");
    Bytes bytes;
    const MdvRecording& rec = Written(c.closed, &bytes);
    ASSERT_FALSE(bytes.empty());
    c.damage(&bytes, rec);
    ASSERT_TRUE(testsupport::WriteFileBytes(path, bytes));
    const uint64_t digest = testsupport::FileDigest(path);

    CFileMdv probe;
    // The probe is closed at once; only Open's result is judged here.
    const int rc = probe.Open(path.c_str(), 0, nullptr, 0, 0);
    probe.Close();
    if (c.open != Expect::Any) {
        EXPECT_EQ(rc == 0, c.open == Expect::Opens) << "open gave " << rc;
    }
    ExerciseLibrary(path);
    // Channels 0 and 1 are in the recording's mask 0x03; 4, 15 and -1 are not.
    for (int channel : {0, 1, 4, 15, -1})
        ExerciseRecording(path, channel);

    CFileSearch search;
    search.CheckFileName(path.c_str());
    TerminalInfo terminal{};
    AVIOName names{};
    search.ExportCheckFolder(dir.path().c_str(), nullptr, 0, 0, &terminal, &names);
    search.ExportSearchFile(dir.path().c_str(), nullptr, nullptr);
    // The digest taken before any reader ran must still match afterwards.
    EXPECT_EQ(testsupport::FileDigest(path), digest);
}

INSTANTIATE_TEST_SUITE_P(Cases, MdvDamage, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return testsupport::CaseName(info.param.name); });

}  // namespace
