#pragma once

// What the GPS export dialog drives, without any window: the file group, the checks, the
// exports one after another (all channels in one file, or one channel at a time), the
// workbook written on the export library's thread, and the notifications that come back.
//
// The export library's callbacks run on its thread and only post WM_CONVERT_NOTIFY to the
// dialog's receiver: wParam one of the kNotify codes, lParam the run number (high 32 bits)
// and a value (low 32 bits). Every export gets a new run number, so a notification of an
// earlier export is recognised and ignored.

#include <QDateTime>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "AVFileRecords.h"
#include "GpsExportCalls.h"
#include "GpsExportPlan.h"

class CDatabase;
class CMessageEvent;

class CGpsExportJob {
public:
    // The types of the dialog's list, in its order.
    enum Type { kTypeGpsText = 0, kTypeSensorText = 1, kTypeKml = 2, kTypeWorkbook = 3 };

    // WM_CONVERT_NOTIFY codes.
    enum Notify : uintptr_t {
        kNotifyProgress = 0,   // value: percent of the span done
        kNotifyEnded = 1,      // value: the library's result
        kNotifyRowFailed = 2,  // a workbook row could not be written
    };

    // Texts (language numbers) the dialog shows.
    enum Text {
        kTextNone = 0,
        kTextOpenFailed = 11081,
        kTextFinished = 11082,
        kTextNoChannel = gpsexport::kCheckNoChannel,
        kTextBadSpan = gpsexport::kCheckBadSpan,
        kTextFailed = 11094,
        kTextPathTooLong = 92701,
        kTextNoFolder = 92702,
        kTextPassword = 92703,
        kTextWriteFailed = 92704,   // the export failed on its way; no file was kept
        kTextStoppedHolds = 92705,  // the note beside a stopped export's file
    };

    // What the dialog does after a call: show `text` (0: none) followed by `detail` on a line
    // of its own, set the progress bar (-1: leave it), show `outputPath` in its output field
    // (empty: leave it) with `note` beside it. A `failure` is shown with the warning sign and
    // empties the output field unless the step names a file that was kept.
    struct Step {
        Step() = default;
        explicit Step(int textNumber, int progressValue = -1, QString path = QString())
            : text(textNumber), progress(progressValue), outputPath(std::move(path)) {}
        int text = kTextNone;
        int progress = -1;
        QString outputPath;
        QString detail;
        int note = kTextNone;  // language number
        bool failure = false;
    };

    // `receiver`: the dialog's message receiver id.
    explicit CGpsExportJob(uintptr_t receiver, GpsExportCalls calls = LinkedGpsExportCalls());
    ~CGpsExportJob();
    CGpsExportJob(const CGpsExportJob&) = delete;
    CGpsExportJob& operator=(const CGpsExportJob&) = delete;

    // The recording and the plug-in that reads it (its name block); false, and nothing
    // changed, while an export runs.
    bool SetFileGroup(const FileGroupRecord& group, const char* pluginKey);
    const FileGroupRecord& FileGroup() const { return *m_group; }

    // Checks and starts: `checkedRows` are list rows (indices into the group's paths);
    // `allInOne` exports them into one file, else one after another.
    Step Start(const std::vector<int>& checkedRows, bool allInOne, Type type,
               const QDateTime& start, const QDateTime& end, const QString& gpsFolder);
    // Stops the running export and closes its files (the dialog's stop, close and destroy).
    // The step tells when the workbook could not be completed.
    Step Stop();
    // A WM_CONVERT_NOTIFY message.
    Step OnNotify(const CMessageEvent& message);

    bool IsRunning() const { return m_handle != 0; }
    uint32_t RunNumber() const { return m_run; }
    // lParam of a notification, and back.
    static intptr_t NotifyParam(uint32_t run, uint32_t value);
    static uint32_t NotifyRun(intptr_t lParam);
    static uint32_t NotifyValue(intptr_t lParam);

private:
    struct RunState;
    static void OnFrame(int32_t channel, const FrameInfoBlock* block, int32_t length, uint64_t time,
                        void* user);
    static void OnEnd(int32_t result, void* user);

    // Exports the rows into one file; a step with a text when it did not start.
    Step Export(const std::vector<int>& rows);
    // Stops and closes the library's export and the workbook; false when either failed. The
    // file of a `stopped` export is kept under its partial name, which `kept` receives.
    bool Finish(bool stopped = false, QString* kept = nullptr);
    // A failure of the export: what failed and why, as the library of `handle` (0: none)
    // says, else the output `file`.
    Step Failed(int text, GPSEXPORT_HANDLE handle, const QString& file) const;

    uintptr_t m_receiver;
    GpsExportCalls m_calls;
    std::unique_ptr<FileGroupRecord> m_group;
    char m_key[GPSEXPORT_KEY_SIZE] = {};
    std::vector<int> m_queue;  // rows still to export one at a time
    bool m_allInOne = true;
    Type m_type = kTypeGpsText;
    gpsexport::SpanMs m_span;
    QString m_gpsFolder;
    QString m_output;  // the running export's output file
    QString m_why;     // why the workbook of the last export failed, as its layer says
    GPSEXPORT_HANDLE m_handle = 0;
    uint32_t m_run = 0;
    std::shared_ptr<RunState> m_state;  // what the callbacks of the running export use
};
