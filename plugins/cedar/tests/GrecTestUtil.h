/*
 * Test helpers that drain a CRecFile and keep copies of its frames, then pick frames by type and
 * decode type-3 information payloads into GPS, G-sensor and flag values for field-by-field
 * comparison. ShortPlan makes a small plan for a test recording.
 */
#pragma once

#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AVFileRecords.h"
#include "GrecRecording.h"
#include "RecFile.h"

// A frame as the reader handed it out, copied before the next call.
struct TakenFrame {
    int type = -1;
    uint64_t time = 0;
    std::vector<uint8_t> data;
};

// The bytes are copied because the record's data pointer belongs to the reader and is valid only
// until its next call. A null pointer or zero length gives empty data.
inline TakenFrame Take(const AVFrameRecord& r) {
    TakenFrame f;
    f.type = r.type;
    f.time = r.time;
    if (r.data && r.length)
        f.data.assign(r.data, r.data + r.length);
    return f;
}

// Reads until the reader reports the end, at most `limit` frames.
inline std::vector<TakenFrame> ReadAll(CRecFile* file, size_t limit = 100000) {
    std::vector<TakenFrame> frames;
    // Stops at the first nonzero result, which is the end under the contract, or after limit
    // frames, so a reader that never reports the end cannot hang the test.
    for (size_t i = 0; i < limit; ++i) {
        AVFrameRecord out{};
        AVFrameRecord request{};
        if (file->ReadFrame(&out, &request) != 0)
            break;
        frames.push_back(Take(out));
    }
    return frames;
}

inline std::vector<TakenFrame> OfTypes(const std::vector<TakenFrame>& frames,
                                       std::initializer_list<int> types) {
    std::vector<TakenFrame> out;
    for (const TakenFrame& f : frames) {
        for (int t : types) {
            if (f.type == t)
                out.push_back(f);
        }
    }
    return out;
}

inline GpsInfo GpsOf(const TakenFrame& f) {
    GpsInfo g{};
    // The payload opens with the 4-byte flags and length header, so the first part is read from
    // offset 4. A payload too short for a whole GpsInfo gives an all-zero record.
    if (f.data.size() >= 4 + sizeof(g))
        std::memcpy(&g, f.data.data() + 4, sizeof(g));
    return g;
}

inline GSensorInfo GSensorOf(const TakenFrame& f) {
    GSensorInfo g{};
    // The part at offset 4 is a GSensorInfo only when the block has no GPS part, because parts
    // follow in flag order.
    if (f.data.size() >= 4 + sizeof(g))
        std::memcpy(&g, f.data.data() + 4, sizeof(g));
    return g;
}

// The records are packed: their fields are compared through copies.
inline void ExpectSameGps(const GpsInfo& got, const GpsInfo& want, double tolerance) {
    // EXPECT_EQ binds its arguments by reference, which a packed member cannot give, so every
    // field goes through a local copy first.
    const int valid[2] = {got.valid, want.valid};
    const int unit[2] = {got.speedUnit, want.speedUnit};
    const int speed[2] = {got.speed, want.speed};
    const int direction[2] = {got.direction, want.direction};
    const double latitude[2] = {got.latitude, want.latitude};
    const double longitude[2] = {got.longitude, want.longitude};
    EXPECT_EQ(valid[0], valid[1]);
    EXPECT_EQ(unit[0], unit[1]);
    EXPECT_EQ(speed[0], speed[1]);
    EXPECT_EQ(direction[0], direction[1]);
    EXPECT_NEAR(latitude[0], latitude[1], tolerance);
    EXPECT_NEAR(longitude[0], longitude[1], tolerance);
}

inline void ExpectSameGSensor(const GSensorInfo& got, const GSensorInfo& want) {
    const int values[2][4] = {{got.x, got.y, got.z, got.divisor},
                              {want.x, want.y, want.z, want.divisor}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(values[0][i], values[1][i]) << "value " << i;
}

inline uint16_t FlagsOf(const TakenFrame& f) {
    // Reads the first two payload bytes as little-endian: bytes 0x03 0x00 give 3, GPS plus
    // G-sensor. Fewer than two bytes give 0.
    return f.data.size() >= 2 ? static_cast<uint16_t>(f.data[0] | (f.data[1] << 8)) : 0;
}

// A short H.264 recording: `seconds` of 25 frames per second, a key frame each second.
inline grecrec::GrecRecordingPlan ShortPlan(int seconds = 2) {
    grecrec::GrecRecordingPlan plan;
    // For example, seconds = 2 gives 50 frames.
    plan.frames = 25 * seconds;
    plan.audioCode = 17;
    return plan;
}
