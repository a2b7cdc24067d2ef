#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "NalUnits.h"

// How the pictures are stored in the stream.
enum class PixelLayout { kYuv420, kYuv422, kYuv420TenBit };

// What to encode. The defaults make a one-second QCIF H.264 clip at 25 frames per second
// with a key frame every second.
struct ClipSpec {
    VideoCodec codec = VideoCodec::H264;
    int width = 176;
    int height = 144;
    int fps = 25;
    int frameCount = 25;
    int gop = 0;     // frames from one key frame to the next; 0 = one per second (fps)
    int slices = 1;  // slices per picture
    int tag = 0;     // 0 to 15, drawn into every picture (a channel number, say)
    // Mid-stream size change: from frame `changeAtFrame` on (when >= 0) the pictures are
    // changedWidth x changedHeight, starting with a key frame.
    int changeAtFrame = -1;
    int changedWidth = 0;
    int changedHeight = 0;
    int crf = 28;  // constant quality; lower is larger
    // The encoders' usual settings (what a camera or a phone writes) instead of the fastest
    // ones: libx264 and libx265 at their medium preset with their own B-frames (and for
    // libx265 its open groups of pictures, whose key frames are followed by leading
    // pictures), so decode order is not presentation order.
    bool usualSettings = false;
    PixelLayout layout = PixelLayout::kYuv420;
    bool fullRange = false;  // flagged and stored as full range (0 to 255)
    bool bt709 = false;      // flagged with the BT.709 matrix

    ClipSpec& Duration(int milliseconds) {
        frameCount = static_cast<int>(static_cast<int64_t>(milliseconds) * fps / 1000);
        return *this;
    }
    int Gop() const { return gop > 0 ? gop : fps; }
    // A text naming every field; equal specs give equal keys.
    std::string Key() const;
};

// One encoded picture in Annex-B form (start codes included; key frames carry their
// parameter sets).
struct AccessUnit {
    std::vector<uint8_t> data;
    int64_t ptsUs = 0;    // frame number x 1,000,000 / fps
    int64_t dtsUs = 0;    // decode time (before ptsUs, even negative, when frames reorder)
    int frameNumber = 0;  // the picture's number (its presentation position)
    bool key = false;
    std::vector<int> nalTypes;
    int width = 0;
    int height = 0;
};

struct VideoClip {
    ClipSpec spec;
    std::vector<AccessUnit> units;  // one per frame, in decode order

    int64_t FramePeriodUs() const { return 1000000 / spec.fps; }
    int KeyFrameCount() const;
};

// Encodes the synthetic moving picture (SyntheticPicture) with libavcodec: libx264 or
// libx265 with their fastest presets, zero latency and no B-frames, so every frame leaves
// the encoder at once and decode order is presentation order; or with their usual settings
// (ClipSpec::usualSettings), B-frames and all.
class ClipEncoder {
public:
    // The clip for `spec`, encoded once per process and then shared. Null with a message in
    // `error` (when given) for a spec that cannot be encoded.
    static std::shared_ptr<const VideoClip> Get(const ClipSpec& spec, std::string* error = nullptr);
    // Encodes without the cache.
    static std::shared_ptr<const VideoClip> Encode(const ClipSpec& spec,
                                                   std::string* error = nullptr);
    // Checks a spec; empty when it can be encoded, else what is wrong.
    static std::string Validate(const ClipSpec& spec);
    // Keeps the codec libraries' progress and statistics lines off the error output (for
    // programs; process-wide).
    static void QuietCodecLogs();
};
