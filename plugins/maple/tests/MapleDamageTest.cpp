// Damaged and hostile ".h264" recordings: every one fails cleanly or plays what is left,
// nothing runs away, and the file's bytes are the same afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "DamagedFiles.h"
#include "FileMaple.h"
#include "FileSearchMaple.h"
#include "MapleTestUtil.h"

namespace {

using mapletest::Val;

using namespace maplerec;
using Bytes = std::vector<uint8_t>;
using testsupport::TempDir;

// Keeps the encoded bytes beside the writer's description of them, so each damage lambda can find
// chunk offsets in the very bytes it edits.
struct Written {
    Bytes bytes;
    MapleRecording rec;
};

// Builds a 30-frame recording with g726 audio and gop 10; both tests run every case once with
// closed true and once with it false.
Written Make(bool closed) {
    MapleRecordingPlan plan = mapletest::Plan(30, "g726");
    plan.gop = 10;
    plan.closed = closed;
    const mapletest::Built made(plan);
    // made owns the writer, so the bytes and the description are copied out into Written before it
    // goes out of scope.
    return Written{made.writer.bytes(), made.rec};
}

// Everything a player and a search do with a recording, each loop bounded so that a reader
// that never ends fails the test instead of hanging it.
void Exercise(const std::string& folder, const std::string& path) {
    CFileMaple file;
    // Only a file that opens is played; the search calls below run either way, since they take the
    // path and folder rather than an open file.
    if (file.Open(path.c_str(), 0, nullptr, 0, 0) == 0) {
        PlayInfo info{};
        file.GetFileInfo(&info);
        EXPECT_GE(Val(info.durationMs), 0);
        const uint64_t first = info.firstFrameTime;
        const uint64_t last = info.lastFrameTime;
        // Adapts ReadFrame to the callback ReadAll takes, so the same bounded loop drives the
        // first pass and each read after a seek.
        auto read = [&file](AVFrameRecord* f, AVFrameRecord* r) { return file.ReadFrame(f, r); };
        for (const mapletest::Delivered& d : mapletest::ReadAll(read)) {
            // Whatever the damaged length fields claim, no frame may be larger than the player's
            // buffer, and a side block's own length field must match the bytes delivered.
            EXPECT_LE(d.type, AVFRAME_AUDIO);
            EXPECT_LE(d.data.size(), CFileMaple::kBufferSize);
            if (d.hasBlock) {
                EXPECT_EQ(mapletest::BlockLength(d.block), d.block.size());
            }
        }
        // Each time is split into low and high 32-bit halves: 0x0000000100000002 seeks with 2 and
        // 1. Every seek that succeeds is followed by a full bounded read.
        for (uint64_t t : {uint64_t{0}, first, first + (last - first) / 2, last, ~uint64_t{0}}) {
            if (file.SeekIFrame(static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32), 0) == 0)
                mapletest::ReadAll(read);
        }
        // The seek's result is ignored, so stepping with ForwardIFrame from the last frame runs
        // even when positioning failed.
        file.SeekIFrame(static_cast<uint32_t>(last), static_cast<uint32_t>(last >> 32), 0);
        mapletest::ReadAll(
            [&file](AVFrameRecord* f, AVFrameRecord* r) { return file.ForwardIFrame(f, r); });
        file.SeekBegin();
        mapletest::ReadAll(
            [&file](AVFrameRecord* f, AVFrameRecord* r) { return file.BackwardIFrame(f, r); });
        file.Close();
    }
    // The search calls' results are ignored; they must only return on a damaged file without
    // hanging or changing it.
    CFileSearchMaple search;
    SYSTEMTIME t{};
    search.GetFileTime(path.c_str(), &t);
    TerminalInfo terminal{};
    AVIOName names{};
    search.ExportCheckFolder(folder.c_str(), nullptr, 0, 0, &terminal, &names);
    search.ExportSearchFile(folder.c_str(), nullptr, [](FileGroupRecord*, void*) {});
}

// The fixed name is one CheckFileName accepts, so the search calls treat the file as a recording.
// Each call overwrites the previous case's file. The digest taken before and compared after shows
// that none of the reader's calls wrote to it.
void CheckDamaged(const TempDir& dir, const std::string& name, const Bytes& bytes) {
    SCOPED_TRACE(name);
    const std::string path = dir.file("RDR-01-140830-000001-000a00.h264");
    ASSERT_TRUE(testsupport::WriteFileBytes(path, bytes));
    const uint64_t digest = testsupport::FileDigest(path);
    Exercise(dir.path(), path);
    EXPECT_EQ(testsupport::FileDigest(path), digest);
}

TEST(MapleDamage, CutsAndLengthFieldsOfClosedAndUnclosedRecordings) {
    TempDir dir;
    for (bool closed : {true, false}) {
        const Written w = Make(closed);
        const std::vector<testsupport::DamagedFile> damaged =
            testsupport::MakeDamagedFiles(w.bytes, testsupport::SitesOf(w.rec.cutSites),
                                          testsupport::SitesOf(w.rec.lengthFields));
        // Fewer than 300 variants would mean the cut-site and length-field lists came back nearly
        // empty, and the loop would check little.
        ASSERT_GT(damaged.size(), 300u);
        for (const testsupport::DamagedFile& d : damaged)
            CheckDamaged(dir, (closed ? "closed, " : "unclosed, ") + d.name, d.bytes);
    }
}

// damage edits a fresh copy in place, using the description for offsets; opens is what Open must
// report for the result.
struct HostileCase {
    const char* name;
    std::function<void(const MapleRecording&, Bytes*)> damage;
    bool opens;
};

// Stores little-endian with no bounds check, so the caller keeps at + 4 within the size.
void Put32(Bytes* b, size_t at, uint32_t v) {
    StoreLE32(&(*b)[at], v);
}

// The chunk header of the n-th video frame.
size_t VideoAt(const MapleRecording& rec, size_t n) {
    // Offsets are those of the undamaged file, so a lambda that inserts bytes must take them
    // before its insert.
    return static_cast<size_t>(rec.chunks[rec.video[n].chunk].offset);
}

const HostileCase kHostile[] = {
    {"empty", [](const MapleRecording&, Bytes* b) { b->clear(); }, false},
    {"header only", [](const MapleRecording&, Bytes* b) { b->resize(kHeaderSize); }, false},
    {"header cut", [](const MapleRecording&, Bytes* b) { b->resize(kHeaderSize - 1); }, false},
    {"data end inside the header", [](const MapleRecording&, Bytes* b) { Put32(b, 68, 100); },
     false},
    {"data end at the data start",
     [](const MapleRecording&, Bytes* b) { Put32(b, 68, kDataStart); }, false},
    {"data end inside the first key frame",
     [](const MapleRecording&, Bytes* b) { Put32(b, 68, kDataStart + 30); }, false},
    {"data end after the second frame",
     [](const MapleRecording& r, Bytes* b) { Put32(b, 68, static_cast<uint32_t>(VideoAt(r, 2))); },
     true},
    {"model overwritten", [](const MapleRecording&, Bytes* b) { (*b)[80] = 'X'; }, false},
    {"no terminating zero in the texts",
     [](const MapleRecording&, Bytes* b) {
         // Fills from 12 bytes past offset 80 up to kHeaderSize, so no zero byte remains in that
         // span.
         std::fill(b->begin() + 80 + 12, b->begin() + kHeaderSize, 'Z');
     },
     false},
    {"texts without zeros",
     [](const MapleRecording&, Bytes* b) {
         std::fill(b->begin() + kHdrText1, b->begin() + kHeaderSize, 'T');
     },
     true},
    {"zeros for data",
     [](const MapleRecording&, Bytes* b) { std::fill(b->begin() + kDataStart, b->end(), 0); },
     false},
    {"tags everywhere",
     [](const MapleRecording&, Bytes* b) {
         // i % 8 alternates the two values every 4 bytes; the bound i + 4 <= size keeps the last
         // write inside the buffer.
         for (size_t i = kDataStart; i + 4 <= b->size(); i += 4)
             Put32(b, i, i % 8 ? 0x70693030 : 0x61613131);
     },
     false},
    {"key frame tags with huge lengths after the first",
     [](const MapleRecording& r, Bytes* b) {
         // Each 24-byte step gets a 32-bit length of 0xFFFFFFF0 at offset 8, where the
         // chunk-header test places a video chunk's 32-bit length.
         for (size_t i = VideoAt(r, 1); i + 24 <= b->size(); i += 24) {
             Put32(b, i, 0x70693030);
             Put32(b, i + 8, 0xFFFFFFF0);
         }
     },
     true},
    {"record length 20 in every frame",
     [](const MapleRecording& r, Bytes* b) {
         // Offset 12 holds the 16-bit length that Total adds. 20 is shorter than the 44 bytes
         // DecodeMapleRecord needs.
         for (size_t n = 0; n < r.video.size(); ++n)
             StoreLE16(&(*b)[VideoAt(r, n) + 12], 20);
     },
     true},
    {"record length 0xFFFF",
     [](const MapleRecording& r, Bytes* b) { StoreLE16(&(*b)[VideoAt(r, 3) + 12], 0xFFFF); }, true},
    {"times run backwards",
     [](const MapleRecording& r, Bytes* b) {
         // Offset 16 holds the chunk's 64-bit time. Across the 30 frames it falls from 1000000000
         // at n = 0 to 998840000 at n = 29.
         for (size_t n = 0; n < r.video.size(); ++n)
             StoreLE64(&(*b)[VideoAt(r, n) + 16], 1000000000 - n * 40000);
     },
     true},
    {"last time the largest there is",
     [](const MapleRecording& r, Bytes* b) {
         // The largest time makes last the maximum 64-bit value in Exercise, which then seeks both
         // to it and past the midpoint arithmetic.
         StoreLE64(&(*b)[VideoAt(r, r.video.size() - 1) + 16], ~uint64_t{0});
     },
     true},
    {"every time the same",
     [](const MapleRecording& r, Bytes* b) {
         for (size_t n = 0; n < r.video.size(); ++n)
             StoreLE64(&(*b)[VideoAt(r, n) + 16], 5);
     },
     true},
    {"back distances to themselves",
     [](const MapleRecording& r, Bytes* b) {
         // Writes into the same 32-bit field, 32 bytes past each frame's video header. The next
         // two cases put 1 and 0x80000000 there.
         for (size_t n = 0; n < r.video.size(); ++n)
             Put32(b, VideoAt(r, n) + kVideoHeaderSize + 32, 0);
     },
     true},
    {"back distances of one byte",
     [](const MapleRecording& r, Bytes* b) {
         for (size_t n = 0; n < r.video.size(); ++n)
             Put32(b, VideoAt(r, n) + kVideoHeaderSize + 32, 1);
     },
     true},
    {"back distances forward",
     [](const MapleRecording& r, Bytes* b) {
         for (size_t n = 0; n < r.video.size(); ++n)
             Put32(b, VideoAt(r, n) + kVideoHeaderSize + 32, 0x80000000u);
     },
     true},
    {"garbage between chunks",
     [](const MapleRecording& r, Bytes* b) {
         // Twelve bytes are inserted before the sixth video chunk, shifting every later offset by
         // 12. The field at 68 that the data-end cases set is zeroed.
         const Bytes noise = {'0', '0', 'i', 'p', 1, 2, 3, '0', '1', 'a', 'a', 9};
         b->insert(b->begin() + static_cast<long>(VideoAt(r, 5)), noise.begin(), noise.end());
         Put32(b, 68, 0);
     },
     true},
};

TEST(MapleDamage, HostileRecordings) {
    TempDir dir;
    for (bool closed : {true, false}) {
        const Written w = Make(closed);
        for (const HostileCase& c : kHostile) {
            Bytes bytes = w.bytes;
            c.damage(w.rec, &bytes);
            // Open is checked first, on its own, so a wrong opens result is reported with the case
            // name. CheckDamaged then rewrites the same bytes under the recording name and runs
            // the full exercise.
            const std::string name = std::string(closed ? "closed, " : "unclosed, ") + c.name;
            const std::string path = dir.file("probe.h264");
            ASSERT_TRUE(testsupport::WriteFileBytes(path, bytes));
            CFileMaple file;
            EXPECT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0) == 0, c.opens) << name;
            // Close runs even when Open failed.
            file.Close();
            CheckDamaged(dir, name, bytes);
        }
    }
}

}  // namespace
