#pragma once

// Helpers shared by the tests of the voice decoder and of the engine's audio decoders.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AudioEncoder.h"

namespace voicetest {

// A voice frame: 0x00 0x01, the payload length in 16-bit words, a spare byte, the payload.
inline std::vector<uint8_t> VoiceFrame(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> frame(4 + payload.size());
    frame[1] = 0x01;
    frame[2] = static_cast<uint8_t>(payload.size() / 2);
    std::copy(payload.begin(), payload.end(), frame.begin() + 4);
    return frame;
}

// Signal-to-noise ratio of `decoded` against `reference`, from sample `skip` on.
inline double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
                    size_t skip) {
    double signal = 0, noise = 0;
    size_t n = std::min(reference.size(), decoded.size());
    for (size_t i = skip; i < n; ++i) {
        double s = reference[i], d = decoded[i];
        signal += s * s;
        noise += (s - d) * (s - d);
    }
    return noise == 0 ? 200.0 : 10.0 * std::log10(signal / noise);
}

// One second of mono tone in a coding, 320 samples to a frame where the coding allows it.
inline std::shared_ptr<const AudioClip> EncodeTone(AudioCodec codec, int sampleRate,
                                                   int kbps = 32) {
    AudioSpec spec;
    spec.codec = codec;
    spec.sampleRate = sampleRate;
    spec.g726Kbps = kbps;
    spec.frameSamples = 320;
    std::string error;
    auto clip = AudioEncoder::Get(spec, &error);
    EXPECT_TRUE(clip) << error;
    return clip;
}

}  // namespace voicetest
