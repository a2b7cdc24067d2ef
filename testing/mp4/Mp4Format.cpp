#include "Mp4Format.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "FileUtil.h"
#include "FormatRegistry.h"
#include "PathUtil.h"

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

}  // namespace

std::string Mp4Format::Description() const {
    return "MP4 recordings, one file per channel in day folders";
}

std::vector<std::string> Mp4Format::AudioCodings() const {
    return {"none", "aac"};
}

mp4rec::Mp4RecordingPlan Mp4Format::ChannelPlan(const RecordingPlan& plan, int channel) {
    mp4rec::Mp4RecordingPlan p;
    p.video.codec = plan.codec;
    p.video.width = plan.width;
    p.video.height = plan.height;
    p.video.fps = plan.fps;
    p.video.frameCount = std::max(plan.clipFrames, plan.FrameCount());
    p.video.tag = channel & 15;
    p.video.crf = 30;
    p.frameLimit = plan.FrameCount();
    p.withAudio = plan.audio == "aac";
    p.audio.durationMs = plan.durationMs;
    p.creationTime = SystemTimeToUnixUtc(plan.start);
    p.closed = plan.closed;
    return p;
}

std::string Mp4Format::Check(const RecordingPlan& plan) const {
    if (plan.channels < 1 || plan.channels > 16)
        return "channels must be 1 to 16";
    if (plan.FrameCount() < 1)
        return "recording shorter than one frame";
    if (plan.audio != "none" && plan.audio != "aac")
        return "the mp4 format has no audio coding \"" + plan.audio + "\"";
    mp4rec::Mp4RecordingPlan p = ChannelPlan(plan, 0);
    std::string why = ClipEncoder::Validate(p.video);
    if (why.empty() && p.withAudio)
        why = AudioEncoder::Validate(p.audio);
    return why;
}

std::string Mp4Format::FilePath(const std::string& root, const RecordingPlan& plan, int channel) {
    const SYSTEMTIME& s = plan.start;
    char day[32], name[96];
    std::snprintf(day, sizeof day, "%04u-%02u-%02u", s.wYear, s.wMonth, s.wDay);
    std::snprintf(name, sizeof name, "CH%02d_%04u%02u%02u_%02u%02u%02u%s.mp4", channel + 1, s.wYear,
                  s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond, plan.alarm ? "_A" : "");
    return PathJoin(PathJoin(root, day), name);
}

bool Mp4Format::Write(const std::string& root, const RecordingPlan& plan,
                      std::vector<std::string>* files, std::string* error) const {
    std::string why = Check(plan);
    if (!why.empty()) {
        SetError(error, why);
        return false;
    }
    for (int c = 0; c < plan.channels; ++c) {
        const std::string path = FilePath(root, plan, c);
        if (!CreateFolderPath(PathFolder(path))) {
            SetError(error, "cannot create the folder of " + path);
            return false;
        }
        if (!mp4rec::WriteMp4Recording(path, ChannelPlan(plan, c), nullptr, error))
            return false;
        RecorderFormat::SetFileTime(path, plan.End());
        if (files)
            files->push_back(path);
    }
    return true;
}

void RegisterRecorderFormat_mp4(FormatRegistry& registry) {
    registry.Add(std::make_unique<Mp4Format>());
}
