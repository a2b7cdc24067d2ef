#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The audio codings recorders store.
enum class AudioCodec {
    Pcm16,        // 16-bit little-endian PCM
    G711A,        // G.711 A-law
    G711U,        // G.711 mu-law
    AacAdts,      // AAC-LC, every frame behind its own ADTS header
    G726,         // G.726, codes packed from the most significant bit ("left-justified")
    G726Le,       // G.726, codes packed from the least significant bit ("right-justified")
    ImaAdpcmWav,  // IMA ADPCM in WAV blocks (a 4-byte header per channel and block)
    ImaAdpcmQt,   // IMA ADPCM in QuickTime packets of 64 samples
};

struct AudioSpec {
    AudioCodec codec = AudioCodec::Pcm16;
    int sampleRate = 8000;
    int channels = 1;
    int durationMs = 1000;
    // Samples per channel in each frame of the stream codings (PCM, G.711, G.726); the
    // packet codings (AAC, IMA ADPCM) keep the encoder's own frame size.
    int frameSamples = 320;
    int g726Kbps = 32;  // 16, 24, 32 or 40
    double toneHz = 440.0;

    std::string Key() const;
};

struct AudioFrame {
    std::vector<uint8_t> data;
    int64_t ptsUs = 0;  // time of the frame's first sample
    int samples = 0;    // per channel
};

struct AudioClip {
    AudioSpec spec;
    std::vector<int16_t> pcm;  // the tone that was encoded, interleaved
    std::vector<AudioFrame> frames;
};

// Encodes a tone (ToneGenerator) into one of the codings, through FFmpeg's encoders
// (pcm_alaw, pcm_mulaw, aac, g726, g726le, adpcm_ima_wav, adpcm_ima_qt).
class AudioEncoder {
public:
    static std::shared_ptr<const AudioClip> Get(const AudioSpec& spec,
                                                std::string* error = nullptr);
    static std::shared_ptr<const AudioClip> Encode(const AudioSpec& spec,
                                                   std::string* error = nullptr);
    static std::string Validate(const AudioSpec& spec);

    // Names used on command lines: "pcm", "g711a", "g711u", "aac", "g726", "g726le",
    // "ima_wav", "ima_qt".
    static const char* CodecName(AudioCodec codec);
    static bool CodecFromName(const std::string& name, AudioCodec* codec);
    // Bits per sample of the stream codings; 0 for the packet codings.
    static int StreamBits(const AudioSpec& spec);
};
