#pragma once

#include <string>

#include "BirchWriter.h"

namespace birchrec {

// Picture sizes of the two streams the clip source encodes by default.
constexpr int kMainWidth = 352;
constexpr int kMainHeight = 288;
constexpr int kSubWidth = 176;
constexpr int kSubHeight = 144;

struct BirchClipSpec {
    int channels = 1;
    int streams = 1;
    int frames = 50;  // clips hold at least this many frames
    int fps = 25;
    int gop = 25;
    int mainWidth = kMainWidth;
    int mainHeight = kMainHeight;
};

// Video of real H.264 clips for a recording plan: channel n's pictures carry tag n, the
// main stream has the size asked for and the sub-stream 176x144. An empty source (and the
// reason in `error`) when a clip cannot be encoded.
BirchVideoSource ClipVideoSource(const BirchClipSpec& spec, std::string* error = nullptr);

}  // namespace birchrec
