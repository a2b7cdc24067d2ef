#include "NalKeyFrame.h"

#include "AVFileRecords.h"

namespace {

// Offset of the first NAL header byte after a start code at or after `from`, or `size`.
size_t NextNalHeader(const uint8_t* data, size_t size, size_t from) {
    for (size_t i = from; i + 3 <= size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            return i + 3;
    }
    return size;
}

int NalTypeOf(int videoCoding, uint8_t header) {
    return videoCoding == AVVIDEO_HEVC ? (header >> 1) & 0x3F : header & 0x1F;
}

}  // namespace

bool IsKeyNalType(int videoCoding, int nalType) {
    if (videoCoding == AVVIDEO_HEVC)
        return (nalType >= 16 && nalType <= 21) || (nalType >= 32 && nalType <= 34);
    return nalType == 5 || nalType == 7 || nalType == 8;
}

bool HasKeyNal(const uint8_t* data, size_t size, int videoCoding) {
    if (!data)
        return false;
    for (size_t at = NextNalHeader(data, size, 0); at < size; at = NextNalHeader(data, size, at)) {
        if (IsKeyNalType(videoCoding, NalTypeOf(videoCoding, data[at])))
            return true;
    }
    return false;
}

int GuessVideoCoding(const uint8_t* data, size_t size) {
    if (!data)
        return AVVIDEO_H264;
    size_t at = NextNalHeader(data, size, 0);
    if (at + 2 > size)
        return AVVIDEO_H264;
    // An HEVC header's second byte carries the temporal id + 1 (never 0), and its first
    // byte read as H.264 gives type 0 or a reserved type for VPS/SPS/PPS and IRAP slices.
    int hevcType = NalTypeOf(AVVIDEO_HEVC, data[at]);
    int h264Type = NalTypeOf(AVVIDEO_H264, data[at]);
    bool hevcKey = (hevcType >= 16 && hevcType <= 21) || (hevcType >= 32 && hevcType <= 34);
    bool h264Plausible = h264Type >= 1 && h264Type <= 12;
    if (hevcKey && !h264Plausible && (data[at + 1] & 0x07) != 0)
        return AVVIDEO_HEVC;
    return AVVIDEO_H264;
}
