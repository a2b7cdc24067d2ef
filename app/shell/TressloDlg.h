#pragma once

// CTressloDlg: the program's main window, borderless and skinned. The title bar (CDlgTop)
// runs along its top edge, 60 pixels high; below it the file panel (CDlgPanelFile) with its
// preview pages, or the video panel (CDlgPanelVideo) with the video view, the picker, the map
// and the charts, one at a time. It owns the folder search (CFolderSearch), is the video
// view's owner (the map, the charts and the frame information of what plays) and answers the
// private messages its children, the search workers and the engine post to
// kReceiverMainDialog.
//
// Keys that reach it: Enter is swallowed (no default button fires), Escape leaves full
// screen or asks to close, F11 switches full screen, F1 does nothing. A close asks first
// (text 11083 while a conversion runs, then 11113 unless the program restarts, hands over to
// the older player or is minimised); a close asked for while a question shows is ignored.
// The window is dragged by any point its children leave uncovered.

#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "DlgPanelVideo.h"
#include "FolderSearch.h"
#include "FrameInfoRouting.h"
#include "MapCentreSaver.h"
#include "MapFunctions.h"
#include "PrivateMessages.h"
#include "SearchViews.h"
#include "TressloApp.h"
#include "VideoViewOwner.h"

class CChannelCopyJob;
class CDlgBottom;
class CDlgLoading;
class CDlgPanelFile;
class CDlgPreview;
class CDlgVideo;
class CDlgTop;
class CGMap;
class CImgBase;
class CMountWatcher;
class CWindowDrag;
class CWndChannelRecord;
class CWndIO;
class CWndSensor;
class CWndSpeedCurve;
class QAction;
class QMenu;
class CFileTypeAdapter;
class CFilePanelAdapter;
class CCalendarAdapter;
class CFolderPickerAdapter;
class CVideoViewAdapter;
class CVideoPanelAdapter;
class CChannelRecordAdapter;
class CVideoViewDialogs;

class CTressloDlg : public QWidget,
                    public CMainWindowHooks,
                    public ITopBar,
                    public IVideoViewOwner {
    Q_OBJECT
public:
    enum { IDD = 102 };
    // The recording context menu's commands; a channel's command adds its slot.
    enum : int {
        ID_DELETE_CHANNEL = 32789,
        ID_DELETE_ALL = 32798,
        ID_REMOVE_FROM_LIST = 32799,
        ID_COPY_CHANNEL = 32800,
    };
    // One command per channel file up to the ninth, as the channel windows have.
    static constexpr int kChannelCommands = kFileCommandWindows;
    // Texts of this Linux build.
    enum : int {
        kTextFileHoldsChannels = 93302,  // "%s": the channel numbers
        kTextChannelsTo = 93303,
        kTextCopyRuns = 93304,
        kTextNoLongerListed = 93306,  // "%s": the channel's file a menu named
    };
    static constexpr int kTopBarHeight = 60;
    // The smallest window whose panels still work: the control bar's row fits whole beside
    // the map, and the title bar's tabs and the file panel's strips keep their texts apart.
    static constexpr int kMinimumWidth = 1024;
    static constexpr int kMinimumHeight = 768;
    static constexpr int kLineCount = 12;
    static constexpr int kMapTimerMs = 200;
    static constexpr int kCornerEllipse = 6;
    // The grey of the uncovered background.
    static constexpr int kBackgroundGrey = 127;

    // `mapFunctions`: the map library the map calls (the linked one when null).
    explicit CTressloDlg(QWidget* parent = nullptr, const MapFunctions* mapFunctions = nullptr);
    ~CTressloDlg() override;

    // The children's start: the map in the video panel (its page, marker callback and load
    // timer), maximised, the file page selected. Once, before the window is shown.
    void OnInitDialog();
    // The start file or start folder of the command line.
    void OpenStartPath();

    CDlgTop* GetTopBar() const { return m_top; }
    CDlgPanelFile* GetFilePanel() const { return m_filePanel; }
    CDlgPanelVideo* GetVideoPanel() const { return m_videoPanel; }
    // The video view of the video panel, null once the panel went.
    CDlgVideo* GetVideoView() const;
    // The file panel's preview pages.
    CDlgPreview* GetPreview() const { return m_preview; }
    // The map, null while the library has not made one.
    CGMap* GetMap() const;
    CImgBase* GetVideoBkImage() const { return m_videoBk.get(); }
    // The 48-byte name block of the plug-in that reads the searched folder.
    void GetPluginName(char* block) const;
    bool IsLoadingVisible() const;
    bool IsMaximized() const { return m_maximized; }
    bool IsFullScreen() const { return m_fullScreen; }
    CDlgLoading* GetLoading() const { return m_busy; }
    CFolderSearch& Search() { return *m_search; }
    CDlgBottom* GetBottomBar() const { return m_bottom; }
    // The window the map lives in: the client window of the video panel's map frame.
    QWidget* GetMapHost() const;
    // The search dialog's line names and their ticks ([CHEAKSTAT] N1 to N12).
    const std::array<QString, kLineCount>& LineNames() const { return m_lineNames; }
    const std::array<int, kLineCount>& LineChecks() const { return m_lineChecks; }

    // 0 the file panel, 1 the video panel; the other is hidden. Larger indexes do nothing.
    void ShowPanel(int index);
    void ShowTopBar(bool show);
    void Layout();
    // True while the close question is showing.
    bool IsAskingToClose() const { return m_askingToClose; }

    // CMainWindowHooks
    bool CancelLongWork() override;
    bool OnEscape() override;
    void ToggleFullScreen() override;
    bool IsVideoPanelShown() const override;
    bool CloseWithoutQuestion() override;
    QString OpenedFolder() const override;

    // The configuration dialog with this window and the recordings found, whichever menu
    // asked for it; the dialog's result.
    int RunConfigDialog(QWidget* parent);

    // ITopBar: the title bar selects the video tab (and the video panel shows).
    void ShowVideoPage() override;

    // A private message to the main dialog (the receiver's handler).
    void OnMessage(CMessageEvent& message);
    // A command of the main dialog (WM_COMMAND).
    void OnCommand(int id);
    // The recording context menu for the play list's entry `index` (WM_SHOW_MENU).
    void OnShowMenu(int index);
    // Fills `menu` with the context menu of a recording: remove, the copy submenu with one
    // item per channel file, the delete submenu with delete-all and one item per channel file.
    // Each action's data is its command.
    static void BuildRecordMenu(QMenu* menu, const FileGroupCopy& group);
    // The recording the context menu or the last file command was for.
    int GetMenuIndex() const { return m_menuIndex; }
    // The copy of a channel file being saved.
    CChannelCopyJob* CopyJob() const { return m_copyJob.get(); }
    // Deletes the file of channel slot `slot`, or every file of the recording, after asking;
    // play stops first.
    void DeleteChannelFile(int slot);
    void DeleteAllFiles();
    // Saves a copy of the file of channel slot `slot` where the operator chooses, on a worker
    // with a progress box; the result box follows when it ends.
    void SaveChannelCopy(int slot);

    // ---- information blocks of the playing recording ----
    // The frame-information callback registered with each player (user: unused); its body
    // only copies the parts out and posts them, on the engine's thread.
    static void FrameInfoCallBack(int32_t channel, const FrameInfoBlock* data, int32_t length,
                                  uint32_t timeLow, uint32_t timeHigh, void* user);
    static int OnFrameInfo(const uint8_t* data, int32_t length, uint64_t time);
    // The curves the blocks feed (the video panel's; any may be null).
    struct Curves {
        CWndSpeedCurve* speed = nullptr;
        CWndIO* io = nullptr;
        CWndSensor* sensor = nullptr;
        CWndChannelRecord* channelRecord = nullptr;
    };
    void SetCurves(const Curves& curves) { m_curves = curves; }
    // IVideoViewOwner
    // The recording that opened (its start time and length for the curves and the map).
    void SetCurrentFileGroup(const PlayInfo& info) override;
    // The map's vehicle and track go (play stopped); the status part is forgotten, so no
    // recording shows another's.
    void ClearMapVehicle() override;
    void CenterMapOnFirstGps(CAVPlayer* player) override;
    void ClearMapTrack() override;
    AVPLAY_BFrameCallBack GetFrameCallBack(uintptr_t* user) override;
    void SwitchFullScreen() override { ToggleFullScreen(); }
    void SelectPickerItem(int index) override;
    void ClearSensorCurve() override;
    void SetSensorDate(const SYSTEMTIME& date) override;
    void CutCurvesAfter(int secondOfDay) override;
    // The preview pages own their pictures and delete them with their search.
    void ReleasePreviews(const std::vector<FileGroupCopy>&) override {}
    // The map moves to the fix's place and the vehicle with it; the centre is saved.
    void UpdateMapFromGps(const GpsInfo& gps);
    void UpdateMapVehicle(const QString& longitude, const QString& latitude, const GpsInfo& gps);
    void SaveMapCenter(const QString& longitude, const QString& latitude);
    // The latest status part (byte 0 is 255 while none came).
    const StatusInfo& LatestStatus() const { return m_status; }
    int LatestSpeed() const { return m_speed; }
    int LatestSpeedUnit() const { return m_speedUnit; }

    // The map's marker: the operator chose map type `value` (decimal text). Another type than
    // the current one is stored and the program starts again.
    void OnMapMarker(const QString& value);

protected:
    // True while the video view converts (the close asks first).
    virtual bool IsConverting() const;
    // What the video view tells of the recording playing: its terminal texts and its play
    // position (ms from the recording's start).
    virtual TerminalInfo PlayingTerminal() const;
    virtual int64_t PlayPositionMs() const;
    // Shows the menu at the cursor; the chosen action, null when none.
    virtual QAction* RunMenu(QMenu* menu);
    // The save-file dialog of a copy (overwrite prompt included); empty when cancelled.
    virtual QString AskCopyTarget(const QString& proposedName);

    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The close questions; true when the window may close.
    bool ConfirmClose();
    // WM_FILE_DELETE or WM_FILE_COPY of a channel window: the command on the recording the
    // message carries, when list A still holds it; else a box says it is no longer listed.
    void OnFileCommand(const CMessageEvent& message);
    // The menu's recording becomes `group`, found in list A by what it is; false when list A
    // no longer holds it.
    bool SetMenuGroup(const FileGroupCopy& group);
    // The menu's recording becomes the play list's entry `index`; false outside the list.
    bool SetMenuTarget(int index);
    // The recording the commands act on, when list A still holds it.
    bool MenuGroup(FileGroupCopy* group) const;
    // As MenuGroup; when list A no longer holds the menu's recording (deleted or replaced by
    // another search while the menu was open) a box says so, naming its file of `slot`.
    bool ListedMenuGroup(FileGroupCopy* group, int slot);
    // The box that says the file of `slot` of `group` is no longer listed: nothing is done.
    void SayNoLongerListed(const FileGroupRecord& group, int slot);
    // The delete question's lines: one per file of `wanted`, in slot order, named by the
    // channel of `chosenSlot` when that is one of the file's (else by its first), with the
    // channels it holds when it holds more than one.
    static QString DeleteQuestionLines(const FileGroupRecord& group,
                                       const std::vector<QByteArray>& wanted, int chosenSlot = -1);
    // Deletes the paths of `group` that `wanted` names and reports each channel in the
    // result box; the recording keeps the others, or leaves the list with none left.
    void DeletePaths(const FileGroupCopy& group, const std::vector<QByteArray>& wanted);
    // The recording the video view named was deleted: the bar, the charts and the map show
    // none.
    void ForgetShownRecording();
    void OnMapLoadTimer();
    void OnGpsInfo(const CMessageEvent& message);
    void OnStatusInfo(const CMessageEvent& message);
    void OnGSensorInfo(const CMessageEvent& message);
    void OnDeviceChange(uint32_t event);
    void OnSwitchPanel(uintptr_t id);
    void OnOpenPath(uintptr_t wParam);
    void OnOpenSettings();
    // Plays entry `index` of the play list (the file list, the preview pages, the picker).
    void PlayEntry(int index);
    void OnPanelVideoNotify(int index);
    void OnStatusItemsChanged();
    void RunFindFile();
    void RegisterMenuDialogs();
    void Destroy();
    static void MapMarkerCallBack(int32_t kind, const char16_t* text, int32_t value1,
                                  int32_t value2, void* user);

    std::array<QString, kLineCount> m_lineNames;
    std::array<int, kLineCount> m_lineChecks{};
    bool m_maximized = true;
    CDlgPanelFile* m_filePanel = nullptr;
    CDlgPanelVideo* m_videoPanel = nullptr;
    CDlgPreview* m_preview = nullptr;
    std::unique_ptr<CVideoViewDialogs> m_videoTools;
    CDlgTop* m_top = nullptr;
    CDlgBottom* m_bottom = nullptr;
    std::unique_ptr<CImgBase> m_videoBk;
    bool m_fullScreen = false;
    std::unique_ptr<CGMap> m_map;
    bool m_mapMade = false;
    int m_mapTimer = 0;
    std::unique_ptr<CFolderSearch> m_search;
    CDlgLoading* m_busy = nullptr;
    std::unique_ptr<CFileTypeAdapter> m_fileTypeView;
    std::unique_ptr<CFilePanelAdapter> m_filePanelView;
    std::unique_ptr<CCalendarAdapter> m_calendarView;
    std::unique_ptr<CFolderPickerAdapter> m_folderPicker;
    std::unique_ptr<CVideoViewAdapter> m_videoView;
    std::unique_ptr<CVideoPanelAdapter> m_videoPanelView;
    std::unique_ptr<CChannelRecordAdapter> m_channelBarView;
    std::unique_ptr<CMountWatcher> m_mountWatcher;
    std::unique_ptr<CWindowDrag> m_drag;
    bool m_askingToClose = false;
    bool m_closeWithoutQuestion = false;
    bool m_destroyed = false;
    CMapCentreSaver m_centreSaver;
    Curves m_curves;
    PlayInfo m_fileInfo{};
    StatusInfo m_status{};
    int m_speed = 0;  // hundredths of the unit
    int m_speedUnit = 0;
    CMapUpdateThrottle m_mapThrottle;
    std::unique_ptr<CChannelCopyJob> m_copyJob;
    int m_menuIndex = -1;
    FileGroupCopy m_menuGroup{};
    CMessageReceiver m_messages{this, [this](CMessageEvent& m) { OnMessage(m); },
                                kReceiverMainDialog};
};
