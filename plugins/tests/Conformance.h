#pragma once

// What the conformance suite shares: the recordings every plug-in is tried on (written at
// test time by each format's writer, closed and cut short as after a power loss), the
// plug-in modules loaded the way the engine loads them, and the frames a handle delivers.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AVFileApi.h"
#include "LoadedPlugin.h"

namespace conformance {

constexpr int kChannels = 2;
constexpr int kSeconds = 3;
constexpr int kFps = 25;
constexpr uint64_t kFrameUs = 1000000 / kFps;
// The channel the suite plays: the second, so that readers of files holding every channel
// must pick it out.
constexpr int kChannel = 1;

// One recording the suite plays, and the plug-in that reads it.
struct Subject {
    std::string writer;  // the recording writer's format name (as mkrec takes it)
    std::string plugin;  // the plug-in's format name (libsorvat_<plugin>.so)
    bool closed = true;  // false: cut short, as a recorder leaves a file when it loses power

    std::string Name() const;  // "aspen_closed", "maple_cam_cut_short"
};
void PrintTo(const Subject& s, std::ostream* os);

// Every format's recording, closed and cut short.
std::vector<Subject> AllSubjects();
// The closed ones.
std::vector<Subject> ClosedSubjects();

// The files of a subject's recording, written once per test program; empty (and a test
// failure) when the writer failed.
struct Recording {
    std::vector<std::string> files;  // one per channel, or one that holds every channel
    std::string audio;               // the audio coding written
    std::string FileOf(int channel) const;
};
const Recording& RecordingOf(const Subject& subject);

// The built module of a plug-in, loaded once per test program and kept.
testsupport::LoadedPlugin& Plugin(const std::string& name);

// A recording opened through a plug-in's exports, closed when the object goes away.
class Handle {
public:
    Handle(testsupport::LoadedPlugin& plugin, const std::string& path, int channel);
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    int result() const { return m_result; }  // the open's result
    bool ok() const { return m_handle != nullptr; }
    AVFILE_HANDLE get() const { return m_handle; }
    testsupport::LoadedPlugin& plugin() { return m_plugin; }

private:
    testsupport::LoadedPlugin& m_plugin;
    AVFILE_HANDLE m_handle = nullptr;
    int m_result = -1;
};

// A frame as delivered, its bytes copied.
struct Frame {
    int32_t type = -1;
    uint64_t time = 0;
    std::vector<uint8_t> data;
    bool IsVideo() const { return type == AVFRAME_VIDEO_KEY || type == AVFRAME_VIDEO; }
};

// A delivered frame record's frame, its bytes copied.
Frame FrameOf(const AVFrameRecord& record);

// One read with `marker` in the request record (lengths cleared first, as the engine does).
// The read's result; the frame and, when the reader put one there, the request record's
// information block.
int ReadOne(Handle& h, int32_t marker, Frame* frame, Frame* beside = nullptr);
// Reads to the end of the file.
std::vector<Frame> ReadAll(Handle& h, int32_t marker);
// The video frames of `frames`.
std::vector<Frame> VideoOf(const std::vector<Frame>& frames);

// A handle's file information (its times copied out of the packed record) and the video
// frames it delivers from where it stands to the end.
struct Played {
    PlayInfo info{};
    uint64_t first = 0;
    uint64_t last = 0;
    int64_t durationMs = 0;
    std::vector<Frame> video;
};
// Plays the handle to the end and checks what every reader's times hold: the first frame
// time is not after the first frame delivered, and the duration is the span from the first
// to the last frame time. Fails the test when the file information or a video frame is
// missing.
Played PlayAndCheckTimes(Handle& h);

}  // namespace conformance
