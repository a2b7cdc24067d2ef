// Seeds of the ".mdv" targets: short recordings from the test writer, closed and as a
// recorder leaves them on power loss; and information records.
#include "FileUtil.h"
#include "FuzzScratch.h"
#include "FuzzTarget.h"
#include "MdvRecording.h"
#include "PackedInput.h"

// Two recordings, channel mask 0x03 closed and 0x01 left unclosed, each of six frames at 5 fps
// with a group of three.
KORVANE_FUZZ_SEEDS(larch_mdv) {
    std::vector<FuzzSeed> seeds;
    const struct {
        const char* name;
        uint32_t channels;
        bool close;
    } variants[] = {{"closed-2ch", 0x03, true}, {"unclosed-1ch", 0x01, false}};
    for (const auto& v : variants) {
        mdvrec::MdvRecordingPlan plan;
        plan.channelMask = v.channels;
        plan.frames = 6;
        plan.fps = 5;
        plan.gop = 3;
        plan.close = v.close;
        std::string path = FuzzScratch::Instance().Path("seed.264");
        std::vector<uint8_t> bytes;
        // A recording that fails to write or read back is skipped; the rest is packed as the
        // target reads it, keeping at most 1 << 16 bytes from kMdvSecondPiece on.
        if (mdvrec::WriteMdvRecording(path, plan) && ReadWholeFile(path, &bytes))
            seeds.push_back(
                {v.name, packedinput::Pack(bytes, packedinput::kMdvSecondPiece, 1 << 16)});
        // Removing the scratch file each pass lets the next variant reuse the same name.
        FuzzScratch::Instance().Remove("seed.264");
    }
    return seeds;
}

// The record seeds are built by MakeInfoPayload from the first fix of a default route and from six
// sensor bytes.
KORVANE_FUZZ_SEEDS(mdv_info_record) {
    RouteSpec spec;
    GpsRoute route(spec);
    GpsInfo expect{};
    std::vector<uint8_t> gps = mdvrec::MakeGpsData(route.fixes()[0], &expect);
    std::vector<uint8_t> sensor{0x10, 0x00, 0xF0, 0xFF, 0x64, 0x00};
    return {{"gps", mdvrec::MakeInfoPayload(0x0001, 4, gps)},
            {"gsensor", mdvrec::MakeInfoPayload(0x0002, 8, sensor)}};
}
