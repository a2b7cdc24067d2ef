#pragma once

#include <cstdint>
#include <vector>

// 16-bit PCM sine tones: the sound every test recording carries.
class ToneGenerator {
public:
    // `samplesPerChannel` interleaved frames of `channels` samples. Channel c plays
    // frequencyHz x (c + 1), so the channels of a stereo tone differ.
    static std::vector<int16_t> Make(int sampleRate, int channels, int samplesPerChannel,
                                     double frequencyHz = 440.0, int amplitude = 8000);
};
