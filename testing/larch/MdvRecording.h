#pragma once

// Whole ".mdv" recordings made the way a recorder interleaves them: per frame period, the
// video frame of each channel, the information records that fell due (GPS fixes and
// G-sensor samples along a route), then the audio frames up to the next period, G.726 at
// 40 kbit/s (first codeword in the high bits) in voice frames, for the channels that record
// sound.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AVFileRecords.h"
#include "AudioEncoder.h"
#include "ClipEncoder.h"
#include "GpsRoute.h"
#include "MdvWriter.h"
#include "SystemTime.h"

namespace mdvrec {

struct MdvRecordingPlan {
    SYSTEMTIME start{2024, 3, 5, 15, 10, 30, 0, 0};  // wall clock, stored as UTC
    uint32_t channelMask = 0x0F;                     // bits 0 to 7
    int frames = 50;
    int fps = 25;
    int gop = 25;
    int width = 176;
    int height = 144;
    // Frames of the clips the channels are cut from (0: just enough), so that recordings of
    // one tree share their clips.
    int clipFrames = 0;
    // Channel c's video begins at frame firstFrame[c] (with a key frame) and lasts
    // `channelFrames` frames (0: to the end).
    std::array<int, 8> firstFrame{};
    int channelFrames = 0;
    uint32_t audioMask = 0x01;  // channels that record sound
    bool gps = true;
    bool gsensor = true;
    int gsensorPerFix = 4;
    // Where the record data starts inside an information payload (4 or more).
    uint16_t recordDataOffset = 4;
    RouteSpec route;  // its start and length follow the plan
    MdvWriterOptions writer;
    bool close = true;  // false: left as after a power loss
};

// What a reader should give back for one information frame.
struct WrittenInfo {
    size_t frame = 0;  // into MdvRecording::frames
    uint64_t time = 0;
    bool isGps = false;
    GpsInfo gps{};
    GSensorInfo gsensor{};
};

struct MdvRecording {
    std::vector<MdvFrameRecord> frames;
    std::vector<WrittenInfo> infos;
    std::array<std::shared_ptr<const VideoClip>, 8> clips{};
    std::shared_ptr<const AudioClip> audio;  // the G.726 frames before their voice header
    uint64_t startSeconds = 0;
    uint64_t endSeconds = 0;
    uint64_t firstVideoTime = 0;
    int64_t size = 0;

    // The frames of one channel and kind, in file order.
    std::vector<MdvFrameRecord> FramesOf(uint32_t channel, FrameKind kind) const;
};

// Microseconds from the start of frame `frame` at `fps`.
uint64_t FrameOffsetUs(int frame, int fps);

// The GPS data of an information record (20 bytes) for a fix, and the GpsInfo a reader should
// make of it; the speed unit stored is 0 (km/h).
std::vector<uint8_t> MakeGpsData(const GpsFix& fix, GpsInfo* expect);
// A whole information payload: flags, the data offset, zeros up to it, the data.
std::vector<uint8_t> MakeInfoPayload(uint16_t flags, uint16_t dataOffset,
                                     const std::vector<uint8_t>& data);

// A voice frame: 0x00 0x01, the payload length in 16-bit words, 0x00, then the payload.
std::vector<uint8_t> VoiceFrame(const std::vector<uint8_t>& payload);

// The name of the plan's recording (MdvRecordingName with its start, rate and channels).
std::string PlanFileName(const MdvRecordingPlan& plan, bool event = false);

// Writes the planned recording at `path`; false (and the reason) on a failure.
bool WriteMdvRecording(const std::string& path, const MdvRecordingPlan& plan,
                       MdvRecording* out = nullptr, std::string* error = nullptr);

}  // namespace mdvrec
