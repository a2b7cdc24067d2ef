#pragma once

// What the folder search needs of the engine and of the main window's panels, one small
// interface each, so that the search runs before every panel exists and tests can fake each.
// A panel that is not there (null) is skipped. Everything but ISearchEngine and
// IPreviewPage::ThumbnailWorker is called on the UI thread only. The preview pages' interface
// is the views' own (PreviewPage.h), since the pages implement it.

#include <QString>
#include <cstdint>
#include <map>
#include <vector>

#include "AVFileApi.h"
#include "AVFileRecords.h"
#include "PreviewPage.h"
#include "ShellFunctions.h"

// The engine's checks and searches (AVPLAY_CheckFileName ... AVPLAY_SearchEvent). Called on
// the search worker (CheckFileName on the UI thread); must be safe to call from any thread.
class ISearchEngine {
public:
    virtual ~ISearchEngine() = default;
    virtual int32_t CheckFileName(const char* path, char* key) = 0;
    virtual int32_t CheckFolder(const char* folder, char* key, TerminalInfo* terminal,
                                AVIOName* ioName) = 0;
    virtual int32_t SearchDay(const char* folder, const char* key, void* user,
                              AVFILE_SearchDayCallBack callback) = 0;
    virtual int32_t SearchFile(const char* folder, const char* key, void* user,
                               AVFILE_SearchFileCallBack callback) = 0;
    virtual int32_t SearchAlarmFile(int32_t alarmType, const char* folder, const char* key,
                                    void* user, AVFILE_SearchFileCallBack callback) = 0;
    virtual int32_t SearchEvent(const char* folder, const char* key, void* user,
                                AVFILE_SearchEventCallBack callback) = 0;
    // The calling thread's cancel check, asked by the searches before each folder and file;
    // null clears it.
    virtual void SetCancel(AVFILE_SearchCancelCallBack, void*) {}
};

// The linked engine's functions.
class CLinkedSearchEngine : public ISearchEngine {
public:
    int32_t CheckFileName(const char* path, char* key) override;
    int32_t CheckFolder(const char* folder, char* key, TerminalInfo* terminal,
                        AVIOName* ioName) override;
    int32_t SearchDay(const char* folder, const char* key, void* user,
                      AVFILE_SearchDayCallBack callback) override;
    int32_t SearchFile(const char* folder, const char* key, void* user,
                       AVFILE_SearchFileCallBack callback) override;
    int32_t SearchAlarmFile(int32_t alarmType, const char* folder, const char* key, void* user,
                            AVFILE_SearchFileCallBack callback) override;
    int32_t SearchEvent(const char* folder, const char* key, void* user,
                        AVFILE_SearchEventCallBack callback) override;
    void SetCancel(AVFILE_SearchCancelCallBack check, void* user) override;
};

// The file-type panel's filter strip.
class IFileTypePanel {
public:
    virtual ~IFileTypePanel() = default;
    virtual void EnableControls(bool enable) = 0;
    virtual bool IsAlarmFilter() const = 0;
    virtual int GetAlarmType() const = 0;  // -1: no alarm filter
    virtual int GetHourMask() const = 0;   // -1: no hour filter
    // The alarm-type buttons laid out again with the event labels (type -> text).
    virtual void RefreshLayout(const std::map<int, QString>& labels) = 0;
};

// The file panel: its folder text (WM_FILE_PANEL_COMMAND 1027).
class IFilePanel {
public:
    virtual ~IFilePanel() = default;
    virtual QString GetFolderText() const = 0;
};

// The recorded-day calendar.
class ICalendarView {
public:
    virtual ~ICalendarView() = default;
    // The days that hold recordings; the calendar may add derived days to `days` and moves
    // its date to a recorded day.
    virtual void SetRecordDays(std::vector<DayRecord>& days, const FileGroupList& groups,
                               const std::vector<DayRecord>& derivedDays) = 0;
    virtual void SetDate(int year, int month, int day) = 0;
    virtual void GetDate(int* year, int* month, int* day) const = 0;
};

// The video view.
class IVideoView {
public:
    virtual ~IVideoView() = default;
    virtual void StopPlay() = 0;
    virtual void SetPluginName(const char* key) = 0;
    virtual void SetPlayList(const FileGroupList& list) = 0;
    // Plays the entry whose paths hold the file.
    virtual void PlayFile(const QString& path) = 0;
    // The play-list index playing, -1 when none.
    virtual int GetPlayIndex() const = 0;
};

// The video panel: its picker and its map window.
class IVideoPanel {
public:
    virtual ~IVideoPanel() = default;
    virtual void SetPickerList(const FileGroupList& list) = 0;
    virtual void FillPicker() = 0;
    virtual void ShowMapWindow(bool show) = 0;
};

// The channel-record bar and the input/output curve.
class IChannelRecordBar {
public:
    virtual ~IChannelRecordBar() = default;
    virtual void SetEvents(const std::vector<QByteArray>& events) = 0;
    virtual void SetGroups(const FileGroupList& list) = 0;
    // The day the list is of (the calendar's), whether or not it holds a recording.
    virtual void ShowDay(int /*year*/, int /*month*/, int /*day*/) {}
    virtual void UpdateRecords() = 0;
    virtual void SetIoNames(const AVIOName& names) = 0;
};

// The top bar.
class ITopBar {
public:
    virtual ~ITopBar() = default;
    virtual void ShowVideoPage() = 0;
};

// The folder picker of the open-folder command.
class IFolderPicker {
public:
    virtual ~IFolderPicker() = default;
    // True with the chosen folder; false when the operator cancelled.
    virtual bool PickFolder(const QString& start, QString* chosen) = 0;
};

// The busy window.
class IBusyIndicator {
public:
    virtual ~IBusyIndicator() = default;
    virtual void ShowLoading() = 0;
    virtual void HideLoading() = 0;
    virtual bool IsShown() const = 0;
    virtual void SetFoundCount(int count) = 0;
};

// The panels the search reaches; any may be null.
struct SearchViews {
    IFileTypePanel* fileType = nullptr;
    IFilePanel* filePanel = nullptr;
    ICalendarView* calendar = nullptr;
    IVideoView* video = nullptr;
    IPreviewPage* preview = nullptr;
    IVideoPanel* videoPanel = nullptr;
    IChannelRecordBar* channelBar = nullptr;
    ITopBar* topBar = nullptr;
    IFolderPicker* folderPicker = nullptr;
    IBusyIndicator* busy = nullptr;
};
