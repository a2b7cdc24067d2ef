#include "LarchFormat.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "FileUtil.h"
#include "FormatRegistry.h"
#include "PathUtil.h"

namespace {

// The name holds the frame rate in two digits and the channels in an 8-bit mask.
constexpr int kMaxChannels = 8;
constexpr int kMaxFps = 30;

}  // namespace

std::string LarchFormat::Description() const {
    return "\".mdv\" recordings (\"h264/g711\"), one file per moment for every channel, in day "
           "folders";
}

std::vector<std::string> LarchFormat::AudioCodings() const {
    return {"none", "g726"};
}

mdvrec::MdvRecordingPlan LarchFormat::MdvPlan(const RecordingPlan& plan) {
    mdvrec::MdvRecordingPlan p;
    p.start = plan.start;
    p.channelMask = (1u << std::clamp(plan.channels, 0, kMaxChannels)) - 1;
    p.frames = plan.FrameCount();
    p.fps = plan.fps;
    p.gop = plan.fps;
    p.width = plan.width;
    p.height = plan.height;
    p.clipFrames = plan.clipFrames;
    p.audioMask = plan.audio == "g726" ? p.channelMask : 0;
    p.gps = plan.gps;
    p.gsensor = plan.gps;
    RouteSpec::Preset(plan.route, &p.route);
    p.route.startLatitude += 0.01 * plan.sequence;
    p.close = plan.closed;
    return p;
}

std::string LarchFormat::Check(const RecordingPlan& plan) const {
    if (plan.codec != VideoCodec::H264)
        return "the larch format carries H.264 video only";
    if (plan.channels < 1 || plan.channels > kMaxChannels)
        return "channels must be 1 to 8";
    if (plan.fps < 1 || plan.fps > kMaxFps)
        return "the larch format's names hold frame rates of 1 to 30";
    if (plan.FrameCount() < 1)
        return "recording shorter than one frame";
    if (plan.audio != "none" && plan.audio != "g726")
        return "the larch format has no audio coding \"" + plan.audio + "\"";
    RouteSpec route;
    if (plan.gps && !RouteSpec::Preset(plan.route, &route))
        return "no route \"" + plan.route + "\"";
    ClipSpec clip;
    clip.width = plan.width;
    clip.height = plan.height;
    clip.fps = plan.fps;
    clip.frameCount = plan.FrameCount();
    return ClipEncoder::Validate(clip);
}

std::string LarchFormat::FilePath(const std::string& root, const RecordingPlan& plan) {
    const SYSTEMTIME& s = plan.start;
    char day[32];
    std::snprintf(day, sizeof day, "%04u-%02u-%02u", s.wYear, s.wMonth, s.wDay);
    return PathJoin(PathJoin(root, day), mdvrec::PlanFileName(MdvPlan(plan), plan.alarm));
}

bool LarchFormat::Write(const std::string& root, const RecordingPlan& plan,
                        std::vector<std::string>* files, std::string* error) const {
    const std::string why = Check(plan);
    if (!why.empty()) {
        if (error)
            *error = why;
        return false;
    }
    const std::string path = FilePath(root, plan);
    if (!CreateFolderPath(PathFolder(path))) {
        if (error)
            *error = "cannot create the folder of " + path;
        return false;
    }
    if (!mdvrec::WriteMdvRecording(path, MdvPlan(plan), nullptr, error))
        return false;
    RecorderFormat::SetFileTime(path, plan.End());
    if (files)
        files->push_back(path);
    return true;
}

void RegisterRecorderFormat_larch(FormatRegistry& registry) {
    registry.Add(std::make_unique<LarchFormat>());
}
