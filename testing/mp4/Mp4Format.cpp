/*
 * Implements the mp4 recorder format. For each channel it derives a writer plan from the shared
 * recording plan and names the file by channel, start time and alarm state inside the day folder.
 * WriteChannelFiles runs the channel loop and hands each path and plan to the MP4 writer. Plans
 * pass the base limits, with route checks off, plus an AAC validation.
 */
#include "Mp4Format.h"

#include <cstdio>
#include <memory>

#include "FormatRegistry.h"
#include "PathUtil.h"

std::string Mp4Format::Description() const {
    return "MP4 recordings, one file per channel in day folders";
}

std::vector<std::string> Mp4Format::AudioCodings() const {
    return {"none", "aac"};
}

mp4rec::Mp4RecordingPlan Mp4Format::ChannelPlan(const RecordingPlan& plan, int channel) {
    mp4rec::Mp4RecordingPlan p;
    p.video = ClipOf(plan);
    // Only the low four bits of the channel are kept, so channel 17 gets tag 1.
    p.video.tag = channel & 15;
    p.video.crf = 30;
    p.frameLimit = plan.FrameCount();
    p.withAudio = plan.audio == "aac";
    p.audio.durationMs = plan.durationMs;
    p.creationTime = SystemTimeToUnixUtc(plan.start);
    p.closed = plan.closed;
    return p;
}

std::string Mp4Format::NamePattern() const {
    return "YYYY-MM-DD/CHnn_YYYYMMDD_HHMMSS.mp4, alarms ending in _A (nn: channel from 01)";
}

RecorderFormat::PlanLimits Mp4Format::Limits() const {
    PlanLimits limits;
    limits.route = false;  // no GPS in these files
    return limits;
}

std::string Mp4Format::CheckMore(const RecordingPlan& plan) const {
    // Audio settings do not depend on the channel, so validating channel 0's covers every file.
    if (plan.audio == "aac")
        return AudioEncoder::Validate(ChannelPlan(plan, 0).audio);
    return {};
}

std::string Mp4Format::FilePath(const std::string& root, const RecordingPlan& plan, int channel) {
    const SYSTEMTIME& s = plan.start;
    char name[96];
    // channel + 1 makes channel 0 CH01; the alarm suffix goes before the extension.
    std::snprintf(name, sizeof name, "CH%02d_%04u%02u%02u_%02u%02u%02u%s.mp4", channel + 1, s.wYear,
                  s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond, plan.alarm ? "_A" : "");
    return PathJoin(DayFolder(root, s), name);
}

bool Mp4Format::WriteChecked(const std::string& root, const RecordingPlan& plan,
                             std::vector<std::string>* files, std::string* error) const {
    return WriteChannelFiles(
        plan, [&](int channel) { return FilePath(root, plan, channel); },
        [&](const std::string& path, int channel, std::string* e) {
            return mp4rec::WriteMp4Recording(path, ChannelPlan(plan, channel), nullptr, e);
        },
        files, error);
}

void RegisterRecorderFormat_mp4(FormatRegistry& registry) {
    registry.Add(std::make_unique<Mp4Format>());
}
