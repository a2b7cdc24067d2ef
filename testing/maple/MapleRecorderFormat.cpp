#include "MapleRecorderFormat.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "FormatRegistry.h"
#include "PathUtil.h"

namespace {

// A channel is named by one digit and a moment groups eight channels at most.
constexpr int kMaxChannels = 8;

void SetError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

}  // namespace

std::string MapleRecorderFormat::Name() const {
    return m_model == maplerec::Model::Camera ? "maple-cam" : "maple";
}

std::string MapleRecorderFormat::Description() const {
    return std::string("\".h264\" recordings of the ") +
           (m_model == maplerec::Model::Camera ? "camera" : "recorder") +
           " model, one file per channel in day folders";
}

std::vector<std::string> MapleRecorderFormat::AudioCodings() const {
    return maplerec::AudioCodings();
}

maplerec::MapleRecordingPlan MapleRecorderFormat::ChannelPlan(const RecordingPlan& plan,
                                                              int channel) const {
    maplerec::MapleRecordingPlan p = maplerec::PlanForModel(m_model);
    p.header.start = plan.start;
    p.channel = channel;
    p.codec = plan.codec;
    p.width = plan.width;
    p.height = plan.height;
    p.fps = plan.fps;
    p.frames = plan.FrameCount();
    p.gop = plan.fps;
    p.clipFrames = plan.clipFrames;
    p.gps = plan.gps;
    p.route = plan.route;
    p.audio = plan.audio;
    p.closed = plan.closed;
    return p;
}

std::string MapleRecorderFormat::Check(const RecordingPlan& plan) const {
    if (plan.codec != VideoCodec::H264)
        return "the maple formats carry H.264 video only";
    if (plan.channels < 1 || plan.channels > kMaxChannels)
        return "the maple formats take 1 to 8 channels";
    if (plan.FrameCount() < 1)
        return "recording shorter than one frame";
    if (plan.start.wYear < 2000 || plan.start.wYear > 2255)
        return "the maple formats date recordings from 2000 to 2255";
    const std::vector<std::string> codings = AudioCodings();
    if (std::find(codings.begin(), codings.end(), plan.audio) == codings.end())
        return "the maple formats have no audio coding \"" + plan.audio + "\"";
    RouteSpec route;
    if (!RouteSpec::Preset(plan.route, &route))
        return "no route \"" + plan.route + "\"";
    ClipSpec clip;
    clip.codec = plan.codec;
    clip.width = plan.width;
    clip.height = plan.height;
    clip.fps = plan.fps;
    clip.frameCount = std::max(plan.clipFrames, plan.FrameCount());
    return ClipEncoder::Validate(clip);
}

std::string MapleRecorderFormat::FilePath(const std::string& root, const RecordingPlan& plan,
                                          int channel) const {
    const SYSTEMTIME& s = plan.start;
    char day[32];
    std::snprintf(day, sizeof day, "%04u-%02u-%02u", s.wYear, s.wMonth, s.wDay);
    return PathJoin(PathJoin(root, day),
                    maplerec::MapleFileName(m_model, channel, s, plan.sequence, plan.alarm));
}

bool MapleRecorderFormat::Write(const std::string& root, const RecordingPlan& plan,
                                std::vector<std::string>* files, std::string* error) const {
    const std::string why = Check(plan);
    if (!why.empty()) {
        SetError(error, why);
        return false;
    }
    return WriteChannelFiles(
        plan, [&](int channel) { return FilePath(root, plan, channel); },
        [&](const std::string& path, int channel, std::string* e) {
            return maplerec::WriteMapleRecording(path, ChannelPlan(plan, channel), nullptr, e);
        },
        files, error);
}

void RegisterRecorderFormat_maple(FormatRegistry& registry) {
    registry.Add(std::make_unique<MapleRecorderFormat>(maplerec::Model::Recorder));
    registry.Add(std::make_unique<MapleRecorderFormat>(maplerec::Model::Camera));
}
