/*
 * Converts the container's file information and packet headers between raw little-endian bytes and
 * their structs, and maps packet types to tags. Each Parse and Store pair reads and writes the
 * same offsets, so storing a parsed struct reproduces every field it covers. StoreBirchFileInfo
 * writes only those fields of the 2048 bytes. Callers must supply at least 2048 bytes of file
 * information or 28 bytes of packet header.
 */
#include "BirchFormat.h"

#include <cstring>

#include "ByteReader.h"

void ParseBirchFileInfo(const uint8_t* head, BirchFileInfo* info) {
    using namespace birchhead;
    info->statusFlag = static_cast<int32_t>(LoadLE32(head + kStatusFlag));
    info->streamMask = LoadLE32(head + kStreamMask);
    info->videoMask = LoadLE64(head + kVideoMask);
    info->fixFileFlag = LoadLE32(head + kFixFileFlag);
    // The terminal fields are copied as 16 raw bytes, and no terminator is added.
    std::memcpy(info->terminal1, head + kTerminal1, kTerminalSize);
    std::memcpy(info->terminal2, head + kTerminal2, kTerminalSize);
    info->channelArrayLength = LoadLE32(head + kChannelArrayLength);
    info->openCount = LoadLE32(head + kOpenCount);
    info->closeCount = LoadLE32(head + kCloseCount);
    info->firstTime = LoadLE64(head + kFirstTime);
    info->lastTime = LoadLE64(head + kLastTime);
    info->dataSize = LoadLE32(head + kDataSize);
    info->totalSize = LoadLE32(head + kTotalSize);
}

void StoreBirchFileInfo(const BirchFileInfo& info, uint8_t* head) {
    using namespace birchhead;
    StoreLE32(head + kStatusFlag, static_cast<uint32_t>(info.statusFlag));
    StoreLE32(head + kStreamMask, info.streamMask);
    StoreLE64(head + kVideoMask, info.videoMask);
    StoreLE32(head + kFixFileFlag, info.fixFileFlag);
    std::memcpy(head + kTerminal1, info.terminal1, kTerminalSize);
    std::memcpy(head + kTerminal2, info.terminal2, kTerminalSize);
    StoreLE32(head + kChannelArrayLength, info.channelArrayLength);
    StoreLE32(head + kOpenCount, info.openCount);
    StoreLE32(head + kCloseCount, info.closeCount);
    StoreLE64(head + kFirstTime, info.firstTime);
    StoreLE64(head + kLastTime, info.lastTime);
    StoreLE32(head + kDataSize, info.dataSize);
    StoreLE32(head + kTotalSize, info.totalSize);
}

// The packet header holds the tag at 0-3, the fix-file flag at 4-7, four single bytes at 8-11, the
// time at 12-19, the length at 20-23 and the offset at 24-27, 28 bytes in all.
void ParseBirchPacketHeader(const uint8_t* bytes, BirchPacketHeader* header) {
    std::memcpy(header->tag, bytes, 4);
    header->fixFileFlag = LoadLE32(bytes + 4);
    header->type = bytes[8];
    header->channelByte = bytes[9];
    header->stream = bytes[10];
    header->spare = bytes[11];
    header->time = LoadLE64(bytes + 12);
    header->length = LoadLE32(bytes + 20);
    header->offset = LoadLE32(bytes + 24);
}

void StoreBirchPacketHeader(const BirchPacketHeader& header, uint8_t* bytes) {
    std::memcpy(bytes, header.tag, 4);
    StoreLE32(bytes + 4, header.fixFileFlag);
    bytes[8] = header.type;
    bytes[9] = header.channelByte;
    bytes[10] = header.stream;
    bytes[11] = header.spare;
    StoreLE64(bytes + 12, header.time);
    StoreLE32(bytes + 20, header.length);
    StoreLE32(bytes + 24, header.offset);
}

const uint8_t* BirchTagForType(uint8_t type) {
    static const uint8_t kTags[5][4] = {
        {'i', '.', '.', 'i'}, {'p', '.', '.', 'p'}, {'a', '.', '.', 'a'},
        {'b', '.', '.', 'b'}, {'l', '.', '.', 'l'},
    };
    // Types 0 to 4 have their own tags. Any other value, such as 7, gets the audio tag 'a..a' at
    // index kBirchAudio (2).
    return type < 5 ? kTags[type] : kTags[kBirchAudio];
}
