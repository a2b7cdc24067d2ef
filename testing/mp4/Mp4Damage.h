#pragma once

// Damage of the kind fuzzing leaves in MP4 recordings, made on the writer's own files.

#include <cstdint>
#include <vector>

namespace mp4rec {

// Makes every run ("trun" in a "moof"/"traf") of a fragmented movie claim `claimed` samples
// that cost no bytes in its box: the per-sample fields are dropped from the run's flags (each
// sample then takes the fragment's defaults) and the count is set; the run keeps its size,
// data offset and first sample's flags. Returns the number of runs changed.
int InflateFragmentRuns(std::vector<uint8_t>* movie, uint32_t claimed);

}  // namespace mp4rec
