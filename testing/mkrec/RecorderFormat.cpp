/*
 * Shared machinery for recorder formats. Check fills in a default audio coding, tests the plan
 * against the format's Limits in CheckPlan, and then runs the format's own CheckMore. Write
 * refuses whatever Check refuses and passes the resolved plan to WriteChecked. Helpers give day
 * folder names, clip and route specs, and file times. WriteChannelFiles and WriteRecordingFile
 * create each file's folder, call the format's writer, stamp the file with the recording's end and
 * collect the paths written.
 */
#include "RecorderFormat.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "FileUtil.h"
#include "PathUtil.h"

SYSTEMTIME RecordingPlan::End() const {
    SYSTEMTIME end{};
    // The last channel starts latest, so its offset plus the duration marks the end.
    const int64_t lastMs = durationMs + ChannelOffsetMs(channels - 1);
    // Rounded up to whole seconds: with 20000 ms and a 1500 ms offset, 21500 ms becomes 22 s after
    // start.
    SystemTimeAddSeconds(&end, start, (lastMs + 999) / 1000);
    return end;
}

SYSTEMTIME RecordingPlan::ChannelStart(int channel) const {
    SYSTEMTIME at{};
    // The offset is truncated here; an offset of 1500 ms starts that channel 1 s after start.
    SystemTimeAddSeconds(&at, start, ChannelOffsetMs(channel) / 1000);
    return at;
}

std::string RecorderFormat::CheckPlan(const RecordingPlan& plan, const PlanLimits& limits) const {
    // The rules are tried in order, and the first one broken gives the message.
    if (limits.h264Only && plan.codec != VideoCodec::H264)
        return "the " + Name() + " format carries H.264 video only";
    if (plan.channels < 1 || plan.channels > limits.maxChannels)
        return "channels must be 1 to " + std::to_string(limits.maxChannels);
    // A maxFps of 0 leaves the frame rate unchecked here.
    if (limits.maxFps > 0 && (plan.fps < 1 || plan.fps > limits.maxFps)) {
        return "the " + Name() + " format's names hold frame rates of 1 to " +
               std::to_string(limits.maxFps);
    }
    if (plan.FrameCount() < 1)
        return "recording shorter than one frame";
    // A negative stagger is refused for every format; a positive one is refused unless the format
    // allows it.
    if (plan.staggerSeconds < 0 || (plan.staggerSeconds > 0 && !limits.stagger)) {
        return "the " + Name() + " format cannot start its channels at different times";
    }
    if (plan.channelTones && !limits.channelTones)
        return "the " + Name() + " format cannot give its channels tones of their own";
    const std::vector<std::string> codings = AudioCodings();
    // The audio coding is compared after Resolved, so an empty value has already become
    // DefaultAudio().
    if (std::find(codings.begin(), codings.end(), plan.audio) == codings.end())
        return "the " + Name() + " format has no audio coding \"" + plan.audio + "\"";
    RouteSpec route;
    // The route name matters only for formats that carry a route, and only while GPS is on.
    if (limits.route && plan.gps && !RouteSpec::Preset(plan.route, &route))
        return "no route \"" + plan.route + "\"";
    // Last, the clip encoder judges the picture settings through the clip these plans would
    // encode.
    return ClipEncoder::Validate(ClipOf(plan));
}

ClipSpec RecorderFormat::ClipOf(const RecordingPlan& plan) {
    ClipSpec clip;
    clip.codec = plan.codec;
    clip.width = plan.width;
    clip.height = plan.height;
    clip.fps = plan.fps;
    // The clip has at least the recording's frame count, and more if clipFrames asks for it.
    clip.frameCount = std::max(plan.clipFrames, plan.FrameCount());
    return clip;
}

std::string RecorderFormat::DefaultAudio() const {
    // Gives the first coding that is not "none": for {"none", "g726"} that is "g726"; a list
    // holding only "none", or no codings, gives "none".
    for (const std::string& coding : AudioCodings()) {
        if (coding != "none")
            return coding;
    }
    return "none";
}

std::vector<std::string> RecorderFormat::VideoCodings() const {
    if (Limits().h264Only)
        return {"h264"};
    return {"h264", "hevc"};
}

RecordingPlan RecorderFormat::Resolved(const RecordingPlan& plan) const {
    RecordingPlan resolved = plan;
    if (resolved.audio.empty())
        resolved.audio = DefaultAudio();
    return resolved;
}

std::string RecorderFormat::CheckMore(const RecordingPlan&) const {
    return {};
}

std::string RecorderFormat::Check(const RecordingPlan& given) const {
    // Resolving first lets a plan with no audio coding pass as the format's default.
    const RecordingPlan plan = Resolved(given);
    std::string why = CheckPlan(plan, Limits());
    if (why.empty())
        why = CheckMore(plan);
    return why;
}

bool RecorderFormat::Write(const std::string& root, const RecordingPlan& plan,
                           std::vector<std::string>* files, std::string* error) const {
    // Writable resolves and checks the plan, and WriteChecked receives the resolved copy, so it
    // never sees an empty audio coding.
    if (!Writable(plan, error))
        return false;
    return WriteChecked(root, Resolved(plan), files, error);
}

bool RecorderFormat::Writable(const RecordingPlan& plan, std::string* error) const {
    const std::string why = Check(plan);
    if (why.empty())
        return true;
    if (error)
        *error = why;
    return false;
}

std::string RecorderFormat::DayFolder(const std::string& root, const SYSTEMTIME& day) {
    char name[32];
    // For example, 14 May 2024 becomes root/2024-05-14.
    std::snprintf(name, sizeof name, "%04u-%02u-%02u", day.wYear, day.wMonth, day.wDay);
    return PathJoin(root, name);
}

RouteSpec RecorderFormat::RouteOf(const RecordingPlan& plan) {
    RouteSpec spec;
    // Preset's result is ignored here; CheckPlan has already refused unknown route names for
    // formats that carry a route.
    RouteSpec::Preset(plan.route, &spec);
    spec.start = plan.start;
    spec.durationMs = plan.durationMs;
    // The start latitude moves 0.01 per sequence number: sequence 3 starts 0.03 further.
    spec.startLatitude += 0.01 * plan.sequence;
    return spec;
}

bool RecorderFormat::SetFileTime(const std::string& path, const SYSTEMTIME& localTime) {
    // Times that convert to before 1970 are refused without touching the file.
    const int64_t seconds = SystemTimeToTime64(localTime);
    if (seconds < 0)
        return false;
    timespec times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    // Sets both the access and modification times to the same second; flags 0 follows a symbolic
    // link.
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool RecorderFormat::WriteRecordingFile(
    const RecordingPlan& plan, const std::string& path,
    const std::function<bool(const std::string& path, std::string* error)>& write,
    std::vector<std::string>* files, std::string* error) {
    // The folder is created before the writer runs, so writers need not create it.
    if (!CreateFolderPath(PathFolder(path))) {
        if (error)
            *error = "cannot create the folder of " + path;
        return false;
    }
    if (!write(path, error))
        return false;
    // A failed time stamp does not fail the write.
    SetFileTime(path, plan.End());
    // Only paths whose writer succeeded are listed.
    if (files)
        files->push_back(path);
    return true;
}

bool RecorderFormat::WriteChannelFiles(
    const RecordingPlan& plan, const std::function<std::string(int channel)>& pathOf,
    const std::function<bool(const std::string& path, int channel, std::string* error)>& write,
    std::vector<std::string>* files, std::string* error) {
    // Channels go in order 0 to channels-1; the first failure stops the loop, and files already
    // written stay listed.
    for (int c = 0; c < plan.channels; ++c) {
        // Binds the channel number, so the per-file writer sees only a path and an error.
        const auto writeChannel = [&](const std::string& path, std::string* e) {
            return write(path, c, e);
        };
        if (!WriteRecordingFile(plan, pathOf(c), writeChannel, files, error))
            return false;
    }
    return true;
}
