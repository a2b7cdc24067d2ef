#pragma once

// Shared by the ".h264" reader's tests: recordings made by the test writer and bounded
// walks over what a reader delivers.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AVFileRecords.h"
#include "MapleRecordingMaker.h"
#include "TestSupport.h"

namespace mapletest {

// A copy of a field of a packed record: gtest takes its arguments by reference, which a
// misaligned field cannot give.
template <typename T>
T Val(T value) {
    return value;
}

// More frames than any test recording holds: a reader that runs past it loops.
constexpr int kStepLimit = 20000;

struct Delivered {
    int type = -1;
    uint64_t time = 0;
    std::vector<uint8_t> data;
    bool hasBlock = false;  // the request record came back as an information block
    uint64_t blockTime = 0;
    std::vector<uint8_t> block;
};

inline Delivered Take(const AVFrameRecord& frame, const AVFrameRecord& request) {
    Delivered d;
    d.type = frame.type;
    d.time = frame.time;
    if (frame.data && frame.length)
        d.data.assign(frame.data, frame.data + frame.length);
    if (request.type == AVFRAME_INFO) {
        d.hasBlock = true;
        d.blockTime = request.time;
        if (request.data && request.length)
            d.block.assign(request.data, request.data + request.length);
    }
    return d;
}

// Calls `read(frame, request)` until it fails, with the engine's sound marker in the request.
template <typename Read>
std::vector<Delivered> ReadAll(Read read) {
    std::vector<Delivered> frames;
    for (int i = 0; i < kStepLimit; ++i) {
        AVFrameRecord frame{}, request{};
        request.type = AVFRAME_REQ_SOUND;
        if (read(&frame, &request) != 0)
            return frames;
        frames.push_back(Take(frame, request));
    }
    ADD_FAILURE() << "reading did not end";
    return frames;
}

inline GpsInfo GpsPart(const std::vector<uint8_t>& block) {
    GpsInfo gps{};
    if (block.size() >= 4 + sizeof(GpsInfo))
        std::memcpy(&gps, block.data() + 4, sizeof(gps));
    return gps;
}

inline GSensorInfo GSensorPart(const std::vector<uint8_t>& block) {
    GSensorInfo g{};
    if (block.size() >= 4 + sizeof(GpsInfo) + sizeof(GSensorInfo))
        std::memcpy(&g, block.data() + 4 + sizeof(GpsInfo), sizeof(g));
    return g;
}

inline uint16_t BlockFlags(const std::vector<uint8_t>& block) {
    return block.size() >= 2 ? static_cast<uint16_t>(block[0] | (block[1] << 8)) : 0;
}

inline uint16_t BlockLength(const std::vector<uint8_t>& block) {
    return block.size() >= 4 ? static_cast<uint16_t>(block[2] | (block[3] << 8)) : 0;
}

// A recording made in memory, to be damaged before it is saved.
struct Built {
    explicit Built(const maplerec::MapleRecordingPlan& plan) : writer(plan.header) {
        std::string error;
        EXPECT_TRUE(maplerec::BuildMapleRecording(plan, &writer, &rec, &error)) << error;
    }
    maplerec::MapleFileWriter writer;
    maplerec::MapleRecording rec;
};

// The recorder model's plan with a length and an audio coding.
inline maplerec::MapleRecordingPlan Plan(int frames, const std::string& audio,
                                         maplerec::Model model = maplerec::Model::Recorder) {
    maplerec::MapleRecordingPlan plan = maplerec::PlanForModel(model);
    plan.frames = frames;
    plan.audio = audio;
    return plan;
}

// A recording written to `path`; fails the test when the writer cannot make it.
inline maplerec::MapleRecording Write(const std::string& path,
                                      const maplerec::MapleRecordingPlan& plan) {
    maplerec::MapleRecording rec;
    std::string error;
    EXPECT_TRUE(maplerec::WriteMapleRecording(path, plan, &rec, &error)) << error;
    return rec;
}

}  // namespace mapletest
