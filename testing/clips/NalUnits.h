#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class VideoCodec { H264, HEVC };

// One NAL unit of an Annex-B stream: where its start code begins, where its header byte
// is, and how long it is without the start code.
struct NalUnit {
    size_t startCodeOffset = 0;
    size_t offset = 0;  // first byte after the start code
    size_t size = 0;
    int startCodeLength = 0;  // 3 or 4
};

// Splits an Annex-B byte stream at its 3- and 4-byte start codes.
std::vector<NalUnit> SplitAnnexB(const uint8_t* data, size_t size);

// The NAL types of an access unit, in stream order (empty units are left out).
std::vector<int> NalTypesOf(VideoCodec codec, const uint8_t* data, size_t size);

// NAL type of the header byte(s) at `p` (H.264: low 5 bits; HEVC: bits 1-6 of byte 0).
int NalType(VideoCodec codec, const uint8_t* p);

// True for the NAL types a random-access point starts with: H.264 IDR slice, SPS and PPS
// (5, 7, 8); HEVC IRAP slices, VPS, SPS and PPS (16 to 21, 32 to 34).
bool IsKeyNalType(VideoCodec codec, int type);
