/*
 * Makes synthetic H.264 or HEVC test clips with libx264 or libx265. SyntheticPicture draws each
 * picture with its frame number and tag, swscale converts it when the stream layout is not 8-bit
 * 4:2:0, and the encoder turns it into access units that carry timing, the key flag, NAL types and
 * size. EncodeSession owns one encoder for one picture size. Encode validates the spec and feeds
 * frames in order, flushing and replacing the session when the size changes partway. Get keeps
 * finished clips in a process-wide cache keyed by ClipSpec::Key.
 */
#include "ClipEncoder.h"

#include <sstream>

#include "AvHandles.h"

extern "C" {
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}
#include "ClipCache.h"
#include "SyntheticPicture.h"

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

// One encoder for one picture size; a size change opens a new one.
class EncodeSession {
public:
    // Sets size, layout, timing, key-frame distance and colour flags, applies one of two option
    // sets, opens the codec, and then allocates the reusable picture, plus a drawing picture and
    // converter for other layouts; each failure sets error and returns false.
    bool Open(const ClipSpec& spec, int width, int height, std::string* error) {
        m_codec = spec.codec;
        const char* name = spec.codec == VideoCodec::H264 ? "libx264" : "libx265";
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (!codec) {
            SetError(error, std::string("encoder not available: ") + name);
            return false;
        }
        m_ctx.reset(avcodec_alloc_context3(codec));
        m_frame.reset(av_frame_alloc());
        m_packet.reset(av_packet_alloc());
        if (!m_ctx || !m_frame || !m_packet) {
            SetError(error, "out of memory");
            return false;
        }
        AVCodecContext* c = m_ctx.get();
        c->width = width;
        c->height = height;
        c->pix_fmt = PixelFormatOf(spec.layout);
        // One tick per frame, so a picture's pts is its frame number.
        c->time_base = AVRational{1, spec.fps};
        c->framerate = AVRational{spec.fps, 1};
        // With gop_size and keyint_min equal and scenecut off, key frames fall exactly every Gop()
        // pictures.
        c->gop_size = spec.Gop();
        c->keyint_min = spec.Gop();
        c->thread_count = 1;
        c->slices = spec.slices;
        if (spec.fullRange)
            c->color_range = AVCOL_RANGE_JPEG;
        if (spec.bt709) {
            c->colorspace = AVCOL_SPC_BT709;
            c->color_primaries = AVCOL_PRI_BT709;
            c->color_trc = AVCOL_TRC_BT709;
        }
        // crf is a private option of libx264/libx265, so it is set on priv_data.
        av_opt_set_double(c->priv_data, "crf", spec.crf, 0);
        std::ostringstream params;
        if (spec.usualSettings) {
            // The encoder's own choices at its default preset, with the key-frame distance
            // fixed so that tests know where key frames are.
            c->max_b_frames = -1;
            av_opt_set(c->priv_data, "preset", "medium", 0);
            if (spec.codec == VideoCodec::H264) {
                params << "scenecut=0:log=-1:slices=" << spec.slices;
                av_opt_set(c->priv_data, "x264-params", params.str().c_str(), 0);
            } else {
                // x265 gets the key-frame distance again in its own parameters; repeat-headers=1
                // puts the parameter sets before every key frame, and frame-threads=1 with pools=1
                // keeps it to one thread.
                params << "keyint=" << spec.Gop() << ":min-keyint=" << spec.Gop()
                       << ":scenecut=0:repeat-headers=1:info=0:frame-threads=1:pools=1"
                       << ":log-level=error:slices=" << spec.slices;
                av_opt_set(c->priv_data, "x265-params", params.str().c_str(), 0);
            }
        } else {
            // No B-frames, the ultrafast preset and zerolatency tuning, so units come out in input
            // order with decode order equal to display order; x265 also gets open-gop=0, so each
            // key frame starts a closed group.
            c->max_b_frames = 0;
            av_opt_set(c->priv_data, "preset", "ultrafast", 0);
            av_opt_set(c->priv_data, "tune", "zerolatency", 0);
            if (spec.codec == VideoCodec::H264) {
                params << "scenecut=0:log=0:slices=" << spec.slices;
                av_opt_set(c->priv_data, "x264-params", params.str().c_str(), 0);
            } else {
                params << "keyint=" << spec.Gop() << ":min-keyint=" << spec.Gop()
                       << ":scenecut=0:bframes=0:repeat-headers=1:open-gop=0:info=0"
                       << ":frame-threads=1:pools=1:log-level=error:slices=" << spec.slices;
                av_opt_set(c->priv_data, "x265-params", params.str().c_str(), 0);
            }
        }
        int rc = avcodec_open2(c, codec, nullptr);
        if (rc < 0) {
            SetError(error, std::string("cannot open ") + name + ": " + AvErrorText(rc));
            return false;
        }
        // One picture buffer per session, reused for every frame; its colour fields copy what the
        // opened context holds.
        m_frame->format = c->pix_fmt;
        m_frame->width = width;
        m_frame->height = height;
        m_frame->color_range = c->color_range;
        m_frame->colorspace = c->colorspace;
        rc = av_frame_get_buffer(m_frame.get(), 0);
        if (rc < 0) {
            SetError(error, "cannot allocate a picture: " + AvErrorText(rc));
            return false;
        }
        if (c->pix_fmt != AV_PIX_FMT_YUV420P) {
            // The picture is drawn in 8-bit 4:2:0 and converted into the stream's layout.
            m_drawn.reset(av_frame_alloc());
            if (!m_drawn) {
                SetError(error, "out of memory");
                return false;
            }
            m_drawn->format = AV_PIX_FMT_YUV420P;
            m_drawn->width = width;
            m_drawn->height = height;
            // Converts only the layout at the same size, with nearest-sample scaling and no
            // filtering.
            m_sws = sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, c->pix_fmt,
                                   SWS_POINT, nullptr, nullptr, nullptr);
            if (av_frame_get_buffer(m_drawn.get(), 0) < 0 || !m_sws) {
                SetError(error, "cannot convert pictures for the stream");
                return false;
            }
            // Samples keep their values: the range is what the stream is flagged with.
            const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
            // The same coefficient table and range flag (0) are used on both sides, with
            // brightness 0 and contrast and saturation at 1<<16 (1.0 in 16.16 fixed point), so no
            // matrix or range change is applied.
            sws_setColorspaceDetails(m_sws, coefficients, 0, coefficients, 0, 0, 1 << 16, 1 << 16);
        }
        return true;
    }

    // Frees the converter; the context, frames and packet free through their handle types.
    ~EncodeSession() { sws_freeContext(m_sws); }
    EncodeSession() = default;
    EncodeSession(EncodeSession&& other) noexcept { *this = std::move(other); }
    // Swaps instead of copying: `session = EncodeSession()` hands the old encoder and converter to
    // the temporary, whose destructor frees them, and the move constructor leaves its source with
    // defaults.
    EncodeSession& operator=(EncodeSession&& other) noexcept {
        std::swap(m_codec, other.m_codec);
        std::swap(m_ctx, other.m_ctx);
        std::swap(m_frame, other.m_frame);
        std::swap(m_packet, other.m_packet);
        std::swap(m_drawn, other.m_drawn);
        std::swap(m_sws, other.m_sws);
        return *this;
    }

    // kYuv420 and any unlisted value give 8-bit 4:2:0.
    static AVPixelFormat PixelFormatOf(PixelLayout layout) {
        switch (layout) {
            case PixelLayout::kYuv422:
                return AV_PIX_FMT_YUV422P;
            case PixelLayout::kYuv420TenBit:
                return AV_PIX_FMT_YUV420P10LE;
            case PixelLayout::kYuv420:
                break;
        }
        return AV_PIX_FMT_YUV420P;
    }

    // Sends picture `number` (or the end of the stream when number < 0) and appends every
    // access unit that comes out.
    bool Send(int number, const ClipSpec& spec, std::vector<AccessUnit>* out, std::string* error) {
        AVFrame* f = nullptr;
        if (number >= 0) {
            f = m_frame.get();
            // The encoder may still reference the buffer from the last send; if so, this gives the
            // frame a private copy before drawing over it.
            int rc = av_frame_make_writable(f);
            if (rc < 0) {
                SetError(error, "picture not writable: " + AvErrorText(rc));
                return false;
            }
            // Draws into the 8-bit picture when a conversion is needed, otherwise straight into
            // the encoder's frame.
            AVFrame* d = m_drawn ? m_drawn.get() : f;
            SyntheticPicture::Draw(number, spec.tag, d->width, d->height, d->data[0],
                                   d->linesize[0], d->data[1], d->linesize[1], d->data[2],
                                   d->linesize[2]);
            if (m_drawn)
                sws_scale(m_sws, d->data, d->linesize, 0, d->height, f->data, f->linesize);
            f->pts = number;
            // Lets the encoder pick the picture type, so key frames come only from the key-frame
            // settings.
            f->pict_type = AV_PICTURE_TYPE_NONE;
        }
        // A null frame (number < 0) starts the flush, after which receive ends with EOF.
        int rc = avcodec_send_frame(m_ctx.get(), f);
        if (rc < 0) {
            SetError(error, "encoder refused a picture: " + AvErrorText(rc));
            return false;
        }
        for (;;) {
            rc = avcodec_receive_packet(m_ctx.get(), m_packet.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0) {
                SetError(error, "encoding failed: " + AvErrorText(rc));
                return false;
            }
            AccessUnit au;
            au.data.assign(m_packet->data, m_packet->data + m_packet->size);
            // The pts is the number set on the picture, so each unit is matched to its frame even
            // when B-frames reorder output.
            au.frameNumber = static_cast<int>(m_packet->pts);
            // E.g. 25 fps, pts 3: 3*1000000/25 = 120000 µs; dts falls back to pts when the encoder
            // gave none.
            au.ptsUs = m_packet->pts * 1000000 / spec.fps;
            au.dtsUs = (m_packet->dts == AV_NOPTS_VALUE ? m_packet->pts : m_packet->dts) * 1000000 /
                       spec.fps;
            au.key = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
            au.nalTypes = NalTypesOf(m_codec, au.data.data(), au.data.size());
            // Taken from this session's context, so units after a size change carry the new size.
            au.width = m_ctx->width;
            au.height = m_ctx->height;
            out->push_back(std::move(au));
            av_packet_unref(m_packet.get());
        }
    }

private:
    VideoCodec m_codec = VideoCodec::H264;
    CodecContextPtr m_ctx;
    FramePtr m_frame;
    PacketPtr m_packet;
    FramePtr m_drawn;  // the 8-bit 4:2:0 picture for other layouts
    SwsContext* m_sws = nullptr;
};

// Even sizes only, since 4:2:0 chroma halves each dimension.
bool ValidSize(int width, int height) {
    return width >= 176 && height >= 144 && width <= 1920 && height <= 1088 && width % 2 == 0 &&
           height % 2 == 0;
}

}  // namespace

// Uses Gop() rather than the raw gop field; specs that agree on every listed value share one cache
// entry.
std::string ClipSpec::Key() const {
    std::ostringstream key;
    key << (codec == VideoCodec::H264 ? "h264" : "hevc") << ' ' << width << 'x' << height << ' '
        << fps << ' ' << frameCount << ' ' << Gop() << ' ' << slices << ' ' << tag << ' '
        << changeAtFrame << ' ' << changedWidth << 'x' << changedHeight << ' ' << crf << ' '
        << usualSettings << ' ' << static_cast<int>(layout) << ' ' << fullRange << ' ' << bt709;
    return key.str();
}

// Counts the units flagged as key frames.
int VideoClip::KeyFrameCount() const {
    int count = 0;
    for (const AccessUnit& au : units)
        count += au.key ? 1 : 0;
    return count;
}

// Returns empty when valid, otherwise the first broken rule; the changed size is checked only when
// changeAtFrame >= 0.
std::string ClipEncoder::Validate(const ClipSpec& spec) {
    if (!ValidSize(spec.width, spec.height))
        return "picture size must be even, 176x144 to 1920x1088";
    if (spec.fps < 1 || spec.fps > 120)
        return "frame rate must be 1 to 120";
    if (spec.frameCount < 1 || spec.frameCount > 65535)
        return "frame count must be 1 to 65535";
    if (spec.gop < 0)
        return "key-frame interval must not be negative";
    if (spec.slices < 1 || spec.slices > 16)
        return "slices must be 1 to 16";
    if (spec.tag < 0 || spec.tag > 15)
        return "tag must be 0 to 15";
    if (spec.crf < 0 || spec.crf > 51)
        return "quality must be 0 to 51";
    if (spec.changeAtFrame >= 0 && !ValidSize(spec.changedWidth, spec.changedHeight)) {
        return "changed picture size must be even, 176x144 to 1920x1088";
    }
    return {};
}

std::shared_ptr<const VideoClip> ClipEncoder::Encode(const ClipSpec& spec, std::string* error) {
    std::string invalid = Validate(spec);
    if (!invalid.empty()) {
        SetError(error, invalid);
        return nullptr;
    }
    auto clip = std::make_shared<VideoClip>();
    clip->spec = spec;
    clip->units.reserve(spec.frameCount);

    EncodeSession session;
    // A change at frame 0 makes the whole clip the changed size, with no reopen.
    const bool changedFromStart = spec.changeAtFrame == 0;
    if (!session.Open(spec, changedFromStart ? spec.changedWidth : spec.width,
                      changedFromStart ? spec.changedHeight : spec.height, error)) {
        return nullptr;
    }
    for (int i = 0; i < spec.frameCount; ++i) {
        // Frame 0 was handled at open, and a negative changeAtFrame never matches, so no reopen
        // happens.
        if (i == spec.changeAtFrame && i > 0) {
            // Drain the old size, then start over with a key frame at the new size.
            if (!session.Send(-1, spec, &clip->units, error))
                return nullptr;
            // The drained encoder moves into the temporary and is freed at the end of the
            // statement, leaving session empty for Open.
            session = EncodeSession();
            if (!session.Open(spec, spec.changedWidth, spec.changedHeight, error))
                return nullptr;
        }
        if (!session.Send(i, spec, &clip->units, error))
            return nullptr;
    }
    // The final flush collects units the encoder still holds, such as delayed B-frames under the
    // usual settings.
    if (!session.Send(-1, spec, &clip->units, error))
        return nullptr;
    // Every picture must yield exactly one unit; otherwise the clip is refused with both counts.
    if (static_cast<int>(clip->units.size()) != spec.frameCount) {
        SetError(error, "encoder delivered " + std::to_string(clip->units.size()) +
                            " pictures for " + std::to_string(spec.frameCount));
        return nullptr;
    }
    return clip;
}

// Sets libav's global log level for the whole process; only errors and worse are printed
// afterwards.
void ClipEncoder::QuietCodecLogs() {
    av_log_set_level(AV_LOG_ERROR);
}

// Same pattern as audio: a process-wide cache whose maker runs only on a miss, inside this call.
std::shared_ptr<const VideoClip> ClipEncoder::Get(const ClipSpec& spec, std::string* error) {
    static ClipCache<VideoClip> cache;
    return cache.Get(
        spec.Key(), [&spec](std::string* e) { return Encode(spec, e); }, error);
}

#if defined(__SANITIZE_ADDRESS__)
// libx265 keeps a few blocks from every encoder it opens until the process ends; they are
// its own, not ours, so leak checks of programs that encode HEVC clips pass over them.
extern "C" __attribute__((weak, visibility("default"))) const char* __lsan_default_suppressions() {
    // One rule per line; this one skips leaks whose stack passes through the named library, and
    // the weak symbol lets a program that defines its own list take precedence.
    return "leak:libx265.so\n";
}
#endif

#if defined(__SANITIZE_THREAD__)
// libx265's worker pool is not built with the race detector, so its own hand-offs look like
// races; they are inside the encoder that makes test clips, never in our code.
extern "C" __attribute__((weak, visibility("default"))) const char* __tsan_default_suppressions() {
    // called_from_lib stops intercepting calls made from the library, and race drops reports whose
    // stacks include it.
    return "called_from_lib:libx265.so\nrace:libx265.so\n";
}
#endif
