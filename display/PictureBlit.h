#pragma once

#include <cstdint>

#include "FrameProcessor.h"

// Scales the part `source` of a 32-bit picture into the part `destination` of another with
// nearest sampling, rotating by `rotation` (0 or one of the rotation flags) and then
// mirroring by `mirror` (0, kFlagMirrorLR or kFlagMirrorUD), as the frame processor does.
void BlitPicture(const uint8_t* src, int srcStride, const PixelRect& source, int rotation,
                 int mirror, uint8_t* dst, int dstStride, const PixelRect& destination);
