#include "CedarFormat.h"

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

// The codings offered by name, with the audio code each is stored under. The voice codings
// are those the engine picks the same decoder for by type and by frame.
struct NamedCoding {
    const char* name;
    uint32_t code;
};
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
    return 0;
}

grecrec::GrecRecordingPlan CedarFormat::ChannelPlan(const RecordingPlan& plan, int channel) {
    grecrec::GrecRecordingPlan p;
    p.header.start = plan.start;
    p.codec = plan.codec;
    p.width = plan.width;
    p.height = plan.height;
    p.fps = plan.fps;
    p.frames = plan.FrameCount();
    p.clipFrames = plan.clipFrames;
    p.gop = plan.fps;
    p.tag = channel & 15;
    p.index = plan.closed;
    p.gps = plan.gps;
    p.gsensor = plan.gps;
    p.gpsForm = grecrec::GpsForm::Kind;
    p.audioCode = AudioCode(plan.audio);
    RouteSpec::Preset(plan.route, &p.route);
    return p;
}

std::string CedarFormat::Check(const RecordingPlan& plan) const {
    if (plan.channels < 1 || plan.channels > 16)
        return "channels must be 1 to 16";
    if (plan.FrameCount() < 1)
        return "recording shorter than one frame";
    const std::vector<std::string> codings = AudioCodings();
    if (std::find(codings.begin(), codings.end(), plan.audio) == codings.end())
        return "the cedar format has no audio coding \"" + plan.audio + "\"";
    RouteSpec route;
    if (plan.gps && !RouteSpec::Preset(plan.route, &route))
        return "no route \"" + plan.route + "\"";
    ClipSpec clip;
    clip.codec = plan.codec;
    clip.width = plan.width;
    clip.height = plan.height;
    clip.fps = plan.fps;
    clip.frameCount = std::max(plan.clipFrames, plan.FrameCount());
    return ClipEncoder::Validate(clip);
}

std::string CedarFormat::FilePath(const std::string& root, const RecordingPlan& plan, int channel) {
    const SYSTEMTIME& s = plan.start;
    char day[32];
    std::snprintf(day, sizeof day, "%04u-%02u-%02u", s.wYear, s.wMonth, s.wDay);
    const int rateDigit = plan.fps < 10 ? plan.fps : 0;
    return PathJoin(PathJoin(root, day),
                    grecrec::GrecFileName(plan.start, channel, plan.alarm, rateDigit));
}

bool CedarFormat::Write(const std::string& root, const RecordingPlan& plan,
                        std::vector<std::string>* files, std::string* error) const {
    const std::string why = Check(plan);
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
        if (!grecrec::WriteGrecRecording(path, ChannelPlan(plan, c), nullptr, error))
            return false;
        RecorderFormat::SetFileTime(path, plan.End());
        if (files)
            files->push_back(path);
    }
    return true;
}

void RegisterRecorderFormat_cedar(FormatRegistry& registry) {
    registry.Add(std::make_unique<CedarFormat>());
}
