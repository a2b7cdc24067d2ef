// Seeds of the ".grec" targets: short recordings from the test writer with and without the
// index, in several information record forms and audio codings; and the records alone.
#include <algorithm>

#include "ByteReader.h"
#include "FuzzTarget.h"
#include "GrecRecording.h"

namespace {

// Built once; the order of these forms pairs with the selector bytes of grec_info_record.
const std::vector<grecrec::GpsForm>& Forms() {
    static const std::vector<grecrec::GpsForm> forms = {
        grecrec::GpsForm::Fixed, grecrec::GpsForm::Kind, grecrec::GpsForm::FlagsA,
        grecrec::GpsForm::FlagsB};
    return forms;
}

// Five fps, six frames in groups of three, with the index and audio coding chosen per call. The
// bytes are copied out only on success, and the recording receives the chunk layout.
bool Build(grecrec::GpsForm form, bool index, uint32_t audioCode, std::vector<uint8_t>* bytes,
           grecrec::GrecRecording* recording) {
    grecrec::GrecRecordingPlan plan;
    plan.fps = 5;
    plan.frames = 6;
    plan.gop = 3;
    plan.index = index;
    plan.gpsForm = form;
    plan.audioCode = audioCode;
    grecrec::GrecWriter writer(plan.header);
    if (!grecrec::BuildGrecRecording(plan, &writer, recording, nullptr))
        return false;
    *bytes = writer.bytes();
    return true;
}

}  // namespace

KORVANE_FUZZ_SEEDS(cedar_grec) {
    std::vector<FuzzSeed> seeds;
    const struct {
        const char* name;
        grecrec::GpsForm form;
        bool index;
        uint32_t audio;
    } variants[] = {{"kind-index-g726", grecrec::GpsForm::Kind, true, 1},
                    {"fixed-noindex-g711", grecrec::GpsForm::Fixed, false, 17},
                    {"flagsb-index-aac", grecrec::GpsForm::FlagsB, true, 12}};
    for (const auto& v : variants) {
        FuzzSeed seed{v.name, {}};
        grecrec::GrecRecording recording;
        if (!Build(v.form, v.index, v.audio, &seed.bytes, &recording))
            continue;
        if (v.index) {
            // The same file with the tail of its index lost.
            const uint32_t index = LoadLE32(seed.bytes.data() + 68);
            const size_t cut = index + (seed.bytes.size() - index) / 2;
            seeds.push_back({std::string(v.name) + "-index-cut",
                             std::vector<uint8_t>(seed.bytes.begin(),
                                                  seed.bytes.begin() + static_cast<long>(cut))});
        }
        // The seed is moved only after the cut copy has been taken from its bytes.
        seeds.push_back(std::move(seed));
    }
    return seeds;
}

KORVANE_FUZZ_SEEDS(grec_info_record) {
    // Byte 0 indexes the target's form table: fixed, kind, kind (alternative), none, flags.
    std::vector<FuzzSeed> seeds;
    // selector[f] is the table index for Forms()[f]: fixed 0, kind 1, FlagsA 4, FlagsB 5.
    const uint8_t selector[] = {0, 1, 4, 5};
    for (size_t f = 0; f < Forms().size(); ++f) {
        std::vector<uint8_t> bytes;
        grecrec::GrecRecording recording;
        // Recordings without index or audio, used only for their information records.
        if (!Build(Forms()[f], false, 0, &bytes, &recording))
            continue;
        // Only the first information chunk of each recording is used; its payload starts after its
        // header.
        for (const grecrec::ChunkRecord& c : recording.chunks) {
            if (c.type != grecrec::ChunkType::Info)
                continue;
            auto from = bytes.begin() + c.offset + c.headerSize;
            // Each seed is the selector byte followed by the chunk's payload, so it is c.length +
            // 1 bytes long.
            FuzzSeed seed{grecrec::GpsFormName(Forms()[f]), std::vector<uint8_t>(1 + c.length)};
            seed.bytes[0] = selector[f];
            std::copy(from, from + c.length, seed.bytes.begin() + 1);
            seeds.push_back(std::move(seed));
            break;
        }
    }
    return seeds;
}
