/*
 * Implements the voice-frame API over a caller-owned state area. Reset writes a magic-and-mode
 * header and, for G.726, a heap decoder's address just after it. Decode checks the frame header
 * and dispatches on the stored mode to the G.711 tables, the IMA expander or the G.726 decoder.
 * Free deletes that decoder and wipes the header. Every access to the area goes through memcpy, so
 * the area needs no particular alignment. The magic check is what makes decode refuse an area that
 * was never reset or was released.
 */
#include "HiVoice.h"

#include <cstring>
#include <memory>
#include <new>

#include "G711.h"
#include "G726Decoder.h"
#include "ImaAdpcm.h"

namespace {

// The state area starts with this header; a G.726 state then holds its decoder's address.
struct StateHeader {
    uint32_t magic;
    int32_t mode;
};
static_assert(sizeof(StateHeader) == 8);
constexpr uint32_t kStateMagic = 0x44564948;  // "HIVD"
constexpr size_t kDecoderOffset = sizeof(StateHeader);
static_assert(kDecoderOffset + sizeof(G726Decoder*) <= 128);

bool IsG726(int mode) {
    return (mode >= HI_VOICE_G726_16 && mode <= HI_VOICE_G726_40) ||
           (mode >= HI_VOICE_G726_16_MSB && mode <= HI_VOICE_G726_40_MSB);
}

// Reads the header; false when the area was never reset (or was released).
bool ReadHeader(const void* state, StateHeader* header) {
    std::memcpy(header, state, sizeof *header);
    // Checking the mode as well as the magic keeps a header with a valid magic but an unknown mode
    // from being dispatched.
    return header->magic == kStateMagic && HI_VOICE_StateBytes(header->mode) != 0;
}

G726Decoder* ReadDecoder(const void* state) {
    G726Decoder* decoder = nullptr;
    std::memcpy(&decoder, static_cast<const uint8_t*>(state) + kDecoderOffset, sizeof decoder);
    return decoder;
}

int DecodeAdpcm(const uint8_t* payload, uint32_t size, bool ima, int16_t* output,
                uint16_t* samples) {
    // Both forms begin with the predicted value and the step index.
    if (size < 4)
        return HI_VOICE_ERR_DATA;
    ImaAdpcmChannel channel;
    channel.predictor = static_cast<int16_t>(payload[0] | (payload[1] << 8));
    channel.index = payload[2];
    if (channel.index > kImaMaxStepIndex)
        return HI_VOICE_ERR_DATA;
    // Worked: a 10-byte payload has 6 code bytes, giving 12 samples for DVI4 and 13 for IMA, which
    // emits the predictor first. The largest payload, 510 bytes, gives at most 1013.
    int n = 0;
    if (ima)
        output[n++] = static_cast<int16_t>(channel.predictor);
    for (uint32_t i = 4; i < size; ++i) {
        uint8_t first = ima ? (payload[i] & 0x0F) : (payload[i] >> 4);
        uint8_t second = ima ? (payload[i] >> 4) : (payload[i] & 0x0F);
        output[n++] = ImaExpandNibble(&channel, first);
        output[n++] = ImaExpandNibble(&channel, second);
    }
    *samples = static_cast<uint16_t>(n);
    return HI_VOICE_SUCCESS;
}

}  // namespace

int HI_VOICE_StateBytes(int mode) {
    switch (mode) {
        case HI_VOICE_G711A:
        case HI_VOICE_G711U:
            return 8;
        case HI_VOICE_ADPCM_DVI4:
        case HI_VOICE_ADPCM_IMA:
            return 16;
        default:
            return IsG726(mode) ? 128 : 0;
    }
}

void HI_VOICE_DecFree(void* state) {
    if (!state)
        return;
    StateHeader header;
    if (ReadHeader(state, &header) && IsG726(header.mode)) {
        // The unique_ptr takes the decoder and deletes it at the end of this block. The pointer
        // slot is zeroed as well, so no stale address stays in the area.
        std::unique_ptr<G726Decoder> owned(ReadDecoder(state));
        std::memset(static_cast<uint8_t*>(state) + kDecoderOffset, 0, sizeof(G726Decoder*));
    }
    std::memset(state, 0, sizeof header);
}

int HI_VOICE_DecReset(void* state, int mode) {
    if (!state)
        return HI_VOICE_ERR_ARG;
    // Releasing first means that resetting a G.726 area, to any mode, frees its old decoder. The
    // header is cleared too, so a failed reset leaves the area refused by decode until a reset
    // succeeds.
    HI_VOICE_DecFree(state);
    if (HI_VOICE_StateBytes(mode) == 0)
        return HI_VOICE_ERR_MODE;
    if (IsG726(mode)) {
        const bool msbFirst = mode >= HI_VOICE_G726_16_MSB;
        // Worked: HI_VOICE_G726_24 (5) gives 5 - 4 + 2 = 3 bits; HI_VOICE_G726_40_MSB (39) gives
        // 39 - 36 + 2 = 5.
        const int codeBits = (msbFirst ? mode - HI_VOICE_G726_16_MSB : mode - HI_VOICE_G726_16) + 2;
        std::unique_ptr<G726Decoder> decoder;
        try {
            decoder = std::make_unique<G726Decoder>();
        } catch (const std::bad_alloc&) {
            return HI_VOICE_ERR_RESOURCE;
        }
        if (!decoder->Open(codeBits, msbFirst))
            return HI_VOICE_ERR_RESOURCE;
        G726Decoder* raw = decoder.release();  // owned by the state until HI_VOICE_DecFree
        std::memcpy(static_cast<uint8_t*>(state) + kDecoderOffset, &raw, sizeof raw);
    }
    // The header is written last, so the area only reads as reset once any decoder address is
    // already in place.
    const StateHeader header{kStateMagic, mode};
    std::memcpy(state, &header, sizeof header);
    return HI_VOICE_SUCCESS;
}

int HI_VOICE_DecodeFrame(void* state, const uint8_t* input, int16_t* output, uint16_t* samples,
                         uint32_t inputLength) {
    if (!state || !input || !output || !samples)
        return HI_VOICE_ERR_ARG;
    *samples = 0;
    StateHeader header;
    if (!ReadHeader(state, &header))
        return HI_VOICE_ERR_MODE;
    if (inputLength < HI_VOICE_HEADER_BYTES || input[0] != 0x00 || input[1] != 0x01)
        return HI_VOICE_ERR_FRAME;
    // The declared payload must lie inside the record.
    const uint32_t size = static_cast<uint32_t>(input[2]) * 2;
    if (size > inputLength - HI_VOICE_HEADER_BYTES)
        return HI_VOICE_ERR_FRAME;
    const uint8_t* payload = input + HI_VOICE_HEADER_BYTES;

    switch (header.mode) {
        case HI_VOICE_G711A:
        case HI_VOICE_G711U: {
            const auto& table =
                header.mode == HI_VOICE_G711A ? kG711ALawToLinear : kG711MuLawToLinear;
            for (uint32_t i = 0; i < size; ++i)
                output[i] = table[payload[i]];
            *samples = static_cast<uint16_t>(size);
            return HI_VOICE_SUCCESS;
        }
        case HI_VOICE_ADPCM_DVI4:
            return DecodeAdpcm(payload, size, false, output, samples);
        case HI_VOICE_ADPCM_IMA:
            return DecodeAdpcm(payload, size, true, output, samples);
        default:
            break;
    }
    // An empty G.726 payload succeeds with zero samples, without calling the decoder.
    if (size == 0)
        return HI_VOICE_SUCCESS;
    G726Decoder* decoder = ReadDecoder(state);
    if (!decoder)
        return HI_VOICE_ERR_MODE;
    // The cap equals the largest frame's output, and Decode never writes past it, so a caller
    // buffer of HI_VOICE_MAX_SAMPLES is enough.
    int n = decoder->Decode(payload, static_cast<int>(size), output, HI_VOICE_MAX_SAMPLES);
    if (n < 0)
        return HI_VOICE_ERR_DATA;
    *samples = static_cast<uint16_t>(n);
    return HI_VOICE_SUCCESS;
}
