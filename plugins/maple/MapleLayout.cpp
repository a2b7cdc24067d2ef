/*
 * Classifies chunk tags, parses chunk headers as little-endian fields, and recognises the model
 * text of the file header.
 */
#include "MapleLayout.h"

#include <cstring>
#include <string>

#include "ByteReader.h"
#include "TextUtil.h"

MapleChunkKind MapleChunkKindOf(uint32_t tag) {
    // Audio is tested first, under its mask, which frees the low nibbles of both channel bytes.
    if ((tag & kMapleAudioTagMask) == kMapleTagAudio)
        return MapleChunkKind::kAudio;
    // The unsigned subtraction covers all 16 channels in one test. The channel-2 key tag
    // 0x70693032 lies 2 above the base, while a tag below the base wraps to a huge value.
    if (tag - kMapleTagKeyFrame < 16)
        return MapleChunkKind::kKeyFrame;
    if (tag - kMapleTagFrame < 16)
        return MapleChunkKind::kFrame;
    return MapleChunkKind::kNone;
}

uint32_t MapleHeaderBytes(uint32_t tag) {
    const MapleChunkKind kind = MapleChunkKindOf(tag);
    if (kind == MapleChunkKind::kNone)
        return 0;
    return MapleIsVideo(kind) ? kMapleVideoHeaderSize : kMapleAudioHeaderSize;
}

bool ParseMapleChunk(const uint8_t* p, size_t avail, int64_t offset, MapleChunk* chunk) {
    if (avail < 4)
        return false;
    const uint32_t tag = LoadLE32(p);
    const uint32_t need = MapleHeaderBytes(tag);
    if (need == 0 || avail < need)
        return false;
    MapleChunk c;
    c.offset = offset;
    c.kind = MapleChunkKindOf(tag);
    if (MapleIsVideo(c.kind)) {
        c.frameLength = LoadLE32(p + kMapleVideoFrameLength);
        c.recordLength = LoadLE16(p + kMapleVideoRecordLength);
        c.time = LoadLE64(p + kMapleVideoTime);
    } else {
        c.frameLength = LoadLE16(p + kMapleAudioLength);
    }
    *chunk = c;
    return true;
}

bool IsMapleModel(const uint8_t* p, size_t size) {
    const auto* text = reinterpret_cast<const char*>(p);
    // strnlen stops at `size`, so an unterminated model field is cut there and not read past.
    const std::string model(text, strnlen(text, size));
    return EqualsNoCase(model, kMapleModelRecorder) || EqualsNoCase(model, kMapleModelCamera);
}
