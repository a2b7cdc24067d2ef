#include "YuvPlanes.h"

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

CYuvPlanes::~CYuvPlanes() {
    sws_freeContext(m_sws);
}

void CYuvPlanes::Clear() {
    m_width = m_height = 0;
    m_y = m_u = m_v = nullptr;
    m_yPitch = m_uvPitch = 0;
}

// Lays out a packed picture (pitches width and (width + 1) / 2) in the own buffer.
uint8_t* CYuvPlanes::Packed(int width, int height) {
    const size_t cw = static_cast<size_t>(width + 1) / 2;
    const size_t ch = static_cast<size_t>(height + 1) / 2;
    const size_t ySize = static_cast<size_t>(width) * static_cast<size_t>(height);
    m_buffer.resize(ySize + 2 * cw * ch);
    uint8_t* base = m_buffer.data();
    m_width = width;
    m_height = height;
    m_y = base;
    m_u = base + ySize;
    m_v = base + ySize + cw * ch;
    m_yPitch = width;
    m_uvPitch = static_cast<int>(cw);
    return base;
}

bool CYuvPlanes::Take(const AVFrame* frame) {
    Clear();
    if (!frame || frame->width <= 0 || frame->height <= 0 || !frame->data[0])
        return false;
    switch (frame->format) {
        case AV_PIX_FMT_YUV420P:
        case AV_PIX_FMT_YUVJ420P:
            if (!frame->data[1] || !frame->data[2])
                return false;
            m_width = frame->width;
            m_height = frame->height;
            m_y = frame->data[0];
            m_u = frame->data[1];
            m_v = frame->data[2];
            m_yPitch = frame->linesize[0];
            m_uvPitch = frame->linesize[1];
            if (m_uvPitch != frame->linesize[2] || m_yPitch <= 0 || m_uvPitch <= 0) {
                // Planes with pitches of their own: repack them.
                return Convert(frame);
            }
            return true;
        case AV_PIX_FMT_NV12:
            return SplitNV12(frame);
        default:
            return Convert(frame);
    }
}

bool CYuvPlanes::SplitNV12(const AVFrame* frame) {
    if (!frame->data[1] || frame->linesize[0] <= 0 || frame->linesize[1] <= 0)
        return false;
    const int width = frame->width;
    const int height = frame->height;
    uint8_t* y = Packed(width, height);
    uint8_t* u = y + static_cast<size_t>(width) * height;
    const int cw = (width + 1) / 2;
    const int ch = (height + 1) / 2;
    uint8_t* v = u + static_cast<size_t>(cw) * ch;
    for (int row = 0; row < height; ++row)
        std::memcpy(y + static_cast<size_t>(row) * width,
                    frame->data[0] + static_cast<size_t>(row) * frame->linesize[0], width);
    for (int row = 0; row < ch; ++row) {
        const uint8_t* src = frame->data[1] + static_cast<size_t>(row) * frame->linesize[1];
        uint8_t* du = u + static_cast<size_t>(row) * cw;
        uint8_t* dv = v + static_cast<size_t>(row) * cw;
        for (int col = 0; col < cw; ++col) {
            du[col] = src[2 * col];
            dv[col] = src[2 * col + 1];
        }
    }
    return true;
}

bool CYuvPlanes::Convert(const AVFrame* frame) {
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!desc || (desc->flags & AV_PIX_FMT_FLAG_HWACCEL) || !sws_isSupportedInput(format)) {
        Clear();
        return false;
    }
    const int width = frame->width;
    const int height = frame->height;
    m_sws = sws_getCachedContext(m_sws, width, height, format, width, height, AV_PIX_FMT_YUV420P,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_sws) {
        Clear();
        return false;
    }
    uint8_t* base = Packed(width, height);
    uint8_t* dst[4] = {base, const_cast<uint8_t*>(m_u), const_cast<uint8_t*>(m_v), nullptr};
    int dstPitch[4] = {m_yPitch, m_uvPitch, m_uvPitch, 0};
    if (sws_scale(m_sws, frame->data, frame->linesize, 0, height, dst, dstPitch) != height) {
        Clear();
        return false;
    }
    return true;
}
