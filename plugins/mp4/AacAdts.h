#pragma once

#include <cstddef>
#include <cstdint>

// The part of an AAC track's configuration an ADTS header can carry.
struct AacConfig {
    int objectType = 2;  // 1 Main, 2 LC, 3 SSR, 4 LTP: the only ones ADTS can name
    int rateIndex = 0;   // index into the ADTS sampling-rate table, 0 to 12
    int channelConfig = 0;
    int sampleRate = 0;  // of the core coder
};

constexpr size_t kAdtsHeaderSize = 7;
// Largest frame an ADTS header can describe (13-bit length, header included).
constexpr size_t kAdtsMaxFrame = 8191;

// Reads an AudioSpecificConfig. An SBR or PS signalling gives the core object type and
// rate (the decoder finds the extension in the frames). False when the record is cut
// short or names a coder or rate ADTS cannot describe.
bool ParseAudioSpecificConfig(const uint8_t* data, size_t size, AacConfig* config);
// AAC-LC at a sample rate and channel count, for a track without a usable record. False
// for a rate outside the ADTS table or a channel count above 8 (or 7).
bool AacConfigFromFormat(int sampleRate, int channels, AacConfig* config);
// The 7-byte header (no CRC) of a frame of `payloadSize` bytes; false when the frame is
// too large for ADTS.
bool BuildAdtsHeader(const AacConfig& config, size_t payloadSize, uint8_t header[7]);
