/*
 * Plug-in for the birch container. WriteChecked turns a RecordingPlan into a BirchRecordingPlan
 * with two streams per channel, optional staggered starts, audio, the route's fixes and G-sensor
 * samples, and an alarm status code. It attaches a video source of encoded clips and passes the
 * file to WriteRecordingFile, with WriteBirchRecording as its writer. The clips are encoded first,
 * so an encoding failure returns before WriteRecordingFile is called.
 */
#include "BirchRecorderFormat.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "BirchClipSource.h"
#include "BirchWriter.h"
#include "FormatRegistry.h"
#include "GpsRoute.h"
#include "PathUtil.h"

namespace birchrec {
namespace {

constexpr uint8_t kAlarmStatusCode = 1;

BirchClipSpec ClipSpecOf(const RecordingPlan& plan) {
    BirchClipSpec spec;
    spec.channels = plan.channels;
    spec.streams = 2;
    // Clips need one channel's own frame count; with stagger, each channel still plays FrameCount
    // frames from its own start.
    spec.frames = std::max(plan.clipFrames, plan.FrameCount());
    spec.fps = plan.fps;
    // One key frame per second.
    spec.gop = plan.fps;
    spec.mainWidth = plan.width;
    spec.mainHeight = plan.height;
    return spec;
}

// The fixes and samples of the plan's route.
void AddRoute(const RecordingPlan& plan, BirchRecordingPlan* out) {
    const GpsRoute route(RecorderFormat::RouteOf(plan));
    for (const GpsFix& f : route.fixes()) {
        BirchGpsFix fix;
        fix.valid = f.valid;
        // Speed is km/h times 100, rounded; direction is whole degrees, so 359.6 rounds to 360 and
        // wraps to 0.
        fix.speedUnit = 1;
        fix.speed = static_cast<uint16_t>(std::lround(f.speedKmh * 100));
        fix.latitude = f.latitude;
        fix.longitude = f.longitude;
        fix.direction = static_cast<uint16_t>(std::lround(f.headingDeg) % 360);
        out->fixes.push_back({f.offsetUs, fix});
    }
    for (const GSensorSample& g : route.gsensor()) {
        // Each axis goes through GSensorSample::Scaled with 1024.
        out->sensors.push_back({g.offsetUs, GSensorSample::Scaled(g.x, 1024),
                                GSensorSample::Scaled(g.y, 1024),
                                GSensorSample::Scaled(g.z, 1024)});
    }
}

}  // namespace
}  // namespace birchrec

using namespace birchrec;

std::string BirchRecorderFormat::Description() const {
    return "the recorders' packet container: one R*.264 file per recording with every channel "
           "in a main and a sub-stream, in day folders";
}

std::vector<std::string> BirchRecorderFormat::AudioCodings() const {
    return {"none", "g726"};
}

std::string BirchRecorderFormat::NamePattern() const {
    return "YYYY-MM-DD/RYYYYMMDD-HHMMSS-nnn0.264, one for all channels (nnn: recording number)";
}

RecorderFormat::PlanLimits BirchRecorderFormat::Limits() const {
    PlanLimits limits;
    limits.h264Only = true;
    limits.maxChannels = 8;
    limits.stagger = true;
    return limits;
}

std::string BirchRecorderFormat::FilePath(const std::string& root, const RecordingPlan& plan) {
    return PathJoin(DayFolder(root, plan.start), RecordingName(plan.start, plan.sequence, 0));
}

bool BirchRecorderFormat::WriteChecked(const std::string& root, const RecordingPlan& plan,
                                       std::vector<std::string>* files, std::string* error) const {
    BirchRecordingPlan out;
    out.start = plan.start;
    out.channels = plan.channels;
    out.streams = 2;
    out.frames = plan.FrameCount();
    // Channel c starts c × staggerSeconds × fps frames late and keeps FrameCount frames, so the
    // recording grows by the last channel's delay. Example: 3 channels staggered 2 s at 25 fps
    // start at 0, 50 and 100, adding 100 frames.
    if (plan.staggerSeconds > 0) {
        const int step = plan.staggerSeconds * plan.fps;
        for (int c = 0; c < plan.channels; ++c)
            out.channelFirstFrame.push_back(c * step);
        out.channelFrames = plan.FrameCount();
        out.frames += (plan.channels - 1) * step;
    }
    out.fps = plan.fps;
    out.gop = plan.fps;
    out.audio = plan.audio != "none";
    // G-sensor data follows the GPS switch; there is no separate one.
    out.gps = out.gsensor = plan.gps;
    if (plan.gps)
        AddRoute(plan, &out);
    // A zero alarmCode falls back to status code 1.
    if (plan.alarm)
        out.statusCodes = {
            static_cast<uint8_t>(plan.alarmCode ? plan.alarmCode : kAlarmStatusCode)};
    out.close = plan.closed;
    out.video = ClipVideoSource(ClipSpecOf(plan), error);
    if (!out.video)
        return false;

    return WriteRecordingFile(
        plan, FilePath(root, plan),
        [&](const std::string& path, std::string* e) { return WriteBirchRecording(path, out, e); },
        files, error);
}

void RegisterRecorderFormat_larch_birch(FormatRegistry& registry) {
    registry.Add(std::make_unique<BirchRecorderFormat>());
}
