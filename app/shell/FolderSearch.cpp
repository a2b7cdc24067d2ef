/*
 * Runs the search of a recording folder on a worker thread through an ISearchEngine and turns the
 * results into the lists the panels show. StartSearch builds a Run that shares the search State
 * with this object and starts SearchWorker; the engine's callbacks fill the State's lists under
 * its lock for as long as State::current still holds that run's serial. The worker reports back by
 * posting WM_SEARCH_* messages tagged with its thread id, and HandleMessage drops any whose id is
 * not the current search's. On the UI thread the results are narrowed to the chosen day and
 * filters and shown in every view; thumbnails are then made on a second worker, and its end
 * re-enables the panel.
 */
#include "FolderSearch.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <tuple>

#include "AVPlay.h"
#include "AppMessageBox.h"
#include "IniFile.h"
#include "Language.h"
#include "LogWriter.h"
#include "PathUtil.h"
#include "Setting.h"
#include "ShellFunctions.h"
#include "TextConvert.h"
#include "TressloApp.h"
#include "UiLog.h"

// ---- the linked engine ---------------------------------------------------------------------

int32_t CLinkedSearchEngine::CheckFileName(const char* path, char* key) {
    return AVPLAY_CheckFileName(path, key);
}
int32_t CLinkedSearchEngine::CheckFolder(const char* folder, char* key, TerminalInfo* terminal,
                                         AVIOName* ioName) {
    // The three middle arguments of AVPLAY_CheckFolder are passed as null and zeros.
    return AVPLAY_CheckFolder(folder, nullptr, 0, 0, key, terminal, ioName);
}
int32_t CLinkedSearchEngine::SearchDay(const char* folder, const char* key, void* user,
                                       AVFILE_SearchDayCallBack callback) {
    return AVPLAY_SearchDay(folder, key, user, callback);
}
int32_t CLinkedSearchEngine::SearchFile(const char* folder, const char* key, void* user,
                                        AVFILE_SearchFileCallBack callback) {
    return AVPLAY_SearchFile(folder, key, user, callback);
}
int32_t CLinkedSearchEngine::SearchAlarmFile(int32_t alarmType, const char* folder, const char* key,
                                             void* user, AVFILE_SearchFileCallBack callback) {
    return AVPLAY_SearchAlarmFile(alarmType, folder, key, user, callback);
}
void CLinkedSearchEngine::SetCancel(AVFILE_SearchCancelCallBack check, void* user) {
    AVPLAY_SetSearchCancel(check, user);
}
int32_t CLinkedSearchEngine::SearchEvent(const char* folder, const char* key, void* user,
                                         AVFILE_SearchEventCallBack callback) {
    return AVPLAY_SearchEvent(folder, key, user, callback);
}

// ---- shared state --------------------------------------------------------------------------

namespace {

constexpr int kPathSize = AV_PATH_SIZE;
// Found-count messages are posted at most once per 250 ms of steady time.
constexpr int64_t kCountIntervalMs = 250;
// Serials start at 1, so 0, which StopSearch and Shutdown write into State::current, never matches
// a live run.
std::atomic<uint32_t> g_nextSerial{1};

int64_t GroupSeconds(const FileGroupCopy& g) {
    return SystemTimeToTime64(g.group.start, false);
}

// The group starts within the day [dayStart, dayEnd] (seconds).
bool InDay(const FileGroupCopy& g, int64_t dayStart, int64_t dayEnd) {
    // Both ends are inclusive: with dayStart 0 and dayEnd 86399, a group starting at second 86399
    // counts and one starting at 86400 does not.
    const int64_t seconds = GroupSeconds(g);
    return seconds >= dayStart && seconds <= dayEnd;
}

SYSTEMTIME EventTime(const QByteArray& record) {
    SYSTEMTIME t{};
    // The record's leading bytes are a SYSTEMTIME; memcpy reads it whatever the alignment of the
    // byte array's data.
    std::memcpy(&t, record.constData(), sizeof t);
    return t;
}

int32_t EventType(const QByteArray& record) {
    int32_t type = 0;
    // The type is the four bytes at offset 20 of the record.
    std::memcpy(&type, record.constData() + 20, sizeof type);
    return type;
}

bool SameDate(const SYSTEMTIME& t, int year, int month, int day) {
    return t.wYear == year && t.wMonth == month && t.wDay == day;
}

// The path as the engine takes it; false when it does not fit the 260-byte fields.
bool ToEnginePath(const QString& path, char (&out)[kPathSize]) {
    // The buffer is zero-filled first, so the copied bytes always end in a NUL: with the 260-byte
    // size, a path of 259 UTF-8 bytes fits and one of 260 is refused.
    std::memset(out, 0, sizeof out);
    const QByteArray bytes = path.toUtf8();
    if (bytes.size() >= kPathSize)
        return false;
    std::memcpy(out, bytes.constData(), bytes.size());
    return true;
}

int64_t NowMs() {
    using namespace std::chrono;
    // A steady clock is used, so a change of the wall clock cannot stall or rush the count
    // messages.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

bool EndsWithSeparator(const QString& path) {
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
}

}  // namespace

// Holds everything the worker and the UI thread share, read and written under lock. Field a holds
// the groups listed now; b holds the full list that FilterLists keeps while a is narrowed to one
// day; c holds the event records in time order; d holds the days the engine's day search returned;
// e holds the days derived from the folders of found files.
struct CFolderSearch::State {
    mutable std::mutex lock;
    FileGroupList a;
    FileGroupList b;
    std::vector<QByteArray> c;
    std::vector<DayRecord> d;
    std::vector<DayRecord> e;
    std::map<int, QString> labels;
    // Holds the plug-in name CheckFolder returned. It may fill every byte, so readers bound it
    // with strnlen.
    char key[kPluginNameSize] = {};
    TerminalInfo terminal{};
    AVIOName ioName{};
    StatusInfo status{};
    // The serial of the current search: callbacks of any other add nothing.
    uint32_t current = 0;
};

// Holds one search's parameters and progress, shared by the UI thread through m_run and by its
// worker. The worker keeps it alive through its own shared_ptr, and the engine's callbacks receive
// it as their user pointer.
struct CFolderSearch::Run {
    std::shared_ptr<State> state;
    std::shared_ptr<ISearchEngine> engine;
    uintptr_t receiver = 0;
    QString path;
    bool full = true;
    bool alarm = false;
    int alarmType = -1;
    int year = 0;
    int month = 0;
    int day = 0;
    uint32_t serial = 0;
    std::atomic<uint32_t> id{0};
    // The worker waits on this event until StartSearch has stored the thread id, so every message
    // the worker posts carries the id the UI compares against.
    CEvent ready{true, false};
    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    // Read and written only by OnFile, to space out the count messages.
    int64_t lastCount = 0;

    // Under the state's lock.
    bool Current() const { return state->current == serial; }
};

namespace {

using Run = CFolderSearch::Run;
using State = CFolderSearch::State;

// Day records are kept only while this run is still current; the callbacks of a stopped or
// superseded run add nothing.
void OnDay(DayRecord* day, void* user) {
    auto* run = static_cast<Run*>(user);
    if (!day || !run)
        return;
    std::lock_guard<std::mutex> guard(run->state->lock);
    if (run->Current())
        run->state->d.push_back(*day);
}

void OnFile(FileGroupRecord* group, void* user) {
    auto* run = static_cast<Run*>(user);
    if (!group || !run)
        return;
    auto copy = std::make_unique<FileGroupCopy>();
    // The copy is zeroed before CopyFileGroupRecord fills it, so any bytes it leaves untouched are
    // zero in every copy; SameGroup's byte comparison depends on this.
    std::memset(copy.get(), 0, sizeof(FileGroupCopy));
    if (!CopyFileGroupRecord(copy.get(), *group))
        return;
    int found = 0;
    {
        std::lock_guard<std::mutex> guard(run->state->lock);
        if (!run->Current())
            return;
        auto& state = *run->state;
        const SYSTEMTIME& start = copy->group.start;
        // A day not yet in e is added with the folder of the group's first file, meaning the path
        // up to and including its later separator: 'rec/day1/a.av' gives 'rec/day1/'.
        const bool known = std::any_of(state.e.begin(), state.e.end(), [&](const DayRecord& r) {
            return r.year == start.wYear && r.month == start.wMonth && r.day == start.wDay;
        });
        if (!known && copy->group.count > 0) {
            const char* first = copy->group.paths[0];
            const char* slash = std::strrchr(first, '/');
            const char* backslash = std::strrchr(first, '\\');
            const char* cut = std::max(slash, backslash);
            if (cut) {
                DayRecord day{};
                day.year = start.wYear;
                day.month = start.wMonth;
                day.day = start.wDay;
                std::memcpy(day.path, first, static_cast<size_t>(cut - first + 1));
                state.e.push_back(day);
            }
        }
        const int64_t seconds = GroupSeconds(*copy);
        // Each group is inserted before the first group that starts later, so a stays in start
        // order and groups with equal starts keep their arrival order: adding a new 20 to 10, 20,
        // 30 gives 10, 20, 20 (new), 30.
        auto at = std::find_if(state.a.begin(), state.a.end(),
                               [&](const FileGroupCopy& g) { return GroupSeconds(g) > seconds; });
        state.a.insert(at, *copy);
        found = static_cast<int>(state.a.size());
    }
    // The count is posted outside the lock and at most every 250 ms, so a fast search does not
    // flood the UI with messages.
    const int64_t now = NowMs();
    if (now - run->lastCount >= kCountIntervalMs) {
        run->lastCount = now;
        PostMessageTo(run->receiver, WM_SEARCH_COUNT, run->id.load(), found);
    }
}

void OnEvent(void* record, void* user) {
    auto* run = static_cast<Run*>(user);
    if (!record || !run)
        return;
    // The record is copied at the fixed kEventRecordSize before the lock is taken; events are then
    // kept in time order, like the groups.
    const QByteArray event(static_cast<const char*>(record), CFolderSearch::kEventRecordSize);
    std::lock_guard<std::mutex> guard(run->state->lock);
    if (!run->Current())
        return;
    auto& c = run->state->c;
    const int64_t seconds = SystemTimeToTime64(EventTime(event), false);
    auto at = std::find_if(c.begin(), c.end(), [&](const QByteArray& r) {
        return SystemTimeToTime64(EventTime(r), false) > seconds;
    });
    c.insert(at, event);
}

// The day filter of a search (on the UI thread after a full open, on the worker after a
// day open), then WM_SEARCH_RESULT and WM_SEARCH_DAY.
void FilterLists(State& state, int flag, int year, int month, int day) {
    // With no day records nothing is filtered, and a stays as found. Flag 1 saves the full a into
    // b before narrowing; flag 0 first restores a from b, so another day can be chosen without a
    // new search. For example, if a holds groups of days 3, 4 and 4, flag 1 with day 4 leaves
    // three groups in b and two in a; flag 0 with day 3 then refills a from b and leaves one.
    if (state.d.empty())
        return;
    if (flag == 0)
        state.a = state.b;
    FileGroupList today;
    for (const FileGroupCopy& g : state.a)
        if (SameDate(g.group.start, year, month, day))
            today.push_back(g);
    if (flag == 1)
        state.b = state.a;
    state.a = std::move(today);
}

void SearchFiles(Run& run, const char* folder, const char* key) {
    // With the panel's alarm filter on, only the alarm search runs, with its type; the event
    // search runs either way.
    if (run.alarm)
        run.engine->SearchAlarmFile(run.alarmType, folder, key, &run, &OnFile);
    else
        run.engine->SearchFile(folder, key, &run, &OnFile);
    run.engine->SearchEvent(folder, key, &run, &OnEvent);
}

// The search itself, on the worker.
void OpenFolder(Run& run) {
    KLOG(2, "CTressloDlg::OpenFolder---1");
    QString path = run.path;
    if (path.isEmpty())
        return;
    // A full open searches the folder itself, so a separator is appended; a day search keeps the
    // day folder's path as given.
    if (run.full && !EndsWithSeparator(path))
        path += QLatin1Char('/');
    State& state = *run.state;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (!run.Current())
            return;
        state.a.clear();
        state.c.clear();
        // A day search keeps d and e, so the calendar still shows every recorded day of the folder
        // opened in full.
        if (run.full) {
            state.d.clear();
            state.e.clear();
        }
        state.labels.clear();
        std::memset(state.key, 0, sizeof state.key);
        std::memset(&state.terminal, 0, sizeof state.terminal);
        std::memset(&state.ioName, 0, sizeof state.ioName);
        std::memset(&state.status, 0, sizeof state.status);
        std::memset(&state.status, 255, 1);
    }
    KLOG(2, "CTressloDlg::OpenFolder---2");
    char folder[kPathSize];
    char key[CFolderSearch::kPluginNameSize] = {};
    TerminalInfo terminal{};
    AVIOName ioName{};
    int32_t result = 1;
    // A path too long for the engine leaves result at 1, which is then reported as a failed check.
    if (ToEnginePath(path, folder))
        result = run.engine->CheckFolder(folder, key, &terminal, &ioName);
    else
        KLOG(2, "folder path longer than %d bytes not searched", kPathSize - 1);
    // The key is cut at its last byte, so strcmp and %s below stop inside the array.
    key[sizeof key - 1] = 0;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (!run.Current())
            return;
        // What CheckFolder found is written into State only while this run is still current.
        std::memcpy(state.key, key, sizeof key);
        state.terminal = terminal;
        state.ioName = ioName;
    }
    KLOG(2, "CTressloDlg::OpenFolder---3 result %d plug-in %s", result, key);
    // On failure the key and path go to the UI, which decides whether the folder is handed to the
    // older player.
    if (result != 0) {
        PostMessageTo(run.receiver, WM_SEARCH_FAILED, QByteArray(key, sizeof key), path.toUtf8(),
                      run.id.load(), result);
        return;
    }
    // The stop flag is checked between engine calls, so a stopped run begins no further search.
    if (run.stop)
        return;
    if (run.full)
        run.engine->SearchDay(folder, key, &run, &OnDay);
    KLOG(2, "CTressloDlg::OpenFolder---6");
    if (run.stop)
        return;
    SearchFiles(run, folder, key);
    KLOG(2, "CTressloDlg::OpenFolder---8");
    // A full open that found days but no groups in the folder itself, with a plug-in other than
    // kRowanPlugin, searches again in the first day's folder.
    if (run.full && !run.stop && std::strcmp(key, CFolderSearch::kRowanPlugin) != 0) {
        char dayFolder[kPathSize] = {};
        {
            std::lock_guard<std::mutex> guard(state.lock);
            if (run.Current() && !state.d.empty() && state.a.empty())
                std::memcpy(dayFolder, state.d.front().path, sizeof dayFolder);
        }
        // The day path is copied at full size, so it is terminated at its last byte.
        dayFolder[kPathSize - 1] = 0;
        if (dayFolder[0]) {
            KLOG(2, "CTressloDlg::OpenFolder---9 %s", dayFolder);
            SearchFiles(run, dayFolder, key);
        }
    }
    // This is sent on success whether or not anything was found; the UI passes the plug-in name on
    // to the video view.
    PostMessageTo(run.receiver, WM_SEARCH_PLUGIN, QByteArray(key, sizeof key), QByteArray(),
                  run.id.load(), 0);
    KLOG(2, "CTressloDlg::OpenFolder---10");
}

// This is the engine's cancel callback; it returns 1 while the run's stop flag is set.
int RunStopped(void* user) {
    return static_cast<Run*>(user)->stop.load() ? 1 : 0;
}

// The engine's searches on this thread ask the run's stop flag while the worker runs.
class CancelScope {
public:
    explicit CancelScope(Run& run) : m_engine(*run.engine) {
        m_engine.SetCancel(&RunStopped, &run);
    }
    // The callback is cleared on leaving the scope, so the engine never calls RunStopped with this
    // Run's pointer after the search.
    ~CancelScope() { m_engine.SetCancel(nullptr, nullptr); }
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    ISearchEngine& m_engine;
};

uint32_t SearchWorker(void* user) {
    // This takes over the heap-allocated shared_ptr from StartSearch: the Run lives as long as
    // this worker does, also after StartSearch has moved on to another run.
    std::unique_ptr<std::shared_ptr<Run>> holder(static_cast<std::shared_ptr<Run>*>(user));
    Run& run = **holder;
    run.ready.Wait(kInfinite);
    KLOG(2, "CTressloDlg::DoOpenFolder()---1");
    if (run.path.isEmpty())
        return 0;
    {
        CancelScope cancel(run);
        OpenFolder(run);
    }
    KLOG(2, "CTressloDlg::DoOpenFolder()---2");
    if (run.stop)
        return 0;
    {
        std::lock_guard<std::mutex> guard(run.state->lock);
        if (!run.Current())
            return 0;
        // After a day search, the day filter runs here on the worker with flag 1. After a full
        // open it is left to OnSearchDone on the UI thread, which picks the day first.
        if (!run.full)
            FilterLists(*run.state, 1, run.year, run.month, run.day);
    }
    // A full open reports WM_SEARCH_DONE; a day search reports its results directly with
    // WM_SEARCH_RESULT and WM_SEARCH_DAY.
    if (run.full) {
        PostMessageTo(run.receiver, WM_SEARCH_DONE, run.id.load(), 0);
    } else {
        PostMessageTo(run.receiver, WM_SEARCH_RESULT, run.id.load(), 0);
        PostMessageTo(run.receiver, WM_SEARCH_DAY, run.id.load(), 0);
    }
    return 0;
}

struct ThumbnailJob {
    IPreviewPage* preview = nullptr;
    CEvent* stop = nullptr;
    uintptr_t receiver = 0;
};

uint32_t ThumbnailWorkerBody(void* user) {
    // This worker owns the job and frees it when it returns.
    std::unique_ptr<ThumbnailJob> job(static_cast<ThumbnailJob*>(user));
    if (job->preview)
        job->preview->ThumbnailWorker(job->stop);
    // The panel updates are posted only while no stop has been asked for. WM_PREVIEW_UPDATE is
    // always posted, so the UI leaves its busy state after a stop too.
    if (!job->stop->IsSet()) {
        PostMessageTo(kReceiverFilePanel, WM_FILE_PANEL_SIZE);
        if (!job->stop->IsSet())
            PostMessageTo(job->receiver, WM_VIDEO_PANEL_UPDATE);
    }
    PostMessageTo(job->receiver, WM_PREVIEW_UPDATE);
    return 0;
}

}  // namespace

// ---- the search object ---------------------------------------------------------------------

CFolderSearch::CFolderSearch(std::shared_ptr<ISearchEngine> engine, uintptr_t receiver,
                             QObject* parent)
    : QObject(parent),
      m_engine(std::move(engine)),
      m_receiver(receiver),
      m_state(std::make_shared<State>()) {
    // By default, hand-overs come from the application's hand-over file; with no application
    // instance, this reads as nothing handed over.
    m_handOverReader = [](int* type, QString* path) {
        CTressloApp* app = CTressloApp::Instance();
        return app && app->ReadHandOverFile(type, path);
    };
    m_searchPath = CSetting::Instance()->GetLastFolder();
    // The calendar's first day: today (UTC, as the calendar starts).
    const SYSTEMTIME now = Time64ToSystemTime(QDateTime::currentSecsSinceEpoch(), false);
    m_year = now.wYear;
    m_month = now.wMonth;
    m_day = now.wDay;
}

CFolderSearch::~CFolderSearch() {
    Shutdown();
}

void CFolderSearch::Shutdown() {
    // The run is told to stop and its serial is invalidated before the workers are retired, so any
    // callback still running adds nothing.
    if (m_run)
        m_run->stop = true;
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->current = 0;
    }
    RetireSearchWorker();
    // The engine serves these workers: none may outlive this call. Each stops at its next
    // folder or file.
    if (!m_retired.empty())
        KLOG(2, "waiting for %zu search worker(s) to end before the engine goes", m_retired.size());
    // Every retired worker is joined without a time limit.
    for (auto& worker : m_retired)
        worker->Stop(kInfinite);
    m_retired.clear();
    m_thumbThread.Stop(kInfinite);
}

bool CFolderSearch::IsSearching() const {
    return m_searchThread->IsStarted() && !m_searchThread->HasEnded();
}

size_t CFolderSearch::StoppingWorkers() const {
    return static_cast<size_t>(std::count_if(m_retired.begin(), m_retired.end(),
                                             [](const auto& w) { return !w->HasEnded(); }));
}

void CFolderSearch::RetireSearchWorker() {
    // Workers that have ended are joined; a running one is kept aside, told to stop.
    std::erase_if(m_retired, [](const std::unique_ptr<CThreadBase>& worker) {
        if (!worker->HasEnded())
            return false;
        worker->Stop(kInfinite);
        return true;
    });
    // The stop event is set before deciding what to do. A worker that has ended is joined in
    // place; one still running is moved to m_retired and a fresh thread object takes its place, so
    // a new search need not wait for it.
    if (!m_searchThread->IsStarted())
        return;
    m_searchThread->m_hStopEvent.Set();
    if (m_searchThread->HasEnded()) {
        m_searchThread->Stop(kInfinite);
        return;
    }
    m_retired.push_back(std::move(m_searchThread));
    m_searchThread = std::make_unique<CThreadBase>();
}

void CFolderSearch::ShowBusy(bool show) {
    if (!m_views.busy)
        return;
    if (show)
        m_views.busy->ShowLoading();
    else
        m_views.busy->HideLoading();
}

void CFolderSearch::EnablePanel(bool enable) {
    if (m_views.fileType)
        m_views.fileType->EnableControls(enable);
}

void CFolderSearch::ShowMessage(int number) {
    AfxMessageBox(number, MB_OK);
}

void CFolderSearch::ReadCalendarDay() {
    if (m_views.calendar)
        m_views.calendar->GetDate(&m_year, &m_month, &m_day);
}

void CFolderSearch::GetCurrentDay(int* year, int* month, int* day) const {
    if (year)
        *year = m_year;
    if (month)
        *month = m_month;
    if (day)
        *day = m_day;
}

void CFolderSearch::SetCurrentDay(int year, int month, int day) {
    m_year = year;
    m_month = month;
    m_day = day;
    if (m_views.calendar)
        m_views.calendar->SetDate(year, month, day);
}

int CFolderSearch::StartSearch(const QString& path, bool fullOpen) {
    KLOG(2, "CTressloDlg::StartSearch---1 %s", path.toUtf8().constData());
    // Any earlier search, its workers and playback are stopped first, also when the new path is
    // empty, in which case 0 is returned.
    StopSearch();
    if (path.isEmpty())
        return 0;
    // m_listPending makes OnPreviewUpdate ignore thumbnails of the previous list until this
    // search's list is shown.
    m_listPending = true;
    EnablePanel(false);
    ShowBusy(true);
    if (m_views.busy)
        m_views.busy->SetFoundCount(0);
    if (m_views.video)
        m_views.video->StopPlay();
    m_searchPath = path;
    m_fullOpen = fullOpen;
    if (fullOpen)
        m_openedFolder = path;

    auto run = std::make_shared<Run>();
    run->state = m_state;
    run->engine = m_engine;
    run->receiver = m_receiver;
    run->path = path;
    run->full = fullOpen;
    // What the worker needs of the panels is read here, on the UI thread.
    if (m_views.fileType) {
        run->alarm = m_views.fileType->IsAlarmFilter();
        run->alarmType = m_views.fileType->GetAlarmType();
    }
    ReadCalendarDay();
    run->year = m_year;
    run->month = m_month;
    run->day = m_day;
    // Each search gets a fresh serial. Writing it into State makes the callbacks of every earlier
    // run drop their results.
    run->serial = g_nextSerial.fetch_add(1);
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->current = run->serial;
    }
    // If the thread fails to start, the holder is freed here and the panel restored; on success,
    // the worker owns the holder.
    auto* holder = new std::shared_ptr<Run>(run);
    const int started = m_searchThread->Start(&SearchWorker, holder);
    if (!started) {
        delete holder;
        m_listPending = false;
        ShowBusy(false);
        EnablePanel(true);
        return 0;
    }
    // The id is stored before ready is set, so the worker's first message already carries it and
    // passes HandleMessage's id check.
    run->id = m_searchThread->GetThreadId();
    m_currentId = run->id.load();
    m_run = run;
    run->ready.Set();
    KLOG(2, "CTressloDlg::StartSearch---2");
    return started;
}

void CFolderSearch::StopSearch() {
    if (m_run)
        m_run->stop = true;
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->current = 0;
    }
    if (IsSearching())
        KLOG(2, "stopping the search of %s", m_searchPath.toUtf8().constData());
    RetireSearchWorker();
    // With m_currentId at 0, every pending search message is ignored.
    m_currentId = 0;
    m_listPending = false;
    StopWorkers();
}

void CFolderSearch::StopWorkers() {
    m_thumbThread.Stop(kInfinite);
    if (m_views.video)
        m_views.video->StopPlay();
    if (m_views.preview)
        m_views.preview->StopWorker();
}

bool CFolderSearch::CancelSearch() {
    // Cancelling needs a running search and the busy view on screen; otherwise it returns false
    // and nothing changes.
    if (!IsSearching() || !(m_views.busy && m_views.busy->IsShown()))
        return false;
    LogText(2, QStringLiteral("search cancelled: %1").arg(m_searchPath));
    StopSearch();
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        // The lists a, b and c are emptied, but d and e, the calendar's days, are kept.
        m_state->a.clear();
        m_state->b.clear();
        m_state->c.clear();
    }
    m_playList.clear();
    m_openedFile.clear();
    m_openedFolder.clear();
    ShowPlayList();
    EnablePanel(true);
    ShowBusy(false);
    return true;
}

void CFolderSearch::OpenFile(const QString& path) {
    if (path.isEmpty())
        return;
    char enginePath[kPathSize];
    char key[kPluginNameSize] = {};
    // The engine must know a plug-in for the file itself before its folder is searched.
    if (!ToEnginePath(path, enginePath) || m_engine->CheckFileName(enginePath, key) != 0) {
        LogText(2, QStringLiteral("no plug-in opens %1").arg(path));
        ShowMessage(10501);
        return;
    }
    // The folder is the path up to and including its last '/' or '\\': '/rec/a.av' gives '/rec/'.
    // A name without any separator is not searched.
    const int cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (cut < 0)
        return;
    const QString folder = path.left(cut + 1);
    CSetting::Instance()->SetLastFolder(folder);
    StartSearch(folder, true);
    // This is set after the search has started. OnSearchDone uses it to pick the file's day, and
    // OnPreviewUpdate plays it.
    m_openedFile = path;
}

void CFolderSearch::OnOpenFolderCommand() {
    if (!m_views.folderPicker)
        return;
    QString chosen;
    if (!m_views.folderPicker->PickFolder(CSetting::Instance()->GetLastFolder(), &chosen) ||
        chosen.isEmpty())
        return;
    if (!EndsWithSeparator(chosen))
        chosen += QLatin1Char('/');
    CSetting::Instance()->SetLastFolder(chosen);
    KLOG(2, "StartSearch( strFolder, TRUE);");
    StartSearch(chosen, true);
}

void CFolderSearch::OnDropPaths(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    const QString path = paths.first();
    // Only the first dropped path counts; a path too long for the engine is refused like an
    // unreadable file.
    if (path.isEmpty() || path.toUtf8().size() >= kPathSize) {
        ShowMessage(10501);
        return;
    }
    if (QFileInfo(path).isDir()) {
        QString folder = path;
        if (!EndsWithSeparator(folder))
            folder += QLatin1Char('/');
        CSetting::Instance()->SetLastFolder(folder);
        StartSearch(folder, true);
    } else {
        OpenFile(path);
    }
}

bool CFolderSearch::OnOpenPath(uintptr_t wParam) {
    if (wParam == 0) {
        LogText(2, QStringLiteral("hand-over without a path: window shown"));
        return true;
    }
    // m_handOverDepth guards against re-entry: it is 1 while a hand-over runs and 2 once a nested
    // call has arrived during it; any call at depth 2 is refused.
    if (m_handOverDepth > 1)
        return false;
    if (m_handOverDepth == 1)
        m_handOverDepth = 2;
    // The mutex is recursive, so a nested call on the same thread does not block.
    std::lock_guard<std::recursive_mutex> guard(m_handOverLock);
    int type = 0;
    QString path;
    if (m_handOverReader)
        m_handOverReader(&type, &path);
    // Type 1 opens a file and any other non-zero type searches the path as a folder; 0 means
    // nothing was handed over.
    if (type != 0) {
        m_handOverDepth = 1;
        StopSearch();
        LogText(2,
                QStringLiteral("hand-over: %1: %2")
                    .arg(type == 1 ? QStringLiteral("open file") : QStringLiteral("search folder"),
                         path));
        if (type == 1)
            OpenFile(path);
        else
            StartSearch(path, true);
        m_handOverDepth = 0;
    }
    return true;
}

// ---- results on the UI thread --------------------------------------------------------------

bool CFolderSearch::HandleMessage(CMessageEvent& message) {
    const uintptr_t w = message.WParam();
    switch (message.Message()) {
        case WM_SEARCH_DONE:
            OnSearchDone(w);
            return true;
        case WM_SEARCH_RESULT:
            // Each search message carries the worker's thread id; a message from a stopped or
            // superseded search is dropped.
            if (w == m_currentId && m_currentId != 0) {
                std::map<int, QString> labels;
                {
                    std::lock_guard<std::mutex> guard(m_state->lock);
                    const QByteArray charset = CSetting::Instance()->GetRecorderCharset();
                    // One label is built per event type in c (the map keeps each type once),
                    // decoded with the recorder charset from the settings.
                    m_state->labels.clear();
                    for (const QByteArray& event : m_state->c) {
                        const int type = EventType(event);
                        m_state->labels[type] = EventLabel(type, m_state->ioName, charset);
                    }
                    labels = m_state->labels;
                }
                if (m_views.fileType)
                    m_views.fileType->RefreshLayout(labels);
            }
            return true;
        case WM_SEARCH_DAY:
            if (w == m_currentId && m_currentId != 0)
                RefreshList(1);
            return true;
        case WM_SEARCH_FAILED:
            if (w == m_currentId && m_currentId != 0) {
                QByteArray key = message.WBlock();
                // A NUL is appended because the key is sent at its full size and may fill it.
                key.append('\0');
                // For result 3 with the kOldPlayerPlugin key, the folder goes to the older player
                // instead of raising a failure message.
                if (message.LParam() == 3 && std::strcmp(key.constData(), kOldPlayerPlugin) == 0)
                    HandOverToOldPlayer(QString::fromUtf8(message.LBlock()));
                else
                    OnSearchFailed(w, static_cast<int>(message.LParam()),
                                   QString::fromUtf8(message.LBlock()));
            }
            return true;
        case WM_SEARCH_PLUGIN:
            if (w == m_currentId && m_currentId != 0 && m_views.video) {
                QByteArray key = message.WBlock();
                key.append('\0');
                m_views.video->SetPluginName(key.constData());
            }
            return true;
        case WM_SEARCH_COUNT:
            if (w == m_currentId && m_currentId != 0 && m_views.busy)
                m_views.busy->SetFoundCount(static_cast<int>(message.LParam()));
            return true;
        case WM_PREVIEW_UPDATE:
            OnPreviewUpdate();
            return true;
        case WM_VIDEO_PANEL_UPDATE:
            if (m_views.channelBar)
                m_views.channelBar->UpdateRecords();
            if (m_views.videoPanel)
                m_views.videoPanel->FillPicker();
            return true;
        case WM_STOP_WORKERS:
            StopWorkers();
            return true;
        case WM_FILE_PANEL_COMMAND:
            OnFilePanelCommand(w, message.LParam());
            return true;
        case WM_CALENDAR_SELECT:
            if (w == 1026)
                OnCalendarSelect();
            return true;
        default:
            return false;
    }
}

void CFolderSearch::OnSearchFailed(uintptr_t, int result, const QString& path) {
    LogText(2, QStringLiteral("no plug-in reads %1 (%2)").arg(path).arg(result));
    m_listPending = false;
    ShowBusy(false);
    EnablePanel(true);
    m_openedFile.clear();
    // The folder searched holds nothing to list: the lists of the folder before go too.
    m_playList.clear();
    m_hidden = 0;
    ShowPlayList();
    ShowMessage(10501);
}

void CFolderSearch::OnSearchDone(uintptr_t id) {
    if (id != m_currentId || m_currentId == 0)
        return;
    int year = 0;
    int month = 0;
    int day = 0;
    bool dayChosen = false;
    bool openedFound = false;
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        State& s = *m_state;
        LogText(2, QStringLiteral("search done: %1").arg(m_searchPath));
        // When there is a calendar, it receives the days and groups, and its chosen date becomes
        // the current day.
        if (m_views.calendar) {
            m_views.calendar->SetRecordDays(s.d, s.a, s.e);
            m_views.calendar->GetDate(&m_year, &m_month, &m_day);
        } else {
            // Without a calendar the first recorded day is chosen, as the calendar does.
            std::vector<DayRecord> days = s.e;
            days.insert(days.end(), s.d.begin(), s.d.end());
            // The earliest day of e and d by (year, month, day) wins; with no day at all, the
            // current day is kept.
            auto first =
                std::min_element(days.begin(), days.end(), [](const auto& x, const auto& y) {
                    return std::tie(x.year, x.month, x.day) < std::tie(y.year, y.month, y.day);
                });
            if (first != days.end()) {
                m_year = first->year;
                m_month = first->month;
                m_day = first->day;
            }
        }
        // A group with a file path that contains the opened file's path, ignoring case, sets the
        // day to that group's start.
        if (!m_openedFile.isEmpty()) {
            const QString wanted = m_openedFile;
            for (const FileGroupCopy& g : s.a) {
                for (int i = 0; i < g.group.count && i < AV_MAX_GROUP_FILES; ++i) {
                    if (QString::fromUtf8(g.group.paths[i]).contains(wanted, Qt::CaseInsensitive)) {
                        year = g.group.start.wYear;
                        month = g.group.start.wMonth;
                        day = g.group.start.wDay;
                        dayChosen = true;
                        openedFound = true;
                        break;
                    }
                }
            }
        }
        // Events take precedence: if there is any event, the first event's day (c is in time
        // order) is chosen, also over the opened file's day.
        if (!s.c.empty()) {
            const SYSTEMTIME t = EventTime(s.c.front());
            year = t.wYear;
            month = t.wMonth;
            day = t.wDay;
            dayChosen = true;
        }
        if (m_views.channelBar) {
            m_views.channelBar->SetEvents(s.c);
            m_views.channelBar->SetIoNames(s.ioName);
        }
    }
    if (dayChosen)
        SetCurrentDay(year, month, day);
    // Flag 1 keeps the full list in b and narrows a to the chosen day. The posted WM_SEARCH_RESULT
    // and WM_SEARCH_DAY then rebuild the labels and relist.
    FilterByDay(1);
    // The file the operator opened is not among the recordings its folder holds (the readers
    // refused it: cut short, empty, not a recording after all): nothing of it can play, and
    // the operator is told so rather than left waiting for it.
    if (!m_openedFile.isEmpty() && !openedFound) {
        LogText(2, QStringLiteral("opened file holds nothing playable: %1").arg(m_openedFile));
        m_openedFile.clear();
        ShowMessage(10501);
    }
}

// This narrows the lists under the lock, then posts WM_SEARCH_RESULT and WM_SEARCH_DAY with the
// current id, so the same handling follows as for a worker's results.
void CFolderSearch::FilterByDay(int flag) {
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        FilterLists(*m_state, flag, m_year, m_month, m_day);
    }
    PostMessageTo(m_receiver, WM_SEARCH_RESULT, m_currentId, 0);
    PostMessageTo(m_receiver, WM_SEARCH_DAY, m_currentId, 0);
}

void CFolderSearch::RefreshList(int flag) {
    m_listPending = false;
    ShowBusy(true);
    StopWorkers();
    const int alarmType = m_views.fileType ? m_views.fileType->GetAlarmType() : -1;
    // The alarm kind alone with every alarm type chosen reads back as type -1, which on its
    // own means no filter: the panel's alarm filter says the alarms alone are wanted.
    const bool alarmOnly = m_views.fileType && m_views.fileType->IsAlarmFilter();
    // The hour mask applies only with flag 0; after a search (flag 1), -1 means every hour.
    const int hourMask = flag == 0 && m_views.fileType ? m_views.fileType->GetHourMask() : -1;
    SYSTEMTIME dayStart{};
    dayStart.wYear = static_cast<uint16_t>(m_year);
    dayStart.wMonth = static_cast<uint16_t>(m_month);
    dayStart.wDay = static_cast<uint16_t>(m_day);
    // The day bounds run in seconds from the day's first second to 86399 seconds later, its last.
    // A start of 0 leaves both bounds at 0, which turns the time filter off.
    const int64_t start = SystemTimeToTime64(dayStart, false);
    const int64_t end = start > 0 ? start + 86399 : 0;
    FileGroupList list;
    size_t ofDay = 0;
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        FilterGroups(m_state->a, &list, start, end, alarmType, hourMask, alarmOnly);
        // Example: with 10 groups on the day and 7 left by the filters, 3 are reported hidden; the
        // count never goes below 0.
        ofDay = CountInDay(m_state->a, start, end);
    }
    // The filters stay as the operator set them, for another day or folder too: the page says
    // how many of the day's recordings they leave out, so that an empty list is not taken
    // for an empty day.
    m_hidden = static_cast<int>(ofDay > list.size() ? ofDay - list.size() : 0);
    m_playList = std::move(list);
    // The bars stand for the day chosen, also when it lists nothing.
    if (m_views.channelBar)
        m_views.channelBar->ShowDay(m_year, m_month, m_day);
    ShowPlayList();
    // The thumbnails re-enable the panel when they end; with nothing listed, the panel is restored
    // here instead.
    if (!m_playList.empty()) {
        StartThumbnails();
    } else {
        EnablePanel(true);
        ShowBusy(false);
    }
}

void CFolderSearch::ShowPlayList() {
    // Every list view follows the play list, an empty one too: none keeps the groups of a
    // search before.
    if (m_views.video)
        m_views.video->SetPlayList(m_playList);
    if (m_views.preview) {
        m_views.preview->ResetThumbnails();
        m_views.preview->SetFileGroups(m_playList);
        m_views.preview->SetHiddenCount(m_hidden);
    }
    if (m_views.videoPanel)
        m_views.videoPanel->SetPickerList(m_playList);
    if (m_views.channelBar)
        m_views.channelBar->SetGroups(m_playList);
    // The thumbnails' end fills the picker; without groups none will come.
    if (m_playList.empty() && m_views.videoPanel)
        m_views.videoPanel->FillPicker();
}

void CFolderSearch::StartThumbnails() {
    auto* job = new ThumbnailJob;
    job->preview = m_views.preview;
    // The worker waits on the thread's own stop event, so the Stop in StopWorkers interrupts it.
    job->stop = &m_thumbThread.m_hStopEvent;
    job->receiver = m_receiver;
    // If the thread fails to start, the job is freed here; otherwise ThumbnailWorkerBody owns it.
    if (!m_thumbThread.Start(&ThumbnailWorkerBody, job)) {
        delete job;
        EnablePanel(true);
        ShowBusy(false);
    }
}

void CFolderSearch::OnPreviewUpdate() {
    // The pictures of the list before the search now running are done (the operator moved on
    // before they were): the search's note and the panel's filters stay as they are until its
    // own list is shown, and the file the operator opened waits for that list.
    if (m_listPending)
        return;
    // The opened file is played once and then forgotten, and the video page is shown.
    if (!m_openedFile.isEmpty()) {
        if (m_views.video)
            m_views.video->PlayFile(m_openedFile);
        LogText(2, QStringLiteral("play file: %1").arg(m_openedFile));
        m_openedFile.clear();
        if (m_views.topBar)
            m_views.topBar->ShowVideoPage();
    }
    EnablePanel(true);
    ShowBusy(false);
    if (m_views.videoPanel) {
        m_views.videoPanel->ShowMapWindow(false);
        m_views.videoPanel->ShowMapWindow(CSetting::Instance()->IsShowMap() != 0);
    }
}

void CFolderSearch::OnFilePanelCommand(uintptr_t command, intptr_t lParam) {
    // Command 1027 searches the folder typed in the file panel. The folder is kept as the last
    // folder only when it is longer than 3 characters, and an empty one only stops the current
    // search.
    if (command == 1027) {
        const QString folder = m_views.filePanel ? m_views.filePanel->GetFolderText() : QString();
        if (folder.size() > 3)
            CSetting::Instance()->SetLastFolder(folder);
        StartSearch(folder, true);
    } else if (command == 1032) {
        FileGroupCopy removed{};
        bool found = false;
        {
            std::lock_guard<std::mutex> guard(m_state->lock);
            const auto& a = m_state->a;
            // lParam is a 1-based index into a, so 1 means a[0]; 0, a negative value or an index
            // past the end is ignored.
            if (lParam > 0 && static_cast<size_t>(lParam) <= a.size()) {
                removed = a[lParam - 1];
                found = true;
            }
        }
        // When no group is removed, the list is refreshed here; on success, RemoveGroup refreshes
        // it itself.
        if (!found || !RemoveGroup(removed, false))
            RefreshList(0);
    }
}

bool CFolderSearch::SameGroup(const FileGroupCopy& x, const FileGroupCopy& y) {
    // This compares the whole record byte by byte, paths and any unused bytes included.
    return std::memcmp(&x.group, &y.group, sizeof(FileGroupRecord)) == 0;
}

bool CFolderSearch::PlayListEntry(int index, FileGroupCopy* entry) const {
    if (index < 0 || static_cast<size_t>(index) >= m_playList.size())
        return false;
    *entry = m_playList[index];
    return true;
}

bool CFolderSearch::IsInListA(const FileGroupCopy& group) const {
    std::lock_guard<std::mutex> guard(m_state->lock);
    return std::any_of(m_state->a.begin(), m_state->a.end(),
                       [&](const FileGroupCopy& g) { return SameGroup(g, group); });
}

bool CFolderSearch::RemoveGroup(const FileGroupCopy& group, bool everywhere) {
    const auto same = [&](const FileGroupCopy& g) { return SameGroup(g, group); };
    bool removed = false;
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        auto& a = m_state->a;
        // Only the first match leaves a; with everywhere set, every match also leaves b.
        const auto at = std::find_if(a.begin(), a.end(), same);
        if (at != a.end()) {
            a.erase(at);
            removed = true;
        }
        if (everywhere)
            std::erase_if(m_state->b, same);
    }
    if (!removed)
        return false;
    // The view playing the recording gets list A before the day is listed again.
    const int playing = m_views.video ? m_views.video->GetPlayIndex() : -1;
    // If the playing entry is the removed group, the video view gets list A, which no longer holds
    // it, before RefreshList builds the day's list.
    if (playing >= 0 && static_cast<size_t>(playing) < m_playList.size() &&
        same(m_playList[playing])) {
        m_playList = GroupsA();
        m_views.video->SetPlayList(m_playList);
    }
    RefreshList(0);
    return true;
}

void CFolderSearch::ReplaceGroup(const FileGroupCopy& group, const FileGroupRecord& updated) {
    // Matches are compared against the old record, so every copy in a, b and the play list is
    // replaced.
    const auto replace = [&](FileGroupList& list) {
        for (FileGroupCopy& g : list) {
            if (SameGroup(g, group))
                g.group = updated;
        }
    };
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        replace(m_state->a);
        replace(m_state->b);
    }
    replace(m_playList);
    if (m_views.video)
        m_views.video->SetPlayList(m_playList);
}

void CFolderSearch::OnCalendarSelect() {
    ReadCalendarDay();
    const QString folder = GetDayFolder(m_year, m_month, m_day);
    // A day with its own folder, other than the one searched now, starts a day search there;
    // otherwise a is narrowed again from b (flag 0) without a search.
    if (!folder.isEmpty() && folder != m_searchPath)
        StartSearch(folder, false);
    else
        FilterByDay(0);
}

// ---- lists and filters ---------------------------------------------------------------------

void CFolderSearch::FilterGroups(const FileGroupList& source, FileGroupList* target,
                                 int64_t dayStart, int64_t dayEnd, int alarmType, int hourMask,
                                 bool alarmOnly) {
    if (!target)
        return;
    // Each filter is on only when given: time when both bounds are non-zero, alarm when the type
    // is not -1 or alarmOnly is set, and hour when the mask is not -1. With none of them on, the
    // source is copied whole.
    const bool byTime = dayStart != 0 && dayEnd != 0;
    const bool byAlarm = alarmType != -1 || alarmOnly;
    const bool byHour = hourMask != -1;
    if (!byTime && !byAlarm && !byHour) {
        *target = source;
        return;
    }
    target->clear();
    for (const FileGroupCopy& g : source) {
        if (byTime && !InDay(g, dayStart, dayEnd))
            continue;
        // Bit wHour of the mask must be set: a group starting in hour 14 needs bit 14 (0x4000).
        if (byHour && !(static_cast<uint32_t>(hourMask) & (1u << (g.group.start.wHour % 32))))
            continue;
        if (byAlarm) {
            // Type 0 keeps only groups with no event flag; any other type keeps groups that share
            // a bit with it. With alarmOnly and type -1 (all bits set), every group with a
            // non-zero flag is kept.
            if (alarmType == 0 ? g.group.eventFlag != 0 : (g.group.eventFlag & alarmType) == 0)
                continue;
        }
        target->push_back(g);
    }
}

size_t CFolderSearch::CountInDay(const FileGroupList& source, int64_t dayStart, int64_t dayEnd) {
    // Without bounds every group counts, matching FilterGroups' case with no time filter.
    if (dayStart == 0 || dayEnd == 0)
        return source.size();
    return static_cast<size_t>(std::count_if(
        source.begin(), source.end(), [&](const auto& g) { return InDay(g, dayStart, dayEnd); }));
}

QString CFolderSearch::GetDayFolder(int year, int month, int day) {
    std::lock_guard<std::mutex> guard(m_state->lock);
    for (DayRecord& r : m_state->d) {
        if (r.year == year && r.month == month && r.day == day) {
            // A day record without a path gets its date written into it as YYYY-MM-DD, in State
            // itself; only after d is checked is e searched.
            if (r.path[0] == 0)
                std::snprintf(r.path, sizeof r.path, "%04d-%02d-%02d", year, month, day);
            return QString::fromUtf8(r.path, static_cast<int>(strnlen(r.path, sizeof r.path)));
        }
    }
    for (const DayRecord& r : m_state->e) {
        if (r.year == year && r.month == month && r.day == day)
            return QString::fromUtf8(r.path, static_cast<int>(strnlen(r.path, sizeof r.path)));
    }
    // The result is empty when the day is in neither list; OnCalendarSelect then filters in
    // memory.
    return QString();
}

int CFolderSearch::GetIoNames(const QString& folder, AVIOName*) {
    QString copy = folder;
    if (!EndsWithSeparator(copy))
        copy += QLatin1Char('/');
    return 0;
}

QString CFolderSearch::EventLabel(int type, const AVIOName& names, const QByteArray& charset) {
    if (type >= 1001 && type <= 1016) {
        const int line = type - 1001;
        const QString name =
            DecodeRecorderText(names.names + line * 20, 20, charset.constData()).trimmed();
        if (name.isEmpty())
            return QStringLiteral("I/O_%1").arg(type - 1000);
        return Text(10160) + name;
    }
    switch (type) {
        case 1017:
            return Text(10024);
        case 1018:
            return Text(10025);
        case 1019:
            return Text(10026);
        case 1020:
            return Text(10038);
        default:
            return Text(10160);
    }
}

// ---- the older player ----------------------------------------------------------------------

QString CFolderSearch::OldPlayerProgram() {
    return CSetting::Instance()->GetAppPath() + QStringLiteral("oldplay/quillborn");
}

QString CFolderSearch::OldPlayerRunFolder() {
    return QString::fromStdString(XdgStateFolder()) + QStringLiteral("oldplay/");
}

void CFolderSearch::HandOverToOldPlayer(const QString& path) {
    m_listPending = false;
    ShowBusy(false);
    EnablePanel(true);
    const QString program = OldPlayerProgram();
    const QFileInfo info(program);
    // The older player must exist as an executable file; otherwise the folder stays here and the
    // operator is told.
    if (!info.isFile() || !info.isExecutable()) {
        LogText(2, QStringLiteral("the older player is not installed: %1").arg(program));
        ShowMessage(10501);
        return;
    }
    const QString folder = OldPlayerRunFolder();
    QDir().mkpath(folder);
    IniFile ini;
    // Any existing INI is loaded so its other entries are kept; only DIROPEN/DIR is set, with '\n'
    // line ends.
    ini.Load((folder + QStringLiteral("TEMP_DIR.INI")).toStdString());
    ini.SetLineEnd("\n");
    if (!ini.SetString("DIROPEN", "DIR", path.toStdString()) ||
        !ini.SaveAs((folder + QStringLiteral("TEMP_DIR.INI")).toStdString())) {
        LogText(2, QStringLiteral("the folder could not be handed to the older player"));
        ShowMessage(10501);
        return;
    }
    qint64 pid = 0;
    // The player is started detached, with the run folder, which holds the INI, as its working
    // folder; on success the settings flag is set and CloseRequested is emitted.
    if (!QProcess::startDetached(program, {}, folder, &pid)) {
        LogText(2, QStringLiteral("the older player did not start: %1").arg(program));
        ShowMessage(10501);
        return;
    }
    LogText(2, QStringLiteral("folder handed to the older player: %1").arg(path));
    CSetting::Instance()->SetClosingForOldPlayer(true);
    emit CloseRequested();
}

// ---- accessors -----------------------------------------------------------------------------

QByteArray CFolderSearch::GetPluginName() const {
    std::lock_guard<std::mutex> guard(m_state->lock);
    // The key may fill its array, so strnlen bounds its length.
    return QByteArray(m_state->key, static_cast<int>(strnlen(m_state->key, sizeof m_state->key)));
}
// Each accessor returns a copy made under the lock, so the caller never reads a list while the
// worker is changing it.
FileGroupList CFolderSearch::GroupsA() const {
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->a;
}
FileGroupList CFolderSearch::GroupsB() const {
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->b;
}
std::vector<DayRecord> CFolderSearch::DaysD() const {
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->d;
}
std::vector<DayRecord> CFolderSearch::DaysE() const {
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->e;
}
std::vector<QByteArray> CFolderSearch::Events() const {
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->c;
}
std::map<int, QString> CFolderSearch::EventLabels() const {
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->labels;
}
