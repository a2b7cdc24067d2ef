#pragma once

// The recorders' voice decoder: a frame of one of several speech codings, with a 4-byte
// header, decoded to 16-bit PCM at 8000 samples per second.
//
// A voice frame is the bytes 0x00 0x01, the payload length in 16-bit words, one byte of our
// own (ignored), and the payload. The decoder keeps its state in a caller-owned area that
// must be zeroed before its first reset; its size depends on the mode (HI_VOICE_StateBytes).
// A G.726 state owns a decoder on the heap: release it with HI_VOICE_DecFree before the
// area goes away.

#include <cstdint>

// Decoder modes.
enum HiVoiceMode : int {
    HI_VOICE_G711A = 1,
    HI_VOICE_G711U = 2,
    // IMA ADPCM: the payload starts with the predicted value (i16, little-endian) and the
    // step index (one byte, then one spare byte); the first sample is in the high nibble.
    HI_VOICE_ADPCM_DVI4 = 3,
    // G.726 at 16, 24, 32 and 40 kbit/s, the first codeword in the low bits of a byte.
    HI_VOICE_G726_16 = 4,
    HI_VOICE_G726_24 = 5,
    HI_VOICE_G726_32 = 6,
    HI_VOICE_G726_40 = 7,
    // IMA ADPCM as in WAV blocks: the same 4 bytes of header, whose value is the frame's
    // first sample, then the codes with the first sample in the low nibble.
    HI_VOICE_ADPCM_IMA = 35,
    // G.726 with the first codeword in the high bits of a byte.
    HI_VOICE_G726_16_MSB = 36,
    HI_VOICE_G726_24_MSB = 37,
    HI_VOICE_G726_32_MSB = 38,
    HI_VOICE_G726_40_MSB = 39,
};

// Results.
constexpr int HI_VOICE_SUCCESS = 0;
constexpr int HI_VOICE_ERR_ARG = 1;       // null pointer
constexpr int HI_VOICE_ERR_MODE = 2;      // unknown mode, or the state was never reset
constexpr int HI_VOICE_ERR_FRAME = 3;     // not a voice frame, or it runs past the record
constexpr int HI_VOICE_ERR_DATA = 4;      // the payload does not decode
constexpr int HI_VOICE_ERR_RESOURCE = 5;  // the G.726 decoder could not be made

constexpr int HI_VOICE_HEADER_BYTES = 4;
// The most samples one frame can give (255 words of G.726 at 2 bits a sample); every
// output buffer must hold this many.
constexpr int HI_VOICE_MAX_SAMPLES = 2040;

// Bytes of state area a mode needs: 8 for G.711, 16 for ADPCM, 128 for G.726; 0 for an
// unknown mode.
int HI_VOICE_StateBytes(int mode);

// Prepares `state` for frames of `mode`; a G.726 decoder the area already holds is released.
int HI_VOICE_DecReset(void* state, int mode);
// Decodes the voice frame at `input` (the record holds `inputLength` bytes from there) into
// `output`; *samples receives the number of samples written. A frame whose declared length
// runs past the record is refused.
int HI_VOICE_DecodeFrame(void* state, const uint8_t* input, int16_t* output, uint16_t* samples,
                         uint32_t inputLength);
// Releases what the state holds; the area must be reset again before the next decode.
void HI_VOICE_DecFree(void* state);
