// Seeds of the disk reader's target: a small disk, an empty and a partless one, and a few
// hostile variants (a looping unit chain, foreign channels, short information frames).
#include "DiskWriter.h"
#include "FuzzTarget.h"

KORVANE_FUZZ_SEEDS(platterio_disk) {
    std::vector<FuzzSeed> seeds;
    std::string error;
    for (mkdisk::HostileImage& image : mkdisk::SeedImages(&error))
        seeds.push_back({image.name, std::move(image.bytes)});
    return seeds;
}
