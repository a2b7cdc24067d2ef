#pragma once

// The layout of ".mdv" recordings (little-endian): a 16-byte signature, the information
// marker and length, a 172-byte information block, an index of 32-byte entries from 4096
// and the frames, each behind a 24-byte header, from 0x401000 on.

#include <cstddef>
#include <cstdint>

constexpr char kMdvSignature[] = "h264/g711";
constexpr size_t kMdvSignatureLength = 9;
constexpr size_t kMdvSignatureSize = 16;

constexpr int64_t kMdvInfoMarkerOffset = 16;
constexpr uint32_t kMdvInfoMarker = 0x662E2E66;  // "f..f"
constexpr int64_t kMdvInfoOffset = 24;
constexpr size_t kMdvInfoSize = 172;
// Fields of the information block.
constexpr size_t kMdvInfoDuration = 0;
constexpr size_t kMdvInfoIndexCount = 4;
constexpr size_t kMdvInfoTotalSize = 60;
constexpr size_t kMdvInfoStartSeconds = 64;
constexpr size_t kMdvInfoEndSeconds = 72;

constexpr int64_t kMdvIndexOffset = 4096;
constexpr size_t kMdvIndexEntrySize = 32;
constexpr int64_t kMdvFrameOffset = 0x401000;
// The most index entries the room before the frames holds.
constexpr int64_t kMdvIndexRoom = (kMdvFrameOffset - kMdvIndexOffset) / kMdvIndexEntrySize;

constexpr size_t kMdvFrameHeaderSize = 24;
// Payloads above this are unusual enough to be reported (and still read).
constexpr uint32_t kMdvBigFrame = 0x1FFFF;
// Channels the index and the seeks know.
constexpr int kMdvMaxChannel = 15;

// Frame types, as the tags give them.
constexpr int kMdvKeyFrame = 0;
constexpr int kMdvVideoFrame = 1;
constexpr int kMdvAudioFrame = 2;
constexpr int kMdvInfoFrame = 3;

// The tag of a frame header or index entry: "i..i", "p..p", "a..a" or "b..b".
// The type, or -1 for any other four bytes.
int MdvTagType(const uint8_t* tag);
