/*
 * Describes the larch recorder format to the format registry and turns a generic RecordingPlan
 * into an mdv recording plan. That plan names the file inside the day folder and drives the mdv
 * writer.
 */
#include "LarchFormat.h"

#include <algorithm>
#include <memory>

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
    // Low-bit channel mask: 4 channels give 0xF. The count is clamped to 0..8, so 0 channels give
    // 0.
    p.channelMask = (1u << std::clamp(plan.channels, 0, kMaxChannels)) - 1;
    p.frames = plan.FrameCount();
    if (plan.staggerSeconds > 0) {
        // Channel c starts c * step frames late: 2 s at 25 fps gives a step of 50, so channel 3
        // starts at 150. The total grows by (channels - 1) * step, so the last channel still gets
        // its full FrameCount.
        const int step = plan.staggerSeconds * plan.fps;
        for (int c = 0; c < std::clamp(plan.channels, 0, kMaxChannels); ++c)
            p.firstFrame[static_cast<size_t>(c)] = c * step;
        p.channelFrames = plan.FrameCount();
        p.frames += (std::clamp(plan.channels, 1, kMaxChannels) - 1) * step;
    }
    p.fps = plan.fps;
    // One key frame per second of video.
    p.gop = plan.fps;
    p.width = plan.width;
    p.height = plan.height;
    p.clipFrames = plan.clipFrames;
    // Audio is recorded only for "g726", and then on every recorded channel.
    p.audioMask = plan.audio == "g726" ? p.channelMask : 0;
    p.gps = plan.gps;
    // The g-sensor track follows the gps flag.
    p.gsensor = plan.gps;
    p.route = RouteOf(plan);
    p.close = plan.closed;
    return p;
}

std::string LarchFormat::NamePattern() const {
    return "YYYY-MM-DD/RYYYYMMDD-HHMMSSk00ff-mm.264, one for all channels (k: N, or E for "
           "alarms; ff: frame rate; mm: channel mask in hexadecimal)";
}

RecorderFormat::PlanLimits LarchFormat::Limits() const {
    PlanLimits limits;
    limits.h264Only = true;
    limits.maxChannels = kMaxChannels;
    limits.maxFps = kMaxFps;
    limits.stagger = true;
    return limits;
}

std::string LarchFormat::FilePath(const std::string& root, const RecordingPlan& plan) {
    // The file name comes from the mdv plan and the alarm flag, and the folder from the start day.
    return PathJoin(DayFolder(root, plan.start), mdvrec::PlanFileName(MdvPlan(plan), plan.alarm));
}

bool LarchFormat::WriteChecked(const std::string& root, const RecordingPlan& plan,
                               std::vector<std::string>* files, std::string* error) const {
    return WriteRecordingFile(
        plan, FilePath(root, plan),
        [&](const std::string& path, std::string* e) {
            return mdvrec::WriteMdvRecording(path, MdvPlan(plan), nullptr, e);
        },
        files, error);
}

void RegisterRecorderFormat_larch(FormatRegistry& registry) {
    registry.Add(std::make_unique<LarchFormat>());
}
