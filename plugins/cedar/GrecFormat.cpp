/*
 * Maps chunk tags and header codes to what the reader needs: the chunk kind, its header size and
 * the engine's audio type pair.
 */
#include "GrecFormat.h"

GrecChunkKind GrecChunkKindOf(uint32_t tag) {
    // The low byte is the channel, and 0x40 or more rejects the tag. kGrecTagInfoAlt's low byte is
    // '9' (0x39), which is under the limit, so it maps to kInfo.
    if ((tag & 0xFF) >= kGrecChannelLimit)
        return GrecChunkKind::kNone;
    // Masking off the channel byte makes every channel of a tag map to the same kind.
    switch (tag & 0xFFFFFF00u) {
        case kGrecTagKeyFrame:
            return GrecChunkKind::kKeyFrame;
        case kGrecTagFrame:
            return GrecChunkKind::kFrame;
        case kGrecTagAudio:
        case kGrecTagAudioWb:
            return GrecChunkKind::kAudio;
        case kGrecTagInfo:
            return GrecChunkKind::kInfo;
        default:
            return GrecChunkKind::kNone;
    }
}

uint32_t GrecChunkHeaderSize(GrecChunkKind kind) {
    return GrecIsVideo(kind) ? kGrecVideoHeaderSize : kGrecShortHeaderSize;
}

void GrecAudioTypeOf(uint32_t code, int* audioType, int* subType) {
    struct Mapping {
        uint32_t code;
        int type;
        int subType;
    };
    static const Mapping kMappings[] = {
        {1, 2, 1},  {2, 1, 0},  {3, 3, 1},  {4, 3, 5},  {5, 3, 4},  {6, 3, 2},
        {7, 2, 5},  {8, 2, 4},  {9, 2, 2},  {10, 8, 0}, {11, 7, 0}, {12, 4, 3},
        {13, 4, 2}, {15, 4, 4}, {16, 1, 0}, {17, 6, 0}, {18, 5, 0},
    };
    // Codes missing from the table, such as 0 and 14, give type 0 and sub-type 0; null outputs are
    // skipped.
    int type = 0;
    int sub = 0;
    for (const Mapping& m : kMappings) {
        if (m.code == code) {
            type = m.type;
            sub = m.subType;
            break;
        }
    }
    if (audioType)
        *audioType = type;
    if (subType)
        *subType = sub;
}
