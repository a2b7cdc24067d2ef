#include "GrecAudio.h"

#include <algorithm>

namespace grecrec {

namespace {

enum class Packing { Raw, Voice, VoiceDvi4 };

struct CodeAudio {
    uint32_t code;
    AudioCodec codec;
    int g726Kbps;
    int frameSamples;
    Packing packing;
};

// 40 kbit/s G.726 frames of 160 samples give the 104-byte voice frames the recorders write.
const CodeAudio kCodes[] = {
    {1, AudioCodec::G726Le, 40, 160, Packing::Voice},
    {2, AudioCodec::ImaAdpcmWav, 0, 0, Packing::VoiceDvi4},
    {3, AudioCodec::G726, 40, 160, Packing::Voice},
    {4, AudioCodec::G726, 32, 320, Packing::Voice},
    {5, AudioCodec::G726, 24, 320, Packing::Voice},
    {6, AudioCodec::G726, 16, 320, Packing::Voice},
    {7, AudioCodec::G726Le, 32, 320, Packing::Voice},
    {8, AudioCodec::G726Le, 24, 320, Packing::Voice},
    {9, AudioCodec::G726Le, 16, 320, Packing::Voice},
    {10, AudioCodec::G711A, 0, 320, Packing::Voice},
    {11, AudioCodec::G711U, 0, 320, Packing::Voice},
    {12, AudioCodec::AacAdts, 0, 0, Packing::Raw},
    {13, AudioCodec::AacAdts, 0, 0, Packing::Raw},
    {15, AudioCodec::AacAdts, 0, 0, Packing::Raw},
    {16, AudioCodec::ImaAdpcmWav, 0, 0, Packing::VoiceDvi4},
    {17, AudioCodec::G711A, 0, 320, Packing::Raw},
    {18, AudioCodec::G711U, 0, 320, Packing::Raw},
};
const CodeAudio kUnknownCode = {0, AudioCodec::G726Le, 40, 160, Packing::Voice};

// A WAV block of IMA ADPCM (header value = first sample, first code in the low nibble) as a
// DVI4 payload (header value = the prediction before the first code, first code in the high
// nibble): the same header and the nibbles of every code byte swapped. It plays the block's
// samples after the first.
std::vector<uint8_t> Dvi4FromWavBlock(const std::vector<uint8_t>& block) {
    std::vector<uint8_t> out = block;
    for (size_t i = 4; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>((out[i] << 4) | (out[i] >> 4));
    return out;
}

}  // namespace

std::vector<uint8_t> WrapVoiceFrame(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> frame(4 + payload.size());
    frame[1] = 0x01;
    frame[2] = static_cast<uint8_t>(payload.size() / 2);
    std::copy(payload.begin(), payload.end(), frame.begin() + 4);
    return frame;
}

std::vector<uint32_t> AllAudioCodes() {
    std::vector<uint32_t> codes;
    for (const CodeAudio& c : kCodes)
        codes.push_back(c.code);
    codes.push_back(14);
    return codes;
}

bool MakeGrecAudio(uint32_t code, int durationMs, GrecAudioTrack* track, std::string* error,
                   double toneHz) {
    CodeAudio entry = kUnknownCode;
    for (const CodeAudio& c : kCodes) {
        if (c.code == code)
            entry = c;
    }
    AudioSpec spec;
    spec.codec = entry.codec;
    spec.sampleRate = 8000;
    spec.channels = 1;
    spec.durationMs = durationMs;
    spec.toneHz = toneHz;
    if (entry.frameSamples > 0)
        spec.frameSamples = entry.frameSamples;
    if (entry.g726Kbps > 0)
        spec.g726Kbps = entry.g726Kbps;
    auto clip = AudioEncoder::Get(spec, error);
    if (!clip)
        return false;
    track->code = code;
    track->channels = 1;
    track->rate = 8000;
    track->bits = 16;
    track->voiceFrames = entry.packing != Packing::Raw;
    track->frames.clear();
    track->decodesTo.clear();
    size_t sample = 0;
    for (const AudioFrame& f : clip->frames) {
        // A DVI4 frame plays its block without the block's first sample.
        const size_t skip = entry.packing == Packing::VoiceDvi4 ? 1 : 0;
        const size_t end = std::min(clip->pcm.size(), sample + static_cast<size_t>(f.samples));
        std::vector<int16_t> tone;
        if (entry.codec != AudioCodec::AacAdts) {
            if (sample + skip < end)
                tone.assign(clip->pcm.begin() + static_cast<std::ptrdiff_t>(sample + skip),
                            clip->pcm.begin() + static_cast<std::ptrdiff_t>(end));
            // The encoder fills a last frame past the tone with silence.
            tone.resize(static_cast<size_t>(f.samples) - skip, 0);
        }
        track->decodesTo.push_back(std::move(tone));
        sample += static_cast<size_t>(f.samples);
        AudioFrame stored = f;
        if (entry.packing == Packing::VoiceDvi4)
            stored.data = WrapVoiceFrame(Dvi4FromWavBlock(f.data));
        else if (entry.packing == Packing::Voice)
            stored.data = WrapVoiceFrame(f.data);
        if (track->voiceFrames && stored.data.size() > 4 + 510) {
            if (error)
                *error = "audio frame too long for a voice frame";
            return false;
        }
        track->frames.push_back(std::move(stored));
    }
    return true;
}

}  // namespace grecrec
