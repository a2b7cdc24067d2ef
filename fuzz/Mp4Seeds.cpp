// Seeds of the MP4 target: short recordings from the test writer, plain and fragmented (a
// movie box without samples, then a fragment with its runs from each key frame on).
#include "FileUtil.h"
#include "FuzzScratch.h"
#include "FuzzTarget.h"
#include "Mp4Writer.h"

KORVANE_FUZZ_SEEDS(mp4) {
    std::vector<FuzzSeed> seeds;
    const struct {
        const char* name;
        VideoCodec codec;
        int lengthSize;
        bool audio;
        bool closed;
        bool fragmented;
    } variants[] = {{"h264-aac", VideoCodec::H264, 4, true, true, false},
                    {"h264-len2", VideoCodec::H264, 2, false, true, false},
                    {"hevc-aac", VideoCodec::HEVC, 4, true, true, false},
                    {"unclosed", VideoCodec::H264, 4, true, false, false},
                    {"fragmented-h264-aac", VideoCodec::H264, 4, true, true, true},
                    {"fragmented-hevc", VideoCodec::HEVC, 4, false, true, true}};
    for (const auto& v : variants) {
        mp4rec::Mp4RecordingPlan plan;
        plan.video.codec = v.codec;
        plan.video.fps = 10;
        plan.video.frameCount = 6;
        plan.video.gop = 3;
        plan.video.crf = 51;
        plan.withAudio = v.audio;
        plan.audio.durationMs = 400;
        plan.lengthSize = v.lengthSize;
        plan.closed = v.closed;
        plan.fragmented = v.fragmented;
        std::string path = FuzzScratch::Instance().Path("seed.mp4");
        std::vector<uint8_t> bytes;
        if (mp4rec::WriteMp4Recording(path, plan) && ReadWholeFile(path, &bytes))
            seeds.push_back({v.name, std::move(bytes)});
        FuzzScratch::Instance().Remove("seed.mp4");
    }
    return seeds;
}
