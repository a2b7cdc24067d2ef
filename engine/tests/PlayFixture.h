#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AVPlay.h"
#include "AspenRecording.h"
#include "SystemTime.h"

// What the player tests share: recordings written by the AVI-family writer, real X windows
// to draw into, a tick source the test moves by hand, and logs of what the callbacks saw.

// One channel recording of the moving numbered picture.
struct RecordingSpec {
    int seconds = 2;
    int fps = 25;
    int gop = 0;  // 0: a key frame every second
    int tag = 0;  // drawn into every picture: the channel
    AspenAudio audio = AspenAudio::None;
    bool gps = true;
    SYSTEMTIME start{2024, 5, 2, 14, 8, 30, 0, 0};
    int width = 176;
    int height = 144;
};

// Writes `name` into `folder`; the path, or empty (with the reason in *error) on failure.
std::string WriteRecording(const std::string& folder, const std::string& name,
                           const RecordingSpec& spec, std::string* error = nullptr);

// The tick count of the engine parts linked into the test (not of libvelarn, which keeps
// its own), moved only by the test while installed.
class ManualTicks {
public:
    explicit ManualTicks(uint32_t start = 100000);
    ~ManualTicks();
    ManualTicks(const ManualTicks&) = delete;
    ManualTicks& operator=(const ManualTicks&) = delete;
    void Advance(uint32_t ms);
    uint32_t Now() const;
};

// Mapped top-level windows on a connection of the test's own; Ok() is false without a
// display.
class TestWindows {
public:
    TestWindows(int count, int width = 176, int height = 144);
    ~TestWindows();
    TestWindows(const TestWindows&) = delete;
    TestWindows& operator=(const TestWindows&) = delete;
    bool Ok() const { return !m_ids.empty(); }
    const std::vector<uint32_t>& Ids() const { return m_ids; }

private:
    void* m_display = nullptr;
    std::vector<uint32_t> m_ids;
};

// One picture the decode callback saw: its channel, the frame number read back from the
// picture itself, the tag drawn into it and its time.
struct Presented {
    int channel = 0;
    int frame = -1;
    int tag = -1;
    uint64_t time = 0;
};

// Collects the decode callback's pictures and the information callback's blocks.
class PlayLog {
public:
    static void OnDecoded(int32_t channel, uint8_t* y, int32_t yPitch, uint8_t* u, uint8_t* v,
                          int32_t uvPitch, int32_t width, int32_t height, uint32_t timeLow,
                          uint32_t timeHigh, int32_t reserved, void* user);
    static void OnInfo(int32_t channel, const FrameInfoBlock* data, int32_t length,
                       uint32_t timeLow, uint32_t timeHigh, void* user);
    static void OnEnd(int32_t value, void* user);

    std::vector<Presented> Pictures() const;
    std::vector<int> Frames(int channel) const;
    // The last picture of a channel; false when none yet.
    bool Last(int channel, Presented* out) const;
    std::vector<uint64_t> InfoTimes() const;
    int Ends() const { return m_ends.load(); }
    // Pictures of every channel at the moment the end was reported.
    std::map<int, Presented> AtEnd() const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::vector<Presented> m_pictures;
    std::map<int, Presented> m_last;
    std::vector<uint64_t> m_info;
    std::map<int, Presented> m_atEnd;
    std::atomic<int> m_ends{0};
};

// The peak signal-to-noise ratio of two pictures of 8-bit samples, in dB: 99 for equal ones,
// 0 when their sizes differ or they are empty.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// Polls `done` until it holds or `limitMs` of real time passed (a guard against a hang,
// not a measurement); true when it held.
bool WaitUntil(const std::function<bool()>& done, int limitMs = 20000);
