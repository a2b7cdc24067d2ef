#pragma once

#include "MdvRecording.h"
#include "RecorderFormat.h"

// mkrec's "larch" format: one ".mdv" recording per moment holding every channel,
//   <root>/YYYY-MM-DD/RYYYYMMDD-hhmmssN00ff-MM.264
// ('E' in place of 'N' for alarm recordings, ff the frame rate, MM the channel mask), its
// modification time at the recording's end.
class LarchFormat : public RecorderFormat {
public:
    std::string Name() const override { return "larch"; }
    std::string Description() const override;
    std::vector<std::string> AudioCodings() const override;
    std::string NamePattern() const override;
    PlanLimits Limits() const override;

    static std::string FilePath(const std::string& root, const RecordingPlan& plan);
    static mdvrec::MdvRecordingPlan MdvPlan(const RecordingPlan& plan);

protected:
    bool WriteChecked(const std::string& root, const RecordingPlan& plan,
                      std::vector<std::string>* files, std::string* error) const override;
};

class FormatRegistry;
void RegisterRecorderFormat_larch(FormatRegistry& registry);
