/*
 * Computes each sample's phase from its index rather than accumulating it, so no drift builds up;
 * sample i of channel c lands at i x channels + c. A zero or negative rate, channel count or
 * length gives an empty vector.
 */
#include "ToneGenerator.h"

#include <cmath>
#include <numbers>

std::vector<int16_t> ToneGenerator::Make(int sampleRate, int channels, int samplesPerChannel,
                                         double frequencyHz, int amplitude) {
    std::vector<int16_t> pcm;
    if (sampleRate <= 0 || channels <= 0 || samplesPerChannel <= 0)
        return pcm;
    pcm.resize(static_cast<size_t>(samplesPerChannel) * channels);
    for (int i = 0; i < samplesPerChannel; ++i) {
        for (int c = 0; c < channels; ++c) {
            double phase = 2.0 * std::numbers::pi * frequencyHz * (c + 1) * i / sampleRate;
            pcm[static_cast<size_t>(i) * channels + c] =
                static_cast<int16_t>(std::lround(amplitude * std::sin(phase)));
        }
    }
    return pcm;
}
