#pragma once

// CGPSExport: the GPS export dialog. It exports the GPS and G-sensor data of one recording
// over the chosen span to text (GPS or sensor), KML, or a workbook (only when the workbook
// layer is there), all checked channels into one file or one after another, into the GPS
// data folder of the settings. The work is CGpsExportJob's; the dialog shows its steps.

#include "DlgExportBase.h"
#include "GpsExportJob.h"
#include "PrivateMessages.h"

class CGPSExport : public CDlgExportBase {
    Q_OBJECT
public:
    // `calls`: the export library (tests bind another copy of it).
    explicit CGPSExport(QWidget* parent = nullptr, GpsExportCalls calls = LinkedGpsExportCalls());
    ~CGPSExport() override;

    // The recording, and the name block of the plug-in that reads it (null: every plug-in in
    // turn). Ignored while an export runs.
    void SetFileGroup(const FileGroupRecord& group, const char* pluginKey = nullptr);
    // Stops a running export; a workbook that could not be completed is reported.
    void StopExport();
    bool IsExporting() const { return m_job.IsRunning(); }
    const CGpsExportJob& Job() const { return m_job; }
    uintptr_t ReceiverId() const { return m_messages.Id(); }

protected:
    void OnStartStop() override;
    bool IsBusy() const override { return IsExporting(); }
    void StopJob() override { StopExport(); }
    QString OutputFolder(bool create) const override;
    void StoreOutputFolder(const QString& folder) override;

private:
    void OnMessage(CMessageEvent& message);
    // Shows what the job asks for after a call.
    void Apply(const CGpsExportJob::Step& step);

    CMessageReceiver m_messages;
    CGpsExportJob m_job;  // after the receiver: stopped while its receiver still exists
};
