// The engine's audio decoders (AAC, G.711, the voice codings) as the engine makes them:
// byte 0 chooses the audio type, byte 1 the sub-type, byte 2 how the decoder is made (by
// type or by the first frame) and whether the recording is MP4; then frames in any number.
#include <cstdlib>
#include <memory>
#include <vector>

#include "ADECFaad.h"
#include "ADECFactory.h"
#include "ADECG711.h"
#include "ADECHis.h"
#include "AVFileRecords.h"
#include "FrameSplitter.h"
#include "FuzzTarget.h"
#include "RecFileDriver.h"

namespace {

constexpr int kTypes[] = {
    AVAUDIO_VOICE, 1, 2,  3, AVAUDIO_AAC, AVAUDIO_G711U, AVAUDIO_G711A, AVAUDIO_PCM,
    AVAUDIO_NONE,  7, 35, 39};
// What the AAC decoder is told it may write.
constexpr uint16_t kAacRoom = 16384;

// The output room the decoder's contract promises for a frame of `length` bytes.
size_t RoomFor(const CADEC& decoder, uint32_t length) {
    if (dynamic_cast<const CADECFaad*>(&decoder))
        return kAacRoom;
    if (dynamic_cast<const CADECG711*>(&decoder))
        return 2 * static_cast<size_t>(length);
    return CADECHis::kMaxOutputBytes;
}

}  // namespace

KORVANE_FUZZ_TARGET(audio_decoder) {
    if (size < 3)
        return 0;
    const int type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    const int subType = data[1] % 8;
    const bool byFrame = data[2] & 1;
    const int mp4 = (data[2] >> 1) & 1;
    FrameSplitter frames(data + 3, size - 3);
    const uint8_t* frame;
    uint32_t length;
    std::unique_ptr<CADEC> decoder;
    while (frames.Next(&frame, &length)) {
        std::vector<uint8_t> record(frame, frame + length);
        if (!decoder) {
            decoder = byFrame ? CADECFactoryByFrame(type, record.data(), length, mp4)
                              : CADECFactoryByType(type, subType, mp4);
            if (!decoder)
                return 0;
            int rate = 0, channels = 0;
            decoder->GetOutputFormat(&rate, &channels);
        }
        size_t room = RoomFor(*decoder, length);
        std::vector<uint8_t> output(room);
        uint16_t samples = static_cast<uint16_t>(room > 0xFFFF ? 0xFFFF : room);
        if (decoder->Decode(record.data(), length, output.data(), &samples)) {
            if (samples * sizeof(int16_t) > room)
                std::abort();
            TouchBytes(output.data(), samples * sizeof(int16_t), "CADEC::Decode");
        }
        int rate = 0, channels = 0;
        decoder->GetOutputFormat(&rate, &channels);
    }
    if (decoder)
        decoder->Close();
    return 0;
}
