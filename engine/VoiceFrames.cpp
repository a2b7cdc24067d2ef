/*
 * Recognises voice records by their first two bytes and cuts a record into consecutive frames,
 * each as long as VoiceFrameLength says for its own start.
 */
#include "VoiceFrames.h"

#include "ADECFactory.h"

bool IsVoiceRecord(const uint8_t* data, uint32_t length) {
    return data && length >= 2 && data[0] == 0x00 && data[1] == 0x01;
}

std::vector<VoicePiece> SplitVoiceFrames(const uint8_t* data, uint32_t length) {
    std::vector<VoicePiece> pieces;
    if (!data)
        return pieces;
    uint32_t offset = 0;
    while (offset < length) {
        const uint32_t left = length - offset;
        const uint32_t frame = VoiceFrameLength(data + offset, left);
        // A zero length would never move the offset forward, so it ends the split just as a frame
        // running past the record does.
        if (frame == 0 || frame > left)
            break;
        pieces.push_back({offset, frame});
        offset += frame;
    }
    return pieces;
}
