// The voice decoder layer: the first byte chooses the mode, then voice frames in any
// number, decoded one after another with the state carried over.
#include <cstdlib>
#include <vector>

#include "FrameSplitter.h"
#include "FuzzTarget.h"
#include "HiVoice.h"
#include "RecFileDriver.h"

namespace {

constexpr int kModes[] = {HI_VOICE_G711A,
                          HI_VOICE_G711U,
                          HI_VOICE_ADPCM_DVI4,
                          HI_VOICE_G726_16,
                          HI_VOICE_G726_24,
                          HI_VOICE_G726_32,
                          HI_VOICE_G726_40,
                          HI_VOICE_ADPCM_IMA,
                          HI_VOICE_G726_16_MSB,
                          HI_VOICE_G726_24_MSB,
                          HI_VOICE_G726_32_MSB,
                          HI_VOICE_G726_40_MSB,
                          0};

}  // namespace

KORVANE_FUZZ_TARGET(hivoice) {
    if (size < 1)
        return 0;
    const int mode = kModes[data[0] % (sizeof kModes / sizeof kModes[0])];
    alignas(8) uint8_t state[128] = {};
    HI_VOICE_DecReset(state, mode);
    // Exactly the promised room, so that a decoder writing more is caught.
    std::vector<int16_t> output(HI_VOICE_MAX_SAMPLES);
    FrameSplitter frames(data + 1, size - 1);
    const uint8_t* frame;
    uint32_t length;
    while (frames.Next(&frame, &length)) {
        // Each frame in a buffer of its own length, so a read past the record is caught.
        std::vector<uint8_t> record(frame, frame + length);
        uint16_t samples = 0xFFFF;
        int rc = HI_VOICE_DecodeFrame(state, record.data(), output.data(), &samples,
                                      static_cast<uint32_t>(record.size()));
        if (rc == HI_VOICE_SUCCESS && samples > HI_VOICE_MAX_SAMPLES)
            std::abort();
        if (rc == HI_VOICE_SUCCESS)
            TouchBytes(output.data(), samples * sizeof(int16_t), "HI_VOICE_DecodeFrame");
    }
    HI_VOICE_DecFree(state);
    return 0;
}
