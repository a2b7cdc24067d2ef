/*
 * Checks AudioEncoder's clips against FFmpeg's decoders. Each parameterised case encodes one
 * second of tone, checks frame timestamps, fixed frame sizes and ADTS headers, then decodes
 * channel 0 and requires its correlation with the source to pass a per-codec threshold. Further
 * tests check that the two G.726 packings are not interchangeable, that invalid specs are refused
 * with a message, and that codec names round-trip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

#include "AudioEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace {

// Decodes every frame with FFmpeg's decoder of that name and returns channel 0 as floats.
std::vector<float> DecodeChannel0(const char* decoderName, const AudioClip& clip, int blockAlign) {
    std::vector<float> out;
    // A missing decoder, or one that fails to open, yields an empty vector, which the callers'
    // size assertion then reports.
    const AVCodec* codec = avcodec_find_decoder_by_name(decoderName);
    if (!codec)
        return out;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = clip.spec.sampleRate;
    av_channel_layout_default(&ctx->ch_layout, clip.spec.channels);
    ctx->block_align = blockAlign;
    const bool ima =
        clip.spec.codec == AudioCodec::ImaAdpcmWav || clip.spec.codec == AudioCodec::ImaAdpcmQt;
    // IMA ADPCM streams are 4 bits per sample; other codecs take their bit width from
    // AudioEncoder::StreamBits.
    ctx->bits_per_coded_sample = ima ? 4 : AudioEncoder::StreamBits(clip.spec);
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return out;
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&]() {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            // Only channel 0 is kept: interleaved formats step by the channel count, planar ones
            // read plane 0, and other sample formats add nothing.
            for (int i = 0; i < frame->nb_samples; ++i) {
                const int ch = frame->ch_layout.nb_channels;
                switch (frame->format) {
                    case AV_SAMPLE_FMT_S16:
                        out.push_back(reinterpret_cast<int16_t*>(frame->data[0])[i * ch] /
                                      32768.0f);
                        break;
                    case AV_SAMPLE_FMT_S16P:
                        out.push_back(reinterpret_cast<int16_t*>(frame->data[0])[i] / 32768.0f);
                        break;
                    case AV_SAMPLE_FMT_FLTP:
                        out.push_back(reinterpret_cast<float*>(frame->data[0])[i]);
                        break;
                    case AV_SAMPLE_FMT_FLT:
                        out.push_back(reinterpret_cast<float*>(frame->data[0])[i * ch]);
                        break;
                    default:
                        break;
                }
            }
        }
    };
    for (const AudioFrame& f : clip.frames) {
        av_new_packet(pkt, static_cast<int>(f.data.size()));
        std::copy(f.data.begin(), f.data.end(), pkt->data);
        avcodec_send_packet(ctx, pkt);
        av_packet_unref(pkt);
        drain();
    }
    // Sending a null packet flushes the decoder, so frames it still holds are drained too.
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return out;
}

// Best normalised correlation of the decoded channel with the source, for delays up to
// maxLag samples.
double Similarity(const AudioClip& clip, const std::vector<float>& decoded, int maxLag) {
    // Uncentred normalised correlation between channel 0 of the interleaved source and the decoded
    // samples shifted by lag. A perfect copy scores 1; an inverted one scores negative and leaves
    // best at 0.
    const int ch = clip.spec.channels;
    const size_t n = clip.pcm.size() / ch;
    double best = 0;
    for (int lag = 0; lag <= maxLag; ++lag) {
        double sxy = 0, sxx = 0, syy = 0;
        // Stops at the shorter of the two, so a larger lag only shrinks the overlap.
        for (size_t i = 0; i < n && i + lag < decoded.size(); ++i) {
            const double x = clip.pcm[i * ch] / 32768.0, y = decoded[i + lag];
            sxy += x * y;
            sxx += x * x;
            syy += y * y;
        }
        if (sxx > 0 && syy > 0)
            best = std::max(best, sxy / std::sqrt(sxx * syy));
    }
    return best;
}

struct AudioCase {
    const char* name;
    AudioCodec codec;
    int rate;
    int channels;
    int kbps;
    const char* decoder;
    int maxLag;
    double minSimilarity;
};

// Lets googletest print a case by its name in failure messages.
void PrintTo(const AudioCase& c, std::ostream* os) {
    *os << c.name;
}

class AudioCases : public ::testing::TestWithParam<AudioCase> {};

TEST_P(AudioCases, FramesDecodeBackToTheTone) {
    const AudioCase& c = GetParam();
    AudioSpec spec;
    spec.codec = c.codec;
    spec.sampleRate = c.rate;
    spec.channels = c.channels;
    spec.g726Kbps = c.kbps;
    spec.durationMs = 1000;
    std::string error;
    auto clip = AudioEncoder::Get(spec, &error);
    ASSERT_TRUE(clip) << error;
    ASSERT_FALSE(clip->frames.empty());

    const int bits = AudioEncoder::StreamBits(spec);
    int64_t samples = 0;
    for (size_t i = 0; i < clip->frames.size(); ++i) {
        const AudioFrame& f = clip->frames[i];
        // Timestamps follow from the samples before the frame: after 320 samples at 16000 Hz, the
        // next pts is 20000 us.
        EXPECT_EQ(f.ptsUs, samples * 1000000 / c.rate) << "frame " << i;
        // Codecs with a fixed bit width have fixed-size frames: 320 samples of 16-bit stereo would
        // be 1280 bytes.
        if (bits > 0) {
            EXPECT_EQ(f.samples, spec.frameSamples);
            EXPECT_EQ(f.data.size(),
                      static_cast<size_t>(spec.frameSamples * c.channels * bits / 8));
        }
        if (c.codec == AudioCodec::AacAdts) {
            ASSERT_GE(f.data.size(), 7u);
            EXPECT_EQ(f.data[0], 0xFF);
            // Checks the remaining sync bits and a zero layer field. The 13-bit frame length
            // spread over bytes 3 to 5 counts the whole frame, header included.
            EXPECT_EQ(f.data[1] & 0xF6, 0xF0);
            const size_t length = ((f.data[3] & 3u) << 11) | (f.data[4] << 3) | (f.data[5] >> 5);
            EXPECT_EQ(length, f.data.size());
        }
        samples += f.samples;
    }
    // The frames must cover every source sample; the last frame may carry more.
    EXPECT_GE(samples, static_cast<int64_t>(clip->pcm.size() / c.channels));

    int blockAlign = 0;
    // IMA decoders need the block size, which is taken from the first frame.
    if (c.codec == AudioCodec::ImaAdpcmWav || c.codec == AudioCodec::ImaAdpcmQt) {
        blockAlign = static_cast<int>(clip->frames[0].data.size());
    }
    auto decoded = DecodeChannel0(c.decoder, *clip, blockAlign);
    ASSERT_GE(decoded.size(), clip->pcm.size() / c.channels);
    EXPECT_GT(Similarity(*clip, decoded, c.maxLag), c.minSimilarity);
}

// The AAC cases search up to 2100 samples of delay; the lossy codecs get lower thresholds, lowest
// for 16 kbit/s G.726.
INSTANTIATE_TEST_SUITE_P(
    Codecs, AudioCases,
    ::testing::Values(
        AudioCase{"pcm", AudioCodec::Pcm16, 8000, 1, 0, "pcm_s16le", 0, 0.999},
        AudioCase{"pcm_stereo", AudioCodec::Pcm16, 16000, 2, 0, "pcm_s16le", 0, 0.999},
        AudioCase{"alaw", AudioCodec::G711A, 8000, 1, 0, "pcm_alaw", 0, 0.99},
        AudioCase{"mulaw", AudioCodec::G711U, 8000, 1, 0, "pcm_mulaw", 0, 0.99},
        AudioCase{"aac", AudioCodec::AacAdts, 16000, 1, 0, "aac", 2100, 0.9},
        AudioCase{"aac_stereo", AudioCodec::AacAdts, 8000, 2, 0, "aac", 2100, 0.9},
        AudioCase{"g726_16", AudioCodec::G726, 8000, 1, 16, "g726", 0, 0.6},
        AudioCase{"g726_24", AudioCodec::G726, 8000, 1, 24, "g726", 0, 0.8},
        AudioCase{"g726_32", AudioCodec::G726, 8000, 1, 32, "g726", 0, 0.9},
        AudioCase{"g726_40", AudioCodec::G726, 8000, 1, 40, "g726", 0, 0.9},
        AudioCase{"g726le_24", AudioCodec::G726Le, 8000, 1, 24, "g726le", 0, 0.8},
        AudioCase{"g726le_40", AudioCodec::G726Le, 8000, 1, 40, "g726le", 0, 0.9},
        AudioCase{"ima_wav", AudioCodec::ImaAdpcmWav, 8000, 1, 0, "adpcm_ima_wav", 0, 0.95},
        AudioCase{"ima_qt_stereo", AudioCodec::ImaAdpcmQt, 8000, 2, 0, "adpcm_ima_qt", 0, 0.95}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioEncoder, G726PackingsDifferAndOnlyTheirOwnDecoderReadsThem) {
    AudioSpec be;
    be.codec = AudioCodec::G726;
    be.g726Kbps = 24;
    AudioSpec le = be;
    le.codec = AudioCodec::G726Le;
    auto beClip = AudioEncoder::Get(be);
    auto leClip = AudioEncoder::Get(le);
    ASSERT_TRUE(beClip && leClip);
    // Frame 3 must differ between the packings, and decoding either one with the other packing's
    // decoder must correlate below 0.5.
    ASSERT_EQ(beClip->frames.size(), leClip->frames.size());
    EXPECT_NE(beClip->frames[3].data, leClip->frames[3].data);
    EXPECT_LT(Similarity(*beClip, DecodeChannel0("g726le", *beClip, 0), 0), 0.5);
    EXPECT_LT(Similarity(*leClip, DecodeChannel0("g726", *leClip, 0), 0), 0.5);
}

TEST(AudioEncoder, RefusesSpecsItCannotEncode) {
    struct Bad {
        const char* what;
        void (*change)(AudioSpec&);
    };
    // Each entry changes one thing in a default spec. The 321-sample case at 24 kbit/s (3 bits a
    // sample) needs 963 bits, which is not a whole number of bytes.
    const Bad bad[] = {
        {"g726 at 16 kHz",
         [](AudioSpec& s) {
             s.codec = AudioCodec::G726;
             s.sampleRate = 16000;
         }},
        {"g726 at 20 kbit/s",
         [](AudioSpec& s) {
             s.codec = AudioCodec::G726;
             s.g726Kbps = 20;
         }},
        {"aac at 9 kHz",
         [](AudioSpec& s) {
             s.codec = AudioCodec::AacAdts;
             s.sampleRate = 9000;
         }},
        {"three channels", [](AudioSpec& s) { s.channels = 3; }},
        {"no length", [](AudioSpec& s) { s.durationMs = 0; }},
        {"partial bytes",
         [](AudioSpec& s) {
             s.codec = AudioCodec::G726;
             s.g726Kbps = 24;
             s.frameSamples = 321;
         }},
    };
    for (const Bad& b : bad) {
        AudioSpec spec;
        b.change(spec);
        std::string error;
        // Encode bypasses the cache, so each refusal comes from the encoder itself.
        EXPECT_FALSE(AudioEncoder::Encode(spec, &error)) << b.what;
        EXPECT_FALSE(error.empty()) << b.what;
    }
}

TEST(AudioEncoder, NamesRoundTrip) {
    // Each name must parse, and CodecName must give the same text back; an unknown name such as
    // mp3 is refused.
    for (const char* name :
         {"pcm", "g711a", "g711u", "aac", "g726", "g726le", "ima_wav", "ima_qt"}) {
        AudioCodec codec;
        ASSERT_TRUE(AudioEncoder::CodecFromName(name, &codec)) << name;
        EXPECT_STREQ(AudioEncoder::CodecName(codec), name);
    }
    AudioCodec codec;
    EXPECT_FALSE(AudioEncoder::CodecFromName("mp3", &codec));
}

}  // namespace
