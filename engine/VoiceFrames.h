#pragma once

#include <cstdint>
#include <vector>

// One piece of an audio record: where it starts and how long it is.
struct VoicePiece {
    uint32_t offset = 0;
    uint32_t length = 0;
};

// True when an audio record starts like the recorders' voice frames (bytes 0x00 0x01).
bool IsVoiceRecord(const uint8_t* data, uint32_t length);

// The consecutive voice frames of a record, each as long as its byte 2 x 2 + 4. The split
// ends at the first frame whose header or body is not wholly inside the record, so every
// piece lies within `length` bytes of `data`.
std::vector<VoicePiece> SplitVoiceFrames(const uint8_t* data, uint32_t length);
