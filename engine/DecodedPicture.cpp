/*
 * Keeps its own reference to a decoded FFmpeg frame and converts it on request to packed BGR with
 * libswscale. The picture's own matrix and range replace the scaling context's source defaults.
 */
#include "DecodedPicture.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// The coefficients of the picture's matrix, as the displayers take them: BT.709 and BT.2020
// as flagged, everything else as BT.601.
const int* CoefficientsOf(const AVFrame* frame) {
    // Unflagged or unspecified matrices, such as AVCOL_SPC_UNSPECIFIED, fall to SWS_CS_DEFAULT.
    switch (frame->colorspace) {
        case AVCOL_SPC_BT709:
            return sws_getCoefficients(SWS_CS_ITU709);
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return sws_getCoefficients(SWS_CS_BT2020);
        default:
            return sws_getCoefficients(SWS_CS_DEFAULT);
    }
}

bool IsFullRange(const AVFrame* frame) {
    // The YUVJ formats count as full range whatever color_range says; every other format goes by
    // the flag alone.
    switch (frame->format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P:
            return true;
        default:
            return frame->color_range == AVCOL_RANGE_JPEG;
    }
}

}  // namespace

CDecodedPicture::CDecodedPicture(const AVFrame* frame) {
    // A null frame, a zero or negative size, or no first plane leaves m_frame null. Width and
    // Height then return 0 and ToBgr returns false.
    if (frame && frame->width > 0 && frame->height > 0 && frame->data[0])
        m_frame = av_frame_clone(frame);
}

CDecodedPicture::~CDecodedPicture() {
    av_frame_free(&m_frame);
}

int CDecodedPicture::Width() const {
    return m_frame ? m_frame->width : 0;
}

int CDecodedPicture::Height() const {
    return m_frame ? m_frame->height : 0;
}

bool CDecodedPicture::ToBgr(std::vector<uint8_t>* bgr) const {
    if (!m_frame || !bgr)
        return false;
    const auto format = static_cast<AVPixelFormat>(m_frame->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    // Hardware frames carry surfaces rather than pixel planes, and some formats cannot be read by
    // libswscale; both are refused before a context is made.
    if (!desc || (desc->flags & AV_PIX_FMT_FLAG_HWACCEL) || !sws_isSupportedInput(format))
        return false;
    const int width = m_frame->width;
    const int height = m_frame->height;
    SwsContext* sws = sws_getContext(width, height, format, width, height, AV_PIX_FMT_BGR24,
                                     SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws)
        return false;
    // The picture's own matrix and range; the rest as the context chose it.
    int* inverse = nullptr;
    int* table = nullptr;
    int sourceRange = 0, destinationRange = 0, brightness = 0, contrast = 0, saturation = 0;
    // The current details are read first, so the destination table, range, brightness, contrast
    // and saturation are written back as they were. Only the source matrix and range change.
    sws_getColorspaceDetails(sws, &inverse, &sourceRange, &table, &destinationRange, &brightness,
                             &contrast, &saturation);
    sws_setColorspaceDetails(sws, CoefficientsOf(m_frame), IsFullRange(m_frame) ? 1 : 0, table,
                             destinationRange, brightness, contrast, saturation);
    // Tight rows with no padding: 1920 x 1080 gives 1920 * 1080 * 3 = 6220800 bytes, and a pitch
    // of 5760.
    bgr->assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    uint8_t* destination[4] = {bgr->data(), nullptr, nullptr, nullptr};
    int pitch[4] = {width * 3, 0, 0, 0};
    const int rows =
        sws_scale(sws, m_frame->data, m_frame->linesize, 0, height, destination, pitch);
    sws_freeContext(sws);
    // The context is already freed here. A short conversion leaves the vector empty, so a caller
    // never keeps part of a picture.
    if (rows != height) {
        bgr->clear();
        return false;
    }
    return true;
}
