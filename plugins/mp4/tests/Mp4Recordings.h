#pragma once

// Recordings for the reader's tests, made by the MP4 test writer, and what the reader
// delivers from them.

#include <cstdint>
#include <string>
#include <vector>

#include "AVFileRecords.h"
#include "Mp4Writer.h"

class CRecFile;

struct DeliveredFrame {
    int type = -1;
    uint64_t time = 0;
    std::vector<uint8_t> data;
};

// Writes `plan` to `path`; fails the test on an error.
void WriteRecordingOrFail(const std::string& path, const mp4rec::Mp4RecordingPlan& plan,
                          mp4rec::Mp4WrittenRecording* written = nullptr);
// A small plan: QCIF H.264 at 25 frames per second, a key frame every `gop` frames.
mp4rec::Mp4RecordingPlan SmallPlan(VideoCodec codec = VideoCodec::H264, int frames = 50,
                                   int gop = 25);

DeliveredFrame Copy(const AVFrameRecord& frame);
// Reads until the reader reports the end (at most `limit` frames).
std::vector<DeliveredFrame> ReadAll(CRecFile* file, size_t limit = 100000);
std::vector<DeliveredFrame> VideoOf(const std::vector<DeliveredFrame>& frames);
std::vector<DeliveredFrame> AudioOf(const std::vector<DeliveredFrame>& frames);
// The picture numbers the delivered video decodes to, in order; -1 for a picture the
// decoder concealed damage in. `failures` counts access units the decoder refused.
std::vector<int> DecodePictures(VideoCodec codec, const std::vector<DeliveredFrame>& video,
                                int* failures = nullptr);
