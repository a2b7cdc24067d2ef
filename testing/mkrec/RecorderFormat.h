#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ClipEncoder.h"
#include "GpsRoute.h"
#include "RecordingPlan.h"

// A container format that mkrec can write recorder trees in. Each format's writer library
// (testing/<fmt>/) provides one and registers it (see FormatRegistry.h).
class RecorderFormat {
public:
    virtual ~RecorderFormat() = default;

    virtual std::string Name() const = 0;  // as given to "mkrec --format"
    virtual std::string Description() const = 0;
    // The names the plan's audio may take ("none" included when the format allows it). The
    // first one other than "none" is the format's default.
    virtual std::vector<std::string> AudioCodings() const = 0;
    // Where a recording's files go below the output folder, and how they are named.
    virtual std::string NamePattern() const = 0;

    // What a format allows beyond what every format asks of a plan (see CheckPlan).
    struct PlanLimits {
        int maxChannels = 16;
        bool h264Only = false;  // the format carries no HEVC
        int maxFps = 0;         // the highest frame rate its names can hold; 0: no limit of its own
        bool route = true;      // the plan's route is written when the plan asks for GPS
        // The format stamps frames with the recorder's clock, so channels can start apart.
        bool stagger = false;
        // The format can give each channel's sound its own tone (RecordingPlan::ToneHz).
        bool channelTones = false;
    };
    virtual PlanLimits Limits() const { return PlanLimits{}; }

    // The audio coding a plan that names none gets.
    std::string DefaultAudio() const;
    // The video codings, as "mkrec --codec" takes them.
    std::vector<std::string> VideoCodings() const;
    // The plan with the format's defaults in place of what it leaves open.
    RecordingPlan Resolved(const RecordingPlan& plan) const;
    // Empty when the plan can be written, else why not.
    std::string Check(const RecordingPlan& plan) const;
    // Writes one recording moment below `root` in the format's own folders and names and
    // appends the paths of the files written (one per channel, or one that holds them all).
    // Nothing is written for a plan that Check refuses.
    bool Write(const std::string& root, const RecordingPlan& plan, std::vector<std::string>* files,
               std::string* error) const;

    // The checks every format makes, in this order: H.264 video when `h264Only`, 1 to
    // `maxChannels` channels, a frame rate of 1 to `maxFps`, at least one frame, one of
    // AudioCodings(), a known route preset when `route` and the plan asks for GPS, and a clip
    // of the plan's pictures the encoder can make. Empty when the plan passes, else why not.
    std::string CheckPlan(const RecordingPlan& plan, const PlanLimits& limits) const;

    // Check(plan), with its answer put into *error: false when the plan cannot be written.
    bool Writable(const RecordingPlan& plan, std::string* error) const;

    // The clip every channel's pictures are cut from: the plan's coding, size and rate, as
    // many frames as the recording or the tree's shared clip needs.
    static ClipSpec ClipOf(const RecordingPlan& plan);

    // The day folder below `root` that a recorder files a recording of `day` in: YYYY-MM-DD.
    static std::string DayFolder(const std::string& root, const SYSTEMTIME& day);

    // The route a plan's GPS data follows: its preset over the plan's time, each recording of
    // a tree starting a little further north so that their tracks differ.
    static RouteSpec RouteOf(const RecordingPlan& plan);

    // Sets a written file's modification time to a wall-clock time taken as local time, as
    // a recorder's card shows it.
    static bool SetFileTime(const std::string& path, const SYSTEMTIME& localTime);

    // Writes one file of `plan` at `path`: makes its folder, writes it with write(path, error),
    // sets its time to the plan's end and appends it to `files`.
    static bool WriteRecordingFile(
        const RecordingPlan& plan, const std::string& path,
        const std::function<bool(const std::string& path, std::string* error)>& write,
        std::vector<std::string>* files, std::string* error);

    // Writes one file per channel of `plan` as WriteRecordingFile does, at pathOf(channel)
    // with write(path, channel, error). Stops at the first failure.
    static bool WriteChannelFiles(
        const RecordingPlan& plan, const std::function<std::string(int channel)>& pathOf,
        const std::function<bool(const std::string& path, int channel, std::string* error)>& write,
        std::vector<std::string>* files, std::string* error);

protected:
    // What the format checks beyond its limits, on a resolved plan; empty when nothing.
    virtual std::string CheckMore(const RecordingPlan& plan) const;
    // Writes a resolved plan that passed Check.
    virtual bool WriteChecked(const std::string& root, const RecordingPlan& plan,
                              std::vector<std::string>* files, std::string* error) const = 0;
};
