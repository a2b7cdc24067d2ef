#pragma once

#include <cstdint>

#include "ADEC.h"
#include "HiVoice.h"

// The recorders' voice codings (G.711, G.726, IMA/DVI4 ADPCM) through the voice decoder.
// The kind is the recording's audio type; it and the sub-type choose the decoder's mode.
class CADECHis : public CADEC {
public:
    static constexpr int kMaxOutputBytes = HI_VOICE_MAX_SAMPLES * 2;

    CADECHis(int kind, int subType);
    ~CADECHis() override;

    // 1 when the voice decoder took the mode; 0 for a kind without one, after which every
    // decode gives nothing.
    int Open() override;
    int Close() override { return 0; }
    // One voice frame; the record's length bounds what is read.
    int Decode(const uint8_t* input, uint32_t length, uint8_t* output, uint16_t* samples) override;
    int GetFrameSize() override { return 88; }
    int GetBufferSize() override { return 1600; }

private:
    uint8_t m_g711State[8] = {};
    uint8_t m_g726State[128] = {};
    uint8_t m_adpcmState[16] = {};
    void* m_state = nullptr;  // the area in use, null until opened
    int16_t m_pcm[HI_VOICE_MAX_SAMPLES] = {};
};
