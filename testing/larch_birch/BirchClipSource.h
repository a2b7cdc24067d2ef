#pragma once

#include <string>

#include "BirchWriter.h"

namespace birchrec {

// Picture sizes of the two streams the clip source encodes.
constexpr int kMainWidth = 352;
constexpr int kMainHeight = 288;
constexpr int kSubWidth = 176;
constexpr int kSubHeight = 144;

// Video of real H.264 clips for a recording plan: channel n's pictures carry tag n, the
// main stream is 352x288 and the sub-stream 176x144, key frames every `gop` frames. An empty
// source (and the reason in `error`) when a clip cannot be encoded.
BirchVideoSource ClipVideoSource(int channels, int streams, int frames, int fps, int gop,
                                 std::string* error = nullptr);

}  // namespace birchrec
