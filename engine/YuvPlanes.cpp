/*
 * Turns decoded libavcodec frames into planar 4:2:0 pictures in limited-range BT.601. Take chooses
 * by pixel format: limited BT.601 YUV420P with equal chroma pitches is used through the frame's
 * own planes, NV12 is split into the own buffer, and other formats or differing pitches go through
 * libswscale. Samples still in full range or another matrix are then rewritten by Normalise
 * through NormaliseYuv420, whose tables join the range expansion and the matrix change.
 * m_unchanged marks a picture whose samples are the frame's own.
 */
#include "YuvPlanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// The YUVJ formats are full range even when color_range is unset, so Take counts them as full
// either way.
bool IsFullRangeFormat(int format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P ||
           format == AV_PIX_FMT_YUVJ411P;
}

// Only the colorspace flag picks the matrix; BT.709 and both BT.2020 variants are told apart, and
// every other value falls to BT.601.
YuvMatrix MatrixOf(const AVFrame* frame) {
    switch (frame->colorspace) {
        case AVCOL_SPC_BT709:
            return YuvMatrix::kBt709;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return YuvMatrix::kBt2020;
        default:
            // Unflagged pictures are taken as BT.601, as players do for such streams.
            return YuvMatrix::kBt601;
    }
}

// Luma and blue weights of a matrix.
void Weights(YuvMatrix matrix, double* kr, double* kb) {
    // kr and kb of each matrix, the green weight being 1 - kr - kb; an unlisted value falls
    // through to BT.601.
    switch (matrix) {
        case YuvMatrix::kBt709:
            *kr = 0.2126;
            *kb = 0.0722;
            return;
        case YuvMatrix::kBt2020:
            *kr = 0.2627;
            *kb = 0.0593;
            return;
        case YuvMatrix::kBt601:
            break;
    }
    *kr = 0.299;
    *kb = 0.114;
}

// (Y, Pb, Pr) with Y in 0..1 and Pb, Pr in -0.5..0.5 of one matrix to another's, through RGB.
std::array<double, 3> ChangeMatrix(YuvMatrix from, const std::array<double, 3>& ypp) {
    // Inverts the source matrix to RGB, then applies BT.601, which is always the target; e.g. (1,
    // 0, 0) gives r = g = b = 1 and back y = 1, Pb = Pr = 0, so grey stays grey.
    double kr = 0, kb = 0;
    Weights(from, &kr, &kb);
    const double r = ypp[0] + 2 * (1 - kr) * ypp[2];
    const double b = ypp[0] + 2 * (1 - kb) * ypp[1];
    const double g = (ypp[0] - kr * r - kb * b) / (1 - kr - kb);
    Weights(YuvMatrix::kBt601, &kr, &kb);
    const double y = kr * r + (1 - kr - kb) * g + kb * b;
    return {y, (b - y) / (2 * (1 - kb)), (r - y) / (2 * (1 - kr))};
}

// 16.16 fixed point: a table value of 65536 is one code step, and Clip shifts it back.
constexpr int kShift = 16;
constexpr double kOne = 1 << kShift;

int Fixed(double value) {
    return static_cast<int>(std::lround(value * kOne));
}

// Sums that land below 0 or above 255 after the shift are held at 0 and 255.
uint8_t Clip(int value) {
    return static_cast<uint8_t>(std::clamp(value >> kShift, 0, 255));
}

// Lookup tables that give each output sample as a sum of terms of the input samples, in
// 16.16 fixed point (the rounding is in the first term).
struct NormaliseTables {
    std::array<int, 256> yFromY{}, yFromU{}, yFromV{};
    std::array<int, 256> uFromU{}, uFromV{}, vFromU{}, vFromV{};
    bool lumaUsesChroma = false;

    // Input codes are normalised with the source's range, then scaled to limited range: luma by
    // 219 from 16, chroma by 224 around 128.
    NormaliseTables(bool fullRange, YuvMatrix matrix) {
        const double lumaScale = fullRange ? 255.0 : 219.0;
        const double lumaOffset = fullRange ? 0.0 : 16.0;
        const double chromaScale = fullRange ? 255.0 : 224.0;
        // The matrix change is linear: its columns are the images of the unit vectors.
        const std::array<double, 3> cy = ChangeMatrix(matrix, {1, 0, 0});
        const std::array<double, 3> cu = ChangeMatrix(matrix, {0, 1, 0});
        const std::array<double, 3> cv = ChangeMatrix(matrix, {0, 0, 1});
        // BT.601 to BT.601 gives luma no chroma terms, so NormaliseYuv420 skips those two lookups.
        lumaUsesChroma = matrix != YuvMatrix::kBt601;
        for (int i = 0; i < 256; ++i) {
            // Full range: code 255 gives yn = 1 and yFromY = 235.5 x 65536, which Clip turns into
            // 235; code 0 gives 16.
            const double yn = (i - lumaOffset) / lumaScale;
            // Full-range chroma 0 gives cn = -128/255 and uFromU near 16.06 x 65536, so 16; code
            // 255 gives 240.
            const double cn = (i - 128) / chromaScale;
            yFromY[i] = Fixed(16 + 219 * cy[0] * yn + 0.5);
            yFromU[i] = Fixed(219 * cu[0] * cn);
            yFromV[i] = Fixed(219 * cv[0] * cn);
            uFromU[i] = Fixed(128 + 224 * cu[1] * cn + 0.5);
            uFromV[i] = Fixed(224 * cv[1] * cn);
            vFromU[i] = Fixed(224 * cu[2] * cn);
            vFromV[i] = Fixed(128 + 224 * cv[2] * cn + 0.5);
        }
    }
};

}  // namespace

void NormaliseYuv420(const uint8_t* srcY, int srcYPitch, const uint8_t* srcU, const uint8_t* srcV,
                     int srcUVPitch, int width, int height, bool fullRange, YuvMatrix matrix,
                     uint8_t* y, int yPitch, uint8_t* u, uint8_t* v, int uvPitch) {
    const NormaliseTables t(fullRange, matrix);
    // Chroma sizes round up so odd sizes keep their last column: width 5 gives 3 chroma columns.
    const int cw = (width + 1) / 2;
    const int ch = (height + 1) / 2;
    // Luma first: it reads the chroma as it was.
    for (int row = 0; row < height; ++row) {
        const uint8_t* sy = srcY + static_cast<ptrdiff_t>(row) * srcYPitch;
        // Each chroma sample serves a 2x2 block of luma, hence row / 2 and col / 2.
        const uint8_t* su = srcU + static_cast<ptrdiff_t>(row / 2) * srcUVPitch;
        const uint8_t* sv = srcV + static_cast<ptrdiff_t>(row / 2) * srcUVPitch;
        uint8_t* dy = y + static_cast<ptrdiff_t>(row) * yPitch;
        if (t.lumaUsesChroma) {
            for (int col = 0; col < width; ++col)
                dy[col] = Clip(t.yFromY[sy[col]] + t.yFromU[su[col / 2]] + t.yFromV[sv[col / 2]]);
        } else {
            for (int col = 0; col < width; ++col)
                dy[col] = Clip(t.yFromY[sy[col]]);
        }
    }
    for (int row = 0; row < ch; ++row) {
        const uint8_t* su = srcU + static_cast<ptrdiff_t>(row) * srcUVPitch;
        const uint8_t* sv = srcV + static_cast<ptrdiff_t>(row) * srcUVPitch;
        uint8_t* du = u + static_cast<ptrdiff_t>(row) * uvPitch;
        uint8_t* dv = v + static_cast<ptrdiff_t>(row) * uvPitch;
        // Both input chroma samples are read into cb and cr before either output is written, so
        // in-place calls stay correct.
        for (int col = 0; col < cw; ++col) {
            const uint8_t cb = su[col], cr = sv[col];
            du[col] = Clip(t.uFromU[cb] + t.uFromV[cr]);
            dv[col] = Clip(t.vFromU[cb] + t.vFromV[cr]);
        }
    }
}

// sws_freeContext accepts null, so planes that never converted free nothing.
CYuvPlanes::~CYuvPlanes() {
    sws_freeContext(m_sws);
}

// m_buffer and m_sws stay allocated for the next picture.
void CYuvPlanes::Clear() {
    m_width = m_height = 0;
    m_y = m_u = m_v = nullptr;
    m_yPitch = m_uvPitch = 0;
    m_unchanged = false;
}

// Lays out a packed picture (pitches width and (width + 1) / 2) in the own buffer.
uint8_t* CYuvPlanes::Packed(int width, int height) {
    const size_t cw = static_cast<size_t>(width + 1) / 2;
    const size_t ch = static_cast<size_t>(height + 1) / 2;
    const size_t ySize = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Resizing may move the buffer, so plane pointers into it taken earlier go stale; e.g. 5x3
    // needs 15 + 2 x 3 x 2 = 27 bytes.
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

// On the in-place path the planes point into the frame, which must outlive their use; every other
// path writes into m_buffer.
bool CYuvPlanes::Take(const AVFrame* frame) {
    Clear();
    if (!frame || frame->width <= 0 || frame->height <= 0 || !frame->data[0])
        return false;
    const bool fullRange =
        frame->color_range == AVCOL_RANGE_JPEG || IsFullRangeFormat(frame->format);
    const YuvMatrix matrix = MatrixOf(frame);
    bool taken = false;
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
            // One uvPitch cannot describe differing U and V pitches, and non-positive pitches are
            // repacked too.
            if (m_uvPitch != frame->linesize[2] || m_yPitch <= 0 || m_uvPitch <= 0) {
                // Planes with pitches of their own: repack them (libswscale brings the range
                // to limited on the way).
                if (!Convert(frame, fullRange))
                    return false;
                if (matrix != YuvMatrix::kBt601)
                    Normalise(false, static_cast<int>(matrix));
                // Only repacked: the samples are the picture's own.
                m_unchanged = !fullRange && matrix == YuvMatrix::kBt601;
                return true;
            }
            taken = true;
            break;
        case AV_PIX_FMT_NV12:
            taken = SplitNV12(frame);
            break;
        default:
            // libswscale brings the range to limited on the way.
            if (!Convert(frame, fullRange))
                return false;
            if (matrix != YuvMatrix::kBt601)
                Normalise(false, static_cast<int>(matrix));
            return true;
    }
    if (!taken)
        return false;
    // Limited BT.601 is used as it stands; otherwise Normalise writes a corrected copy, or
    // rewrites NV12's split planes in place.
    if (fullRange || matrix != YuvMatrix::kBt601)
        Normalise(fullRange, static_cast<int>(matrix));
    else
        m_unchanged = true;
    return true;
}

void CYuvPlanes::Normalise(bool fullRange, int matrix) {
    const uint8_t* y = m_y;
    const uint8_t* u = m_u;
    const uint8_t* v = m_v;
    const int yPitch = m_yPitch;
    const int uvPitch = m_uvPitch;
    // Planes already in m_buffer, from an NV12 split or a conversion, are rewritten in place,
    // which the luma-then-chroma order of NormaliseYuv420 allows.
    const bool own = !m_buffer.empty() && y == m_buffer.data();
    if (own) {
        NormaliseYuv420(y, yPitch, u, v, uvPitch, m_width, m_height, fullRange,
                        static_cast<YuvMatrix>(matrix), const_cast<uint8_t*>(y), yPitch,
                        const_cast<uint8_t*>(u), const_cast<uint8_t*>(v), uvPitch);
        return;
    }
    // Planes of the decoder's picture: the result goes into the own buffer.
    const int width = m_width;
    const int height = m_height;
    // Packed replaces the plane pointers and pitches, which is why the source values went into
    // locals first.
    uint8_t* dy = Packed(width, height);
    NormaliseYuv420(y, yPitch, u, v, uvPitch, width, height, fullRange,
                    static_cast<YuvMatrix>(matrix), dy, m_yPitch, const_cast<uint8_t*>(m_u),
                    const_cast<uint8_t*>(m_v), m_uvPitch);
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
    // Rows are copied one at a time because the frame's pitch may exceed its width.
    for (int row = 0; row < height; ++row)
        std::memcpy(y + static_cast<size_t>(row) * width,
                    frame->data[0] + static_cast<size_t>(row) * frame->linesize[0], width);
    for (int row = 0; row < ch; ++row) {
        const uint8_t* src = frame->data[1] + static_cast<size_t>(row) * frame->linesize[1];
        uint8_t* du = u + static_cast<size_t>(row) * cw;
        uint8_t* dv = v + static_cast<size_t>(row) * cw;
        // NV12 chroma comes as U, V pairs: even bytes go to U, odd bytes to V.
        for (int col = 0; col < cw; ++col) {
            du[col] = src[2 * col];
            dv[col] = src[2 * col + 1];
        }
    }
    return true;
}

bool CYuvPlanes::Convert(const AVFrame* frame, bool fullRange) {
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    // Hardware-surface formats hold no pixels in memory, so they are refused.
    if (!desc || (desc->flags & AV_PIX_FMT_FLAG_HWACCEL) || !sws_isSupportedInput(format)) {
        Clear();
        return false;
    }
    const int width = frame->width;
    const int height = frame->height;
    // The filter FFmpeg's own tools use: 4:2:2 chroma comes to 4:2:0 as they bring it there.
    m_sws = sws_getCachedContext(m_sws, width, height, format, width, height, AV_PIX_FMT_YUV420P,
                                 SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_sws) {
        Clear();
        return false;
    }
    // Keep the matrix (YUV to YUV does not change it) and bring the range to limited.
    const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    // Source range follows fullRange, destination range 0 is limited; brightness 0 and contrast
    // and saturation of 1 << 16 leave the picture otherwise unchanged.
    sws_setColorspaceDetails(m_sws, coefficients, fullRange ? 1 : 0, coefficients, 0, 0, 1 << 16,
                             1 << 16);
    uint8_t* base = Packed(width, height);
    // Packed has just set m_u, m_v and the pitches, so the destinations are the own buffer's
    // planes.
    uint8_t* dst[4] = {base, const_cast<uint8_t*>(m_u), const_cast<uint8_t*>(m_v), nullptr};
    int dstPitch[4] = {m_yPitch, m_uvPitch, m_uvPitch, 0};
    // sws_scale returns the height it wrote; any other count clears the planes, so Take fails.
    if (sws_scale(m_sws, frame->data, frame->linesize, 0, height, dst, dstPitch) != height) {
        Clear();
        return false;
    }
    return true;
}
