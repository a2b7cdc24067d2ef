/*
 * Damages a short generated recording in many ways and checks that CFileH264 either refuses it or
 * plays it without looping, overrunning its buffer or changing the file. Each table case patches a
 * fresh copy of the writer's bytes, the copy is saved and opened, and when the open succeeds
 * Exercise drives reads, seeks and key-frame steps under a bound derived from the file size; when
 * it fails, SeekBegin must fail too. The test runs once with the index and once without. Two
 * resync tests then damage single chunk lengths and information-record lengths and check that only
 * the damaged chunks are lost and that short records give empty blocks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "FileH264.h"
#include "GrecTestUtil.h"
#include "TestSupport.h"

namespace {

using grecrec::ChunkType;
using grecrec::GrecRecording;
using grecrec::GrecRecordingPlan;

using Bytes = std::vector<uint8_t>;
using Damage = std::function<void(Bytes*, const GrecRecording&)>;

// Calls patch once for each chunk of the given type, with a pointer to the chunk's first byte at
// the offset the writer recorded.
void PatchChunks(Bytes* b, const GrecRecording& rec, ChunkType type,
                 const std::function<void(uint8_t*, const grecrec::ChunkRecord&)>& patch) {
    for (const grecrec::ChunkRecord& c : rec.chunks) {
        if (c.type == type)
            patch(b->data() + c.offset, c);
    }
}

// Index records are 20 bytes long and start 8 bytes past the index offset; only whole records are
// patched. With no index the test sets the offset to the file size, so the loop finds nothing.
void PatchIndex(Bytes* b, const GrecRecording& rec,
                const std::function<void(uint8_t* record)>& patch) {
    if (rec.indexOffset <= 0)
        return;
    for (size_t at = static_cast<size_t>(rec.indexOffset) + 8; at + 20 <= b->size(); at += 20)
        patch(b->data() + at);
}

// Flips one random bit in each of count random bytes; the seed makes the damage repeatable, and a
// byte hit twice may lose an earlier flip.
void Flip(Bytes* b, unsigned seed, int count) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> at(0, b->size() - 1);
    for (int i = 0; i < count; ++i)
        (*b)[at(random)] ^= static_cast<uint8_t>(1u << (random() % 8));
}

// One kind of damage with the open result expected with and without an index: 0 opened, 1 refused.
struct DamageCase {
    const char* name;
    Damage damage;
    int openWithIndex;  // expected open result; -1 when either is fine
    // Expected open result for the recording written without an index.
    int openWithout;
};

// Each lambda patches the bytes in place and gets the writer's record of where chunks, data and
// index lie; the header word at 72 is the data start and the one at 68 the index offset, as the
// cases use them.
const DamageCase kCases[] = {
    {"empty file", [](Bytes* b, const GrecRecording&) { b->clear(); }, 1, 1},
    {"half a header", [](Bytes* b, const GrecRecording&) { b->resize(100); }, 1, 1},
    {"header only", [](Bytes* b, const GrecRecording&) { b->resize(200); }, 1, 1},
    {"wrong magic", [](Bytes* b, const GrecRecording&) { (*b)[0] ^= 0xFF; }, 1, 1},
    {"data start past the file",
     [](Bytes* b, const GrecRecording&) { StoreLE32(b->data() + 72, 0xFFFFFFF0u); }, 1, 1},
    {"data start past the index",
     [](Bytes* b, const GrecRecording& r) {
         // The data start is moved to the file's end, where no chunk remains.
         StoreLE32(b->data() + 72, static_cast<uint32_t>(b->size()));
         (void)r;
     },
     1, 1},
    {"index offset past the file",
     [](Bytes* b, const GrecRecording&) {
         // A bad index offset must not stop the open: the cases expect 0 both ways.
         StoreLE32(b->data() + 68, static_cast<uint32_t>(b->size() + 1000));
     },
     0, 0},
    {"index offset inside the data",
     [](Bytes* b, const GrecRecording& r) {
         // Points the index 5000 bytes into the chunk data, where no index header lies.
         StoreLE32(b->data() + 68, static_cast<uint32_t>(r.dataStart + 5000));
     },
     0, 0},
    {"index offset at the end of the file",
     [](Bytes* b, const GrecRecording&) {
         // An index offset at the very end leaves an index with no records.
         StoreLE32(b->data() + 68, static_cast<uint32_t>(b->size()));
     },
     0, 0},
    {"index cut inside a record", [](Bytes* b, const GrecRecording&) { b->resize(b->size() - 7); },
     0, 0},
    {"index records point past the data",
     [](Bytes* b, const GrecRecording& r) {
         // Each index record's file position (the word at 4) points far beyond the file.
         PatchIndex(b, r, [](uint8_t* rec) { StoreLE32(rec + 4, 0xFFFFFF00u); });
     },
     0, 0},
    {"index records point into payloads",
     [](Bytes* b, const GrecRecording& r) {
         // Shifting each position by 40 makes it land inside a chunk rather than on its header.
         PatchIndex(b, r, [](uint8_t* rec) { StoreLE32(rec + 4, LoadLE32(rec + 4) + 40); });
     },
     0, 0},
    {"index times run backwards",
     [](Bytes* b, const GrecRecording& r) {
         // Complementing each 64-bit record time at 8 makes later records carry smaller times.
         PatchIndex(b, r, [](uint8_t* rec) { StoreLE64(rec + 8, ~LoadLE64(rec + 8)); });
     },
     0, 0},
    {"every video length huge",
     [](Bytes* b, const GrecRecording& r) {
         // The length word at 4 of every picture chunk is set to all ones; the reader must still
         // open an indexed file, while without the index the open is expected to fail.
         PatchChunks(b, r, ChunkType::Frame,
                     [](uint8_t* p, const grecrec::ChunkRecord&) { StoreLE32(p + 4, ~0u); });
         PatchChunks(b, r, ChunkType::KeyFrame,
                     [](uint8_t* p, const grecrec::ChunkRecord&) { StoreLE32(p + 4, ~0u); });
     },
     0, 1},
    {"every length just past the data",
     [](Bytes* b, const GrecRecording& r) {
         // The length is chosen so each chunk ends one byte past the index offset: a chunk at 1000
         // with a 24-byte header and the index at 5000 gets 3977, ending at 1000 + 24 + 3977 =
         // 5001.
         for (const grecrec::ChunkRecord& c : r.chunks)
             StoreLE32(b->data() + c.offset + 4,
                       static_cast<uint32_t>(r.indexOffset - c.offset - c.headerSize + 1));
     },
     0, 1},
    {"information records cut short",
     [](Bytes* b, const GrecRecording& r) {
         // A length of 2 is shorter than the GPS part of any record form.
         PatchChunks(b, r, ChunkType::Info,
                     [](uint8_t* p, const grecrec::ChunkRecord&) { StoreLE32(p + 4, 2); });
     },
     0, 0},
    {"video times run backwards",
     [](Bytes* b, const GrecRecording& r) {
         // The 64-bit chunk time at 16 is complemented, so times fall from chunk to chunk.
         PatchChunks(b, r, ChunkType::Frame,
                     [](uint8_t* p, const grecrec::ChunkRecord& c) { StoreLE64(p + 16, ~c.time); });
         PatchChunks(b, r, ChunkType::KeyFrame,
                     [](uint8_t* p, const grecrec::ChunkRecord& c) { StoreLE64(p + 16, ~c.time); });
     },
     0, 0},
    {"cut in the middle of the data",
     [](Bytes* b, const GrecRecording& r) {
         // Keeps the header and the first half of the data; the index at the end is lost.
         b->resize(static_cast<size_t>(r.dataStart) + (b->size() - r.dataStart) / 2);
     },
     0, 0},
    {"zeros over the data",
     [](Bytes* b, const GrecRecording& r) {
         // Zeroes every chunk from the data start to the index offset, so without an index no
         // chunk header is left to find.
         std::fill(b->begin() + r.dataStart, b->begin() + r.indexOffset, 0);
     },
     0, 1},
    {"hostile audio values",
     [](Bytes* b, const GrecRecording&) {
         // The header words the case calls audio values are set to all ones.
         for (size_t at : {180u, 188u, 192u, 196u})
             StoreLE32(b->data() + at, 0xFFFFFFFFu);
     },
     0, 0},
    {"flags records of every size",
     [](Bytes* b, const GrecRecording& r) {
         // The header word at 184 names the record form; 2 is none of the named forms, so
         // information chunks are read as flags records.
         StoreLE32(b->data() + 184, 2);
         PatchChunks(b, r, ChunkType::Info, [](uint8_t* p, const grecrec::ChunkRecord& c) {
             StoreLE16(p + 16, 0xFFFF);  // every flag: the GPS data lie 36 bytes in
             // Lengths from 1 to 40 bytes, varying with the chunk's offset, cut the records at
             // every size below and around the GPS part.
             StoreLE32(p + 4, (c.offset % 40) + 1);
         });
     },
     0, 0},
    {"fixed records cut short",
     [](Bytes* b, const GrecRecording& r) {
         // Form 4 makes every information chunk a fixed record.
         StoreLE32(b->data() + 184, 4);
         // 47 bytes is one short of the 48 a fixed record's GPS part needs.
         PatchChunks(b, r, ChunkType::Info,
                     [](uint8_t* p, const grecrec::ChunkRecord&) { StoreLE32(p + 4, 47); });
     },
     0, 0},
    {"scattered bit flips", [](Bytes* b, const GrecRecording&) { Flip(b, 1, 200); }, -1, -1},
    {"many bit flips", [](Bytes* b, const GrecRecording&) { Flip(b, 2, 5000); }, -1, -1},
    {"bit flips in the header",
     [](Bytes* b, const GrecRecording&) {
         // The seeded generator XORs random bytes into header bytes 4 to 199, leaving the first
         // four as written.
         std::mt19937 random(3);
         for (int i = 0; i < 40; ++i)
             (*b)[4 + random() % 196] ^= static_cast<uint8_t>(random());
     },
     -1, -1},
};

// Everything a player may do with an opened recording; each loop has an end of its own.
void Exercise(CFileH264* file, size_t fileSize) {
    // The first and last frame times reported here choose the seek targets below.
    PlayInfo info{};
    file->GetFileInfo(&info);
    // For a 160000-byte file the limit is 10016; a read or step count reaching it is taken as a
    // loop that does not end.
    const size_t limit = fileSize / 16 + 16;
    EXPECT_LT(ReadAll(file, limit).size(), limit) << "reading did not end";
    const uint64_t first = info.firstFrameTime;
    const uint64_t last = info.lastFrameTime;
    // Targets: the first frame, the middle, the last frame and one past it.
    for (uint64_t t : {first, first + (last - first) / 2, last, last + 1}) {
        file->SeekIFrame(static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32), 0);
        AVFrameRecord out{};
        AVFrameRecord request{};
        // One read after the seek moves the position before the steps start.
        file->ReadFrame(&out, &request);
        for (bool forward : {true, false}) {
            size_t steps = 0;
            while (steps < limit) {
                AVFrameRecord o{};
                AVFrameRecord r{};
                if ((forward ? file->ForwardIFrame(&o, &r) : file->BackwardIFrame(&o, &r)) != 0)
                    break;
                // A step never delivers more than the reader's buffer holds.
                EXPECT_LE(o.length, CFileH264::kBufferSize);
                ++steps;
            }
            EXPECT_LT(steps, limit) << "stepping did not end";
        }
        EXPECT_LT(ReadAll(file, limit).size(), limit);
    }
    // The last pass reads the whole file again from its start.
    file->SeekBegin();
    EXPECT_LT(ReadAll(file, limit).size(), limit);
}

// The parameter is whether the recording is written with its index.
class FileH264DamageTest : public ::testing::TestWithParam<bool> {};

TEST_P(FileH264DamageTest, DamagedFilesFailCleanlyAndStayUnchanged) {
    const bool index = GetParam();
    GrecRecordingPlan plan = ShortPlan(3);
    plan.index = index;
    grecrec::GrecWriter writer{grecrec::GrecHeaderSpec{}};
    GrecRecording rec;
    ASSERT_TRUE(grecrec::BuildGrecRecording(plan, &writer, &rec, nullptr));
    // With no index the offset is set to the file size, so ranges that end at the index end at the
    // file's end and PatchIndex finds no records.
    if (!index)
        rec.indexOffset = static_cast<int64_t>(writer.bytes().size());

    testsupport::TempDir dir;
    for (const DamageCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy of the undamaged bytes.
        Bytes bytes = writer.bytes();
        c.damage(&bytes, rec);
        const std::string path = dir.file(grecrec::GrecFileName(plan.header.start, 0));
        ASSERT_TRUE(testsupport::WriteFileBytes(path, bytes));
        // The digest is taken before opening and compared after the file object is destroyed at
        // the end of the inner block.
        const uint64_t digest = testsupport::FileDigest(path);
        {
            CFileH264 file;
            const int opened = file.Open(path.c_str(), 0, nullptr, 0, 0);
            const int expected = index ? c.openWithIndex : c.openWithout;
            // Cases marked -1 may either open or be refused.
            if (expected >= 0) {
                EXPECT_EQ(opened, expected);
            }
            if (opened == 0)
                Exercise(&file, bytes.size());
            else
                EXPECT_EQ(file.SeekBegin(), 1);
        }
        EXPECT_EQ(testsupport::FileDigest(path), digest) << "the recording was changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Index, FileH264DamageTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithIndex" : "WithoutIndex";
                         });

// Three chunk lengths, each run past the data or the buffer, must cost only their own chunks, with
// and without the index.
TEST(FileH264Resync, ADamagedChunkLengthLosesOnlyThatChunk) {
    for (bool index : {true, false}) {
        GrecRecordingPlan plan = ShortPlan(2);
        plan.index = index;
        grecrec::GrecWriter writer{grecrec::GrecHeaderSpec{}};
        GrecRecording rec;
        ASSERT_TRUE(grecrec::BuildGrecRecording(plan, &writer, &rec, nullptr));
        // Three chunks of the middle get lengths that run past the data or the buffer.
        const uint32_t bad[] = {0xFFFFFFF0u, 600000u, static_cast<uint32_t>(writer.bytes().size())};
        std::vector<size_t> damaged;
        // Damages chunks 10, 27 and 44; the three bad lengths are near 4 GiB, 600000 and the file
        // size.
        for (size_t i = 10, k = 0; k < 3; i += 17, ++k) {
            StoreLE32(writer.bytes().data() + rec.chunks[i].offset + 4, bad[k]);
            damaged.push_back(i);
        }
        testsupport::TempDir dir;
        const std::string path = dir.file(grecrec::GrecFileName(plan.header.start, 0));
        ASSERT_TRUE(writer.Save(path));
        CFileH264 file;
        ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
        std::vector<TakenFrame> frames = ReadAll(&file);
        // Every undamaged chunk is delivered, so exactly three frames are missing.
        ASSERT_EQ(frames.size(), rec.chunks.size() - damaged.size()) << "index " << index;
        size_t f = 0;
        for (size_t i = 0; i < rec.chunks.size(); ++i) {
            if (std::find(damaged.begin(), damaged.end(), i) != damaged.end())
                continue;
            // Information frames are counted but their times are not compared.
            if (rec.chunks[i].type != ChunkType::Info) {
                EXPECT_EQ(frames[f].time, rec.chunks[i].time) << i;
            }
            ++f;
        }
    }
}

// For each GPS record form, the first information record claims one byte less than its GPS part
// needs; the frame must still come out, with an empty block.
TEST(FileH264Resync, ShortInformationRecordsGiveEmptyBlocks) {
    for (grecrec::GpsForm form : grecrec::AllGpsForms()) {
        GrecRecordingPlan plan = ShortPlan(1);
        plan.gpsForm = form;
        plan.gsensor = false;
        grecrec::GrecWriter writer{grecrec::GrecHeaderSpec{}};
        GrecRecording rec;
        ASSERT_TRUE(grecrec::BuildGrecRecording(plan, &writer, &rec, nullptr));
        // The chunk that carries the first GPS fix.
        const grecrec::ChunkRecord& info = rec.chunks[rec.infos[0].chunk];
        // The record keeps its bytes but claims one byte less than its GPS part needs.
        const uint32_t needed = form == grecrec::GpsForm::Fixed    ? 48
                                : form == grecrec::GpsForm::FlagsA ? 24
                                : form == grecrec::GpsForm::FlagsB
                                    ? grecrec::FlagsBGpsOffset(plan.flagsBits) + 20
                                    : 44;
        // Needed lengths: 48 for fixed records, 24 for flags form A, the form-B prefix plus 20,
        // and 44 for kind records.
        StoreLE32(writer.bytes().data() + info.offset + 4, needed - 1);
        testsupport::TempDir dir;
        const std::string path = dir.file(grecrec::GrecFileName(plan.header.start, 0));
        ASSERT_TRUE(writer.Save(path));
        CFileH264 file;
        ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
        std::vector<TakenFrame> infos = OfTypes(ReadAll(&file), {AVFRAME_INFO});
        ASSERT_FALSE(infos.empty()) << grecrec::GpsFormName(form);
        // A record too short for its GPS part is delivered with no data.
        EXPECT_TRUE(infos[0].data.empty()) << grecrec::GpsFormName(form);
    }
}

}  // namespace
