/*
 * Turns a generated tone into test audio clips in eight codings. Encode validates the spec, trims
 * the stream codings to whole frames, gets the interleaved tone from ToneGenerator, and then takes
 * one of two paths. For AAC and IMA ADPCM, each FFmpeg packet stays one frame, and AAC packets get
 * an ADTS header. For PCM, G.711 and G.726, the bytes are joined into one run and cut into equal
 * frames of frameSamples. RunEncoder drives FFmpeg's send/receive loop, and Get caches each clip
 * under the spec's Key text so one spec is encoded once per process.
 */
#include "AudioEncoder.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "AvHandles.h"
#include "ClipCache.h"
#include "ToneGenerator.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {

// Writes only when the caller passed a string; every failure path reports through here, so a null
// pointer just drops the text.
void SetError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

// One row per coding: the enum value, its command-line name, and the FFmpeg encoder name that
// RunEncoder looks up.
struct CodecEntry {
    AudioCodec codec;
    const char* name;
    const char* encoder;  // null: written as it is
};

// CodecFromName returns the first row whose name matches, so names must stay unique.
constexpr std::array<CodecEntry, 8> kCodecs = {{
    {AudioCodec::Pcm16, "pcm", nullptr},
    {AudioCodec::G711A, "g711a", "pcm_alaw"},
    {AudioCodec::G711U, "g711u", "pcm_mulaw"},
    {AudioCodec::AacAdts, "aac", "aac"},
    {AudioCodec::G726, "g726", "g726"},
    {AudioCodec::G726Le, "g726le", "g726le"},
    {AudioCodec::ImaAdpcmWav, "ima_wav", "adpcm_ima_wav"},
    {AudioCodec::ImaAdpcmQt, "ima_qt", "adpcm_ima_qt"},
}};

// Linear scan; a value missing from the table falls back to the first row, the PCM entry, whose
// encoder name is null.
const CodecEntry& EntryOf(AudioCodec codec) {
    for (const CodecEntry& e : kCodecs) {
        if (e.codec == codec)
            return e;
    }
    return kCodecs[0];
}

// ADTS sampling-frequency table in index order; a rate's position is the 4-bit index written into
// the header, and Validate rejects AAC at any rate not listed here.
constexpr std::array<int, 13> kAdtsRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                            22050, 16000, 12000, 11025, 8000,  7350};

// The 7-byte ADTS header of an AAC-LC frame without CRC.
void PrependAdts(int sampleRate, int channels, std::vector<uint8_t>* frame) {
    // Encode reaches this only after Validate, so the rate is found; for 8000 Hz the loop leaves
    // index 11.
    int rateIndex = 0;
    for (size_t i = 0; i < kAdtsRates.size(); ++i) {
        if (kAdtsRates[i] == sampleRate)
            rateIndex = static_cast<int>(i);
    }
    // The 13-bit frame length counts the header too: a 100-byte AAC payload gives 107.
    const int length = static_cast<int>(frame->size()) + 7;
    const int profile = 1;  // AAC-LC object type 2, stored minus one
    uint8_t h[7];
    h[0] = 0xFF;
    h[1] = 0xF1;  // MPEG-4, layer 0, no CRC
    // Two profile bits, the 4-bit rate index, a private bit of 0, then the top bit of the channel
    // configuration; 8000 Hz mono gives (1<<6)|(11<<2)|0 = 0x6C.
    h[2] = static_cast<uint8_t>((profile << 6) | (rateIndex << 2) | ((channels >> 2) & 1));
    // Low two channel bits, then the top two of the length; mono with length 107 gives 0x40.
    h[3] = static_cast<uint8_t>(((channels & 3) << 6) | ((length >> 11) & 3));
    // Middle eight length bits: 107 >> 3 = 13 = 0x0D.
    h[4] = static_cast<uint8_t>((length >> 3) & 0xFF);
    // Last three length bits, then the top five bits of the buffer fullness: (3<<5)|0x1F = 0x7F
    // for length 107.
    h[5] = static_cast<uint8_t>(((length & 7) << 5) | 0x1F);
    h[6] = 0xFC;  // buffer fullness 0x7FF (variable), one raw data block
    // The header goes in front of the payload, so each frame's data starts with 0xFF 0xF1.
    frame->insert(frame->begin(), h, h + 7);
}

// Copies `count` frames of the tone, from `first`, into an encoder frame of any of the
// sample formats these encoders take; the rest of the frame stays silent.
void FillFrame(const std::vector<int16_t>& pcm, int channels, int first, int count, AVFrame* f) {
    // The format is one RunEncoder chose from S16, S16P and FLTP; any other format falls to the
    // default case and leaves the buffer untouched.
    const auto fmt = static_cast<AVSampleFormat>(f->format);
    for (int i = 0; i < f->nb_samples; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Positions at or past count are the padding of a short last frame and get silence;
            // pcm is only indexed for i < count.
            int16_t s = i < count ? pcm[static_cast<size_t>(first + i) * channels + c] : 0;
            switch (fmt) {
                case AV_SAMPLE_FMT_S16:
                    // Interleaved: one plane, with channel c of sample i at i*channels+c.
                    reinterpret_cast<int16_t*>(f->data[0])[i * channels + c] = s;
                    break;
                case AV_SAMPLE_FMT_S16P:
                    // Planar: one plane per channel.
                    reinterpret_cast<int16_t*>(f->data[c])[i] = s;
                    break;
                case AV_SAMPLE_FMT_FLTP:
                    // Scales to [-1, 1): -32768 becomes -1.0 and 32767 about 0.99997.
                    reinterpret_cast<float*>(f->data[c])[i] = s / 32768.0f;
                    break;
                default:
                    break;
            }
        }
    }
}

bool SupportsFormat(const AVCodec* codec, AVSampleFormat fmt) {
    // The list ends at AV_SAMPLE_FMT_NONE; a null list matches nothing.
    for (const AVSampleFormat* p = codec->sample_fmts; p && *p != AV_SAMPLE_FMT_NONE; ++p) {
        if (*p == fmt)
            return true;
    }
    return false;
}

// Runs the tone through an FFmpeg encoder; each packet becomes one entry of `packets`.
bool RunEncoder(const AudioSpec& spec, const std::vector<int16_t>& pcm,
                std::vector<AudioFrame>* packets, std::string* error) {
    // RunEncoder is not called for Pcm16, so the encoder name here is the one from a non-PCM row.
    const CodecEntry& entry = EntryOf(spec.codec);
    const AVCodec* codec = avcodec_find_encoder_by_name(entry.encoder);
    if (!codec) {
        SetError(error, std::string("encoder not available: ") + entry.encoder);
        return false;
    }
    AVSampleFormat fmt = AV_SAMPLE_FMT_NONE;
    // fmt is only set while still NONE, so the first of S16, S16P and FLTP that the encoder lists
    // wins.
    for (AVSampleFormat f : {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_FLTP}) {
        if (fmt == AV_SAMPLE_FMT_NONE && SupportsFormat(codec, f))
            fmt = f;
    }
    if (fmt == AV_SAMPLE_FMT_NONE) {
        SetError(error, std::string("no usable sample format for ") + entry.encoder);
        return false;
    }
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!ctx || !frame || !packet) {
        SetError(error, "out of memory");
        return false;
    }
    ctx->sample_rate = spec.sampleRate;
    ctx->sample_fmt = fmt;
    av_channel_layout_default(&ctx->ch_layout, spec.channels);
    // One tick per sample, so the pts set on each frame below is its first sample index.
    ctx->time_base = AVRational{1, spec.sampleRate};
    if (spec.codec == AudioCodec::G726 || spec.codec == AudioCodec::G726Le) {
        // At G.726's fixed 8000 Hz, the bit rate picks the code size: 32 kbit/s gives 4 bits per
        // sample.
        ctx->bit_rate = spec.g726Kbps * 1000;
    } else if (spec.codec == AudioCodec::AacAdts) {
        // 24 kbit/s per channel, so 48000 for stereo.
        ctx->bit_rate = 24000 * spec.channels;
    } else if (spec.codec == AudioCodec::ImaAdpcmWav) {
        // 505 samples per channel and block, the size recorders use at 8 kHz.
        av_opt_set_int(ctx->priv_data, "block_size", 256 * spec.channels, 0);
    }
    int rc = avcodec_open2(ctx.get(), codec, nullptr);
    if (rc < 0) {
        SetError(error, std::string("cannot open ") + entry.encoder + ": " + AvErrorText(rc));
        return false;
    }
    const bool variable = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
    const bool smallLast = (codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
    // Encoders with a fixed frame size, such as AAC, get that many samples per frame; those that
    // take any count, or report no size, get spec.frameSamples.
    const int frameSize = (variable || ctx->frame_size <= 0) ? spec.frameSamples : ctx->frame_size;
    // pcm is interleaved, so 16000 values in stereo are 8000 samples per channel.
    const int total = static_cast<int>(pcm.size() / spec.channels);

    int64_t samplesOut = 0;
    // Pulls every packet that is ready; EAGAIN (more input needed) and EOF (flush complete) both
    // end normally.
    auto drain = [&]() -> bool {
        for (;;) {
            int r = avcodec_receive_packet(ctx.get(), packet.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0) {
                SetError(error, "encoding failed: " + AvErrorText(r));
                return false;
            }
            AudioFrame out;
            out.data.assign(packet->data, packet->data + packet->size);
            // The duration is in samples because the time base is one sample; without one, the
            // packet counts as frameSize.
            out.samples = packet->duration > 0 ? static_cast<int>(packet->duration) : frameSize;
            // Timestamps come from the running sample count rather than packet pts, so they are
            // contiguous: 1024-sample packets at 8000 Hz start at 0, 128000, 256000 µs.
            out.ptsUs = samplesOut * 1000000 / spec.sampleRate;
            samplesOut += out.samples;
            packets->push_back(std::move(out));
            // Releases the payload so the same packet can be reused by the next receive.
            av_packet_unref(packet.get());
        }
    };
    for (int first = 0; first < total; first += frameSize) {
        const int count = std::min(frameSize, total - first);
        // For a short last frame, e.g. 832 of 1024 samples when 8000 samples are cut into 1024s,
        // the frame is sent short if the encoder allows it, otherwise at full size with a silent
        // tail.
        frame->nb_samples = (count < frameSize && smallLast) ? count : frameSize;
        frame->format = fmt;
        frame->sample_rate = spec.sampleRate;
        // Set again on every pass because av_frame_unref below resets the frame's format, layout
        // and buffers.
        av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
        rc = av_frame_get_buffer(frame.get(), 0);
        if (rc < 0) {
            SetError(error, "cannot allocate audio: " + AvErrorText(rc));
            return false;
        }
        FillFrame(pcm, spec.channels, first, count, frame.get());
        frame->pts = first;
        rc = avcodec_send_frame(ctx.get(), frame.get());
        // Releases this pass's buffer so av_frame_get_buffer can give a fresh one next time.
        av_frame_unref(frame.get());
        if (rc < 0) {
            SetError(error, "encoder refused audio: " + AvErrorText(rc));
            return false;
        }
        if (!drain())
            return false;
    }
    // A null frame starts the flush; the final drain collects delayed packets and stops on EOF.
    avcodec_send_frame(ctx.get(), nullptr);
    return drain();
}

}  // namespace

// Joins every field that shapes the clip with spaces; equal keys share one cached clip in Get.
std::string AudioSpec::Key() const {
    std::ostringstream key;
    key << AudioEncoder::CodecName(codec) << ' ' << sampleRate << ' ' << channels << ' '
        << durationMs << ' ' << frameSamples << ' ' << g726Kbps << ' ' << toneHz;
    return key.str();
}

const char* AudioEncoder::CodecName(AudioCodec codec) {
    return EntryOf(codec).name;
}

// Exact, case-sensitive match; *codec is left untouched when nothing matches.
bool AudioEncoder::CodecFromName(const std::string& name, AudioCodec* codec) {
    for (const CodecEntry& e : kCodecs) {
        if (name == e.name) {
            *codec = e.codec;
            return true;
        }
    }
    return false;
}

// G.726 bits are the rate divided by 8 because the sample rate is fixed at 8000 Hz, so 40 kbit/s
// gives 5 bits; AAC and IMA ADPCM fall to 0.
int AudioEncoder::StreamBits(const AudioSpec& spec) {
    switch (spec.codec) {
        case AudioCodec::Pcm16:
            return 16;
        case AudioCodec::G711A:
        case AudioCodec::G711U:
            return 8;
        case AudioCodec::G726:
        case AudioCodec::G726Le:
            return spec.g726Kbps / 8;
        default:
            return 0;
    }
}

// Returns an empty string when the spec is acceptable, otherwise the text of the first rule it
// breaks.
std::string AudioEncoder::Validate(const AudioSpec& spec) {
    if (spec.channels < 1 || spec.channels > 2)
        return "audio channels must be 1 or 2";
    if (spec.durationMs < 1 || spec.durationMs > 3600000)
        return "audio length must be 1 ms to 1 hour";
    const bool g726 = spec.codec == AudioCodec::G726 || spec.codec == AudioCodec::G726Le;
    if (g726) {
        if (spec.sampleRate != 8000 || spec.channels != 1)
            return "G.726 is 8000 Hz mono";
        if (spec.g726Kbps != 16 && spec.g726Kbps != 24 && spec.g726Kbps != 32 &&
            spec.g726Kbps != 40) {
            return "G.726 rate must be 16, 24, 32 or 40 kbit/s";
        }
    }
    if (spec.codec == AudioCodec::AacAdts &&
        std::find(kAdtsRates.begin(), kAdtsRates.end(), spec.sampleRate) == kAdtsRates.end()) {
        return "AAC needs one of the ADTS sample rates";
    }
    if (spec.sampleRate < 4000 || spec.sampleRate > 96000)
        return "sample rate must be 4000 to 96000";
    const int bits = StreamBits(spec);
    // Checked only for stream codings: 24 kbit/s G.726 is 3 bits per sample, so 320 mono samples
    // (120 bytes) pass, while 321 (963 bits) fail.
    if (bits > 0 && (spec.frameSamples < 8 || spec.frameSamples > 65536 ||
                     spec.frameSamples * spec.channels * bits % 8 != 0)) {
        return "frame samples must fill whole bytes";
    }
    return {};
}

std::shared_ptr<const AudioClip> AudioEncoder::Encode(const AudioSpec& spec, std::string* error) {
    // Everything after this relies on 1 or 2 channels and a rate within range.
    std::string invalid = Validate(spec);
    if (!invalid.empty()) {
        SetError(error, invalid);
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->spec = spec;
    // The product is done in 64 bits: an hour at 96000 Hz is 3.456e11 before dividing; the result,
    // 345,600,000, fits an int.
    int samples = static_cast<int>(static_cast<int64_t>(spec.durationMs) * spec.sampleRate / 1000);
    const int bits = StreamBits(spec);
    // E.g. 1000 ms at 8000 Hz with 330-sample frames: 8000 becomes 7920, which is 24 frames.
    if (bits > 0)
        samples -= samples % spec.frameSamples;  // whole frames only
    // Reached when the length is under one frame, e.g. 10 ms at 8000 Hz (80 samples) with
    // 320-sample frames.
    if (samples <= 0) {
        SetError(error, "audio shorter than one frame");
        return nullptr;
    }
    clip->pcm = ToneGenerator::Make(spec.sampleRate, spec.channels, samples, spec.toneHz);

    // Packet codings keep each encoder packet as one frame, with the timestamps RunEncoder gave
    // it.
    if (bits == 0) {
        if (!RunEncoder(spec, clip->pcm, &clip->frames, error))
            return nullptr;
        for (AudioFrame& f : clip->frames) {
            if (spec.codec == AudioCodec::AacAdts)
                PrependAdts(spec.sampleRate, spec.channels, &f.data);
        }
        return clip;
    }

    // Stream codings: one continuous byte stream, cut into frames of frameSamples.
    std::vector<uint8_t> stream;
    // PCM needs no encoder: each sample is written low byte first, so -2 (0xFFFE) becomes FE FF.
    if (spec.codec == AudioCodec::Pcm16) {
        stream.reserve(clip->pcm.size() * 2);
        for (int16_t s : clip->pcm) {
            stream.push_back(static_cast<uint8_t>(s & 0xFF));
            stream.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
        }
    } else {
        // Packet boundaries do not matter here; only the joined bytes are used.
        std::vector<AudioFrame> packets;
        if (!RunEncoder(spec, clip->pcm, &packets, error))
            return nullptr;
        for (const AudioFrame& p : packets)
            stream.insert(stream.end(), p.data.begin(), p.data.end());
    }
    const size_t frameBytes = static_cast<size_t>(spec.frameSamples) * spec.channels * bits / 8;
    const size_t expected = static_cast<size_t>(samples) * spec.channels * bits / 8;
    // The byte count must match exactly so that every cut below is a whole frame; 8000 samples of
    // 32 kbit/s G.726 must give 4000 bytes.
    if (stream.size() != expected) {
        SetError(error, "encoder gave " + std::to_string(stream.size()) + " bytes for " +
                            std::to_string(expected));
        return nullptr;
    }
    // Each frame is frameBytes long and its time is a multiple of one frame's length: 320 samples
    // at 8000 Hz gives 0, 40000, 80000 µs.
    for (size_t off = 0, i = 0; off < stream.size(); off += frameBytes, ++i) {
        AudioFrame f;
        f.data.assign(stream.begin() + static_cast<std::ptrdiff_t>(off),
                      stream.begin() + static_cast<std::ptrdiff_t>(off + frameBytes));
        f.samples = spec.frameSamples;
        f.ptsUs = static_cast<int64_t>(i) * spec.frameSamples * 1000000 / spec.sampleRate;
        clip->frames.push_back(std::move(f));
    }
    return clip;
}

// The static cache is shared by every call in the process; the maker runs only on a miss, inside
// this call, so capturing spec by reference is enough.
std::shared_ptr<const AudioClip> AudioEncoder::Get(const AudioSpec& spec, std::string* error) {
    static ClipCache<AudioClip> cache;
    return cache.Get(
        spec.Key(), [&spec](std::string* e) { return Encode(spec, e); }, error);
}
