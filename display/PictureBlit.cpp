#include "PictureBlit.h"

#include <climits>
#include <cstddef>
#include <vector>

#include "YUV2RGB.h"

namespace {

// Index of the sample under the centre of output cell i of n, over `size` samples from
// `first`, reading the axis backwards when `reverse`.
int Sample(int i, int n, int first, int size, bool reverse) {
    int k = static_cast<int>((2 * int64_t{i} + 1) * size / (2 * int64_t{n}));
    if (k >= size)
        k = size - 1;
    return first + (reverse ? size - 1 - k : k);
}

// Which frame sample each output column and row shows (frame x follows the output column,
// or the row when `swap`, after a quarter turn). False when there is nothing to draw.
bool MapSamples(const PixelRect& source, int rotation, int mirror, const PixelRect& destination,
                std::vector<int>* byColumn, std::vector<int>* byRow, bool* swap) {
    const int dw = destination.Width(), dh = destination.Height();
    const int sw = source.Width(), sh = source.Height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return false;
    // Shown (a, b) after undoing the mirror; the frame point then follows from the rotation:
    // none (a, b), 180 (1-a, 1-b), 90 (b, 1-a), 270 (1-b, a).
    *swap = rotation == kFlagRotate90 || rotation == kFlagRotate270;
    const bool flipA = mirror == kFlagMirrorLR;
    const bool flipB = mirror == kFlagMirrorUD;
    bool reverseX, reverseY;
    switch (rotation) {
        case kFlagRotate180:
            reverseX = !flipA, reverseY = !flipB;
            break;
        case kFlagRotate90:
            reverseX = flipB, reverseY = !flipA;
            break;
        case kFlagRotate270:
            reverseX = !flipB, reverseY = flipA;
            break;
        default:
            reverseX = flipA, reverseY = flipB;
            break;
    }
    byColumn->resize(dw);
    byRow->resize(dh);
    for (int i = 0; i < dw; ++i)
        (*byColumn)[i] = *swap ? Sample(i, dw, source.top, sh, reverseY)
                               : Sample(i, dw, source.left, sw, reverseX);
    for (int j = 0; j < dh; ++j)
        (*byRow)[j] = *swap ? Sample(j, dh, source.left, sw, reverseX)
                            : Sample(j, dh, source.top, sh, reverseY);
    return true;
}

}  // namespace

void BlitPicture(const uint8_t* src, int srcStride, const PixelRect& source, int rotation,
                 int mirror, uint8_t* dst, int dstStride, const PixelRect& destination,
                 const PixelRect* within) {
    std::vector<int> byColumn, byRow;
    bool swap = false;
    if (!MapSamples(source, rotation, mirror, destination, &byColumn, &byRow, &swap))
        return;
    // Frame x follows the output column (the row after a quarter turn), frame y the other.
    const PixelRect all{0, 0, INT_MAX, INT_MAX};
    const PixelRect& area = within ? *within : all;
    auto inside = [](int k, int from, int to) { return k >= from && k < to; };
    const int dw = destination.Width(), dh = destination.Height();
    for (int j = 0; j < dh; ++j) {
        const int k = byRow[j];
        if (!(swap ? inside(k, area.left, area.right) : inside(k, area.top, area.bottom)))
            continue;
        uint32_t* out = reinterpret_cast<uint32_t*>(
                            dst + static_cast<ptrdiff_t>(destination.top + j) * dstStride) +
                        destination.left;
        if (!swap) {
            const uint32_t* in =
                reinterpret_cast<const uint32_t*>(src + static_cast<ptrdiff_t>(k) * srcStride);
            for (int i = 0; i < dw; ++i) {
                if (inside(byColumn[i], area.left, area.right))
                    out[i] = in[byColumn[i]];
            }
        } else {
            for (int i = 0; i < dw; ++i) {
                if (inside(byColumn[i], area.top, area.bottom))
                    out[i] = *reinterpret_cast<const uint32_t*>(
                        src + static_cast<ptrdiff_t>(byColumn[i]) * srcStride + k * 4);
            }
        }
    }
}

void BlitYuvPicture(const uint8_t* y, int strideY, const uint8_t* u, int strideU, const uint8_t* v,
                    int strideV, int width, const PixelRect& source, int rotation, int mirror,
                    uint8_t* dst, int dstStride, const PixelRect& destination) {
    std::vector<int> byColumn, byRow;
    bool swap = false;
    if (!MapSamples(source, rotation, mirror, destination, &byColumn, &byRow, &swap))
        return;
    uint8_t* first = dst + static_cast<ptrdiff_t>(destination.top) * dstStride +
                     static_cast<ptrdiff_t>(destination.left) * 4;
    YUV2RGB::ToBgrxSampled(y, strideY, u, strideU, v, strideV, width, byColumn.data(),
                           destination.Width(), byRow.data(), destination.Height(), swap, first,
                           dstStride);
}
