#pragma once

#include <string>

#include "NalUnits.h"
#include "SystemTime.h"

// One recording moment of a recorder: every channel recorded from `start` for
// `durationMs`. A format writer turns it into its own files and folders.
struct RecordingPlan {
    SYSTEMTIME start{2024, 5, 2, 14, 8, 0, 0, 0};  // wall clock, no zone
    int durationMs = 10000;
    bool alarm = false;
    int channels = 4;  // channels 0 to channels - 1
    VideoCodec codec = VideoCodec::H264;
    int width = 352;
    int height = 288;
    int fps = 25;
    // Frames of the clip every channel's video is cut from; the recordings of one tree
    // share their clips this way (0: just enough for this recording).
    int clipFrames = 0;
    std::string audio;  // one of the format's audio codings, "none", or empty for its default
    bool gps = true;
    std::string route = "north-east";  // a RouteSpec preset
    bool closed = true;                // false: left as after a power loss
    // The status code an alarm recording carries, in the formats that record one (0: the
    // format's own alarm code).
    int alarmCode = 0;
    int sequence = 0;  // number of the recording within the tree
    // Each channel starts this many seconds after the one before it and records durationMs
    // from there, as recorders that start their cameras one after another do (0: together).
    int staggerSeconds = 0;
    // Each channel's sound is a tone of its own (ToneHz), so that a file's sound tells which
    // channel it came from; false: every channel plays the same 440 Hz tone.
    bool channelTones = false;

    int FrameCount() const {
        return static_cast<int>(static_cast<long long>(durationMs) * fps / 1000);
    }
    SYSTEMTIME End() const;
    // Where channel `channel` starts, and its offset from the plan's start.
    SYSTEMTIME ChannelStart(int channel) const;
    // The tone channel `channel` plays: 300 + 200 x channel Hz with channelTones, else 440 Hz.
    double ToneHz(int channel) const { return channelTones ? 300.0 + 200.0 * channel : 440.0; }
    int64_t ChannelOffsetMs(int channel) const {
        return static_cast<int64_t>(staggerSeconds) * 1000 * channel;
    }
};
