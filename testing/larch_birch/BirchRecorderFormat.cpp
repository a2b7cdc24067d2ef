#include "BirchRecorderFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "BirchClipSource.h"
#include "BirchWriter.h"
#include "ClipEncoder.h"
#include "FileUtil.h"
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
    spec.frames = std::max(plan.clipFrames, plan.FrameCount());
    spec.fps = plan.fps;
    spec.gop = plan.fps;
    spec.mainWidth = plan.width;
    spec.mainHeight = plan.height;
    return spec;
}

// The plan's route, each recording of a tree starting a little further north.
void AddRoute(const RecordingPlan& plan, BirchRecordingPlan* out) {
    RouteSpec spec;
    RouteSpec::Preset(plan.route, &spec);
    spec.start = plan.start;
    spec.durationMs = plan.durationMs;
    spec.startLatitude += 0.01 * plan.sequence;
    const GpsRoute route(spec);
    for (const GpsFix& f : route.fixes()) {
        BirchGpsFix fix;
        fix.valid = f.valid;
        fix.speedUnit = 1;
        fix.speed = static_cast<uint16_t>(std::lround(f.speedKmh * 100));
        fix.latitude = f.latitude;
        fix.longitude = f.longitude;
        fix.direction = static_cast<uint16_t>(std::lround(f.headingDeg) % 360);
        out->fixes.push_back({f.offsetUs, fix});
    }
    for (const GSensorSample& g : route.gsensor()) {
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

std::string BirchRecorderFormat::Check(const RecordingPlan& plan) const {
    if (plan.codec != VideoCodec::H264)
        return "the larch_birch format carries H.264 video only";
    if (plan.channels < 1 || plan.channels > 8)
        return "channels must be 1 to 8";
    if (plan.FrameCount() < 1)
        return "recording shorter than one frame";
    if (plan.audio != "none" && plan.audio != "g726")
        return "the larch_birch format has no audio coding \"" + plan.audio + "\"";
    RouteSpec route;
    if (plan.gps && !RouteSpec::Preset(plan.route, &route))
        return "no route \"" + plan.route + "\"";
    ClipSpec clip;
    clip.width = plan.width;
    clip.height = plan.height;
    clip.fps = plan.fps;
    return ClipEncoder::Validate(clip);
}

std::string BirchRecorderFormat::FilePath(const std::string& root, const RecordingPlan& plan) {
    const SYSTEMTIME& s = plan.start;
    char day[32];
    std::snprintf(day, sizeof day, "%04u-%02u-%02u", s.wYear, s.wMonth, s.wDay);
    return PathJoin(PathJoin(root, day), RecordingName(s, plan.sequence, 0));
}

bool BirchRecorderFormat::Write(const std::string& root, const RecordingPlan& plan,
                                std::vector<std::string>* files, std::string* error) const {
    const std::string why = Check(plan);
    if (!why.empty()) {
        if (error)
            *error = why;
        return false;
    }
    BirchRecordingPlan out;
    out.start = plan.start;
    out.channels = plan.channels;
    out.streams = 2;
    out.frames = plan.FrameCount();
    out.fps = plan.fps;
    out.gop = plan.fps;
    out.audio = plan.audio != "none";
    out.gps = out.gsensor = plan.gps;
    if (plan.gps)
        AddRoute(plan, &out);
    if (plan.alarm)
        out.statusCodes = {kAlarmStatusCode};
    out.close = plan.closed;
    out.video = ClipVideoSource(ClipSpecOf(plan), error);
    if (!out.video)
        return false;

    const std::string path = FilePath(root, plan);
    if (!CreateFolderPath(PathFolder(path))) {
        if (error)
            *error = "cannot create the folder of " + path;
        return false;
    }
    if (!WriteBirchRecording(path, out, error))
        return false;
    RecorderFormat::SetFileTime(path, plan.End());
    if (files)
        files->push_back(path);
    return true;
}

void RegisterRecorderFormat_larch_birch(FormatRegistry& registry) {
    registry.Add(std::make_unique<BirchRecorderFormat>());
}
