#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What a video track's decoder configuration record tells the reader: how long the length
// field in front of each NAL unit of a sample is, and the parameter sets, already in
// Annex-B form (each behind 00 00 00 01), to put in front of key frames.
struct Mp4VideoConfig {
    int lengthSize = 4;  // 1 to 4 bytes
    std::vector<uint8_t> parameterSets;
};

// Parameter sets beyond this total are not taken (a real set is some tens of bytes).
constexpr size_t kMaxParameterSetBytes = 64 * 1024;

// An "avcC" record: every sequence and picture parameter set, in record order. False for
// a record that is cut short or not of version 1; `config` then keeps the defaults.
bool ParseAvcConfig(const uint8_t* data, size_t size, Mp4VideoConfig* config);
// An "hvcC" record: the video, sequence and picture parameter sets, in that order. Other
// arrays (SEI) are left out.
bool ParseHevcConfig(const uint8_t* data, size_t size, Mp4VideoConfig* config);
