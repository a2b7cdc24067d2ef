#pragma once

#include "MapleRecordingMaker.h"
#include "RecorderFormat.h"

// mkrec's ".h264" formats, one per recorder model: "maple" (the recorder) and "maple-cam"
// (the camera). One file per channel in day folders,
//   <root>/YYYY-MM-DD/RDR-0c-hhmmss-nnnnnn-000a00.h264   normal recordings
//   <root>/YYYY-MM-DD/RDR-0c-hhmmss-nnnnnn-000a10.h264   alarm recordings
// (c counts channels from 1, nnnnnn numbers the recordings; "CAM" for the camera), each
// file's modification time at the recording's end. The names hold the time of day only;
// the date is in each file's header.
class MapleRecorderFormat : public RecorderFormat {
public:
    explicit MapleRecorderFormat(maplerec::Model model) : m_model(model) {}

    std::string Name() const override;
    std::string Description() const override;
    std::vector<std::string> AudioCodings() const override;
    std::string NamePattern() const override;
    PlanLimits Limits() const override;

    std::string FilePath(const std::string& root, const RecordingPlan& plan, int channel) const;
    // The writer's plan for one channel of a recording moment.
    maplerec::MapleRecordingPlan ChannelPlan(const RecordingPlan& plan, int channel) const;

protected:
    bool WriteChecked(const std::string& root, const RecordingPlan& plan,
                      std::vector<std::string>* files, std::string* error) const override;
    std::string CheckMore(const RecordingPlan& plan) const override;

private:
    maplerec::Model m_model;
};

class FormatRegistry;
void RegisterRecorderFormat_maple(FormatRegistry& registry);
