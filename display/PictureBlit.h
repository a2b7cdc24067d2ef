#pragma once

#include <cstdint>

#include "FrameProcessor.h"

// Scales the part `source` of a 32-bit picture into the part `destination` of another with
// nearest sampling, rotating by `rotation` (0 or one of the rotation flags) and then
// mirroring by `mirror` (0, kFlagMirrorLR or kFlagMirrorUD), as the frame processor does.
// With `within`, only the pixels that show a sample inside it are written.
void BlitPicture(const uint8_t* src, int srcStride, const PixelRect& source, int rotation,
                 int mirror, uint8_t* dst, int dstStride, const PixelRect& destination,
                 const PixelRect* within = nullptr);

// The same from planar 4:2:0 planes of a picture `width` samples wide, converting only the
// samples shown: the pixels equal converting the whole picture and then BlitPicture.
void BlitYuvPicture(const uint8_t* y, int strideY, const uint8_t* u, int strideU, const uint8_t* v,
                    int strideV, int width, const PixelRect& source, int rotation, int mirror,
                    uint8_t* dst, int dstStride, const PixelRect& destination);
