#pragma once

#include <string>
#include <vector>

#include "RecorderFormat.h"
#include "RecordingPlan.h"

// A recorder's whole card: several days, each with normal and alarm recordings of every
// channel, one after the other from 08:00; or, with `everyMinutes`, a normal recording every
// so many minutes from midnight, as many as the day holds (a recorder that runs all day).
struct TreeSpec {
    static constexpr int kMaxDays = 366;
    std::string format = "aspen";
    SYSTEMTIME firstDay{2024, 5, 2, 14, 0, 0, 0, 0};
    int days = 2;
    int channels = 4;
    int normalPerDay = 2;
    int alarmPerDay = 1;
    int lengthS = 20;
    int alarmLengthS = 10;
    VideoCodec codec = VideoCodec::H264;
    int width = 352;
    int height = 288;
    int fps = 25;
    std::string audio;  // empty: the format's own default coding
    bool gps = true;
    std::string route = "north-east";
    bool unclosedLast = false;  // the tree's last recording stops as after a power loss
    int staggerSeconds = 0;     // each channel starts this much after the one before
    bool channelTones = false;  // each channel's sound a tone of its own (RecordingPlan::ToneHz)
    int everyMinutes = 0;       // 0: the recordings above from 08:00; else one every so often
    // The status codes each day's alarm recordings carry in turn, in the formats that record
    // one (1 to 255; empty: the format's own alarm code), so that alarms of several types can
    // be told apart.
    std::vector<int> alarmCodes;

    // The tree ./run.sh opens: two days, four CIF channels, 100 s of each channel in all, with
    // a route and alarms. Written as "larch", one file of all channels per moment, so that
    // every recording plays in four windows at once and its G-sensor samples are drawn.
    static TreeSpec Demo();
    // Empty when the numbers are in range, else what is wrong.
    std::string Validate() const;
};

class RecorderTree {
public:
    // The recordings of a tree in time order.
    static std::vector<RecordingPlan> Plan(const TreeSpec& spec);
    // Empty when the format can write every recording of the tree, else why not.
    static std::string Check(const RecorderFormat& format, const TreeSpec& spec);
    // Writes them all; `files` receives every path written. Nothing is written when a
    // recording cannot be.
    static bool Write(const RecorderFormat& format, const std::string& root, const TreeSpec& spec,
                      std::vector<std::string>* files, std::string* error);
};
