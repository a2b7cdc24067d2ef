/*
 * Fits the .grec recorder into the test framework: a plan for the whole recording becomes one
 * grecrec plan and one file per channel, placed in the day folder of the plan's start.
 * WriteChecked hands WriteChannelFiles two callbacks, one naming each channel's file through
 * FilePath and one writing it through WriteGrecRecording with the ChannelPlan for that channel.
 */
#include "CedarFormat.h"

#include <memory>

#include "FormatRegistry.h"
#include "PathUtil.h"

namespace {

// The codings offered by name, with the audio code each is stored under. The voice codings
// are those the engine picks the same decoder for by type and by frame.
struct NamedCoding {
    const char* name;
    uint32_t code;
};
// The order here sets the listing order after "none".
constexpr NamedCoding kCodings[] = {
    {"g711a", 17}, {"g711u", 18}, {"aac", 12}, {"g726", 4}, {"g726le", 1}, {"adpcm", 16},
};

}  // namespace

std::string CedarFormat::Description() const {
    return ".grec recordings, one file per channel in day folders";
}

std::vector<std::string> CedarFormat::AudioCodings() const {
    std::vector<std::string> names{"none"};
    for (const NamedCoding& c : kCodings)
        names.push_back(c.name);
    return names;
}

uint32_t CedarFormat::AudioCode(const std::string& coding) {
    for (const NamedCoding& c : kCodings) {
        if (coding == c.name)
            return c.code;
    }
    // An unknown name, including "none", maps to 0.
    return 0;
}

grecrec::GrecRecordingPlan CedarFormat::ChannelPlan(const RecordingPlan& plan, int channel) {
    grecrec::GrecRecordingPlan p;
    p.header.start = plan.ChannelStart(channel);
    p.codec = plan.codec;
    p.width = plan.width;
    p.height = plan.height;
    p.fps = plan.fps;
    p.frames = plan.FrameCount();
    p.clipFrames = plan.clipFrames;
    // One key frame per gop frames, so at 25 fps there is one per 25 pictures.
    p.gop = plan.fps;
    // Keeps the low four bits: channel 17 gives 1.
    p.tag = channel & 15;
    p.index = plan.closed;
    p.gps = plan.gps;
    p.gsensor = plan.gps;
    p.gpsForm = grecrec::GpsForm::Kind;
    p.audioCode = AudioCode(plan.audio);
    p.toneHz = plan.ToneHz(channel);
    RouteSpec::Preset(plan.route, &p.route);
    return p;
}

std::string CedarFormat::NamePattern() const {
    return "YYYY-MM-DD/<unit>-YYMMDD-HHMMSS-000000-00rk0c00.grec, one per channel (r: frame "
           "rate below 10, else 0; k: 2 for alarms; c: channel from 1)";
}

RecorderFormat::PlanLimits CedarFormat::Limits() const {
    PlanLimits limits;
    limits.stagger = true;
    limits.channelTones = true;
    return limits;
}

std::string CedarFormat::FilePath(const std::string& root, const RecordingPlan& plan, int channel) {
    // fps 5 gives digit 5, and fps 25 gives 0.
    const int rateDigit = plan.fps < 10 ? plan.fps : 0;
    return PathJoin(
        DayFolder(root, plan.start),
        grecrec::GrecFileName(plan.ChannelStart(channel), channel, plan.alarm, rateDigit));
}

bool CedarFormat::WriteChecked(const std::string& root, const RecordingPlan& plan,
                               std::vector<std::string>* files, std::string* error) const {
    return WriteChannelFiles(
        plan, [&](int channel) { return FilePath(root, plan, channel); },
        [&](const std::string& path, int channel, std::string* e) {
            return grecrec::WriteGrecRecording(path, ChannelPlan(plan, channel), nullptr, e);
        },
        files, error);
}

void RegisterRecorderFormat_cedar(FormatRegistry& registry) {
    registry.Add(std::make_unique<CedarFormat>());
}
