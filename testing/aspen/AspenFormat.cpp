#include "AspenFormat.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "AspenWriter.h"
#include "FileUtil.h"
#include "FormatRegistry.h"
#include "PathUtil.h"

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

ClipSpec ClipOf(const RecordingPlan& plan, int channel) {
    ClipSpec spec;
    spec.codec = plan.codec;
    spec.width = plan.width;
    spec.height = plan.height;
    spec.fps = plan.fps;
    spec.frameCount = std::max(plan.clipFrames, plan.FrameCount());
    spec.tag = channel & 15;
    spec.crf = 30;
    return spec;
}

}  // namespace

std::string AspenFormat::Description() const {
    return "AVI-family recordings, one file per channel in day folders, alarms in alarm/";
}

std::vector<std::string> AspenFormat::AudioCodings() const {
    return {"none", "pcm", "g711a", "g711u", "aac"};
}

std::string AspenFormat::Check(const RecordingPlan& plan) const {
    if (plan.codec != VideoCodec::H264)
        return "the aspen format carries H.264 video only";
    if (plan.channels < 1 || plan.channels > 16)
        return "channels must be 1 to 16";
    if (plan.FrameCount() < 1)
        return "recording shorter than one frame";
    AspenAudio audio;
    if (!AspenWriter::AudioFromName(plan.audio, &audio)) {
        return "the aspen format has no audio coding \"" + plan.audio + "\"";
    }
    RouteSpec route;
    if (plan.gps && !RouteSpec::Preset(plan.route, &route))
        return "no route \"" + plan.route + "\"";
    std::string clip = ClipEncoder::Validate(ClipOf(plan, 0));
    return clip;
}

std::string AspenFormat::FilePath(const std::string& root, const RecordingPlan& plan, int channel) {
    const SYSTEMTIME& s = plan.start;
    char day[32], name[64];
    std::snprintf(day, sizeof day, "%04u-%02u-%02u", s.wYear, s.wMonth, s.wDay);
    std::snprintf(name, sizeof name, "CH%02d_%04u%02u%02u_%02u%02u%02u.avi", channel + 1, s.wYear,
                  s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond);
    std::string folder = PathJoin(root, day);
    if (plan.alarm)
        folder = PathJoin(folder, "alarm");
    return PathJoin(folder, name);
}

RouteSpec AspenFormat::RouteOf(const RecordingPlan& plan) {
    RouteSpec spec;
    RouteSpec::Preset(plan.route, &spec);
    spec.start = plan.start;
    spec.durationMs = plan.durationMs;
    spec.startLatitude += 0.01 * plan.sequence;
    return spec;
}

bool AspenFormat::Write(const std::string& root, const RecordingPlan& plan,
                        std::vector<std::string>* files, std::string* error) const {
    std::string why = Check(plan);
    if (!why.empty()) {
        SetError(error, why);
        return false;
    }
    GpsRoute route(RouteOf(plan));

    for (int c = 0; c < plan.channels; ++c) {
        AspenRecording rec;
        rec.video = ClipEncoder::Get(ClipOf(plan, c), error);
        if (!rec.video)
            return false;
        rec.frameCount = plan.FrameCount();
        AspenWriter::AudioFromName(plan.audio, &rec.audio);
        rec.route = plan.gps ? &route : nullptr;
        rec.start = plan.start;
        rec.channel = c;
        rec.alarm = plan.alarm;
        rec.closed = plan.closed;
        const std::string path = FilePath(root, plan, c);
        if (!CreateFolderPath(PathFolder(path))) {
            SetError(error, "cannot create the folder of " + path);
            return false;
        }
        if (!AspenWriter::Write(path, rec, nullptr, error))
            return false;
        RecorderFormat::SetFileTime(path, plan.End());
        if (files)
            files->push_back(path);
    }
    return true;
}

void RegisterRecorderFormat_aspen(FormatRegistry& registry) {
    registry.Add(std::make_unique<AspenFormat>());
}
