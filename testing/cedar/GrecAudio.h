#pragma once

// Audio for ".grec" recordings, made to match the header's audio code (its word at 180):
// G.711 as it is (17 A-law, 18 mu-law), AAC with ADTS headers (12, 13, 15), and the voice
// codings in voice frames: G.711 (10 A-law, 11 mu-law), G.726 with the first codeword in
// the low bits (1, 7, 8, 9: 40, 32, 24, 16 kbit/s) or the high bits (3, 4, 5, 6: 40, 32,
// 24, 16 kbit/s), and IMA ADPCM with the first sample in the high nibble (2, 16). Codes the
// recorders do not define get 40 kbit/s G.726 in voice frames, what the voice decoder plays
// for an unknown coding.

#include <cstdint>
#include <string>
#include <vector>

#include "AudioEncoder.h"

namespace grecrec {

struct GrecAudioTrack {
    uint32_t code = 0;
    std::vector<AudioFrame> frames;  // as stored: voice codings with their frame header
    // For each frame, the tone samples it plays (empty for AAC, whose decoder delays).
    std::vector<std::vector<int16_t>> decodesTo;
    uint32_t channels = 1;
    uint32_t rate = 8000;
    uint32_t bits = 16;
    bool voiceFrames = false;
};

// Encodes `durationMs` of a `toneHz` tone for audio code `code`.
bool MakeGrecAudio(uint32_t code, int durationMs, GrecAudioTrack* track, std::string* error,
                   double toneHz = 440.0);

// A voice frame: 0x00 0x01, the payload length in 16-bit words, 0x00, then the payload
// (an even number of bytes, at most 510).
std::vector<uint8_t> WrapVoiceFrame(const std::vector<uint8_t>& payload);

// Every audio code the recorders define, and one they do not.
std::vector<uint32_t> AllAudioCodes();

}  // namespace grecrec
