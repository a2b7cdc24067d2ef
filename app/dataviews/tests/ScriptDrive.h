#pragma once

// The GPS export tests' recordings: script recordings (read by the test plug-in) with a key
// frame and a block holding a fix and a G-sensor sample every second, and their file groups.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AVFileRecords.h"
#include "FormatRegistry.h"
#include "RecordingPlan.h"
#include "ScriptRecording.h"

namespace scriptdrive {

// `seconds` of blocks at `path`, each read with `flags`; `openResult` 2 wants a password.
inline bool Write(const std::string& path, int seconds, uint32_t flags = 0,
                  int32_t openResult = 0) {
    scriptrec::ScriptRecording rec;
    rec.durationMs = seconds * 1000;
    rec.openResult = openResult;
    for (int s = 0; s < seconds; ++s) {
        rec.AddVideo(s * 1000, true);
        rec.AddBlock(s * 1000,
                     scriptrec::GpsGSensorBlock(scriptrec::Fix(114 + s * 0.0001, 22.5),
                                                scriptrec::Sample(s, -s, 1000)),
                     flags);
    }
    return scriptrec::Write(path, rec);
}

// The group of the paths (channels 0, 1, ...), starting when script recordings start.
inline FileGroupRecord Group(const std::vector<std::string>& paths, int durationMs) {
    FileGroupRecord group{};
    for (size_t i = 0; i < paths.size() && i < AV_MAX_GROUP_FILES; ++i) {
        std::strncpy(group.paths[i], paths[i].c_str(), AV_PATH_SIZE - 1);
        group.channels[i] = static_cast<int32_t>(i);
    }
    group.count = static_cast<int32_t>(std::min<size_t>(paths.size(), AV_MAX_GROUP_FILES));
    group.start = scriptrec::ScriptRecording().start;
    group.durationMs = durationMs;
    return group;
}

// Two QCIF channels of ten seconds without sound on the south-west route, as the AVI-family
// recorder writes them below `folder`.
inline RecordingPlan AspenPlan() {
    RecordingPlan plan;
    plan.channels = 2;
    plan.durationMs = 10000;
    plan.width = 176;
    plan.height = 144;
    plan.audio = "none";
    plan.route = "south-west";
    return plan;
}
inline bool WriteAspen(const std::string& folder, const RecordingPlan& plan,
                       std::vector<std::string>* files, std::string* error) {
    FormatRegistry registry;
    RegisterAllRecorderFormats(registry);
    const RecorderFormat* format = registry.Find("aspen");
    if (!format) {
        *error = "no AVI-family writer";
        return false;
    }
    return format->Write(folder, plan, files, error);
}

}  // namespace scriptdrive
