// Seeds of the audio targets: frames of each coding from the test encoders, behind the
// targets' selector bytes and 16-bit frame lengths.
#include <algorithm>

#include "AudioEncoder.h"
#include "BirchWriter.h"
#include "FuzzTarget.h"

namespace {

void PutFrame(std::vector<uint8_t>* out, const std::vector<uint8_t>& frame) {
    out->push_back(static_cast<uint8_t>(frame.size()));
    out->push_back(static_cast<uint8_t>(frame.size() >> 8));
    out->insert(out->end(), frame.begin(), frame.end());
}

// A voice frame: 0x00 0x01, the payload length in 16-bit words, a spare byte, the payload.
// The length byte holds at most 255 words.
std::vector<uint8_t> VoiceFrame(const std::vector<uint8_t>& payload) {
    size_t size = std::min<size_t>(payload.size() & ~size_t{1}, 510);
    std::vector<uint8_t> frame{0x00, 0x01, static_cast<uint8_t>(size / 2), 0};
    frame.insert(frame.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(size));
    return frame;
}

std::vector<uint8_t> Framed(std::vector<uint8_t> selector,
                            const std::vector<std::vector<uint8_t>>& frames) {
    for (const auto& f : frames)
        PutFrame(&selector, f);
    return selector;
}

std::vector<std::vector<uint8_t>> Encoded(AudioCodec codec, bool voice, size_t limit = 4) {
    std::vector<std::vector<uint8_t>> frames;
    AudioSpec spec{codec, codec == AudioCodec::AacAdts ? 16000 : 8000, 1, 200};
    spec.frameSamples = 160;
    std::shared_ptr<const AudioClip> clip = AudioEncoder::Get(spec);
    if (!clip)
        return frames;
    for (size_t i = 0; i < clip->frames.size() && i < limit; ++i)
        frames.push_back(voice ? VoiceFrame(clip->frames[i].data) : clip->frames[i].data);
    return frames;
}

}  // namespace

KORVANE_FUZZ_SEEDS(hivoice) {
    // Selector bytes index the target's mode table.
    return {{"g711a", Framed({0}, Encoded(AudioCodec::G711A, true))},
            {"g726le-40", Framed({6}, birchrec::VoiceFrames(100))},
            {"ima", Framed({7}, Encoded(AudioCodec::ImaAdpcmWav, true))},
            {"g726-32-msb", Framed({10}, Encoded(AudioCodec::G726, true))}};
}

KORVANE_FUZZ_SEEDS(audio_decoder) {
    // Selector bytes: audio type index, sub-type, made by frame (bit 0) and MP4 (bit 1).
    return {{"aac", Framed({4, 2, 0}, Encoded(AudioCodec::AacAdts, false))},
            {"g711u", Framed({5, 0, 0}, Encoded(AudioCodec::G711U, false))},
            {"voice-by-frame", Framed({0, 0, 1}, birchrec::VoiceFrames(100))},
            {"voice-g711a", Framed({1, 1, 0}, Encoded(AudioCodec::G711A, true))}};
}
