#include "VDECH264.h"

#include <atomic>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
}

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
    // One packet in, its picture out: no frame threading and no reordering delay.
    m_context->flags |= AV_CODEC_FLAG_LOW_DELAY;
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
    // avcodec_free_context closes the codec and drops its reference to the device.
    avcodec_free_context(&m_context);
    m_codecOpened = 0;
    av_frame_free(&m_frame);
    av_frame_free(&m_transferFrame);
    av_packet_free(&m_packet);
    av_buffer_unref(&m_hwDevice);
    m_open = 0;
    return 1;
}

void CVDECH264::Flush() {
    if (m_open)
        avcodec_flush_buffers(m_context);
    m_waitKeyFrame = 1;
}

void CVDECH264::FallBackToSoftware(const char* reason) {
    LogFallbackOnce(reason);
    Close();
    m_dxva2Mode = 0;
    Open(0);
}

int CVDECH264::Decode(int type, const uint8_t* data, int length, uint32_t timeLow,
                      uint32_t timeHigh) {
    if (!Open(0))
        return 0;
    if (!data || length <= 0)
        return 0;
    if (m_waitKeyFrame) {
        if (type != 0)
            return 0;
        m_waitKeyFrame = 0;
    }
    bool hardwareFailed = false;
    int result = SendAndPresent(type, data, length, timeLow, timeHigh, &hardwareFailed);
    if (hardwareFailed) {
        FallBackToSoftware("a picture could not be decoded or copied back");
        if (!m_open)
            return 0;
        // The references are gone with the hardware decoder: start again at a key frame.
        if (type != 0) {
            m_waitKeyFrame = 1;
            return result;
        }
        result = SendAndPresent(type, data, length, timeLow, timeHigh, &hardwareFailed) || result;
    }
    return result;
}

int CVDECH264::SendAndPresent(int type, const uint8_t* data, int length, uint32_t timeLow,
                              uint32_t timeHigh, bool* hardwareFailed) {
    // The packet is copied into a buffer with the zeroed padding the bitstream reader needs.
    if (av_new_packet(m_packet, length) < 0)
        return 0;
    std::memcpy(m_packet->data, data, static_cast<size_t>(length));
    m_packet->pts = static_cast<int64_t>((static_cast<uint64_t>(timeHigh) << 32) | timeLow);
    if (type == 0)
        m_packet->flags |= AV_PKT_FLAG_KEY;
    const int sent = avcodec_send_packet(m_context, m_packet);
    av_packet_unref(m_packet);
    if (sent < 0) {
        if (m_hwDevice && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN))
            *hardwareFailed = true;
        return 0;
    }
    int presented = 0;
    while (avcodec_receive_frame(m_context, m_frame) >= 0) {
        if (PresentFrame(type, timeLow, timeHigh, hardwareFailed))
            presented = 1;
        av_frame_unref(m_frame);
        if (*hardwareFailed)
            break;
    }
    if (presented)
        m_firstDecoded = 1;
    return presented;
}

int CVDECH264::PresentFrame(int type, uint32_t timeLow, uint32_t timeHigh, bool* hardwareFailed) {
    const AVFrame* picture = m_frame;
    if (m_frame->format == AV_PIX_FMT_VAAPI) {
        av_frame_unref(m_transferFrame);
        if (av_hwframe_transfer_data(m_transferFrame, m_frame, 0) < 0) {
            *hardwareFailed = true;
            return 0;
        }
        m_transferFrame->width = m_frame->width;
        m_transferFrame->height = m_frame->height;
        picture = m_transferFrame;
    }
    if (!m_planes.Take(picture)) {
        av_log(m_context, AV_LOG_ERROR, "picture format %s cannot be shown\n",
               av_get_pix_fmt_name(static_cast<AVPixelFormat>(picture->format)));
        return 0;
    }
    // The picture's own time: the packet's, carried through the decoder.
    if (m_frame->pts != AV_NOPTS_VALUE) {
        const auto pts = static_cast<uint64_t>(m_frame->pts);
        timeLow = static_cast<uint32_t>(pts);
        timeHigh = static_cast<uint32_t>(pts >> 32);
    }
    return Present(type == 0 ? 1 : 0, m_planes.Width(), m_planes.Height(), m_planes.Y(),
                   m_planes.YPitch(), m_planes.U(), m_planes.V(), m_planes.UVPitch(), timeLow,
                   timeHigh, 0);
}
