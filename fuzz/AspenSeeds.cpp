// Seeds of the AVI-family targets: small recordings from the test writer in its main
// variants, and the text chunks it writes.
#include "AspenWriter.h"
#include "FuzzTarget.h"
#include "NmeaSentence.h"

namespace {

// Six frames at 10 fps in groups of 3 keep the seeds short. The encoder may return null, which the
// seed builder checks.
std::shared_ptr<const VideoClip> SmallClip() {
    ClipSpec spec;
    spec.fps = 10;
    spec.crf = 51;
    spec.frameCount = 6;
    spec.gop = 3;
    return ClipEncoder::Get(spec);
}

// Built once by an immediately invoked lambda and shared by both seed sets: one second of fixes
// every 250 ms, with two G-sensor entries per fix.
const GpsRoute& ShortRoute() {
    static const GpsRoute route([] {
        RouteSpec spec;
        spec.durationMs = 1000;
        spec.fixIntervalMs = 250;
        spec.gsensorPerFix = 2;
        return spec;
    }());
    return route;
}

}  // namespace

KORVANE_FUZZ_SEEDS(aspen_avi) {
    std::vector<FuzzSeed> seeds;
    std::shared_ptr<const VideoClip> clip = SmallClip();
    // Without a clip no recording can be written, so the target gets no seeds.
    if (!clip)
        return seeds;
    const struct {
        const char* name;
        AspenAudio audio;
        bool closed;
        int streams;
    } variants[] = {
        {"closed-pcm", AspenAudio::Pcm, true, 1},      {"unclosed-pcm", AspenAudio::Pcm, false, 1},
        {"closed-g711a", AspenAudio::G711A, true, 2},  {"closed-aac", AspenAudio::Aac, true, 1},
        {"unclosed-none", AspenAudio::None, false, 1},
    };
    for (const auto& v : variants) {
        AspenRecording rec;
        rec.video = clip;
        rec.audio = v.audio;
        rec.audioStreams = v.streams;
        rec.closed = v.closed;
        rec.route = &ShortRoute();
        FuzzSeed seed{v.name, {}};
        AspenFileMap map;
        if (!AspenWriter::Build(rec, &seed.bytes, &map))
            continue;
        // Only closed files with an index get the cut copy. The cut falls halfway through the
        // index and the rest of the file: idx1Offset 1000 in a 1400-byte file cuts at 1200.
        if (v.closed && map.idx1Offset > 0) {
            // The same file with the tail of its index lost.
            const uint64_t cut = map.idx1Offset + (seed.bytes.size() - map.idx1Offset) / 2;
            seeds.push_back({std::string(v.name) + "-index-cut",
                             std::vector<uint8_t>(seed.bytes.begin(),
                                                  seed.bytes.begin() + static_cast<long>(cut))});
        }
        // The seed is moved only after the cut copy has been taken from its bytes.
        seeds.push_back(std::move(seed));
    }
    return seeds;
}

KORVANE_FUZZ_SEEDS(aspen_text_chunk) {
    std::vector<FuzzSeed> seeds;
    const GpsRoute& route = ShortRoute();
    // Up to the first three fixes, each as an RMC sentence followed by that fix's G-sensor
    // entries.
    for (size_t i = 0; i < route.fixes().size() && i < 3; ++i) {
        std::string sentence = NmeaSentence::Rmc(route.fixes()[i]);
        seeds.push_back(
            {"fix" + std::to_string(i), AspenWriter::TextRecord(sentence, route.GSensorOfFix(i))});
    }
    // Assumes the route has at least one fix. The "GN" talker and the missing G-sensor part give
    // the parser a bare sentence.
    std::string plain = NmeaSentence::Rmc(route.fixes()[0], "GN");
    seeds.push_back({"sentence-only", std::vector<uint8_t>(plain.begin(), plain.end())});
    return seeds;
}
