/*
 * Drives the voice decoder for one recording kind. ModeFor maps the kind and sub-type to a decoder
 * mode. Open resets whichever of three state areas, held inside the object, that mode needs.
 * Decode runs each frame through that area into m_pcm and then copies the samples out. Until Open
 * succeeds, m_state stays null and every decode gives nothing.
 */
#include "ADECHis.h"

#include <cstring>

namespace {

// Voice-decoder mode for a kind and sub-type; 0 when the kind has none.
int ModeFor(int kind, int subType) {
    // Sub-types 2, 4 and 5 add 0, 1 and 2 to the base; any other sub-type, such as 1, adds 3.
    // Example: kind 3 with sub-type 4 gives HI_VOICE_G726_16_MSB + 1.
    auto byRate = [subType](int base) {
        switch (subType) {
            case 2:
                return base;  // 16 kbit/s
            case 4:
                return base + 1;  // 24 kbit/s
            case 5:
                return base + 2;  // 32 kbit/s
            default:
                return base + 3;  // 40 kbit/s
        }
    };
    switch (kind) {
        case 0:
            return HI_VOICE_G726_40;
        case 1:
            return HI_VOICE_ADPCM_DVI4;
        case 2:
            return byRate(HI_VOICE_G726_16);
        case 3:
            return byRate(HI_VOICE_G726_16_MSB);
        case 7:
            return HI_VOICE_G711U;
        case 8:
            return HI_VOICE_G711A;
        case 9:
            return HI_VOICE_ADPCM_IMA;
        default:
            return 0;
    }
}

}  // namespace

CADECHis::CADECHis(int kind, int subType) : CADEC(subType, kind) {}

CADECHis::~CADECHis() {
    if (m_state)
        HI_VOICE_DecFree(m_state);
}

int CADECHis::Open() {
    // The previous state is freed first, so Open can be called again to restart decoding from a
    // reset state.
    if (m_state)
        HI_VOICE_DecFree(m_state);
    m_state = nullptr;
    const int mode = ModeFor(m_kind, m_subType);
    if (mode == 0)
        return 0;
    // G.726 modes keep the default area; the G.711 and ADPCM modes switch to their own smaller
    // areas.
    void* area = m_g726State;
    if (mode == HI_VOICE_G711A || mode == HI_VOICE_G711U)
        area = m_g711State;
    else if (mode == HI_VOICE_ADPCM_DVI4 || mode == HI_VOICE_ADPCM_IMA)
        area = m_adpcmState;
    if (HI_VOICE_DecReset(area, mode) != HI_VOICE_SUCCESS)
        return 0;
    m_state = area;
    return 1;
}

int CADECHis::Decode(const uint8_t* input, uint32_t length, uint8_t* output, uint16_t* samples) {
    if (!samples)
        return 0;
    *samples = 0;
    if (!m_state || !output)
        return 0;
    uint16_t n = 0;
    if (HI_VOICE_DecodeFrame(m_state, input, m_pcm, &n, length) != HI_VOICE_SUCCESS)
        return 0;
    // Through a copy: the caller's buffer need not be aligned for 16-bit samples.
    std::memcpy(output, m_pcm, static_cast<size_t>(n) * 2);
    *samples = n;
    return 1;
}
