/*
 * Builds an opened audio decoder in one of two ways. One way uses a known audio type and sub-type,
 * as conversion does. The other uses an audio type plus the voice-frame length of the first frame,
 * as playback does. Both pass through Opened, which sets the MP4 flag before Open, so only an AAC
 * decoder built with the caller's mp4 value configures itself for MP4; every other decoder gets 0.
 */
#include "ADECFactory.h"

#include "ADECFaad.h"
#include "ADECG711.h"
#include "ADECHis.h"
#include "AVFileRecords.h"

namespace {

std::unique_ptr<CADEC> Opened(std::unique_ptr<CADEC> decoder, int mp4) {
    decoder->SetMp4(mp4);
    // The result of Open is not looked at: the decoder is returned either way.
    decoder->Open();
    return decoder;
}

}  // namespace

uint32_t VoiceFrameLength(const uint8_t* frame, uint32_t length) {
    if (!frame || length < 3)
        return 0;
    // Example: byte 2 holding 42 gives 42 × 2 + 4 = 88.
    return static_cast<uint32_t>(frame[2]) * 2 + 4;
}

std::unique_ptr<CADEC> CADECFactoryByType(int audioType, int subType, int mp4) {
    switch (audioType) {
        case AVAUDIO_AAC:
            return Opened(std::make_unique<CADECFaad>(subType), mp4);
        case AVAUDIO_G711U:
        case AVAUDIO_G711A:
            return Opened(std::make_unique<CADECG711>(audioType), 0);
        case AVAUDIO_NONE:
            return nullptr;
        default:
            return Opened(std::make_unique<CADECHis>(audioType, subType), 0);
    }
}

std::unique_ptr<CADEC> CADECFactoryByFrame(int audioType, const uint8_t* frame, uint32_t length,
                                           int mp4) {
    const uint32_t l = VoiceFrameLength(frame, length);
    switch (audioType) {
        case 0:
            // Type 0 is told apart only by length: 88 or 168 picks voice kind 1, 104 or 204 kind
            // 2, and any other length falls through to AAC. A frame shorter than 3 bytes gives
            // length 0, so it also falls through to AAC.
            if (l == 88 || l == 168)
                return Opened(std::make_unique<CADECHis>(1, 1), 0);
            if (l == 104 || l == 204)
                return Opened(std::make_unique<CADECHis>(2, 1), 0);
            return Opened(std::make_unique<CADECFaad>(3), mp4);
        case 1:
            return Opened(std::make_unique<CADECHis>(1, 1), 0);
        case 2:
            // A 104-byte frame gives sub-type 1; every other length gives 2.
            return Opened(std::make_unique<CADECHis>(2, l == 104 ? 1 : 2), 0);
        case 3:
            return Opened(std::make_unique<CADECHis>(3, 5), 0);
        case 4:
            return Opened(std::make_unique<CADECFaad>(2), 0);
        default:
            return nullptr;
    }
}
