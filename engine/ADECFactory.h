#pragma once

#include <cstdint>
#include <memory>

#include "ADEC.h"

// Length of the voice frame at `frame`: its byte 2 x 2 + 4; 0 when the record holds fewer
// than 3 bytes.
uint32_t VoiceFrameLength(const uint8_t* frame, uint32_t length);

// A decoder for an audio type and sub-type, opened (conversion): 4 AAC, 5 and 6 G.711, -2
// none, every other type the voice decoder.
std::unique_ptr<CADEC> CADECFactoryByType(int audioType, int subType, int mp4);
// A decoder for an audio type chosen with the first frame's voice-frame length, opened
// (playback, when a channel has no decoder yet); null for the types it does not know.
std::unique_ptr<CADEC> CADECFactoryByFrame(int audioType, const uint8_t* frame, uint32_t length,
                                           int mp4);
