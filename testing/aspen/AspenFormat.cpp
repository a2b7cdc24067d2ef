/*
 * Implements the "aspen" recorder format. It describes itself to the registry, names each
 * channel's file under a day folder (with an alarm subfolder for alarm plans), and writes one
 * AVI-family file per channel. WriteChecked hands WriteChannelFiles a path function and a
 * per-channel writer. That writer fills an AspenRecording from the plan, using a channel-specific
 * encoded clip and one route shared by all channels, then lets AspenWriter build and save the
 * file.
 */
#include "AspenFormat.h"

#include <cstdio>
#include <memory>

#include "AspenWriter.h"
#include "FormatRegistry.h"
#include "PathUtil.h"

namespace {

ClipSpec ChannelClip(const RecordingPlan& plan, int channel) {
    ClipSpec spec = RecorderFormat::ClipOf(plan);
    // The tag keeps only the channel's low four bits, so channels 0 and 16 get the same tag. The
    // crf is fixed at 30 for every channel.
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

std::string AspenFormat::NamePattern() const {
    return "YYYY-MM-DD/CHnn_YYYYMMDD_HHMMSS.avi, alarms in YYYY-MM-DD/alarm/ (nn: channel from 01)";
}

RecorderFormat::PlanLimits AspenFormat::Limits() const {
    PlanLimits limits;
    limits.h264Only = true;
    return limits;
}

std::string AspenFormat::FilePath(const std::string& root, const RecordingPlan& plan, int channel) {
    const SYSTEMTIME& s = plan.start;
    char name[64];
    // channel + 1 gives the 01-based number in the name, and each time part is zero-padded, so a
    // start of 9:05:07 ends the name in _090507.avi.
    std::snprintf(name, sizeof name, "CH%02d_%04u%02u%02u_%02u%02u%02u.avi", channel + 1, s.wYear,
                  s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond);
    std::string folder = DayFolder(root, s);
    if (plan.alarm)
        folder = PathJoin(folder, "alarm");
    return PathJoin(folder, name);
}

bool AspenFormat::WriteChecked(const std::string& root, const RecordingPlan& plan,
                               std::vector<std::string>* files, std::string* error) const {
    // The route is built once, outside the per-channel writer, so every channel's rec.route points
    // at this one object. It must outlive the WriteChannelFiles call.
    GpsRoute route(RouteOf(plan));
    return WriteChannelFiles(
        plan, [&](int channel) { return FilePath(root, plan, channel); },
        [&](const std::string& path, int channel, std::string* e) {
            AspenRecording rec;
            rec.video = ClipEncoder::Get(ChannelClip(plan, channel), e);
            if (!rec.video)
                return false;
            rec.frameCount = plan.FrameCount();
            // The result is not checked: an unknown name leaves rec.audio at its Pcm default.
            AspenWriter::AudioFromName(plan.audio, &rec.audio);
            rec.route = plan.gps ? &route : nullptr;
            rec.start = plan.start;
            rec.channel = channel;
            rec.alarm = plan.alarm;
            rec.closed = plan.closed;
            // No map is kept; only the file and any error text matter here.
            return AspenWriter::Write(path, rec, nullptr, e);
        },
        files, error);
}

void RegisterRecorderFormat_aspen(FormatRegistry& registry) {
    registry.Add(std::make_unique<AspenFormat>());
}
