#pragma once

#include <cstddef>
#include <cstdint>

// Key-frame tests on Annex-B video data, by NAL type: H.264 IDR slice, SPS and PPS (5, 7,
// 8); HEVC IRAP slices, VPS, SPS and PPS (16 to 21, 32 to 34). Both 3- and 4-byte start
// codes are recognised.

bool IsKeyNalType(int videoCoding, int nalType);
// True when any NAL unit that starts within the data is a key type.
bool HasKeyNal(const uint8_t* data, size_t size, int videoCoding);
// AVVIDEO_HEVC when the first NAL unit has an HEVC parameter-set or IRAP header (whose
// H.264 reading would be a reserved type), else AVVIDEO_H264.
int GuessVideoCoding(const uint8_t* data, size_t size);
