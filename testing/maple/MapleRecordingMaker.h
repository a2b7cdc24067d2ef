#pragma once

// Whole ".h264" recordings made the way the recorders write them: per frame period the video
// chunk with its record (the GPS fix and G-sensor sample of that moment), then the audio
// frames up to the next video frame. One file holds one channel.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AVFileRecords.h"
#include "ClipEncoder.h"
#include "GpsRoute.h"
#include "MapleFileWriter.h"

namespace maplerec {

// Audio codings: "none"; "g726" (G.726 at 40 kbit/s in 104-byte voice frames, what audio
// type 0 plays); "adpcm" (IMA ADPCM in voice frames, for a plug-in set to audio type 1).
std::vector<std::string> AudioCodings();

struct MapleRecordingPlan {
    HeaderSpec header;
    int channel = 0;  // 0 to 15, in the chunk tags and drawn into the pictures
    VideoCodec codec = VideoCodec::H264;
    int width = 176;
    int height = 144;
    int fps = 25;
    int frames = 50;
    int gop = 25;
    int clipFrames = 0;               // frames of the clip the video is cut from (0: frames)
    size_t recordSize = kRecordSize;  // 0: video chunks without a record
    int fractionDigits = 6;
    bool gps = true;
    bool gsensor = true;
    std::string route = "north-east";  // a RouteSpec preset; its start follows the header
    std::string audio = "g726";
    bool closed = true;  // false: no data end in the header and the last chunk cut short
};

// The plan a recorder of `model` writes: the recorder model keeps 44-byte records with six
// fraction digits, the camera model 64-byte records with five.
MapleRecordingPlan PlanForModel(Model model);

// What a reader should give back for one video frame.
struct WrittenVideo {
    size_t chunk = 0;  // into MapleRecording::chunks
    int frameNumber = 0;
    bool key = false;
    uint64_t time = 0;
    bool hasBlock = false;
    GpsInfo gps{};  // as the record stores it
    GpsFix fix{};   // what the route had
    bool hasGSensor = false;
    GSensorInfo gsensor{};
};

struct MapleRecording {
    std::vector<ChunkInfo> chunks;
    std::vector<WrittenVideo> video;
    std::vector<std::vector<uint8_t>> audio;  // as stored
    std::shared_ptr<const VideoClip> clip;
    uint64_t firstTime = 0;  // of the first key frame
    uint64_t lastTime = 0;   // of the last video frame
    std::vector<uint64_t> keyTimes;

    std::vector<FieldSite> cutSites;
    std::vector<FieldSite> lengthFields;
};

// Microseconds since 1970 (UTC) of a wall-clock time.
uint64_t MicrosOf(const SYSTEMTIME& time);

// Makes the recording in memory; the writer holds its bytes.
bool BuildMapleRecording(const MapleRecordingPlan& plan, MapleFileWriter* writer,
                         MapleRecording* out, std::string* error);
bool WriteMapleRecording(const std::string& path, const MapleRecordingPlan& plan,
                         MapleRecording* out = nullptr, std::string* error = nullptr);

// "RDR-01-140830-000001-000a00.h264": the model's prefix, the channel counted from 1 (1 to
// 9), the time of day, a sequence number, the stream letter and the event mark.
std::string MapleFileName(Model model, int channel, const SYSTEMTIME& start, int sequence,
                          bool event);

}  // namespace maplerec
