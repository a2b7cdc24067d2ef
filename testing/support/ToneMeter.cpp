#include "ToneMeter.h"

#include <cmath>
#include <numbers>

namespace testsupport {

namespace {

// The power of `samples` at `frequency` (Goertzel's recurrence over the whole block).
double PowerAt(const std::vector<int16_t>& samples, int sampleRate, double frequency) {
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / sampleRate);
    double before = 0, last = 0;
    for (int16_t sample : samples) {
        const double next = sample + coefficient * last - before;
        before = last;
        last = next;
    }
    return last * last + before * before - coefficient * last * before;
}

}  // namespace

double StrongestTone(const std::vector<int16_t>& samples, int sampleRate,
                     const std::vector<double>& candidates, double* share) {
    if (share)
        *share = 0;
    if (samples.empty() || sampleRate <= 0 || candidates.empty())
        return -1;
    double best = -1, bestPower = 0, total = 0;
    for (double frequency : candidates) {
        const double power = PowerAt(samples, sampleRate, frequency);
        total += power;
        if (power > bestPower) {
            bestPower = power;
            best = frequency;
        }
    }
    if (best < 0)
        return -1;
    if (share)
        *share = bestPower / total;
    return best;
}

}  // namespace testsupport
