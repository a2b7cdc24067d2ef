// Seeds of the container targets: small recordings from the test writer, closed and
// unclosed, one and two streams, packed as the targets take them; and its info records.
#include "BirchWriter.h"
#include "FileUtil.h"
#include "FuzzScratch.h"
#include "FuzzTarget.h"
#include "PackedInput.h"

namespace {

// Both container targets share these seeds: one- and two-channel closed files and an unclosed one,
// six frames each.
std::vector<FuzzSeed> Recordings() {
    std::vector<FuzzSeed> seeds;
    const struct {
        const char* name;
        int channels;
        int streams;
        bool close;
    } variants[] = {{"closed-1ch", 1, 1, true},
                    {"closed-2ch-2streams", 2, 2, true},
                    {"unclosed-1ch", 1, 1, false}};
    for (const auto& v : variants) {
        birchrec::BirchRecordingPlan plan;
        plan.channels = v.channels;
        plan.streams = v.streams;
        plan.frames = 6;
        plan.fps = 5;
        plan.gop = 3;
        plan.statusCodes = {1, 2};
        plan.close = v.close;
        // Every variant writes the same scratch file and removes it afterwards, so each one starts
        // from a fresh file.
        std::string path = FuzzScratch::Instance().Path("seed.264");
        std::vector<uint8_t> bytes;
        if (birchrec::WriteBirchRecording(path, plan) && ReadWholeFile(path, &bytes))
            seeds.push_back(
                {v.name, packedinput::Pack(bytes, packedinput::kBirchSecondPiece, 1 << 16)});
        FuzzScratch::Instance().Remove("seed.264");
    }
    return seeds;
}

}  // namespace

KORVANE_FUZZ_SEEDS(birch_container) {
    return Recordings();
}

KORVANE_FUZZ_SEEDS(larch_birch_asf) {
    return Recordings();
}

KORVANE_FUZZ_SEEDS(birch_info_record) {
    // One GPS record and one G-sensor record, each built alone.
    birchrec::BirchGpsFix fix{true, 1, 4200, -22.5, 114.25, 270};
    return {{"gps", birchrec::MakeGpsRecord(fix)},
            {"gsensor", birchrec::MakeGSensorRecord(-12, 300, 1024)}};
}
