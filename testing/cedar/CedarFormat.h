#pragma once

#include <string>
#include <vector>

#include "GrecRecording.h"
#include "RecorderFormat.h"

// mkrec's "cedar" format: one ".grec" file per channel in day folders,
//   <root>/YYYY-MM-DD/MDVR01-YYMMDD-hhmmss-000000-00<r><e>0<c>00.grec
// with <c> the channel counted from 1, <e> 2 for an alarm recording and 0 otherwise, and <r>
// the frame rate when it is one digit, else 0. GPS fixes and G-sensor samples go into kind
// records (header form 14); a recording left as after a power loss has no index.
class CedarFormat : public RecorderFormat {
public:
    std::string Name() const override { return "cedar"; }
    std::string Description() const override;
    std::vector<std::string> AudioCodings() const override;
    std::string NamePattern() const override;
    PlanLimits Limits() const override;

    static std::string FilePath(const std::string& root, const RecordingPlan& plan, int channel);
    // The writer's plan for one channel of a recording moment.
    static grecrec::GrecRecordingPlan ChannelPlan(const RecordingPlan& plan, int channel);
    // The header's audio code for one of AudioCodings(); 0 for "none" or an unknown name.
    static uint32_t AudioCode(const std::string& coding);

protected:
    bool WriteChecked(const std::string& root, const RecordingPlan& plan,
                      std::vector<std::string>* files, std::string* error) const override;
};

class FormatRegistry;
void RegisterRecorderFormat_cedar(FormatRegistry& registry);
