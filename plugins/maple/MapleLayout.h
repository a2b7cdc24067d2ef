#pragma once

// The ".h264" container: a 592-byte header naming the recorder model, then from 0x10000 a
// stream of chunks. A video chunk carries a GPS and G-sensor record in front of its frame;
// an audio chunk carries one audio frame.

#include <cstddef>
#include <cstdint>

constexpr size_t kMapleHeaderSize = 592;
constexpr int64_t kMapleDataStart = 0x10000;

// Header fields.
constexpr size_t kMapleHdrStart = 37;    // year - 2000, month, day, hour, minute, second
constexpr size_t kMapleHdrDataEnd = 68;  // u32 end of the chunk data; 0 = the file's end
constexpr size_t kMapleHdrModel = 80;
constexpr size_t kMapleHdrText1 = 372;
constexpr size_t kMapleHdrText4 = 388;
constexpr size_t kMapleHdrText3 = 512;
constexpr size_t kMapleHdrText2 = 532;
// Terminal texts are cut to this many characters.
constexpr size_t kMapleTextMax = 19;

// The two recorder models whose recordings this reader plays (letter case is not compared).
constexpr const char* kMapleModelRecorder = "PLV_RDR_41ZZ";
constexpr const char* kMapleModelCamera = "PLV_CAM_58ZZ";

// Chunk tags: the channel (0 to 15) is added to the first byte ('0' + channel).
constexpr uint32_t kMapleTagKeyFrame = 0x70693030;  // "00ip"
constexpr uint32_t kMapleTagFrame = 0x70693130;     // "01ip"
// Audio: '0' + channel, '0' + sub-stream, "aa"; the low four bits of the first two bytes
// are free.
constexpr uint32_t kMapleTagAudio = 0x61613030;
constexpr uint32_t kMapleAudioTagMask = 0xFFFFF0F0;

// Video chunk header: tag, 4 unused bytes, u32 frame length, u16 record length, 2 unused
// bytes, u64 time in microseconds. Audio chunk header: tag, u16 audio length, 2 unused.
constexpr uint32_t kMapleVideoHeaderSize = 24;
constexpr uint32_t kMapleAudioHeaderSize = 8;
constexpr size_t kMapleVideoFrameLength = 8;
constexpr size_t kMapleVideoRecordLength = 12;
constexpr size_t kMapleVideoTime = 16;
constexpr size_t kMapleAudioLength = 4;

enum class MapleChunkKind { kNone, kKeyFrame, kFrame, kAudio };

inline bool MapleIsVideo(MapleChunkKind kind) {
    return kind == MapleChunkKind::kKeyFrame || kind == MapleChunkKind::kFrame;
}

// What a tag names; kNone for anything else.
MapleChunkKind MapleChunkKindOf(uint32_t tag);

// One chunk header as found in a file.
struct MapleChunk {
    int64_t offset = -1;
    MapleChunkKind kind = MapleChunkKind::kNone;
    uint32_t frameLength = 0;   // video: the frame; audio: the audio bytes
    uint32_t recordLength = 0;  // video: the record in front of the frame
    uint64_t time = 0;          // video only

    bool Found() const { return offset >= 0; }
    uint32_t HeaderSize() const {
        return MapleIsVideo(kind) ? kMapleVideoHeaderSize : kMapleAudioHeaderSize;
    }
    // Header, record and frame together; 64-bit so that no length can wrap it.
    uint64_t Total() const { return uint64_t{HeaderSize()} + recordLength + frameLength; }
    int64_t End() const { return offset + static_cast<int64_t>(Total()); }
};

// Bytes a header of this tag needs before it can be parsed (0 for no chunk tag).
uint32_t MapleHeaderBytes(uint32_t tag);
// Parses the chunk header at `p`, of which `avail` bytes can be read; false when the tag
// is no chunk tag or the header is cut off.
bool ParseMapleChunk(const uint8_t* p, size_t avail, int64_t offset, MapleChunk* chunk);

// True when the NUL-terminated text at `p` (at most `size` bytes) names one of the two
// models.
bool IsMapleModel(const uint8_t* p, size_t size);
