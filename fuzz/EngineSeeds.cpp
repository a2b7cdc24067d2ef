// Seeds of the engine's play target: short recordings whose frames the decoder reorders
// (B-frames, an open group of pictures) and plain ones, in MP4 (whole and fragmented) and the
// AVI family. The
// first byte chooses the reader, the second where the seek goes.
#include "AspenWriter.h"
#include "FileUtil.h"
#include "FuzzScratch.h"
#include "FuzzTarget.h"
#include "Mp4Writer.h"

namespace {

ClipSpec SeedClip(VideoCodec codec, bool reordered) {
    ClipSpec clip;
    clip.codec = codec;
    clip.fps = 10;
    clip.frameCount = 8;
    clip.gop = 4;
    clip.crf = 51;
    clip.usualSettings = reordered;
    return clip;
}

void AddSeed(std::vector<FuzzSeed>* seeds, const char* name, uint8_t reader,
             const std::vector<uint8_t>& file) {
    if (file.empty())
        return;
    FuzzSeed seed{name, {}};
    seed.bytes.reserve(2 + file.size());
    seed.bytes.push_back(reader);
    seed.bytes.push_back(128);
    seed.bytes.insert(seed.bytes.end(), file.begin(), file.end());
    seeds->push_back(std::move(seed));
}

}  // namespace

KORVANE_FUZZ_SEEDS(engine_play) {
    std::vector<FuzzSeed> seeds;
    const struct {
        const char* name;
        VideoCodec codec;
        bool reordered;
        bool fragmented;
    } mp4Variants[] = {{"mp4-h264-bframes", VideoCodec::H264, true, false},
                       {"mp4-hevc-open-gop", VideoCodec::HEVC, true, false},
                       {"mp4-h264-plain", VideoCodec::H264, false, false},
                       {"mp4-fragmented-h264-bframes", VideoCodec::H264, true, true},
                       {"mp4-fragmented-hevc", VideoCodec::HEVC, false, true}};
    for (const auto& v : mp4Variants) {
        mp4rec::Mp4RecordingPlan plan;
        plan.video = SeedClip(v.codec, v.reordered);
        plan.fragmented = v.fragmented;
        plan.audio.durationMs = 800;
        std::string path = FuzzScratch::Instance().Path("seed.mp4");
        std::vector<uint8_t> bytes;
        if (mp4rec::WriteMp4Recording(path, plan) && ReadWholeFile(path, &bytes))
            AddSeed(&seeds, v.name, 0, bytes);
        FuzzScratch::Instance().Remove("seed.mp4");
    }
    AspenRecording rec;
    rec.video = ClipEncoder::Get(SeedClip(VideoCodec::H264, true));
    rec.audio = AspenAudio::G711U;
    std::vector<uint8_t> bytes;
    if (rec.video && AspenWriter::Build(rec, &bytes, nullptr))
        AddSeed(&seeds, "avi-h264-bframes", 1, bytes);
    return seeds;
}
