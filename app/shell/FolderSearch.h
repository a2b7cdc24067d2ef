#pragma once

// CFolderSearch: the way from the operator's choice of a folder or a file to the found
// recordings being listed, marked in the calendar and ready to play; the search part of the
// main window, which owns it, forwards its private messages (HandleMessage) and gives it the
// panels it reaches (SearchViews).
//
// A search runs on a worker: the engine checks the folder (a plug-in accepts it and names
// itself), then finds the days (full open only), the file groups and the events, which come
// back through callbacks on the worker. The results cross to the UI thread through private
// messages carrying the worker's thread id (unique for each start); a message of a search no
// longer current is ignored, and a callback of such a search adds nothing.
//
// The lists (A: the groups shown, B: every group of the last full open, C: events, D: the
// reported days, E: days derived from the groups) and the event labels are used only under
// the search lock. The worker touches no widget: the alarm filter and the calendar day are
// read before it starts, and it posts for everything the UI shows.
//
// StopSearch never waits: the worker is told to stop (the engine's searches ask before each
// folder and file) and is kept aside until it has ended, its results ignored; a new search
// starts on a new worker at once. Shutdown waits for every worker, the old ones included,
// so the engine is never released under a search.

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "AVFileRecords.h"
#include "PrivateMessages.h"
#include "SearchViews.h"
#include "ThreadBase.h"

class CFolderSearch : public QObject {
    Q_OBJECT
public:
    // The plug-in whose folders only the older player reads, and the one whose day folders
    // hold no second pass.
    static constexpr const char* kOldPlayerPlugin = "libsorvat_hazel.so";
    static constexpr const char* kRowanPlugin = "libsorvat_rowan.so";
    static constexpr int kPluginNameSize = 48;
    static constexpr int kEventRecordSize = 32;

    // `receiver`: the main window's receiver id (the worker posts there).
    CFolderSearch(std::shared_ptr<ISearchEngine> engine, uintptr_t receiver,
                  QObject* parent = nullptr);
    ~CFolderSearch() override;

    void SetViews(const SearchViews& views) { m_views = views; }
    const SearchViews& Views() const { return m_views; }

    // ---- requests ----
    // Starts a search of `path` (full open or the folder of one day); 0 for an empty path,
    // else the worker start result.
    int StartSearch(const QString& path, bool fullOpen);
    // Opens one recording file by searching its folder; play starts on it once listed.
    void OpenFile(const QString& path);
    // The open-folder command: the folder picker, then a full open of the chosen folder.
    void OnOpenFolderCommand();
    // Dropped paths: only the first local one counts; a folder is searched, a file opened.
    void OnDropPaths(const QStringList& paths);
    // WM_OPEN_PATH from a second start; true when the window is to be shown (without
    // activation).
    bool OnOpenPath(uintptr_t wParam);

    // Tells the search worker to stop (without waiting for it), then stops the other workers
    // and play.
    void StopSearch();
    // Stops the thumbnail worker, play and the preview's worker.
    void StopWorkers();
    // Before the engine goes: waits for every search worker still running, old ones included.
    void Shutdown();
    // Search workers told to stop that have not ended yet.
    size_t StoppingWorkers() const;
    // Escape while a search runs under the busy window: cancels it, the lists empty and the
    // file-type panel enabled again. True when a search was cancelled.
    bool CancelSearch();
    bool IsSearching() const;

    // Every private message for the main window that concerns the search; true when handled.
    bool HandleMessage(CMessageEvent& message);

    // ---- lists and filters ----
    void FilterByDay(int flag);
    void RefreshList(int flag);
    // Groups of `source` whose start time (seconds) lies in [dayStart, dayEnd] (when both
    // are given, not 0), whose start hour's bit is set in the hour mask (unless -1) and whose
    // event flag matches the alarm type (unless -1: type 0 wants flag 0, any other a shared
    // bit). With `alarmOnly` (the alarm kind alone is chosen) the type -1 stands for every
    // alarm type and keeps each group with an event flag. No filter: a copy.
    static void FilterGroups(const FileGroupList& source, FileGroupList* target, int64_t dayStart,
                             int64_t dayEnd, int alarmType, int hourMask, bool alarmOnly);
    // How many groups of `source` FilterGroups keeps with the day alone (all without a day).
    static size_t CountInDay(const FileGroupList& source, int64_t dayStart, int64_t dayEnd);
    // The folder of a day: from the reported days (a day without folder gets "YYYY-MM-DD"),
    // else from the derived days; empty when neither has it.
    QString GetDayFolder(int year, int month, int day);
    // The input/output names a folder gives: none here (0, the names left as they are).
    static int GetIoNames(const QString& folder, AVIOName* names);
    // The label of an event type with the input/output names.
    static QString EventLabel(int type, const AVIOName& names, const QByteArray& charset);

    // ---- recordings by identity (the play list's indexes are not list A's) ----
    // True when both copies hold the same recording (the plug-in's record, byte for byte).
    static bool SameGroup(const FileGroupCopy& x, const FileGroupCopy& y);
    // The play list's entry `index`; false outside the list.
    bool PlayListEntry(int index, FileGroupCopy* entry) const;
    bool IsInListA(const FileGroupCopy& group) const;
    // Removes the recording from list A (with `everywhere` also from list B, so that another
    // day's filter does not bring it back) and lists the day again. False when A lacks it.
    bool RemoveGroup(const FileGroupCopy& group, bool everywhere);
    // The recording's entries in lists A and B and in the play list become `updated` (its
    // preview picture kept); the video view gets the play list again.
    void ReplaceGroup(const FileGroupCopy& group, const FileGroupRecord& updated);

    // ---- state, for the main window and tests ----
    uint32_t CurrentSearchId() const { return m_currentId; }
    QString GetSearchPath() const { return m_searchPath; }
    // The folder of the last full open, empty when none ran or it was cancelled.
    QString GetOpenedFolder() const { return m_openedFolder; }
    QString GetOpenedFile() const { return m_openedFile; }
    void GetCurrentDay(int* year, int* month, int* day) const;
    void SetCurrentDay(int year, int month, int day);
    QByteArray GetPluginName() const;
    FileGroupList GroupsA() const;
    FileGroupList GroupsB() const;
    std::vector<DayRecord> DaysD() const;
    std::vector<DayRecord> DaysE() const;
    std::vector<QByteArray> Events() const;
    std::map<int, QString> EventLabels() const;
    // Where handed-over paths come from (the application object unless set).
    void SetHandOverReader(std::function<bool(int*, QString*)> reader) {
        m_handOverReader = std::move(reader);
    }
    // The hand-over depth (0, 1 or 2).
    int HandOverDepth() const { return m_handOverDepth; }
    // The play list last handed to the views.
    const FileGroupList& PlayList() const { return m_playList; }

    // The older player's folder and program, and the folder it runs in.
    static QString OldPlayerProgram();
    static QString OldPlayerRunFolder();

signals:
    // The program closes: a folder went to the older player.
    void CloseRequested();

public:
    // Shared with the worker; outlives a worker left running.
    struct State;
    struct Run;

private:
    void OnSearchDone(uintptr_t id);
    void OnSearchFailed(uintptr_t id, int result, const QString& path);
    void OnPreviewUpdate();
    void OnFilePanelCommand(uintptr_t command, intptr_t lParam);
    void OnCalendarSelect();
    void HandOverToOldPlayer(const QString& path);
    // Hands the play list to every list view.
    void ShowPlayList();
    void StartThumbnails();
    void ShowBusy(bool show);
    void EnablePanel(bool enable);
    void ReadCalendarDay();
    void ShowMessage(int number);

    std::shared_ptr<ISearchEngine> m_engine;
    uintptr_t m_receiver;
    SearchViews m_views;
    std::shared_ptr<State> m_state;
    std::shared_ptr<Run> m_run;
    void RetireSearchWorker();

    std::unique_ptr<CThreadBase> m_searchThread = std::make_unique<CThreadBase>();
    std::vector<std::unique_ptr<CThreadBase>> m_retired;
    CThreadBase m_thumbThread;
    std::atomic<uint32_t> m_currentId{0};
    QString m_searchPath;
    QString m_openedFolder;
    bool m_fullOpen = true;
    // A search runs or its list is still to be shown: the pictures that finish meanwhile are
    // those of the list before it.
    bool m_listPending = false;
    QString m_openedFile;
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    int m_handOverDepth = 0;
    std::recursive_mutex m_handOverLock;
    std::function<bool(int*, QString*)> m_handOverReader;
    FileGroupList m_playList;
    // The day's recordings the filters leave out of the play list.
    int m_hidden = 0;
};
