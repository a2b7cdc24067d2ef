#pragma once

// Whole ".grec" recordings made the way a recorder interleaves them: per frame period the
// video chunk, the information records that fell due (a GPS fix each second, right behind
// the key frame that starts the second; G-sensor samples as they come), then the audio
// frames up to the next video frame; the index at the end when asked for.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AVFileRecords.h"
#include "ClipEncoder.h"
#include "GpsRoute.h"
#include "GrecAudio.h"
#include "GrecRecords.h"
#include "GrecWriter.h"

namespace grecrec {

struct GrecRecordingPlan {
    GrecHeaderSpec header;  // its audio code, GPS form and video coding follow the fields below
    VideoCodec codec = VideoCodec::H264;
    int fps = 25;
    int frames = 50;
    int gop = 25;
    int width = 176;
    int height = 144;
    int tag = 0;  // drawn into the pictures
    // Frames of the clip the video is cut from, so recordings can share one clip (0: just
    // the frames written).
    int clipFrames = 0;
    bool index = true;
    uint32_t indexMagic = kIndexMagic;
    GpsForm gpsForm = GpsForm::Kind;
    uint16_t flagsBits = 0x7;  // prefix bits of flags-B records
    bool gps = true;
    bool gsensor = true;     // kind forms only
    uint32_t audioCode = 0;  // 0: no audio
    double toneHz = 440.0;   // the tone the audio plays
    bool audioWbTag = false;
    bool infoAltTag = false;
    uint8_t videoChannelByte = 0;
    // An audio frame and a GPS record before the first video chunk.
    bool leadingAudio = false;
    RouteSpec route;  // its start and length follow the header and the frames
};

// What a reader should give back for one information chunk.
struct WrittenInfo {
    size_t chunk = 0;  // into GrecRecording::chunks
    bool isGps = false;
    GpsInfo gps{};
    GSensorInfo gsensor{};
};

struct GrecRecording {
    std::vector<ChunkRecord> chunks;
    std::vector<WrittenInfo> infos;
    std::shared_ptr<const VideoClip> clip;
    GrecAudioTrack audio;
    uint64_t firstVideoTime = 0;
    uint64_t lastVideoTime = 0;
    std::vector<uint64_t> keyTimes;
    int64_t dataStart = 0;
    int64_t indexOffset = 0;
    uint32_t headerGpsForm = 0;
};

// Makes the recording in memory; the writer holds its bytes.
bool BuildGrecRecording(const GrecRecordingPlan& plan, GrecWriter* writer, GrecRecording* out,
                        std::string* error);
// Makes the recording and saves it at `path`.
bool WriteGrecRecording(const std::string& path, const GrecRecordingPlan& plan,
                        GrecRecording* out = nullptr, std::string* error = nullptr);

}  // namespace grecrec
