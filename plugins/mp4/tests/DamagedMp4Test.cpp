// Damaged and hostile MP4 files: every open either fails cleanly or gives a reader that
// reads, seeks and steps to its end, and the source file is never changed.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FileMp4.h"
#include "Mp4CountCuts.h"
#include "Mp4Damage.h"
#include "Mp4Index.h"
#include "Mp4Recordings.h"
#include "ReadOnlyFile.h"
#include "TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::TempDir;

void PutBE32(Bytes* b, size_t at, uint32_t v) {
    if (at + 4 > b->size())
        return;
    for (int i = 0; i < 4; ++i)
        (*b)[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

uint32_t GetBE32(const Bytes& b, size_t at) {
    return at + 4 <= b.size() ? (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) |
                                    (uint32_t{b[at + 2]} << 8) | b[at + 3]
                              : 0;
}

// Offsets of the size fields of every box of a type, found by its name (our writer's files
// hold no media bytes that spell these names where it matters; a stray hit only adds a case).
std::vector<size_t> BoxesNamed(const Bytes& file, const char* type) {
    std::vector<size_t> found;
    for (size_t i = 4; i + 4 <= file.size(); ++i) {
        if (std::memcmp(&file[i], type, 4) == 0)
            found.push_back(i - 4);
    }
    return found;
}

struct Damage {
    std::string name;
    Bytes file;
};

std::vector<Damage> DamagedVersions(const Bytes& good) {
    std::vector<Damage> out;
    auto add = [&](const std::string& name, const std::function<void(Bytes*)>& change) {
        Bytes b = good;
        change(&b);
        out.push_back({name, std::move(b)});
    };
    for (int i = 1; i < 24; ++i) {
        size_t cut = good.size() * i / 24;
        add("cut at " + std::to_string(cut), [cut](Bytes* b) { b->resize(cut); });
    }
    const char* boxes[] = {"ftyp", "moov", "mvhd", "trak", "tkhd", "mdia", "mdhd",
                           "hdlr", "minf", "stbl", "stsd", "avc1", "avcC", "mp4a",
                           "esds", "stts", "stss", "stsc", "stsz", "stco", "mdat",
                           "mvex", "trex", "moof", "traf", "tfhd", "tfdt", "trun"};
    const uint32_t sizes[] = {0, 1, 7, 9, 0x7FFFFFFF, 0xFFFFFFFF};
    for (const char* type : boxes) {
        for (size_t at : BoxesNamed(good, type)) {
            const uint32_t real = GetBE32(good, at);
            for (uint32_t size : sizes) {
                add(std::string(type) + " size " + std::to_string(size),
                    [at, size](Bytes* b) { PutBE32(b, at, size); });
            }
            add(std::string(type) + " size + 1",
                [at, real](Bytes* b) { PutBE32(b, at, real + 1); });
            add(std::string(type) + " size - 1",
                [at, real](Bytes* b) { PutBE32(b, at, real - 1); });
            // Every 32-bit field of the box's first 64 bytes at its largest.
            for (size_t field = at + 8; field + 4 <= at + 72 && field + 4 <= at + real;
                 field += 4) {
                add(std::string(type) + " field +" + std::to_string(field - at),
                    [field](Bytes* b) { PutBE32(b, field, 0xFFFFFFF0); });
            }
        }
    }
    // Sample data: the first NAL length of the first video sample and the whole media data.
    for (size_t at : BoxesNamed(good, "mdat")) {
        add("first NAL length hostile", [at](Bytes* b) { PutBE32(b, at + 8, 0x7FFFFFFF); });
        add("media data zeroed",
            [at](Bytes* b) { std::fill(b->begin() + static_cast<long>(at) + 8, b->end(), 0); });
    }
    return out;
}

// The counts a scan cuts in `movie`, written to `path` for it.
Mp4CountCuts CutsOf(const std::string& path, const Bytes& movie) {
    Mp4CountCuts cuts;
    ReadOnlyFile source;
    if (testsupport::WriteFileBytes(path, movie) && source.Open(path))
        cuts.Scan(source);
    return cuts;
}

// Reads, seeks and steps through the whole recording with bounded loops.
void Exercise(CFileMp4* file) {
    AVFrameRecord out{};
    AVFrameRecord request{};
    ReadAll(file, 20000);
    const uint64_t seeks[] = {0, 500000, 1000000000000ull};
    for (uint64_t t : seeks) {
        file->SeekIFrame(static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32), 0);
        for (int i = 0; i < 3; ++i)
            file->ReadFrame(&out, &request);
    }
    file->SeekBegin();
    for (int i = 0; i < 200 && file->BackwardIFrame(&out, &request) == 0; ++i) {
    }
    for (int i = 0; i < 200 && file->ForwardIFrame(&out, &request) == 0; ++i) {
    }
    ReadAll(file, 20000);
}

TEST(DamagedMp4Test, DamagedFilesFailCleanlyOrPlayWhatIsLeftAndAreNeverWritten) {
    TempDir dir;
    mp4rec::Mp4RecordingPlan h264 = SmallPlan(VideoCodec::H264, 25, 10);
    h264.video.slices = 2;
    h264.creationTime = 1710498600;
    mp4rec::Mp4RecordingPlan hevc = SmallPlan(VideoCodec::HEVC, 25, 10);
    hevc.seiBeforeKeyFrames = true;
    // Fragments whose runs carry the composition offsets of a stream that reorders frames.
    mp4rec::Mp4RecordingPlan fragmented = SmallPlan(VideoCodec::H264, 25, 10);
    fragmented.video.usualSettings = true;
    fragmented.fragmented = true;
    for (const mp4rec::Mp4RecordingPlan& plan : {h264, hevc, fragmented}) {
        SCOPED_TRACE(plan.fragmented                        ? "fragmented H.264"
                     : plan.video.codec == VideoCodec::HEVC ? "HEVC"
                                                            : "H.264");
        const std::string goodPath = dir.file("good.mp4");
        WriteRecordingOrFail(goodPath, plan);
        const Bytes good = testsupport::ReadFileBytes(goodPath);
        ASSERT_FALSE(good.empty());

        int opened = 0;
        std::vector<Damage> damages = DamagedVersions(good);
        ASSERT_GT(damages.size(), 200u);
        for (const Damage& d : damages) {
            SCOPED_TRACE(d.name);
            const std::string path = dir.file("damaged.mp4");
            ASSERT_TRUE(testsupport::WriteFileBytes(path, d.file));
            const uint64_t digest = testsupport::FileDigest(path);
            {
                CFileMp4 file;
                if (file.Open(path.c_str(), 0, nullptr, 0, 0) == 0) {
                    ++opened;
                    Exercise(&file);
                    file.Close();
                }
            }
            EXPECT_EQ(testsupport::FileDigest(path), digest);
        }
        // Many damages leave a playable movie; the table must not be all refusals.
        EXPECT_GT(opened, 10);
    }
}

// Fragmented movies whose runs claim far more samples than the file holds, as fuzzing leaves
// them: the counts are cut before the demuxer indexes anything, so the index holds no more
// samples than the file has bytes, and the movie still opens or fails cleanly.
TEST(DamagedMp4Test, FragmentRunsClaimingMoreSamplesThanTheFileHoldsAreCutBeforeIndexing) {
    TempDir dir;
    mp4rec::Mp4RecordingPlan withAudio = SmallPlan(VideoCodec::H264, 25, 10);
    withAudio.video.usualSettings = true;
    withAudio.fragmented = true;
    mp4rec::Mp4RecordingPlan hevc = SmallPlan(VideoCodec::HEVC, 25, 10);
    hevc.withAudio = false;
    hevc.fragmented = true;
    const uint32_t claims[] = {5000, 1500000, 0x7FFFFFFF};
    for (const mp4rec::Mp4RecordingPlan& plan : {withAudio, hevc}) {
        const std::string goodPath = dir.file("good.mp4");
        WriteRecordingOrFail(goodPath, plan);
        const Bytes good = testsupport::ReadFileBytes(goodPath);
        for (uint32_t claimed : claims) {
            SCOPED_TRACE(std::string(plan.withAudio ? "H.264 with audio" : "HEVC") +
                         ", runs claiming " + std::to_string(claimed));
            Bytes damaged = good;
            ASSERT_GE(mp4rec::InflateFragmentRuns(&damaged, claimed), 3);
            const std::string path = dir.file("damaged.mp4");
            ASSERT_TRUE(testsupport::WriteFileBytes(path, damaged));
            const uint64_t digest = testsupport::FileDigest(path);
            ReadOnlyFile source;
            ASSERT_TRUE(source.Open(path));
            Mp4CountCuts cuts;
            cuts.Scan(source);
            EXPECT_GT(cuts.Count(), 0u);
            Mp4Index index;
            std::string error;
            if (index.Load(source, &error)) {
                EXPECT_LE(index.Video().samples.size() + index.Audio().samples.size(),
                          damaged.size());
            }
            {
                CFileMp4 file;
                if (file.Open(path.c_str(), 0, nullptr, 0, 0) == 0) {
                    Exercise(&file);
                    file.Close();
                }
            }
            EXPECT_EQ(testsupport::FileDigest(path), digest);
        }
    }
}

// Tables and runs that claim more entries than their box holds are cut to what it holds; the
// writer's own movies, whole, fragmented or with the movie box first, have nothing cut.
TEST(DamagedMp4Test, CountsAreCutToWhatTheirBoxHoldsAndWholeMoviesKeepThem) {
    TempDir dir;
    mp4rec::Mp4RecordingPlan plain = SmallPlan(VideoCodec::H264, 25, 10);
    mp4rec::Mp4RecordingPlan first = plain;
    first.movieBoxFirst = true;
    mp4rec::Mp4RecordingPlan fragmented = plain;
    fragmented.video.usualSettings = true;
    fragmented.fragmented = true;
    mp4rec::Mp4RecordingPlan hevc = SmallPlan(VideoCodec::HEVC, 25, 10);
    hevc.fragmented = true;
    hevc.signedCompositionOffsets = true;
    Bytes plainBytes;
    Bytes fragmentedBytes;
    for (const mp4rec::Mp4RecordingPlan* plan : {&plain, &first, &fragmented, &hevc}) {
        const std::string path = dir.file("good.mp4");
        WriteRecordingOrFail(path, *plan);
        const Bytes bytes = testsupport::ReadFileBytes(path);
        EXPECT_EQ(CutsOf(dir.file("scanned.mp4"), bytes).Count(), 0u)
            << (plan == &plain ? "plain" : "other");
        if (plan == &plain)
            plainBytes = bytes;
        if (plan == &fragmented)
            fragmentedBytes = bytes;
    }
    struct Case {
        const char* box;
        const Bytes* movie;
        size_t countField;  // from the box's start
        size_t entries;     // bytes before the entries, from the box's start
        size_t entrySize;
    };
    const Case cases[] = {{"stco", &plainBytes, 12, 16, 4},
                          {"stss", &plainBytes, 12, 16, 4},
                          {"stsc", &plainBytes, 12, 16, 12},
                          {"stts", &plainBytes, 12, 16, 8},
                          {"stsz", &plainBytes, 16, 20, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        const std::vector<size_t> boxes = BoxesNamed(*c.movie, c.box);
        ASSERT_FALSE(boxes.empty());
        Bytes damaged = *c.movie;
        const size_t at = boxes[0];
        PutBE32(&damaged, at + c.countField, 0x40000000);
        const Mp4CountCuts cuts = CutsOf(dir.file("damaged.mp4"), damaged);
        const uint32_t held =
            static_cast<uint32_t>((GetBE32(damaged, at) - c.entries) / c.entrySize);
        EXPECT_EQ(cuts.CountAt(static_cast<int64_t>(at + c.countField), 0x40000000), held);
        // What the demuxer reads sees the cut count.
        Bytes view(damaged.begin() + static_cast<long>(at),
                   damaged.begin() + static_cast<long>(at) + 24);
        cuts.Apply(static_cast<int64_t>(at), view.data(), view.size());
        EXPECT_EQ(GetBE32(view, c.countField), held);
    }
    // A compressed movie box, whose tables cannot be looked at, is seen as free space.
    Bytes compressed = plainBytes;
    const size_t moov = BoxesNamed(compressed, "moov").at(0);
    std::memcpy(&compressed[moov + 4], "cmov", 4);
    EXPECT_EQ(CutsOf(dir.file("damaged.mp4"), compressed)
                  .CountAt(static_cast<int64_t>(moov + 4), GetBE32(compressed, moov + 4)),
              GetBE32(Bytes{'f', 'r', 'e', 'e'}, 0));

    // A track without a track header is seen as free space; the movie's tracks stay as they
    // are.
    Bytes headerless = fragmentedBytes;
    const size_t movie = BoxesNamed(headerless, "moov").at(0);
    const uint32_t movieSize = GetBE32(headerless, movie);
    const Bytes emptyTrack = {0, 0, 0, 8, 't', 'r', 'a', 'k'};
    headerless.insert(headerless.begin() + static_cast<long>(movie + movieSize), emptyTrack.begin(),
                      emptyTrack.end());
    PutBE32(&headerless, movie, movieSize + 8);
    const std::string headerlessPath = dir.file("headerless.mp4");
    const Mp4CountCuts hidden = CutsOf(headerlessPath, headerless);
    EXPECT_EQ(hidden.CountAt(static_cast<int64_t>(movie + movieSize + 4), GetBE32(emptyTrack, 4)),
              GetBE32(Bytes{'f', 'r', 'e', 'e'}, 0));
    EXPECT_EQ(hidden.Count(), 1u);
    {
        ReadOnlyFile source;
        ASSERT_TRUE(source.Open(headerlessPath));
        Mp4Index index;
        std::string error;
        ASSERT_TRUE(index.Load(source, &error)) << error;
        EXPECT_FALSE(index.Video().samples.empty());
        EXPECT_FALSE(index.Audio().samples.empty());
    }

    // A run with per-sample records holds as many as fit after its header.
    const std::vector<size_t> runs = BoxesNamed(fragmentedBytes, "trun");
    ASSERT_FALSE(runs.empty());
    Bytes damaged = fragmentedBytes;
    const uint32_t flags = GetBE32(damaged, runs[0] + 8) & 0xFFFFFF;
    const size_t header = 16 + ((flags & 0x001) ? 4 : 0) + ((flags & 0x004) ? 4 : 0);
    const size_t record = 4 * static_cast<size_t>(__builtin_popcount(flags & 0xF00));
    ASSERT_GT(record, 0u);
    const uint32_t real = GetBE32(damaged, runs[0] + 12);
    PutBE32(&damaged, runs[0] + 12, 0x00FFFFFF);
    const Mp4CountCuts cuts = CutsOf(dir.file("damaged.mp4"), damaged);
    const uint32_t held = static_cast<uint32_t>((GetBE32(damaged, runs[0]) - header) / record);
    EXPECT_EQ(held, real);
    EXPECT_EQ(cuts.CountAt(static_cast<int64_t>(runs[0] + 12), 0x00FFFFFF), held);

    // A run without entries that claims millions of samples takes none of those the runs
    // after it list.
    ASSERT_GE(runs.size(), 3u);
    Bytes oneDamaged = fragmentedBytes;
    PutBE32(&oneDamaged, runs[0] + 8, flags & ~0xF00u);
    PutBE32(&oneDamaged, runs[0] + 12, 3000000);
    const Mp4CountCuts oneCut = CutsOf(dir.file("damaged.mp4"), oneDamaged);
    EXPECT_LE(oneCut.CountAt(static_cast<int64_t>(runs[0] + 12), 3000000), oneDamaged.size());
    for (size_t i = 1; i < runs.size(); ++i) {
        const uint32_t listed = GetBE32(oneDamaged, runs[i] + 12);
        EXPECT_EQ(oneCut.CountAt(static_cast<int64_t>(runs[i] + 12), listed), listed) << i;
    }
}

}  // namespace
