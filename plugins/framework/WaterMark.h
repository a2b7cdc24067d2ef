#pragma once

#include <cstdint>

// 0 when the frame's last four bytes, read as a little-endian u32 minus (length - 4), begin
// with the recorders' watermark tag; 1 otherwise (also for frames shorter than 4 bytes).
int CheckRecorderWaterMark(const uint8_t* data, uint32_t length);
// Writes the watermark into the last four bytes of a frame of at least 4 bytes (for the
// recording writers of the tests).
bool StampRecorderWaterMark(uint8_t* data, uint32_t length);
