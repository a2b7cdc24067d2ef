/*
 * Runs GPS exports through a table of export-library calls. Start checks the rows and the span,
 * then either exports all rows at once or queues them and exports the first. Export opens the
 * library file, names the output, opens a workbook when that type is chosen, hooks OnFrame and
 * OnEnd to a fresh RunState and starts the library. The callbacks run on the library's thread and
 * only post WM_CONVERT_NOTIFY tagged with the run number. OnNotify, on the receiver's side,
 * matches that run, reports progress, and on the end or a row failure calls Finish and starts the
 * next queued row; Stop clears the queue and finishes with the partial file kept.
 */
#include "GpsExportJob.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "Database.h"
#include "ExcelExport.h"
#include "FileUtil.h"
#include "LogWriter.h"
#include "NewFile.h"
#include "PrivateMessages.h"
#include "TextConvert.h"

// What the callbacks of one export use. It lives until the export was stopped; when the
// library could not stop a callback, it (and the workbook being written) is kept for good.
struct CGpsExportJob::RunState {
    // Copies of the job's receiver and run number: the callbacks post with these alone and never
    // read the job itself.
    uintptr_t receiver = 0;
    uint32_t run = 0;
    // The export span in ms from the file's start; spanMs is at least 1 so the percent division in
    // OnFrame never divides by zero.
    int startMs = 0;
    int spanMs = 1;
    int lastPercent = 0;  // used on the library's thread only
    // The workbook the rows go into; null for the library's own output types. Finish closes it,
    // unless the state is parked for good.
    std::unique_ptr<CDatabase> database;
    QString rowWhy;  // why a row failed: written before rowFailed is set, read after
    // Set by OnFrame at the first row that fails; from then on OnFrame writes nothing, and Finish
    // reads it to report rowWhy.
    std::atomic<bool> rowFailed{false};
};

namespace {

// Library output types of the dialog's text and KML types.
constexpr int32_t kLibraryTypes[] = {GPSEXPORT_TYPE_GPS_TEXT, GPSEXPORT_TYPE_SENSOR_TEXT,
                                     GPSEXPORT_TYPE_KML};
// Workbook names tried before giving up.
constexpr int kMaxWorkbookTries = 10000;

}  // namespace

CGpsExportJob::CGpsExportJob(uintptr_t receiver, GpsExportCalls calls)
    : m_receiver(receiver), m_calls(calls), m_group(std::make_unique<FileGroupRecord>()) {
    // Zeroed so the group reads as empty until SetFileGroup copies one in; with a count of 0,
    // Start keeps no rows and the check answers no channel.
    std::memset(m_group.get(), 0, sizeof *m_group);
}

CGpsExportJob::~CGpsExportJob() {
    // Finishes without a stop: a running export is stopped and closed, and its file gets no
    // partial name.
    Finish();
}

intptr_t CGpsExportJob::NotifyParam(uint32_t run, uint32_t value) {
    // Run in the high 32 bits, value in the low 32: run 3 with value 42 gives 3 x 2^32 + 42 =
    // 12884901930.
    return static_cast<intptr_t>((static_cast<uint64_t>(run) << 32) | value);
}

uint32_t CGpsExportJob::NotifyRun(intptr_t lParam) {
    // The cast to uint64_t comes before the shift, so a negative lParam shifts as unsigned and is
    // not sign-extended.
    return static_cast<uint32_t>(static_cast<uint64_t>(lParam) >> 32);
}

uint32_t CGpsExportJob::NotifyValue(intptr_t lParam) {
    return static_cast<uint32_t>(static_cast<uint64_t>(lParam));
}

bool CGpsExportJob::SetFileGroup(const FileGroupRecord& group, const char* pluginKey) {
    // Refused while running, since Export reads m_group and m_key. The key is cleared first and
    // copied with one byte to spare, so a long key stays zero-terminated and a null key leaves it
    // empty.
    if (IsRunning())
        return false;
    *m_group = group;
    std::memset(m_key, 0, sizeof m_key);
    if (pluginKey)
        std::strncpy(m_key, pluginKey, sizeof m_key - 1);
    return true;
}

CGpsExportJob::Step CGpsExportJob::Start(const std::vector<int>& checkedRows, bool allInOne,
                                         Type type, const QDateTime& start, const QDateTime& end,
                                         const QString& gpsFolder) {
    // A second Start while running returns an empty step: nothing is shown and nothing changes.
    if (IsRunning())
        return Step{};
    // Keeps only rows inside the group's count, capped at AV_MAX_GROUP_FILES; out-of-range rows
    // are dropped without a word, duplicates are kept, and an empty result fails the check as no
    // channel.
    std::vector<int> rows;
    for (int row : checkedRows) {
        if (row >= 0 && row < std::min(m_group->count, AV_MAX_GROUP_FILES))
            rows.push_back(row);
    }
    const gpsexport::Check check =
        gpsexport::CheckExport(static_cast<int>(rows.size()), start, end,
                               gpsexport::FileStart(*m_group), gpsexport::FileEnd(*m_group));
    if (check != gpsexport::kCheckOk)
        return Step{check};
    // The span is fixed once per Start and reused for every queued row.
    m_span = gpsexport::ExportSpan(start, end, gpsexport::FileStart(*m_group));
    m_allInOne = allInOne;
    m_type = type;
    m_gpsFolder = gpsFolder;
    // OutputBaseName appends the file name straight onto the folder, so the folder must end in
    // '/'.
    if (!m_gpsFolder.isEmpty() && !m_gpsFolder.endsWith(QLatin1Char('/')))
        m_gpsFolder += QLatin1Char('/');
    // All-in-one hands every row to one library file and leaves the queue empty, so OnNotify
    // finishes after that single export.
    if (allInOne) {
        m_queue.clear();
        return Export(rows);
    }
    // One at a time: the first row is exported now, and the rest wait in m_queue until OnNotify
    // starts each one after the previous ends. rows is not empty here, because the check passed.
    m_queue = rows;
    const int first = m_queue.front();
    m_queue.erase(m_queue.begin());
    return Export({first});
}

CGpsExportJob::Step CGpsExportJob::Export(const std::vector<int>& rows) {
    // Cleared so Failed reports only this export's workbook reason.
    m_why.clear();
    const QByteArray folder = m_gpsFolder.toUtf8();
    // An empty folder, or one that cannot be created, ends the export before the library opens
    // anything.
    if (m_gpsFolder.isEmpty() || !CreateFolderPath(folder.toStdString()))
        return Step{kTextNoFolder};
    // The paths are copied into one contiguous array of fixed-size entries, the layout OpenFile
    // takes as an array of GPSEXPORT_PATH_SIZE chars.
    std::vector<std::array<char, GPSEXPORT_PATH_SIZE>> paths(rows.size());
    std::vector<int32_t> channels;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::memcpy(paths[i].data(), m_group->paths[rows[i]], GPSEXPORT_PATH_SIZE);
        channels.push_back(m_group->channels[rows[i]]);
    }
    GPSEXPORT_HANDLE handle = 0;
    const int opened =
        m_calls.OpenFile(m_key, reinterpret_cast<const char(*)[GPSEXPORT_PATH_SIZE]>(paths.data()),
                         channels.data(), static_cast<int32_t>(rows.size()), &handle);
    // Success is judged by the handle, not by the return value; only GPSEXPORT_NEED_PASSWORD gets
    // a text of its own.
    if (!handle)
        return Step{opened == GPSEXPORT_NEED_PASSWORD ? kTextPassword : kTextOpenFailed};
    // Once the handle is open, every early return must stop and close it; abandon does both and
    // yields the step.
    const auto abandon = [&](int text) {
        m_calls.Stop(handle);
        m_calls.CloseFile(handle);
        return Step{text};
    };

    // The base name comes from the first row's path. A path with no zero inside its fixed size is
    // taken as empty, and OutputBaseName turns an empty path into the name "1".
    const char* firstPath = paths[0].data();
    const QString base = gpsexport::OutputBaseName(
        m_gpsFolder,
        AnsiToQString(std::memchr(firstPath, 0, GPSEXPORT_PATH_SIZE) ? firstPath : ""));
    if (gpsexport::OutputPathTooLong(base))
        return abandon(kTextPathTooLong);

    // Each export gets a new RunState and run number, so notifications that carry an earlier run
    // no longer match m_run.
    auto state = std::make_shared<RunState>();
    state->receiver = m_receiver;
    state->run = ++m_run;
    state->startMs = m_span.start;
    state->spanMs = std::max(1, m_span.end - m_span.start);
    QString output;
    if (m_type != kTypeWorkbook) {
        // kLibraryTypes is indexed by Type; only the three text and KML types reach this branch,
        // so the workbook type is never used as an index.
        if (m_calls.ExportFile(handle, kLibraryTypes[m_type], base.toUtf8().constData()) != 0) {
            // The reason is read before abandon, because Failed asks GetErrorText with the handle
            // while it is still open.
            const Step failed = Failed(kTextFailed, handle, base);
            abandon(kTextFailed);
            return failed;
        }
        char path[GPSEXPORT_PATH_SIZE] = {};
        // The path the library chose, when it gives one; otherwise the output stays empty.
        if (m_calls.GetFilePath(handle, path, sizeof path) == 0)
            output = AnsiToQString(path);
    } else {
        QString tried;
        QString why;
        // Tries base.xlsx, base_1.xlsx, base_2.xlsx and so on, skipping names that already exist.
        // A failed open whose file exists afterwards moves on to the next number; a failed open of
        // a still absent file ends the loop.
        for (int n = 0; n < kMaxWorkbookTries && !state->database; ++n) {
            const QString path = gpsexport::WorkbookPath(base, n);
            if (QFile::exists(path))
                continue;
            bool exists = false;
            tried = path;
            state->database = OpenExcel(path, &exists, &why);
            if (state->database)
                output = path;
            else if (!exists)
                break;  // taken since the look only when it exists now
        }
        if (!state->database) {
            // The workbook layer's reason names its file already ("<path>: Read-only file
            // system"), as the library's does for its own files.
            Step failed{kTextFailed};
            failed.failure = true;
            // The detail is the last tried path when no reason came back, the reason alone when it
            // already starts with that path, and "path: reason" otherwise.
            failed.detail = why.isEmpty()           ? tried
                            : why.startsWith(tried) ? why
                                                    : QStringLiteral("%1: %2").arg(tried, why);
            KLOG(2, "GPS export failed: %s", failed.detail.toUtf8().constData());
            abandon(kTextFailed);
            return failed;
        }
    }
    // Both callbacks get the raw RunState pointer; m_state keeps it alive, and Finish parks it for
    // good when a callback might still run.
    m_calls.SetBFrameCallBack(handle, state.get(), &CGpsExportJob::OnFrame);
    m_calls.SetEndCallBack(handle, state.get(), &CGpsExportJob::OnEnd);
    // When Start fails, the workbook just created is closed and deleted, so no empty file is left,
    // and then the handle is released.
    if (m_calls.Start(handle, m_span.start, m_span.end) != 0) {
        if (state->database) {
            CloseExcel(std::move(state->database));
            QFile::remove(output);
        }
        return abandon(kTextFailed);
    }
    // Only now does the job count as running, since IsRunning tests m_handle.
    m_handle = handle;
    m_state = std::move(state);
    m_output = output;
    return Step{kTextNone, 0, output};
}

bool CGpsExportJob::Finish(bool stopped, QString* kept) {
    bool ok = true;
    bool callbackRuns = false;
    if (m_handle) {
        // Stop's return says whether a callback may still be running; only in that case is the
        // state parked instead of freed.
        callbackRuns = m_calls.Stop(m_handle) != 0;
        // A stopped library file is kept under its partial name.
        char path[GPSEXPORT_PATH_SIZE] = {};
        // The library's partial file is reported only for a stopped export with an out-parameter,
        // and only when that file exists on disk.
        if (stopped && kept && m_calls.GetFilePath(m_handle, path, sizeof path) == 0 &&
            QFile::exists(AnsiToQString(path)))
            *kept = AnsiToQString(path);
        m_calls.CloseFile(m_handle);
        // Cleared here, so IsRunning is false from now on even when the state is parked below.
        m_handle = 0;
    }
    if (!m_state)
        return ok;
    if (callbackRuns) {
        // A callback may still be writing a row: the state and its workbook stay as they are.
        static std::mutex lock;
        // Parked states are never released, so a pointer that a late callback holds stays valid;
        // the workbook stays open and Finish reports failure.
        static std::vector<std::shared_ptr<RunState>> kept;
        std::lock_guard<std::mutex> guard(lock);
        kept.push_back(std::move(m_state));
        KLOG(2, "GPS export: a callback did not return; its workbook is left open");
        return false;
    }
    // A failed row fails the whole export, and its reason takes precedence over the reason from
    // closing.
    if (m_state->rowFailed.load()) {
        ok = false;
        m_why = m_state->rowWhy;
    }
    // Noted before CloseExcel takes the pointer, so the code still knows whether a workbook was
    // written.
    const bool workbook = m_state->database != nullptr;
    QString closeWhy;
    if (!CloseExcel(std::move(m_state->database), &closeWhy)) {
        ok = false;
        if (m_why.isEmpty())
            m_why = closeWhy;
    }
    m_state.reset();
    // Only a workbook that closed cleanly is renamed. rfind('.') splits its partial path into stem
    // and extension for FreeName; when no free name is found or the rename fails, the file keeps
    // its own name and that name is reported.
    if (ok && workbook && stopped && kept) {
        // The workbook holds the rows up to the stop: it goes under its partial name.
        const std::string partial = CNewFile::PartialPath(m_output.toStdString());
        const size_t dot = partial.rfind('.');
        const std::string free =
            CNewFile::FreeName(partial.substr(0, dot), partial.substr(dot), GPSEXPORT_PATH_SIZE);
        if (!free.empty() && CNewFile::RenameNoReplace(m_output.toStdString(), free))
            *kept = QString::fromStdString(free);
        else
            *kept = m_output;
    }
    return ok;
}

CGpsExportJob::Step CGpsExportJob::Stop() {
    // The queue is cleared first, so no further row starts, even when nothing is running.
    m_queue.clear();
    if (!IsRunning())
        return Step{};
    QString kept;
    // A failed Finish (a row failure, a close failure or a stuck callback) is reported with m_why
    // and the output path, and no handle, because the handle is already closed.
    if (!Finish(true, &kept))
        return Failed(kTextWriteFailed, 0, m_output);
    Step step;
    // An empty kept means nothing was kept, and the step leaves the output field as it is.
    if (!kept.isEmpty()) {
        KLOG(2, "GPS export stopped: what was written is kept in %s", kept.toUtf8().constData());
        step.outputPath = kept;
        step.note = kTextStoppedHolds;
    }
    return step;
}

CGpsExportJob::Step CGpsExportJob::Failed(int text, GPSEXPORT_HANDLE handle,
                                          const QString& file) const {
    // Reasons are taken in this order: the library's own error text when a handle is given and it
    // writes one, else "file: workbook reason", else the file alone.
    Step step{text};
    step.failure = true;
    // Zero-filled so why[0] is 0 when GetErrorText is not called or writes nothing.
    char why[GPSEXPORT_PATH_SIZE + 128] = {};
    if (m_calls.GetErrorText && handle)
        m_calls.GetErrorText(handle, why, sizeof why);
    if (why[0])
        step.detail = AnsiToQString(why);
    else if (!m_why.isEmpty())
        step.detail = QStringLiteral("%1: %2").arg(file, m_why);
    else
        step.detail = file;
    KLOG(2, "GPS export failed: %s", step.detail.toUtf8().constData());
    return step;
}

CGpsExportJob::Step CGpsExportJob::OnNotify(const CMessageEvent& message) {
    // Ignored when it is another message, when nothing runs, or when it carries the run number of
    // an earlier export.
    if (message.Message() != WM_CONVERT_NOTIFY || !IsRunning() ||
        NotifyRun(message.LParam()) != m_run)
        return Step{};  // not this export's
    const uint32_t value = NotifyValue(message.LParam());
    switch (message.WParam()) {
        case kNotifyProgress:
            return Step{kTextNone, static_cast<int>(std::min<uint32_t>(value, 100))};
        case kNotifyRowFailed: {
            // Finish copies the row's reason into m_why, and Failed then reports it after the
            // output path; dropping the queue stops any further rows.
            Finish();
            m_queue.clear();
            // The workbook's own reason: the library wrote no file of its own.
            return Failed(kTextWriteFailed, 0, m_output);
        }
        case kNotifyEnded:
            break;
        default:
            return Step{};
    }
    // Why the library failed is asked while the export is still held.
    const Step failed =
        value == GPSEXPORT_OK ? Step{} : Failed(kTextWriteFailed, m_handle, m_output);
    const bool finished = Finish();
    if (failed.failure || !finished) {
        m_queue.clear();
        return failed.failure ? failed : Failed(kTextWriteFailed, 0, m_output);
    }
    // Reached only after a clean finish: all-in-one or an empty queue ends the whole export at 100
    // percent.
    if (m_allInOne || m_queue.empty()) {
        m_queue.clear();
        return Step{kTextFinished, 100};
    }
    const int next = m_queue.front();
    m_queue.erase(m_queue.begin());
    // The next queued row gets a new run number; if it does not start, the step is marked as a
    // failure so the dialog shows the warning sign.
    Step step = Export({next});
    if (step.text != kTextNone) {
        m_queue.clear();
        step.failure = true;
    }
    return step;
}

void CGpsExportJob::OnFrame(int32_t, const FrameInfoBlock* block, int32_t length, uint64_t time,
                            void* user) {
    auto* s = static_cast<RunState*>(user);
    // Once a row has failed the remaining frames are dropped, so only one kNotifyRowFailed is
    // posted.
    if (s->rowFailed.load())
        return;
    // Rows go to the workbook only when one is open; for the library's own types the frames only
    // drive progress.
    if (s->database && !InsertExcelRow(s->database.get(), block, length, time, &s->rowWhy)) {
        // The dialog stops the export: a callback never calls into its own export.
        s->rowFailed.store(true);
        PostMessageTo(s->receiver, WM_CONVERT_NOTIFY, kNotifyRowFailed, NotifyParam(s->run, 0));
        return;
    }
    // time / 1000 is set against startMs: time 5000000 with startMs 0 and spanMs 10999 gives
    // doneMs 5000 and 500000 / 10999 = 45 percent.
    const int64_t doneMs = static_cast<int64_t>(time / 1000) - s->startMs;
    const int percent = static_cast<int>(std::clamp<int64_t>(doneMs * 100 / s->spanMs, 0, 100));
    // Only a rise is posted, so an export posts at most 100 progress messages and never posts 0.
    if (percent > s->lastPercent) {
        s->lastPercent = percent;
        PostMessageTo(s->receiver, WM_CONVERT_NOTIFY, kNotifyProgress,
                      NotifyParam(s->run, static_cast<uint32_t>(percent)));
    }
}

void CGpsExportJob::OnEnd(int32_t result, void* user) {
    auto* s = static_cast<RunState*>(user);
    // The library's result goes out as the value; OnNotify then finishes on the receiver's thread
    // and starts the next row there.
    PostMessageTo(s->receiver, WM_CONVERT_NOTIFY, kNotifyEnded,
                  NotifyParam(s->run, static_cast<uint32_t>(result)));
}
