/*
 * Exposes the maple recording maker as two registered recorder formats, one per model, whose
 * names, descriptions and file-name patterns differ only by model. A plan first passes Limits and
 * CheckMore. WriteChecked then lets WriteChannelFiles walk the channels, asking FilePath for each
 * file's place and writing each file from the per-channel plan that ChannelPlan derives from the
 * moment's plan.
 */
#include "MapleRecorderFormat.h"

#include <memory>

#include "FormatRegistry.h"
#include "PathUtil.h"

namespace {

// A channel is named by one digit and a moment groups eight channels at most.
constexpr int kMaxChannels = 8;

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

// Starts from the model's defaults, which keep its record size, fraction digits and header text,
// and takes everything else from the moment's plan. Each channel gets its own start from
// ChannelStart, and the key-frame distance equals the frame rate, so 25 fps gives a key frame
// every 25 frames, one per second.
maplerec::MapleRecordingPlan MapleRecorderFormat::ChannelPlan(const RecordingPlan& plan,
                                                              int channel) const {
    maplerec::MapleRecordingPlan p = maplerec::PlanForModel(m_model);
    p.header.start = plan.ChannelStart(channel);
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

std::string MapleRecorderFormat::NamePattern() const {
    return std::string("YYYY-MM-DD/") + (m_model == maplerec::Model::Camera ? "CAM" : "RDR") +
           "-0c-HHMMSS-nnnnnn-000a00.h264, one per channel (c: channel from 1, nnnnnn: "
           "recording number; alarms end in 10)";
}

RecorderFormat::PlanLimits MapleRecorderFormat::Limits() const {
    PlanLimits limits;
    limits.h264Only = true;
    limits.maxChannels = kMaxChannels;
    // The writer follows the route also when the plan has no GPS: checked in any case.
    limits.route = false;
    limits.stagger = true;
    return limits;
}

std::string MapleRecorderFormat::CheckMore(const RecordingPlan& plan) const {
    if (plan.start.wYear < 2000 || plan.start.wYear > 2255)
        return "the maple formats date recordings from 2000 to 2255";
    RouteSpec route;
    if (!RouteSpec::Preset(plan.route, &route))
        return "no route \"" + plan.route + "\"";
    return {};
}

std::string MapleRecorderFormat::FilePath(const std::string& root, const RecordingPlan& plan,
                                          int channel) const {
    // The day folder follows the moment's start, while the name's time of day follows the
    // channel's own start.
    return PathJoin(DayFolder(root, plan.start),
                    maplerec::MapleFileName(m_model, channel, plan.ChannelStart(channel),
                                            plan.sequence, plan.alarm));
}

bool MapleRecorderFormat::WriteChecked(const std::string& root, const RecordingPlan& plan,
                                       std::vector<std::string>* files, std::string* error) const {
    return WriteChannelFiles(
        plan, [&](int channel) { return FilePath(root, plan, channel); },
        [&](const std::string& path, int channel, std::string* e) {
            // The per-channel plan is rebuilt here each time WriteChannelFiles calls back for a
            // channel.
            return maplerec::WriteMapleRecording(path, ChannelPlan(plan, channel), nullptr, e);
        },
        files, error);
}

void RegisterRecorderFormat_maple(FormatRegistry& registry) {
    registry.Add(std::make_unique<MapleRecorderFormat>(maplerec::Model::Recorder));
    registry.Add(std::make_unique<MapleRecorderFormat>(maplerec::Model::Camera));
}
