#pragma once

#include <cstdint>

#include "ADEC.h"

// AAC through FAAD2. The decoder sets itself up from the first frame it is given (its ADTS
// header; the MP4 plug-in puts one, built from the track's configuration, in front of every
// frame) and reports the real rate and channel count, which can differ from what the
// recording announced (FAAD2 turns mono into two channels and may double the rate).
class CADECFaad : public CADEC {
public:
    explicit CADECFaad(int objectType) : CADEC(objectType, 4) {}
    ~CADECFaad() override;

    int Open() override;
    int Close() override;
    // The sample count gives on entry the room at `output` in bytes; no more is written.
    // Nonzero when samples were produced.
    int Decode(const uint8_t* input, uint32_t length, uint8_t* output, uint16_t* samples) override;
    int GetFrameSize() override { return 8192; }
    int GetBufferSize() override { return 1600; }
    int GetOutputFormat(int* sampleRate, int* channels) override;

private:
    void* m_handle = nullptr;  // NeAACDecHandle
    bool m_initialised = false;
    unsigned long m_sampleRate = 0;
    int m_channels = 0;
};
