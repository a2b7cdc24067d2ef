#pragma once

#include <string>

#include "Mp4Writer.h"
#include "RecorderFormat.h"

// mkrec's "mp4" format: one MP4 file per channel (H.264 or HEVC, AAC or no sound),
//   <root>/YYYY-MM-DD/CHnn_YYYYMMDD_HHMMSS.mp4     normal recordings
//   <root>/YYYY-MM-DD/CHnn_YYYYMMDD_HHMMSS_A.mp4   alarm recordings
// (nn counts channels from 01). The movie's creation time is the recording's start as a
// wall-clock time; each file's modification time is the recording's end.
class Mp4Format : public RecorderFormat {
public:
    std::string Name() const override { return "mp4"; }
    std::string Description() const override;
    std::vector<std::string> AudioCodings() const override;
    std::string NamePattern() const override;
    PlanLimits Limits() const override;

    static std::string FilePath(const std::string& root, const RecordingPlan& plan, int channel);
    // The writer's plan for one channel of a recording moment.
    static mp4rec::Mp4RecordingPlan ChannelPlan(const RecordingPlan& plan, int channel);

protected:
    bool WriteChecked(const std::string& root, const RecordingPlan& plan,
                      std::vector<std::string>* files, std::string* error) const override;
    std::string CheckMore(const RecordingPlan& plan) const override;
};

class FormatRegistry;
void RegisterRecorderFormat_mp4(FormatRegistry& registry);
