#pragma once

#include "RecorderFormat.h"

// mkrec's "aspen" format: one AVI-family file per channel,
//   <root>/YYYY-MM-DD/CHnn_YYYYMMDD_HHMMSS.avi        normal recordings
//   <root>/YYYY-MM-DD/alarm/CHnn_YYYYMMDD_HHMMSS.avi  alarm recordings
// (nn counts channels from 01), each file's modification time at the recording's end.
class AspenFormat : public RecorderFormat {
public:
    std::string Name() const override { return "aspen"; }
    std::string Description() const override;
    std::vector<std::string> AudioCodings() const override;
    std::string NamePattern() const override;
    PlanLimits Limits() const override;

    // The path a plan's channel is written to.
    static std::string FilePath(const std::string& root, const RecordingPlan& plan, int channel);

protected:
    bool WriteChecked(const std::string& root, const RecordingPlan& plan,
                      std::vector<std::string>* files, std::string* error) const override;
};

class FormatRegistry;
void RegisterRecorderFormat_aspen(FormatRegistry& registry);
