#pragma once

#include <string>
#include <vector>

#include "RecorderFormat.h"

// mkrec's "larch_birch" format: one container file per recording moment holding every
// channel (up to eight) in a main stream of the plan's size and a 176x144 sub-stream,
//   <root>/YYYY-MM-DD/RYYYYMMDD-HHMMSS-sss0.264
// (sss the recording's number in the tree), its modification time at the recording's end.
// Alarm recordings carry a status packet with code 1; audio is G.726 voice frames.
class BirchRecorderFormat : public RecorderFormat {
public:
    std::string Name() const override { return "larch_birch"; }
    std::string Description() const override;
    std::vector<std::string> AudioCodings() const override;
    std::string NamePattern() const override;
    PlanLimits Limits() const override;

    // The path a plan is written to.
    static std::string FilePath(const std::string& root, const RecordingPlan& plan);

protected:
    bool WriteChecked(const std::string& root, const RecordingPlan& plan,
                      std::vector<std::string>* files, std::string* error) const override;
};

class FormatRegistry;
void RegisterRecorderFormat_larch_birch(FormatRegistry& registry);
