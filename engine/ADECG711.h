#pragma once

#include "ADEC.h"

// G.711 through lookup tables: audio type 5 is µ-law, 6 A-law.
class CADECG711 : public CADEC {
public:
    explicit CADECG711(int audioType) : CADEC(0, audioType) {}

    // Nothing to prepare; returns 0, which callers ignore.
    int Open() override { return 0; }
    // One sample per input byte; the output must hold twice the input length. Returns the
    // sample count, 0 for another audio type or a frame longer than 65535 bytes.
    int Decode(const uint8_t* input, uint32_t length, uint8_t* output, uint16_t* samples) override;
    int GetFrameSize() override { return 88; }
    int GetBufferSize() override { return 1920; }
};
