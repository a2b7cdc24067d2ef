#pragma once

#include <cstdint>

// What a channel player offers the video decoder and the sound output it owns. Both call
// back into their channel through this, never the other way round; the channel implements
// it (a decoder or sound without an owner simply skips these calls).
class CChannelOwner {
public:
    virtual ~CChannelOwner() = default;

    // A picture size became known or changed: the channel posts its size message. Called on
    // the decoding thread, outside the decoder's lock.
    virtual void PostInitDraw() = 0;

    // The sound output met its first audio frame without a decoder: the channel makes one
    // from this frame and hands it over with CWave::SetDecoder. Called on the sound device's
    // callback thread, so it must not wait for anything that waits for the sound to stop.
    virtual void CreateAudioDecoderByFrame(const uint8_t* data, uint32_t length) = 0;
};
