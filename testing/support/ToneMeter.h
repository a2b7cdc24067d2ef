#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

// Which tone a sound plays: the candidate frequency that carries the most power in `samples`
// (one channel of 16-bit PCM at `sampleRate`), measured with the Goertzel filter at each
// candidate. `share` receives that candidate's part of the power of all candidates (near 1 for
// a clean tone, 1 / candidates for noise or silence). -1 when there is nothing to measure.
double StrongestTone(const std::vector<int16_t>& samples, int sampleRate,
                     const std::vector<double>& candidates, double* share = nullptr);

}  // namespace testsupport
