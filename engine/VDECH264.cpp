#include "VDECH264.h"

#include <algorithm>
#include <atomic>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
}

#include "DecodedPicture.h"
#include "LogWriter.h"

namespace {

// The hardware path's fallback is reported once per process, not per channel or picture.
std::atomic<bool> g_fallbackLogged{false};

void LogFallbackOnce(const char* reason) {
    av_log(nullptr, AV_LOG_WARNING, "VA-API decoding unavailable: %s\n", reason);
    if (!g_fallbackLogged.exchange(true))
        KLOG(2, "CVDECH264 hardware decoding unavailable (%s), decoding in software", reason);
}

// Takes the VA-API surfaces when the decoder offers them for this stream, else lets
// libavcodec pick its software format.
AVPixelFormat GetHwFormat(AVCodecContext* context, const AVPixelFormat* formats) {
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == AV_PIX_FMT_VAAPI)
            return *f;
    LogFallbackOnce("the decoder offers no VA-API format for this stream");
    return avcodec_default_get_format(context, formats);
}

bool DecoderSupportsVaapi(const AVCodec* codec) {
    for (int i = 0;; ++i) {
        const AVCodecHWConfig* config = avcodec_get_hw_config(codec, i);
        if (!config)
            return false;
        if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) &&
            config->device_type == AV_HWDEVICE_TYPE_VAAPI)
            return true;
    }
}

}  // namespace

CVDECH264::CVDECH264() {
    m_dxva2Mode = GetDxva2Switch();
}

CVDECH264::~CVDECH264() {
    Close();
}

int CVDECH264::Open(int) {
    if (m_open)
        return 1;
    const AVCodec* codec = nullptr;
    if (m_hevc) {
        codec = avcodec_find_decoder(AV_CODEC_ID_HEVC);
        m_dxva2Mode = 0;
    } else {
        codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    }
    if (!codec)
        return 0;
    m_context = avcodec_alloc_context3(codec);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_context || !m_frame || !m_packet) {
        Close();
        return 0;
    }
    // One decoding thread per channel; pictures come out after the stream's own reordering
    // delay, which the callers wait for.
    m_context->thread_count = 1;
    m_context->thread_type = FF_THREAD_SLICE;
    if (m_dxva2Mode && !SetupDxva2())
        m_dxva2Mode = 0;
    if (avcodec_open2(m_context, codec, nullptr) < 0) {
        Close();
        return 0;
    }
    m_codecOpened = 1;
    m_open = 1;
    m_drained = false;
    return 1;
}

bool CVDECH264::IsHardwareDecoding() const {
    // The decoder makes its pool of hardware surfaces when it has taken the VA-API format.
    return m_hwDevice && m_context && m_context->hw_frames_ctx;
}

int CVDECH264::SetupDxva2() {
    const AVCodec* codec = m_context->codec;
    if (!codec || !DecoderSupportsVaapi(codec)) {
        LogFallbackOnce("the decoder has no VA-API support");
        return 0;
    }
    if (av_hwdevice_ctx_create(&m_hwDevice, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0) {
        m_hwDevice = nullptr;
        LogFallbackOnce("no VA-API device could be opened");
        return 0;
    }
    m_transferFrame = av_frame_alloc();
    m_context->hw_device_ctx = av_buffer_ref(m_hwDevice);
    if (!m_transferFrame || !m_context->hw_device_ctx) {
        av_frame_free(&m_transferFrame);
        av_buffer_unref(&m_hwDevice);
        LogFallbackOnce("out of memory");
        return 0;
    }
    m_context->get_format = GetHwFormat;
    return 1;
}

int CVDECH264::Close() {
    // The last picture outlives the codec (repaints and captures after a close or a fallback).
    KeepHeldPictureAsCopy();
    for (AVFrame*& frame : m_shown)
        av_frame_free(&frame);
    ClearPictures();
    ForgetTimes();
    // avcodec_free_context closes the codec and drops its reference to the device.
    avcodec_free_context(&m_context);
    m_codecOpened = 0;
    av_frame_free(&m_frame);
    av_frame_free(&m_transferFrame);
    av_packet_free(&m_packet);
    av_buffer_unref(&m_hwDevice);
    m_open = 0;
    m_drained = false;
    return 1;
}

void CVDECH264::ClearPictures() {
    for (Picture& picture : m_pictures)
        av_frame_free(&picture.frame);
    m_pictures.clear();
}

void CVDECH264::ForgetTimes() {
    m_pendingTimes.clear();
    m_haveLastInput = false;
    m_lastInput = 0;
}

void CVDECH264::Flush() {
    if (m_open)
        avcodec_flush_buffers(m_context);
    m_drained = false;
    ClearPictures();
    ForgetTimes();
    m_waitKeyFrame = 1;
}

void CVDECH264::FallBackToSoftware(const char* reason) {
    LogFallbackOnce(reason);
    Close();
    m_dxva2Mode = 0;
    Open(0);
}

int CVDECH264::ReorderDelay() const {
    return m_context ? m_context->has_b_frames : 0;
}

int CVDECH264::Send(int type, const uint8_t* data, int length, uint64_t time) {
    if (!Open(0))
        return 0;
    if (!data || length <= 0)
        return 0;
    if (m_waitKeyFrame) {
        if (type != 0)
            return 0;
        m_waitKeyFrame = 0;
    }
    if (m_drained) {
        // The codec saw the end of a stream: it takes frames again once flushed. The
        // pictures already out stay queued.
        avcodec_flush_buffers(m_context);
        m_drained = false;
        ForgetTimes();
    }
    bool hardwareFailed = false;
    int sent = SendPacket(data, length, type, time, &hardwareFailed);
    if (hardwareFailed) {
        std::deque<Picture> kept;
        kept.swap(m_pictures);
        FallBackToSoftware("a picture could not be decoded or copied back");
        m_pictures.swap(kept);
        if (!m_open)
            return 0;
        // The references are gone with the hardware decoder: start again at a key frame.
        ForgetTimes();
        if (type != 0) {
            m_waitKeyFrame = 1;
            return 0;
        }
        sent = SendPacket(data, length, type, time, &hardwareFailed);
    }
    return sent;
}

int CVDECH264::SendPacket(const uint8_t* data, int length, int type, uint64_t time,
                          bool* hardwareFailed) {
    int rc = 0;
    if (data) {
        // The packet is copied into a buffer with the zeroed padding the bitstream reader
        // needs.
        if (av_new_packet(m_packet, length) < 0)
            return 0;
        std::memcpy(m_packet->data, data, static_cast<size_t>(length));
        m_packet->pts = static_cast<int64_t>(std::min<uint64_t>(time, INT64_MAX));
        if (type == 0)
            m_packet->flags |= AV_PKT_FLAG_KEY;
        rc = avcodec_send_packet(m_context, m_packet);
        av_packet_unref(m_packet);
    } else {
        rc = avcodec_send_packet(m_context, nullptr);
    }
    if (rc < 0 && rc != AVERROR(EAGAIN)) {
        if (m_hwDevice && rc != AVERROR_INVALIDDATA && rc != AVERROR_EOF)
            *hardwareFailed = true;
        // A frame the decoder refused gives no picture: its time is not waited for.
        return 0;
    }
    if (data) {
        if (m_haveLastInput && time < m_lastInput)
            m_ownTimes = true;
        m_haveLastInput = true;
        m_lastInput = time;
        m_pendingTimes.insert(time);
    }
    ReceivePictures(hardwareFailed);
    return 1;
}

void CVDECH264::ReceivePictures(bool* hardwareFailed) {
    while (avcodec_receive_frame(m_context, m_frame) >= 0) {
        AVFrame* out = av_frame_alloc();
        if (!out) {
            av_frame_unref(m_frame);
            continue;
        }
        if (m_frame->format == AV_PIX_FMT_VAAPI) {
            if (av_hwframe_transfer_data(out, m_frame, 0) < 0) {
                av_frame_free(&out);
                av_frame_unref(m_frame);
                *hardwareFailed = true;
                return;
            }
            av_frame_copy_props(out, m_frame);
            out->width = m_frame->width;
            out->height = m_frame->height;
            av_frame_unref(m_frame);
        } else {
            av_frame_move_ref(out, m_frame);
        }
        Picture picture;
        picture.frame = out;
        picture.time = TakeTime(out->pts);
        m_pictures.push_back(picture);
    }
}

uint64_t CVDECH264::TakeTime(int64_t own) {
    if (m_pendingTimes.empty())
        return own >= 0 ? static_cast<uint64_t>(own) : 0;
    if (m_ownTimes && own >= 0) {
        // Times fed are presentation times: the picture keeps its own. Anything earlier that
        // is still waiting belongs to a frame that gave no picture and never will.
        const auto ownTime = static_cast<uint64_t>(own);
        m_pendingTimes.erase(m_pendingTimes.begin(), m_pendingTimes.upper_bound(ownTime));
        return ownTime;
    }
    // Times fed in decode order: pictures take them in order.
    const uint64_t time = *m_pendingTimes.begin();
    m_pendingTimes.erase(m_pendingTimes.begin());
    // No more frames than the decoder's delay can still be waiting; older times are of frames
    // that gave no picture.
    const size_t delay = static_cast<size_t>(std::max(ReorderDelay(), 0));
    while (m_pendingTimes.size() > delay + 1)
        m_pendingTimes.erase(m_pendingTimes.begin());
    return time;
}

int CVDECH264::Drain() {
    if (!m_open || m_drained)
        return 0;
    const size_t before = m_pictures.size();
    bool hardwareFailed = false;
    SendPacket(nullptr, 0, 0, 0, &hardwareFailed);
    m_drained = true;
    ForgetTimes();
    // Whatever follows must start with a key frame: the references are gone.
    m_waitKeyFrame = 1;
    return static_cast<int>(m_pictures.size() - before);
}

int CVDECH264::PendingPictures() const {
    return static_cast<int>(m_pictures.size());
}

bool CVDECH264::NextPictureTime(uint64_t* time, int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_pictures.size())
        return false;
    if (time)
        *time = m_pictures[static_cast<size_t>(index)].time;
    return true;
}

bool CVDECH264::HoldsFrames() const {
    return m_open && !m_drained && !m_pendingTimes.empty();
}

void CVDECH264::DropNextPicture() {
    if (m_pictures.empty())
        return;
    av_frame_free(&m_pictures.front().frame);
    m_pictures.pop_front();
}

int CVDECH264::PresentNextPicture() {
    if (m_pictures.empty())
        return 0;
    Picture picture = m_pictures.front();
    m_pictures.pop_front();
    // The picture goes into the slot not held: the one presented before it stays readable
    // for captures and repaints until this one replaces it.
    const int slot = m_slot ^ 1;
    av_frame_free(&m_shown[slot]);
    m_shown[slot] = picture.frame;
    CYuvPlanes& planes = m_planes[slot];
    int presented = 0;
    if (planes.Take(picture.frame)) {
        std::shared_ptr<const CDecodedPicture> decoded;
        if (!planes.Unchanged())
            decoded = std::make_shared<const CDecodedPicture>(picture.frame);
        presented = PresentHeld(picture.frame->key_frame ? 1 : 0, planes.Width(), planes.Height(),
                                planes.Y(), planes.YPitch(), planes.U(), planes.V(),
                                planes.UVPitch(), static_cast<uint32_t>(picture.time),
                                static_cast<uint32_t>(picture.time >> 32), std::move(decoded));
    } else {
        av_log(m_context, AV_LOG_ERROR, "picture format %s cannot be shown\n",
               av_get_pix_fmt_name(static_cast<AVPixelFormat>(picture.frame->format)));
    }
    if (presented) {
        m_slot = slot;
        m_firstDecoded = 1;
    }
    return presented;
}

int CVDECH264::Decode(int type, const uint8_t* data, int length, uint32_t timeLow,
                      uint32_t timeHigh) {
    const uint64_t time = (static_cast<uint64_t>(timeHigh) << 32) | timeLow;
    if (!Send(type, data, length, time))
        return 0;
    int presented = 0;
    while (!m_pictures.empty())
        presented |= PresentNextPicture();
    return presented;
}
