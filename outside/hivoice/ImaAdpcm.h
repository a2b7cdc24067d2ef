#pragma once

#include <cstdint>

// The IMA ADPCM expander shared by the DVI4 and IMA voice frames.
struct ImaAdpcmChannel {
    int predictor = 0;  // -32768 to 32767
    int index = 0;      // 0 to 88
};

constexpr int kImaMaxStepIndex = 88;

// Turns one 4-bit code into the next sample and moves the channel on.
int16_t ImaExpandNibble(ImaAdpcmChannel* channel, uint8_t code);
