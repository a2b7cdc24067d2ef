#pragma once

// Layout of the recorders' container: a 16-byte signature, the header chunks "head",
// "idx1" and "zero" filling the first 5 MB, and the "data" chunk whose packets start at
// 0x500000. Every number is little-endian.
//
// The signature is the four bytes 'R' 'C' 'B' 0x01 at offset 0; the twelve bytes after
// them are not examined.

#include <cstdint>

constexpr uint8_t kBirchSignature[4] = {'R', 'C', 'B', 0x01};
constexpr int kBirchSignatureSize = 16;

constexpr int kBirchChunkHeaderSize = 8;  // 4-character tag, u32 length
constexpr int64_t kBirchFirstChunkOffset = 16;
constexpr uint32_t kBirchHeadSize = 2048;
constexpr int64_t kBirchDataOffset = 0x500000;
constexpr int kBirchMaxChunks = 5;

constexpr uint32_t kBirchPacketHeaderSize = 28;
constexpr uint32_t kBirchMaxIndexEntries = 187170;
constexpr uint32_t kBirchMaxIndexBytes = kBirchMaxIndexEntries * kBirchPacketHeaderSize;

constexpr char kBirchTagHead[4] = {'h', 'e', 'a', 'd'};
constexpr char kBirchTagIndex[4] = {'i', 'd', 'x', '1'};
constexpr char kBirchTagZero[4] = {'z', 'e', 'r', 'o'};
constexpr char kBirchTagData[4] = {'d', 'a', 't', 'a'};

// Packet types.
constexpr uint8_t kBirchVideoKey = 0;
constexpr uint8_t kBirchVideo = 1;
constexpr uint8_t kBirchAudio = 2;
constexpr uint8_t kBirchInfo = 3;
constexpr uint8_t kBirchStatus = 4;

// Bits 4 and 5 of a packet's channel byte; the channel number is the low four bits.
constexpr uint8_t kBirchChannelFlags = 0x30;
constexpr uint8_t kBirchChannelMask = 0x0F;

// Offsets within the 2048-byte file information of the "head" chunk.
namespace birchhead {
constexpr int kStatusFlag = 4;
constexpr int kStreamMask = 8;
constexpr int kVideoMask = 12;
constexpr int kFixFileFlag = 28;
constexpr int kTerminal1 = 32;
constexpr int kTerminal2 = 64;
constexpr int kTerminalSize = 16;
constexpr int kChannelArrayLength = 128;
constexpr int kOpenCount = 1156;
constexpr int kCloseCount = 1160;
constexpr int kFirstTime = 1164;
constexpr int kLastTime = 1172;
constexpr int kDataSize = 1180;
constexpr int kTotalSize = 1184;
}  // namespace birchhead

// The fields of the file information that the reader uses.
struct BirchFileInfo {
    int32_t statusFlag = 0;  // 1 when the recording holds status packets
    uint32_t streamMask = 0;
    uint64_t videoMask = 0;  // bit (stream * 16 + channel)
    uint32_t fixFileFlag = 0;
    char terminal1[birchhead::kTerminalSize] = {};
    char terminal2[birchhead::kTerminalSize] = {};
    uint32_t channelArrayLength = 0;
    uint32_t openCount = 0;
    uint32_t closeCount = 0;  // 0: the recorder never closed the file
    uint64_t firstTime = 0;   // microseconds since 1970-01-01 00:00 UTC
    uint64_t lastTime = 0;
    uint32_t dataSize = 0;
    uint32_t totalSize = 0;
};

void ParseBirchFileInfo(const uint8_t* head, BirchFileInfo* info);
// Writes the fields back into the raw 2048 bytes, leaving the others as they are.
void StoreBirchFileInfo(const BirchFileInfo& info, uint8_t* head);

// A packet header; each "idx1" entry has the same form.
struct BirchPacketHeader {
    uint8_t tag[4] = {};
    uint32_t fixFileFlag = 0;
    uint8_t type = 0;
    uint8_t channelByte = 0;
    uint8_t stream = 0;
    uint8_t spare = 0;
    uint64_t time = 0;  // microseconds since 1970-01-01 00:00 UTC
    uint32_t length = 0;
    uint32_t offset = 0;  // absolute file offset of the header itself
};

void ParseBirchPacketHeader(const uint8_t* bytes, BirchPacketHeader* header);
void StoreBirchPacketHeader(const BirchPacketHeader& header, uint8_t* bytes);
// The tag that goes with a packet type ("a..a" for a type that has none of its own).
const uint8_t* BirchTagForType(uint8_t type);
