#include "PictureBlit.h"

#include <cstddef>
#include <vector>

namespace {

// Index of the sample under the centre of output cell i of n, over `size` samples from
// `first`, reading the axis backwards when `reverse`.
int Sample(int i, int n, int first, int size, bool reverse) {
    int k = static_cast<int>((2 * int64_t{i} + 1) * size / (2 * int64_t{n}));
    if (k >= size)
        k = size - 1;
    return first + (reverse ? size - 1 - k : k);
}

}  // namespace

void BlitPicture(const uint8_t* src, int srcStride, const PixelRect& source, int rotation,
                 int mirror, uint8_t* dst, int dstStride, const PixelRect& destination) {
    const int dw = destination.Width(), dh = destination.Height();
    const int sw = source.Width(), sh = source.Height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    // Shown (a, b) after undoing the mirror; the frame point then follows from the rotation:
    // none (a, b), 180 (1-a, 1-b), 90 (b, 1-a), 270 (1-b, a).
    const bool swap = rotation == kFlagRotate90 || rotation == kFlagRotate270;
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
    // Frame x follows the output column (or row when rotated by 90/270), frame y the other.
    std::vector<int> byColumn(dw), byRow(dh);
    for (int i = 0; i < dw; ++i)
        byColumn[i] = swap ? Sample(i, dw, source.top, sh, reverseY)
                           : Sample(i, dw, source.left, sw, reverseX);
    for (int j = 0; j < dh; ++j)
        byRow[j] = swap ? Sample(j, dh, source.left, sw, reverseX)
                        : Sample(j, dh, source.top, sh, reverseY);

    for (int j = 0; j < dh; ++j) {
        uint32_t* out = reinterpret_cast<uint32_t*>(
                            dst + static_cast<ptrdiff_t>(destination.top + j) * dstStride) +
                        destination.left;
        if (!swap) {
            const uint32_t* in = reinterpret_cast<const uint32_t*>(
                src + static_cast<ptrdiff_t>(byRow[j]) * srcStride);
            for (int i = 0; i < dw; ++i)
                out[i] = in[byColumn[i]];
        } else {
            const int x = byRow[j];
            for (int i = 0; i < dw; ++i)
                out[i] = *reinterpret_cast<const uint32_t*>(
                    src + static_cast<ptrdiff_t>(byColumn[i]) * srcStride + x * 4);
        }
    }
}
