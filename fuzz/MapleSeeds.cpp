// Seeds of the ".h264" targets: short recordings of both recorder models from the test
// writer, closed and cut off, with each audio coding; and their records alone.
#include "FuzzTarget.h"
#include "MapleRecordingMaker.h"

namespace {

// Builds one recording from the model's plan with six frames at 5 fps, the given audio and closed
// flag. The bytes are copied from the writer's buffer. recording receives the layout, which
// callers use to cut single records out of the bytes.
bool Build(maplerec::Model model, const std::string& audio, bool closed,
           std::vector<uint8_t>* bytes, maplerec::MapleRecording* recording) {
    maplerec::MapleRecordingPlan plan = maplerec::PlanForModel(model);
    plan.fps = 5;
    plan.frames = 6;
    plan.gop = 3;
    plan.audio = audio;
    plan.closed = closed;
    maplerec::MapleFileWriter writer(plan.header);
    // On failure bytes is left untouched and the caller skips the seed.
    if (!maplerec::BuildMapleRecording(plan, &writer, recording, nullptr))
        return false;
    *bytes = writer.bytes();
    return true;
}

}  // namespace

KORVANE_FUZZ_SEEDS(maple_h264) {
    std::vector<FuzzSeed> seeds;
    const struct {
        const char* name;
        maplerec::Model model;
        const char* audio;
        bool closed;
    } variants[] = {{"recorder-g726", maplerec::Model::Recorder, "g726", true},
                    {"camera-adpcm", maplerec::Model::Camera, "adpcm", true},
                    {"recorder-unclosed", maplerec::Model::Recorder, "none", false}};
    for (const auto& v : variants) {
        FuzzSeed seed{v.name, {}};
        maplerec::MapleRecording recording;
        // A variant that fails to build is left out rather than added empty.
        if (Build(v.model, v.audio, v.closed, &seed.bytes, &recording))
            seeds.push_back(std::move(seed));
    }
    return seeds;
}

KORVANE_FUZZ_SEEDS(maple_info_record) {
    std::vector<FuzzSeed> seeds;
    // One seed per model, named by ModelName.
    for (maplerec::Model model : {maplerec::Model::Recorder, maplerec::Model::Camera}) {
        std::vector<uint8_t> bytes;
        maplerec::MapleRecording recording;
        if (!Build(model, "none", true, &bytes, &recording))
            continue;
        // The chunk of the first video frame: its record begins at the chunk's offset plus
        // HeaderSize and runs recordLength bytes.
        const maplerec::ChunkInfo& c = recording.chunks[recording.video.front().chunk];
        const auto from = bytes.begin() + c.offset + static_cast<long>(c.HeaderSize());
        seeds.push_back({maplerec::ModelName(model), {from, from + c.recordLength}});
    }
    return seeds;
}
