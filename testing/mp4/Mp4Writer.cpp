/*
 * Builds MP4 test recordings with libavformat's mp4 muxer from clips that the encoders supply.
 * WriteMp4Recording checks the plan, fetches the video clip and the ADTS audio clip, and adds one
 * track for each through AddVideoStream and AddAudioStream. Those two functions take their decoder
 * configuration from the first key frame or from the audio spec. It then sets the muxer options
 * and merges packets from both tracks by their time in microseconds. BuildSample rebuilds each
 * video access unit, each audio frame loses its ADTS header, and WritePacket rescales the times to
 * whatever time base the muxer picked for the track. After the trailer, a plan that is not closed
 * has its file cut at the movie box, and the times that were written go back to the caller.
 */
#include "Mp4Writer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "ByteReader.h"
#include "NalUnits.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

namespace mp4rec {

namespace {

// AppendUnit writes this start code before each unit when the length size is 0.
constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};
// Sample rates in the order of the AAC sampling-frequency index; MakeAacConfig looks the rate up
// here.
constexpr int kAdtsRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                22050, 16000, 12000, 11025, 8000,  7350};

// Stores the text only when the caller passed a string, and always returns false, so failing paths
// can simply return its result.
bool Fail(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    return false;
}

// Closes the file handle first, if avio_open set one, then frees the context with its streams.
struct OutputFree {
    void operator()(AVFormatContext* oc) const {
        if (oc->pb)
            avio_closep(&oc->pb);
        avformat_free_context(oc);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputFree>;

struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// HEVC types 32 to 34 and H.264 types 7 and 8 are the parameter sets. They go into the decoder
// configuration, and samples keep them only when the plan asks for it.
bool IsParameterSet(VideoCodec codec, int type) {
    return codec == VideoCodec::HEVC ? type >= 32 && type <= 34 : type == 7 || type == 8;
}

// A user-data SEI unit (16-byte identifier and one byte), without start code.
std::vector<uint8_t> MakeSei(VideoCodec codec) {
    std::vector<uint8_t> sei;
    // The NAL header comes first: two bytes for HEVC, one for H.264. The payload type, size and
    // bytes follow it.
    if (codec == VideoCodec::HEVC)
        sei = {0x4E, 0x01};  // prefix SEI, layer 0, temporal id 1
    else
        sei = {0x06};
    sei.push_back(5);   // user data unregistered
    // 17 is the 16 identifier bytes plus the one data byte pushed after them.
    sei.push_back(17);  // payload size
    for (int i = 0; i < 16; ++i)
        sei.push_back(static_cast<uint8_t>(0xA0 + i));
    sei.push_back(0x2A);
    sei.push_back(0x80);  // stop bit
    return sei;
}

// lengthSize 0 writes a start code. Otherwise the size is written big-endian into lengthSize
// bytes, for example 300 with lengthSize 2 gives 0x01 0x2C. Higher bits are dropped by the casts,
// so callers must check that the size fits.
void AppendUnit(std::vector<uint8_t>* out, const uint8_t* data, size_t size, int lengthSize) {
    if (lengthSize == 0) {
        out->insert(out->end(), kStartCode, kStartCode + 4);
    } else {
        for (int i = lengthSize - 1; i >= 0; --i)
            out->push_back(static_cast<uint8_t>(size >> (8 * i)));
    }
    out->insert(out->end(), data, data + size);
}

// The sample of one access unit: Annex-B for the muxer to convert (lengthSize 0), or
// length-prefixed as it goes into the file.
bool BuildSample(const Mp4RecordingPlan& plan, const AccessUnit& au, int lengthSize,
                 std::vector<uint8_t>* out, std::string* error) {
    const VideoCodec codec = plan.video.codec;
    out->clear();
    // The SEI comes before everything else in a key-frame sample, ahead of any kept parameter sets
    // and the slices.
    if (au.key && plan.seiBeforeKeyFrames) {
        std::vector<uint8_t> sei = MakeSei(codec);
        AppendUnit(out, sei.data(), sei.size(), lengthSize);
    }
    for (const NalUnit& u : SplitAnnexB(au.data.data(), au.data.size())) {
        if (u.size == 0)
            continue;
        const uint8_t* p = au.data.data() + u.offset;
        if (IsParameterSet(codec, NalType(codec, p)) && !plan.parameterSetsInSamples)
            continue;
        // A 1-byte field holds up to 255 and a 2-byte field up to 65535. A larger unit fails the
        // whole recording instead of being written with a wrong length.
        if (lengthSize > 0 && lengthSize < 4 && u.size >= (size_t{1} << (8 * lengthSize)))
            return Fail(error, "NAL unit too long for the length size");
        AppendUnit(out, p, u.size, lengthSize);
    }
    return true;
}

// Track parameters come from the clip's first key frame. Its parameter sets, in stream order,
// become an avcC record for H.264, or Annex-B extradata for HEVC that the muxer converts itself.
bool AddVideoStream(AVFormatContext* oc, const Mp4RecordingPlan& plan, const VideoClip& clip,
                    std::string* error) {
    const VideoCodec codec = plan.video.codec;
    const AccessUnit* first = nullptr;
    for (const AccessUnit& au : clip.units) {
        if (au.key) {
            first = &au;
            break;
        }
    }
    if (!first)
        return Fail(error, "clip has no key frame");
    // sps and pps hold the units without start codes for the avcC record; annexB keeps them with
    // start codes for HEVC.
    std::vector<std::vector<uint8_t>> sps, pps;
    std::vector<uint8_t> annexB;
    for (const NalUnit& u : SplitAnnexB(first->data.data(), first->data.size())) {
        const uint8_t* p = first->data.data() + u.offset;
        int type = NalType(codec, p);
        if (!IsParameterSet(codec, type))
            continue;
        AppendUnit(&annexB, p, u.size, 0);
        bool isPps = codec == VideoCodec::HEVC ? type == 34 : type == 8;
        (isPps ? pps : sps).emplace_back(p, p + u.size);
    }
    std::vector<uint8_t> config =
        codec == VideoCodec::HEVC ? annexB : MakeAvcConfig(sps, pps, plan.lengthSize);
    AVStream* st = avformat_new_stream(oc, nullptr);
    if (!st)
        return Fail(error, "cannot add the video track");
    AVCodecParameters* par = st->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = codec == VideoCodec::HEVC ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
    // A picture size carried by the access unit wins over the plan's.
    par->width = first->width > 0 ? first->width : plan.video.width;
    par->height = first->height > 0 ? first->height : plan.video.height;
    // libavformat expects zeroed padding after the extradata; av_mallocz provides it, and the
    // stream frees the buffer with its parameters.
    par->extradata =
        static_cast<uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata)
        return Fail(error, "out of memory");
    std::copy(config.begin(), config.end(), par->extradata);
    par->extradata_size = static_cast<int>(config.size());
    // With frame times, one unit is tickNum/tickDen seconds; otherwise one unit is one frame at
    // fps. avformat_write_header may replace this time base, which is why WritePacket rescales.
    st->time_base = plan.frameTicks.empty() || plan.tickDen <= 0
                        ? AVRational{1, plan.video.fps}
                        : AVRational{plan.tickNum, plan.tickDen};
    return true;
}

// An AAC-LC track with 1024-sample frames, whose time base is one sample, so packet times are
// sample counts.
bool AddAudioStream(AVFormatContext* oc, const AudioSpec& spec) {
    AVStream* st = avformat_new_stream(oc, nullptr);
    if (!st)
        return false;
    AVCodecParameters* par = st->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = AV_CODEC_ID_AAC;
    par->sample_rate = spec.sampleRate;
    av_channel_layout_default(&par->ch_layout, spec.channels);
    par->frame_size = 1024;
    std::vector<uint8_t> config = MakeAacConfig(spec.sampleRate, spec.channels);
    par->extradata =
        static_cast<uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata)
        return false;
    std::copy(config.begin(), config.end(), par->extradata);
    par->extradata_size = static_cast<int>(config.size());
    st->time_base = AVRational{1, spec.sampleRate};
    return true;
}

// Formats UTC seconds as the creation_time text that the muxer parses; the fractional part is
// always zero.
std::string IsoTime(int64_t seconds) {
    time_t t = static_cast<time_t>(seconds);
    struct tm tmv {};
    gmtime_r(&t, &tmv);
    char text[40];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &tmv);
    return text;
}

// `pts` and `duration` are in `timeBase`; the muxer may have chosen another for the track.
bool WritePacket(AVFormatContext* oc, int stream, AVRational timeBase, const uint8_t* data,
                 size_t size, int64_t pts, int64_t dts, int64_t duration, bool key,
                 std::string* error) {
    // av_new_packet allocates size bytes plus padding, and the sample is copied into them.
    PacketPtr pkt(av_packet_alloc());
    if (!pkt || av_new_packet(pkt.get(), static_cast<int>(size)) < 0)
        return Fail(error, "out of memory");
    std::copy(data, data + size, pkt->data);
    pkt->stream_index = stream;
    pkt->pts = pts;
    pkt->dts = dts;
    pkt->duration = duration;
    if (key)
        pkt->flags |= AV_PKT_FLAG_KEY;
    // For example, pts 3 in 1/30 becomes 1536 if the track's time base is 1/15360.
    av_packet_rescale_ts(pkt.get(), timeBase, oc->streams[stream]->time_base);
    // The interleaving call lets the muxer buffer packets and order them across tracks by dts.
    int rc = av_interleaved_write_frame(oc, pkt.get());
    if (rc < 0)
        return Fail(error, "the muxer refused a packet");
    return true;
}

// Truncates the file at its top-level "moov" box.
bool CutBeforeMovieBox(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    long at = 0;
    long cut = -1;
    uint8_t head[16];
    while (cut < 0 && std::fseek(f, at, SEEK_SET) == 0 && std::fread(head, 1, 8, f) == 8) {
        uint64_t size = LoadBE32(head);
        if (size == 1) {
            if (std::fread(head + 8, 1, 8, f) != 8)
                break;
            size = (static_cast<uint64_t>(LoadBE32(head + 8)) << 32) | LoadBE32(head + 12);
        }
        if (std::memcmp(head + 4, "moov", 4) == 0)
            cut = at;
        if (size < 8)
            break;
        at += static_cast<long>(size);
    }
    std::fclose(f);
    return cut > 0 && truncate(path.c_str(), cut) == 0;
}

}  // namespace

// Version 1, then profile, compatibility and level copied from bytes 1 to 3 of the first SPS, or
// 66, 0 and 30 without one. Then come the length size minus one and the counted SPS and PPS lists,
// each unit with a 16-bit big-endian size.
std::vector<uint8_t> MakeAvcConfig(const std::vector<std::vector<uint8_t>>& sps,
                                   const std::vector<std::vector<uint8_t>>& pps, int lengthSize) {
    std::vector<uint8_t> c;
    const std::vector<uint8_t>* first = sps.empty() ? nullptr : &sps.front();
    c.push_back(1);
    c.push_back(first && first->size() > 3 ? (*first)[1] : 66);
    c.push_back(first && first->size() > 3 ? (*first)[2] : 0);
    c.push_back(first && first->size() > 3 ? (*first)[3] : 30);
    // The top six bits are reserved ones: lengthSize 4 gives 0xFF, and 2 gives 0xFD.
    c.push_back(static_cast<uint8_t>(0xFC | ((lengthSize - 1) & 3)));
    // The count has 5 bits, so only the low 5 bits of the SPS count are kept.
    c.push_back(static_cast<uint8_t>(0xE0 | (sps.size() & 0x1F)));
    for (const auto& s : sps) {
        c.push_back(static_cast<uint8_t>(s.size() >> 8));
        c.push_back(static_cast<uint8_t>(s.size()));
        c.insert(c.end(), s.begin(), s.end());
    }
    c.push_back(static_cast<uint8_t>(pps.size()));
    for (const auto& p : pps) {
        c.push_back(static_cast<uint8_t>(p.size() >> 8));
        c.push_back(static_cast<uint8_t>(p.size()));
        c.insert(c.end(), p.begin(), p.end());
    }
    return c;
}

// Object type 5 bits, rate index 4 bits, channels 4 bits, then zero padding. A rate not in the
// table keeps index 4. For example, 16000 Hz mono gives index 8 and bits 0x1000 | 0x400 | 0x8 =
// 0x1408, so the bytes are 0x14 0x08.
std::vector<uint8_t> MakeAacConfig(int sampleRate, int channels) {
    int index = 4;
    for (int i = 0; i < 13; ++i) {
        if (kAdtsRates[i] == sampleRate)
            index = i;
    }
    const int objectType = 2;  // AAC-LC
    uint16_t bits =
        static_cast<uint16_t>((objectType << 11) | (index << 7) | ((channels & 15) << 3));
    return {static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
}

bool WriteMp4Recording(const std::string& path, const Mp4RecordingPlan& plan,
                       Mp4WrittenRecording* written, std::string* error) {
    if (!plan.withVideo && !plan.withAudio)
        return Fail(error, "a recording needs a video or an audio track");
    if (plan.lengthSize != 1 && plan.lengthSize != 2 && plan.lengthSize != 4)
        return Fail(error, "length size must be 1, 2 or 4");
    if (plan.video.codec == VideoCodec::HEVC && plan.lengthSize != 4)
        return Fail(error, "HEVC samples are written with 4-byte lengths");

    std::shared_ptr<const VideoClip> clip;
    std::shared_ptr<const AudioClip> sound;
    // A failure in an encoder's Get leaves that encoder's own message in error.
    if (plan.withVideo && !(clip = ClipEncoder::Get(plan.video, error)))
        return false;
    AudioSpec audioSpec = plan.audio;
    // The plan's audio codec is replaced because the loop below strips ADTS headers from the
    // frames.
    audioSpec.codec = AudioCodec::AacAdts;
    if (plan.withAudio && !(sound = AudioEncoder::Get(audioSpec, error)))
        return false;

    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "mp4", path.c_str()) < 0 || !raw)
        return Fail(error, "no mp4 muxer");
    OutputPtr oc(raw);
    int videoIndex = -1;
    int audioIndex = -1;
    if (clip) {
        if (!AddVideoStream(oc.get(), plan, *clip, error))
            return false;
        // Video, when present, is always added first, so its index is 0.
        videoIndex = 0;
    }
    if (sound) {
        if (!AddAudioStream(oc.get(), audioSpec))
            return Fail(error, "cannot add the audio track");
        audioIndex = static_cast<int>(oc->nb_streams) - 1;
    }
    // A negative creationTime sets no tag at all.
    if (plan.creationTime >= 0)
        av_dict_set(&oc->metadata, "creation_time", IsoTime(plan.creationTime).c_str(), 0);
    // The file must be open before avformat_write_header, which writes the first boxes straight
    // away.
    if (avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return Fail(error, "cannot create " + path);
    AVDictionary* options = nullptr;
    // An explicit timescale wins. Otherwise, with frame times, tickDen is used so that each tick
    // is a whole unit of the track.
    if (plan.videoTimeScale > 0)
        av_dict_set_int(&options, "video_track_timescale", plan.videoTimeScale, 0);
    else if (!plan.frameTicks.empty() && plan.tickDen > 0)
        av_dict_set_int(&options, "video_track_timescale", plan.tickDen, 0);
    // Fragmenting starts a fragment at each key frame after an empty movie box; faststart only
    // applies to a file that is not fragmented.
    if (plan.fragmented)
        av_dict_set(&options, "movflags",
                    plan.signedCompositionOffsets
                        ? "frag_keyframe+empty_moov+default_base_moof+negative_cts_offsets"
                        : "frag_keyframe+empty_moov+default_base_moof",
                    0);
    else if (plan.movieBoxFirst)
        av_dict_set(&options, "movflags", "faststart", 0);
    // The header call takes the options it recognises; whatever is left is freed right after.
    int rc = avformat_write_header(oc.get(), &options);
    av_dict_free(&options);
    if (rc < 0)
        return Fail(error, "the muxer refused the tracks");

    Mp4WrittenRecording out;
    // HEVC samples go in as Annex-B, length 0, and the muxer writes them with 4-byte lengths. That
    // is why HEVC requires lengthSize 4.
    const int videoLength = plan.video.codec == VideoCodec::HEVC ? 0 : plan.lengthSize;
    size_t v = 0, a = 0;
    int64_t audioPts = 0;
    std::vector<uint8_t> sample;
    size_t videoCount = clip ? clip->units.size() : 0;
    if (plan.frameLimit > 0 && static_cast<size_t>(plan.frameLimit) < videoCount)
        videoCount = static_cast<size_t>(plan.frameLimit);
    // Own times need ticks, a positive tickDen and a positive tickNum; otherwise the clip's decode
    // times are used.
    const bool ownTimes = !plan.frameTicks.empty() && plan.tickDen > 0 && plan.tickNum > 0;
    if (ownTimes && plan.frameTicks.size() < videoCount)
        return Fail(error, "fewer frame times than frames");
    // For example, tickNum 1001, tickDen 30000 and 2 ticks give 2 × 1000000 × 1001 / 30000 = 66733
    // µs.
    auto ticksToUs = [&](int64_t ticks) { return ticks * 1000000 * plan.tickNum / plan.tickDen; };
    // A fragmented movie has no edit list to start a reordered stream's decode before its
    // first picture: its decode times start at 0 and every picture is presented that much
    // later (the muxer would shift them so itself), unless the runs hold signed offsets.
    int64_t delayUs = 0;
    // The decode delay is the most negative dts among the written frames. For example, a first dts
    // of -66666 µs gives delayUs 66666, which moves every dts and pts up so that decoding starts
    // at 0.
    if (plan.fragmented && !plan.signedCompositionOffsets && clip && !ownTimes) {
        for (size_t i = 0; i < videoCount; ++i)
            delayUs = std::max(delayUs, -clip->units[i].dtsUs);
    }
    // Merges both tracks by time until both are used up; an exhausted track reports INT64_MAX.
    while (v < videoCount || (sound && a < sound->frames.size())) {
        // Video goes in decode order; a stream that reorders frames starts decoding before
        // its first picture (the muxer shifts it with an edit list).
        const int64_t vTime = v >= videoCount ? INT64_MAX
                              : ownTimes      ? ticksToUs(plan.frameTicks[v])
                                              : clip->units[v].dtsUs + delayUs;
        // Audio time comes from the samples written so far: 3072 samples at 16000 Hz is 192000 µs.
        const int64_t aTime = sound && a < sound->frames.size()
                                  ? audioPts * 1000000 / audioSpec.sampleRate
                                  : INT64_MAX;
        // On equal times, video is written first.
        if (vTime <= aTime) {
            const AccessUnit& au = clip->units[v];
            if (!BuildSample(plan, au, videoLength, &sample, error))
                return false;
            if (ownTimes) {
                const int64_t t = plan.frameTicks[v];
                // The last frame has no next tick and gets one tick. Durations are clamped to at
                // least 1.
                const int64_t next =
                    v + 1 < plan.frameTicks.size() ? plan.frameTicks[v + 1] : t + 1;
                if (!WritePacket(oc.get(), videoIndex, AVRational{plan.tickNum, plan.tickDen},
                                 sample.data(), sample.size(), t, t, std::max<int64_t>(next - t, 1),
                                 au.key || plan.everySampleSync, error))
                    return false;
                out.video.push_back(Mp4WrittenSample{ticksToUs(t), au.key, au.frameNumber, 0});
                ++v;
                continue;
            }
            // The delay converted to frames at fps: 66666 µs at 30 fps gives 66666 × 30 / 1000000
            // = 1 frame.
            const int64_t delay = delayUs * plan.video.fps / 1000000;
            const int64_t dts = au.dtsUs * plan.video.fps / 1000000 + delay;
            // pts is the frame number, which is presentation order, plus the delay. dts comes from
            // the clip's decode time, and every frame lasts one unit.
            if (!WritePacket(oc.get(), videoIndex, AVRational{1, plan.video.fps}, sample.data(),
                             sample.size(), au.frameNumber + delay, dts, 1,
                             au.key || plan.everySampleSync, error))
                return false;
            out.video.push_back(Mp4WrittenSample{au.ptsUs + delayUs, au.key, au.frameNumber, 0});
            ++v;
        } else {
            const AudioFrame& f = sound->frames[a];
            // The clip's frames carry ADTS headers; MP4 stores the raw frames.
            size_t header = f.data.size() > 7 && (f.data[1] & 1) == 0 ? 9 : 7;
            if (f.data.size() <= header)
                return Fail(error, "audio frame without payload");
            // A frame without a sample count is taken as 1024 samples, the AAC-LC frame size.
            const int samples = f.samples > 0 ? f.samples : 1024;
            if (!WritePacket(oc.get(), audioIndex, AVRational{1, audioSpec.sampleRate},
                             f.data.data() + header, f.data.size() - header, audioPts, audioPts,
                             samples, true, error))
                return false;
            out.audio.push_back(Mp4WrittenSample{aTime, true, 0, samples});
            audioPts += samples;
            ++a;
        }
    }
    // The trailer writes the movie box or the last fragment, and with faststart moves the movie
    // box to the front.
    if (av_write_trailer(oc.get()) < 0)
        return Fail(error, "cannot finish " + path);
    // Closed here so the file is complete on disk before CutBeforeMovieBox reopens it; the deleter
    // then finds pb null.
    avio_closep(&oc->pb);
    if (!plan.closed && !CutBeforeMovieBox(path))
        return Fail(error, "cannot cut " + path);
    out.audioSampleRate = sound ? audioSpec.sampleRate : 0;
    out.audioChannels = sound ? audioSpec.channels : 0;
    if (written)
        *written = std::move(out);
    return true;
}

}  // namespace mp4rec
