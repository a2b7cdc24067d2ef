#pragma once

// The ".grec" container: a 200-byte header, a data area of tagged chunks from (header word
// at 72) + 512 on, and an optional index of chunk positions at the end of the file.

#include <cstddef>
#include <cstdint>

constexpr uint32_t kGrecMagic = 0x12345678;
constexpr size_t kGrecHeaderSize = 200;
// The data area starts this far past the header's data-start word.
constexpr int64_t kGrecDataBase = 512;

// Header fields (offsets from the start of the file).
constexpr size_t kGrecHdrText1 = 8;
constexpr size_t kGrecHdrStart = 37;  // year - 2000, month, day, hour, minute, second
constexpr size_t kGrecHdrIndexOffset = 68;
constexpr size_t kGrecHdrDataStart = 72;
constexpr size_t kGrecHdrText4 = 112;
constexpr size_t kGrecHdrText2 = 132;
constexpr size_t kGrecHdrText3 = 152;
constexpr size_t kGrecHdrVideoCoding = 176;
constexpr size_t kGrecHdrAudioCode = 180;
constexpr size_t kGrecHdrGpsForm = 184;
constexpr size_t kGrecHdrAudioChannels = 188;
constexpr size_t kGrecHdrAudioRate = 192;
constexpr size_t kGrecHdrAudioBits = 196;
// Terminal texts are cut to this many characters.
constexpr size_t kGrecTextMax = 19;

constexpr uint32_t kGrecVideoHevc = 3;

// Chunk tags: a channel byte (below 0x40) followed by three characters.
constexpr uint32_t kGrecTagKeyFrame = 0x63643000;  // "0dc"
constexpr uint32_t kGrecTagFrame = 0x63643100;     // "1dc"
constexpr uint32_t kGrecTagAudio = 0x63643200;     // "2dc"
constexpr uint32_t kGrecTagAudioWb = 0x62773100;   // "1wb"
constexpr uint32_t kGrecTagInfo = 0x63643900;      // "9dc"
constexpr uint32_t kGrecTagInfoAlt = 0x63643939;   // the same with '9' as its channel byte
constexpr uint32_t kGrecChannelLimit = 0x40;

constexpr uint32_t kGrecVideoHeaderSize = 32;
constexpr uint32_t kGrecVideoTimeOffset = 16;
constexpr uint32_t kGrecShortHeaderSize = 16;
constexpr uint32_t kGrecAudioTimeOffset = 8;
constexpr uint32_t kGrecMaxHeaderSize = kGrecVideoHeaderSize;

constexpr uint32_t kGrecIndexMagic = 0x08070621;
constexpr size_t kGrecIndexHeaderSize = 8;
constexpr size_t kGrecIndexRecordSize = 20;

enum class GrecChunkKind { kNone, kKeyFrame, kFrame, kAudio, kInfo };

// What a tag names; kNone for anything else (a channel byte of 0x40 or more included).
GrecChunkKind GrecChunkKindOf(uint32_t tag);
// Bytes before the payload: 32 for video, 16 for audio and information chunks.
uint32_t GrecChunkHeaderSize(GrecChunkKind kind);
inline bool GrecIsVideo(GrecChunkKind kind) {
    return kind == GrecChunkKind::kKeyFrame || kind == GrecChunkKind::kFrame;
}

// The audio type and sub-type the engine gets for the header's audio code.
void GrecAudioTypeOf(uint32_t code, int* audioType, int* subType);

#pragma pack(push, 1)
// One record of the trailing index.
struct GrecIndexRecord {
    uint32_t unused;
    uint32_t offset;  // file offset of the chunk
    uint64_t time;    // microseconds
    uint32_t tag;
};
static_assert(sizeof(GrecIndexRecord) == kGrecIndexRecordSize);

// A key frame of the index with the information record that follows it (zero when none).
struct GrecIndexEntry {
    GrecIndexRecord key;
    GrecIndexRecord info;
};
static_assert(sizeof(GrecIndexEntry) == 40);
#pragma pack(pop)
