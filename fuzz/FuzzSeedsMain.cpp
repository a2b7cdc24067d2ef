// fuzz_seeds <folder>: writes the seeds of every target linked in, made by the test
// recording writers, as <folder>/<target>/<seed>.
#include <cstdio>
#include <string>

#include "ClipEncoder.h"
#include "FileUtil.h"
#include "FuzzRegistry.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    ClipEncoder::QuietCodecLogs();
    std::string root = std::string(argv[1]) + "/";
    int failures = 0;
    // SeedMakers is a sorted map, so targets are written in name order.
    for (const auto& [target, maker] : FuzzRegistry::Instance().SeedMakers()) {
        std::vector<FuzzSeed> seeds = maker();
        std::string folder = root + target + "/";
        // An empty seed list counts as a failure, as a folder that cannot be made does, and the
        // other targets still run.
        if (seeds.empty() || !CreateFolderPath(folder)) {
            std::fprintf(stderr, "%s: no seeds made\n", target.c_str());
            ++failures;
            continue;
        }
        for (const FuzzSeed& seed : seeds) {
            // Each seed's name becomes its file name inside the target's folder.
            if (!WriteWholeFile(folder + seed.name, seed.bytes.data(), seed.bytes.size())) {
                std::fprintf(stderr, "%s: cannot write %s\n", target.c_str(), seed.name.c_str());
                ++failures;
            }
        }
        std::printf("%-20s %zu seeds\n", target.c_str(), seeds.size());
    }
    // Any failure, an empty target or an unwritten seed, gives exit status 1; a wrong argument
    // count gives 2.
    return failures ? 1 : 0;
}
