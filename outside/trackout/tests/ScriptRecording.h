#pragma once

// Recordings of a small test format of our own, read by the test plug-in
// libsorvat_kvscript (ScriptPlugin.cpp): whatever frames and information blocks a test needs,
// including ones no recorder writes (blocks cut short, impossible positions), recordings that
// need a password, and reads that stall.
//
// File "*.kvs": "KVSCRIPT", u32 version 1, the 16-byte calendar start, i32 duration in ms,
// u64 first-frame time, i32 open result, u32 frame count, then per frame u64 time, i32 type,
// u32 flags, u32 length and the bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "AVFileRecords.h"

namespace scriptrec {

enum FrameFlags : uint32_t {
    kInRequest = 1,  // delivered in the request record beside a video frame of its time
    kStall = 2,      // the read waits until "<recording>.release" exists
    kSlow = 4,       // the read takes 20 ms
};

struct ScriptFrame {
    uint64_t time = 0;
    int32_t type = AVFRAME_INFO;
    uint32_t flags = 0;
    std::vector<uint8_t> data;
};

struct ScriptRecording {
    SYSTEMTIME start{2024, 5, 2, 4, 14, 8, 0, 0};
    int32_t durationMs = 60000;
    uint64_t firstFrameTime = 1000000;
    int32_t openResult = 0;  // 2: needs a password
    std::vector<ScriptFrame> frames;

    // Appends a video frame (type 0 key, 1 other) at `offsetMs` after the first frame.
    void AddVideo(int offsetMs, bool key);
    // Appends an information block at `offsetMs`.
    void AddBlock(int offsetMs, const std::vector<uint8_t>& block, uint32_t flags = 0);
};

bool Write(const std::string& path, const ScriptRecording& recording);

// Information blocks as a recorder's reader builds them.
std::vector<uint8_t> GpsBlock(const GpsInfo& gps);
std::vector<uint8_t> GSensorBlock(const GSensorInfo& g);
std::vector<uint8_t> GpsGSensorBlock(const GpsInfo& gps, const GSensorInfo& g);
GpsInfo Fix(double longitude, double latitude, uint16_t speed = 4530, uint16_t direction = 60,
            int32_t unit = GPS_SPEED_UNIT_KMH);
GSensorInfo Sample(int16_t x, int16_t y, int16_t z, int16_t divisor = 1024);

}  // namespace scriptrec
