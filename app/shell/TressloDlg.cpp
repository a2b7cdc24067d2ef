/*
 * Builds and runs the player's main window: a frameless top-level widget that creates the file
 * panel, the video panel, the title bar and the busy window, and hands them to the folder search
 * through adapter views. Posted messages arrive in OnMessage, which sends them to the panel
 * switch, the record menu, the delete and copy commands and the information-block handlers;
 * whatever it does not know goes to the search. GPS, status and G-sensor blocks feed the curves,
 * the video view's on-screen texts and the map, which exists only once OnInitDialog has made it.
 * m_menuIndex and m_menuGroup hold the recording that the menu and file commands act on. Destroy
 * tears everything down in a fixed order before any child is deleted.
 */
#include "TressloDlg.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "AVPlay.h"
#include "AboutDlg.h"
#include "AppMessageBox.h"
#include "ChannelCopyJob.h"
#include "ConfigDlg.h"
#include "CxTressloButton.h"
#include "DlgBottom.h"
#include "DlgConvert.h"
#include "DlgConvertBatch.h"
#include "DlgCurve.h"
#include "DlgFileList.h"
#include "DlgFileType.h"
#include "DlgLoading.h"
#include "DlgPanelFile.h"
#include "DlgPreview.h"
#include "DlgSearchFile.h"
#include "DlgTop.h"
#include "DlgVideo.h"
#include "FrameInfoRouting.h"
#include "GMap.h"
#include "GPSExport.h"
#include "ImgBase.h"
#include "Language.h"
#include "MountWatcher.h"
#include "PathManager.h"
#include "SaveFileAsk.h"
#include "SearchViewAdapters.h"
#include "Setting.h"
#include "TextConvert.h"
#include "UiLog.h"
#include "VideoViewDialogs.h"
#include "WndCalendar.h"
#include "WndChannelRecord.h"
#include "WndChildBase.h"
#include "WndFrame.h"
#include "WndIO.h"
#include "WndPickerManager.h"
#include "WndSensor.h"
#include "WndSpeedCurve.h"
#include "WndTree.h"
#include "WndVideo.h"

namespace {

// The map of the main dialog: the library hands the map back to the marker callback, and the
// map knows its dialog.
class CMainMap : public CGMap {
public:
    // Keeps the dialog so that the static marker callback, which receives only the map, can reach
    // it; the dialog is not owned.
    CMainMap(const MapFunctions& functions, CTressloDlg* owner)
        : CGMap(functions), m_owner(owner) {}
    CTressloDlg* Owner() const { return m_owner; }

private:
    CTressloDlg* m_owner;
};

// The language string of a text number; every operator-visible text in this file comes through it.
QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

}  // namespace

// The map uses the functions it is given, else the linked ones; the search posts to
// kReceiverMainDialog; the centre saver writes through the settings; the map throttle counts from
// the tick count at construction.
CTressloDlg::CTressloDlg(QWidget* parent, const MapFunctions* mapFunctions)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_map(std::make_unique<CMainMap>(mapFunctions ? *mapFunctions : LinkedMapFunctions(), this)),
      m_search(std::make_unique<CFolderSearch>(std::make_shared<CLinkedSearchEngine>(),
                                               kReceiverMainDialog)),
      m_drag(std::make_unique<CWindowDrag>()),
      m_centreSaver([](const QString& longitude, const QString& latitude) {
          return CSetting::Instance()->SaveMapCenter(longitude, latitude);
      }),
      m_mapThrottle(GetTickCount32()),
      m_copyJob(std::make_unique<CChannelCopyJob>(this)) {
    // The same value ClearMapVehicle sets, so before any status block arrives the status looks as
    // it does after a clear.
    m_status.acc = 255;
    setObjectName(QStringLiteral("Korvane"));
    setWindowTitle(Text(10005));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // The icon is set only when the picture file exists.
    const QString icon = CPathManager::Instance().FindPicture(QStringLiteral("logo/logo.png"));
    if (QFileInfo::exists(icon))
        setWindowIcon(QIcon(icon));

    CSetting* setting = CSetting::Instance();
    // The first eight lines are named "I/O_1" to "I/O_8"; the lines after them take these texts in
    // order, so line index 9 takes text 10025. Check states use 1-based setting indexes, which
    // Destroy writes back with the same numbering.
    const int lineTexts[4] = {10024, 10025, 10026, 10038};
    for (int i = 0; i < kLineCount; ++i) {
        m_lineNames[i] = i < 8 ? QStringLiteral("I/O_%1").arg(i + 1) : Text(lineTexts[i - 8]);
        m_lineChecks[i] = setting->GetCheckState(i + 1);
    }
    m_videoBk = CreateImage(1);
    m_videoBk->LoadFile(CPathManager::Instance().FindPicture(QStringLiteral("video_bk.jpg")));

    // The children: the file panel with its preview pages hidden, the video panel shown with
    // the video view this dialog owns, the title bar, the bottom bar that is never placed, the
    // busy window.
    m_filePanel = new CDlgPanelFile(this);
    // Stays hidden until ShowPanel(0) shows it.
    m_filePanel->hide();
    // Has no parent here; Destroy clears m_preview when it deletes the file panel, so the pointer
    // is used only while the panel lives.
    m_preview = new CDlgPreview;
    m_filePanel->SetPreviewPage(m_preview);
    auto* channelBar = new CWndChannelRecord;
    m_filePanel->SetChannelRecordBar(channelBar);
    m_videoPanel = new CDlgPanelVideo(this);
    m_videoPanel->setObjectName(QStringLiteral("videoPanel"));
    m_videoPanel->SetKeyTarget(this);
    CDlgVideo* video = m_videoPanel->GetVideoView();
    video->SetOwner(this);
    // Every channel window knows the main window and opens the settings through RunConfigDialog,
    // the same runner as the title bar's menu.
    for (int i = 0; i < CDlgVideo::kWindowCount; ++i) {
        CWndVideo* window = video->GetChannelWnd(i);
        window->SetMainWindow(this);
        window->SetSettingsRunner([this](QWidget* parent) { return RunConfigDialog(parent); });
    }
    // Owned here; Destroy detaches it from the video view before releasing it.
    m_videoTools = std::make_unique<CVideoViewDialogs>(video);
    video->SetTools(m_videoTools.get());
    CDlgCurve* curve = m_videoPanel->GetCurveDlg();
    // In the order speed, I/O, sensor, channel bar; every later use checks each one for null,
    // since Destroy resets them all.
    m_curves = {curve->GetSpeedCurve(), curve->GetIOCurve(), curve->GetSensorCurve(), channelBar};
    // Choosing a recording in the picker turns the preview pages to its page.
    m_videoPanel->GetPicker()->SetSelectionHandler([this](int index) {
        if (m_preview)
            m_preview->ShowPreviewID(index);
    });
    m_top = new CDlgTop(this);
    m_videoPanel->SetTopBar(m_top);
    // The file panel gets the title bar's two tab buttons, so both panels and the tabs show the
    // same page.
    m_filePanel->SetTitleTabs(m_top->Button(CDlgTop::IDC_BTN_FILE),
                              m_top->Button(CDlgTop::IDC_BTN_VIDEO));
    // Hidden and never laid out by Layout.
    m_bottom = new CDlgBottom(this);
    m_bottom->hide();
    m_busy = new CDlgLoading(this);
    connect(m_top, &CDlgTop::openSettings, this, &CTressloDlg::OnOpenSettings);
    connect(m_top, &CDlgTop::statusItemsChanged, this, &CTressloDlg::OnStatusItemsChanged);

    // The adapters hold raw pointers into the children; Destroy hands the search an empty view set
    // before any child is deleted, so the search never reaches a deleted widget.
    m_fileTypeView = std::make_unique<CFileTypeAdapter>(m_filePanel->GetFileType());
    m_filePanelView = std::make_unique<CFilePanelAdapter>(m_filePanel);
    m_calendarView = std::make_unique<CCalendarAdapter>(m_filePanel->GetCalendar());
    m_folderPicker = std::make_unique<CFolderPickerAdapter>(this);
    m_videoView = std::make_unique<CVideoViewAdapter>(video, m_preview);
    m_videoPanelView = std::make_unique<CVideoPanelAdapter>(m_videoPanel, m_preview);
    m_channelBarView = std::make_unique<CChannelRecordAdapter>(channelBar, m_curves.io);
    // The calendar asks whether the busy window is showing before it acts.
    m_filePanel->GetCalendar()->SetBusyCheck([this] { return IsLoadingVisible(); });
    SearchViews views;
    views.fileType = m_fileTypeView.get();
    views.filePanel = m_filePanelView.get();
    views.calendar = m_calendarView.get();
    views.video = m_videoView.get();
    views.preview = m_preview;
    views.videoPanel = m_videoPanelView.get();
    views.channelBar = m_channelBarView.get();
    // The dialog itself serves as the search's title-bar view.
    views.topBar = this;
    views.folderPicker = m_folderPicker.get();
    views.busy = m_busy;
    m_search->SetViews(views);
    // The search's close request goes through the normal close, so ConfirmClose still asks its
    // questions.
    connect(m_search.get(), &CFolderSearch::CloseRequested, this, &QWidget::close);

    // Drives that come and go reach the file-type strip's drive row.
    m_mountWatcher =
        std::make_unique<CMountWatcher>([this](uint32_t event) { OnDeviceChange(event); });
    // The runners are static on CDlgTop and capture this; Destroy sets them back to empty, so the
    // table never keeps a lambda that points at a destroyed dialog.
    RegisterMenuDialogs();
}

// Destroy also runs when it was called before; m_destroyed makes the second call do nothing.
CTressloDlg::~CTressloDlg() {
    Destroy();
}

// Everything stops before any window goes: the search and the workers (with play), the map;
// then the ticks are written back and the children destroyed in their order.
void CTressloDlg::Destroy() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    // The map-load timer stops first, so OnMapLoadTimer cannot run against a freed map.
    if (m_mapTimer)
        killTimer(m_mapTimer);
    m_mapTimer = 0;
    // StopSearch ends the running search before Shutdown ends the workers.
    m_search->StopSearch();
    m_search->Shutdown();
    // The latest centre is written before the map goes.
    m_centreSaver.Flush();
    m_map->FreeMap();
    m_mapMade = false;
    CSetting* setting = CSetting::Instance();
    for (int i = 0; i < kLineCount; ++i)
        setting->SetCheckState(i + 1, m_lineChecks[i]);
    // The search loses its views while every adapter's widget still exists.
    m_search->SetViews(SearchViews());
    CDlgTop::SetDialogRunner(CDlgTop::ID_MENU_CONFIG, {});
    CDlgTop::SetDialogRunner(CDlgTop::ID_MENU_ABOUT, {});
    m_mountWatcher.reset();
    // The video panel still exists here, so the video view is reached and detached before the
    // panel is deleted.
    CDlgVideo* video = GetVideoView();
    video->SetTools(nullptr);
    video->SetOwner(nullptr);
    m_videoTools.reset();
    m_videoPanel->GetPicker()->SetSelectionHandler({});
    m_curves = Curves();
    // Hidden before it is deleted, then each child goes and its pointer becomes null, so later
    // calls to ShowPanel, Layout, GetVideoView and the other accessors return early.
    m_busy->HideLoading();
    delete m_busy;
    m_busy = nullptr;
    delete m_top;
    m_top = nullptr;
    delete m_filePanel;
    m_filePanel = nullptr;
    m_preview = nullptr;
    delete m_videoPanel;
    m_videoPanel = nullptr;
    delete m_bottom;
    m_bottom = nullptr;
}

// The settings entry runs RunConfigDialog; the about entry runs its dialog modally; each returns
// the dialog's exec result.
void CTressloDlg::RegisterMenuDialogs() {
    CDlgTop::SetDialogRunner(CDlgTop::ID_MENU_CONFIG,
                             [this](QWidget* parent) { return RunConfigDialog(parent); });
    CDlgTop::SetDialogRunner(CDlgTop::ID_MENU_ABOUT, [](QWidget* parent) {
        CAboutDlg dialog(parent);
        return dialog.exec();
    });
}

// The found groups are copied onto the stack and the dialog gets a pointer to that copy, which
// lives only while exec runs.
int CTressloDlg::RunConfigDialog(QWidget* parent) {
    CConfigDlg dialog(GetVideoView(), this, parent);
    const std::vector<FileGroupCopy> groups = m_search->GroupsA();
    dialog.SetFoundGroups(&groups);
    return dialog.exec();
}

// Reads the saved map parameters and makes the map in the video panel's map frame. Only a map that
// was made is attached to the panel and gets its page, the marker callback and the load timer;
// otherwise GetMap stays null and every map step in this file is skipped.
void CTressloDlg::OnInitDialog() {
    int type = 0;
    int zoom = 0;
    QString page;
    QString longitude;
    QString latitude;
    CSetting::Instance()->GetMapParam(&type, &page, &longitude, &latitude, &zoom);
    m_mapMade = m_map->InitMap(type, GetMapHost(), zoom, longitude, latitude);
    if (m_mapMade) {
        m_videoPanel->SetMap(m_map.get());
        m_map->SetMapPage(page);
        m_map->SetMarkerCallback(&CTressloDlg::MapMarkerCallBack);
        m_mapTimer = startTimer(kMapTimerMs);
    }
    // The window's normal size is the screen's work area: a window manager that does not
    // maximise, and a restore, leave a window the operator can use.
    if (const QScreen* screen = this->screen())
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    m_maximized = true;
    // The title bar selects the file page (and tells the dialog to show it).
    QMetaObject::invokeMethod(
        m_top, [top = m_top] { top->OnCommand(CDlgTop::IDC_BTN_FILE); }, Qt::QueuedConnection);
    setAcceptDrops(true);
    // A line that still has no name gets "IO_" and its 0-based index.
    for (int i = 0; i < kLineCount; ++i) {
        if (m_lineNames[i].isEmpty())
            m_lineNames[i] = QStringLiteral("IO_%1").arg(i);
    }
    // The sensor curve starts on today's date.
    SYSTEMTIME today{};
    GetLocalTimeNow(&today);
    SetSensorDate(today);
}

// A start file wins over a start folder; with neither, nothing opens.
void CTressloDlg::OpenStartPath() {
    CSetting* setting = CSetting::Instance();
    if (!setting->GetStartFile().isEmpty()) {
        LogText(2, QStringLiteral("start-up: open file: %1").arg(setting->GetStartFile()));
        m_search->OpenFile(setting->GetStartFile());
    } else if (!setting->GetStartFolder().isEmpty()) {
        LogText(2, QStringLiteral("start-up: search folder: %1").arg(setting->GetStartFolder()));
        m_search->StartSearch(setting->GetStartFolder(), true);
    }
}

// Null until InitMap has succeeded and again after Destroy.
CGMap* CTressloDlg::GetMap() const {
    return m_mapMade ? m_map.get() : nullptr;
}

CDlgVideo* CTressloDlg::GetVideoView() const {
    return m_videoPanel ? m_videoPanel->GetVideoView() : nullptr;
}

QWidget* CTressloDlg::GetMapHost() const {
    return m_videoPanel ? m_videoPanel->GetMapFrame()->GetClientWnd() : nullptr;
}

// `block` must hold kPluginNameSize bytes: it is zero-filled, and at most kPluginNameSize - 1
// bytes are copied, so a terminator always stays. With a size of 32 and a 40-byte key, 31 bytes
// are copied and byte 31 stays zero.
void CTressloDlg::GetPluginName(char* block) const {
    const QByteArray key = m_search->GetPluginName();
    std::memset(block, 0, CFolderSearch::kPluginNameSize);
    std::memcpy(block, key.constData(),
                std::min<size_t>(key.size(), CFolderSearch::kPluginNameSize - 1));
}

// False once the busy window is gone.
bool CTressloDlg::IsLoadingVisible() const {
    return m_busy && m_busy->isVisible();
}

// Index 0 shows the file panel, 1 the video panel; any other index, or a call after Destroy,
// changes nothing.
void CTressloDlg::ShowPanel(int index) {
    if (index < 0 || index > 1 || !m_filePanel || !m_videoPanel)
        return;
    m_filePanel->setVisible(index == 0);
    m_videoPanel->setVisible(index == 1);
}

void CTressloDlg::ShowTopBar(bool show) {
    if (m_top)
        m_top->setVisible(show);
}

// The usable area is the window inset by one pixel on each side; an empty area leaves the layout
// as it was. In full screen the video panel fills the area and the title bar hides. Otherwise the
// title bar takes kTopBarHeight at the top, and both panels get the same rectangle below it, of
// which only one is visible.
void CTressloDlg::Layout() {
    if (!m_top)
        return;
    const QRect area = rect().adjusted(1, 1, -1, -1);
    if (area.isEmpty())
        return;
    // Told every time: in full screen a changed "ShowBar" shows or hides the control bar.
    m_videoPanel->SetFullScreen(m_fullScreen);
    if (m_fullScreen) {
        m_top->hide();
        m_videoPanel->setGeometry(area);
    } else {
        m_top->show();
        m_top->setGeometry(area.left(), area.top(), area.width(), kTopBarHeight);
        const QRect panels(area.left(), kTopBarHeight, area.width(), height() - 61);
        m_filePanel->setGeometry(panels);
        m_videoPanel->setGeometry(panels);
    }
    // The map window follows the panel that holds it.
    m_map->MoveWnd();
    // Corners cut by an ellipse of 6 by 6 pixels: two pixels off the outer row of each
    // corner, one off the row inside it.
    const int w = width();
    const int h = height();
    QRegion region(0, 0, w, h);
    for (const int row : {0, 1}) {
        const int cut = kCornerEllipse / 2 - 1 - row;
        for (const int y : {row, h - 1 - row}) {
            region -= QRegion(0, y, cut, 1);
            region -= QRegion(w - cut, y, cut, 1);
        }
    }
    setMask(region);
}

// The flag is set first: ConfirmClose then answers true whatever the operator chose, and
// closeEvent skips the questions.
bool CTressloDlg::CloseWithoutQuestion() {
    m_closeWithoutQuestion = true;
    // A close that is asking its questions goes through once they are answered (or closed);
    // a second close could not start while it runs.
    if (m_askingToClose)
        return true;
    return close();
}

QString CTressloDlg::OpenedFolder() const {
    return m_search->GetOpenedFolder();
}

// True only when the search reports that it cancelled something.
bool CTressloDlg::CancelLongWork() {
    return m_search->CancelSearch();
}

// Full screen is left first. Next, an enabled window (a modal dialog disables it) starts a close,
// which asks its questions. A disabled window returns false, so the key goes on.
bool CTressloDlg::OnEscape() {
    if (m_fullScreen) {
        ToggleFullScreen();
        return true;
    }
    if (isEnabled()) {
        close();
        return true;
    }
    return false;
}

// The flag changes before Layout, which reads it to place the panels.
void CTressloDlg::ToggleFullScreen() {
    m_fullScreen = !m_fullScreen;
    // The window manager is asked too, so no panel or dock stays over the picture.
    if (m_fullScreen)
        setWindowState(windowState() | Qt::WindowFullScreen);
    else
        setWindowState(windowState() & ~Qt::WindowFullScreen);
    Layout();
}

bool CTressloDlg::IsVideoPanelShown() const {
    return m_videoPanel && m_videoPanel->isVisible();
}

// Goes through the title bar's command, so the tabs and the panels change by the same path as a
// click.
void CTressloDlg::ShowVideoPage() {
    if (m_top)
        m_top->OnCommand(CDlgTop::IDC_BTN_VIDEO);
}

// Only the two tab ids switch; any other id is ignored.
void CTressloDlg::OnSwitchPanel(uintptr_t id) {
    if (id != CDlgTop::IDC_BTN_FILE && id != CDlgTop::IDC_BTN_VIDEO)
        return;
    const bool video = id == CDlgTop::IDC_BTN_VIDEO;
    ShowPanel(video ? 1 : 0);
    // The title bar's tabs follow also when the switch came from elsewhere.
    if (CCxTressloButton* file = m_top->Button(CDlgTop::IDC_BTN_FILE))
        file->SetCheck(!video);
    if (CCxTressloButton* button = m_top->Button(CDlgTop::IDC_BTN_VIDEO))
        button->SetCheck(video);
    m_top->update();
    update();
}

// Only a path the search took shows the window: restored from minimised and shown without taking
// the focus. The attribute is set back afterwards, so later shows activate as usual.
void CTressloDlg::OnOpenPath(uintptr_t wParam) {
    if (!m_search->OnOpenPath(wParam))
        return;
    // Shown without taking the focus from the operator's current window.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

// The settings dialog closed: the panel shows the map and the charts the settings ask for,
// and what plays takes the new on-screen texts and the lowest play rate.
void CTressloDlg::OnOpenSettings() {
    if (m_videoPanel)
        m_videoPanel->ApplyViewSettings();
    Layout();
    if (CDlgVideo* video = GetVideoView()) {
        video->ShowDriverOSD();
        video->ShowPlateOSD();
        video->ApplyMinPlayRate();
    }
}

void CTressloDlg::PlayEntry(int index) {
    if (CDlgVideo* video = GetVideoView())
        video->PlayIndex(index);
}

// Index 0 and above plays that entry.
void CTressloDlg::OnPanelVideoNotify(int index) {
    // The picker's placeholders carry -1 and open nothing.
    if (index >= 0)
        PlayEntry(index);
}

void CTressloDlg::OnStatusItemsChanged() {
    if (m_videoPanel)
        m_videoPanel->GetCurveDlg()->GetTree()->Rebuild();
}

// The event is passed together with its address.
void CTressloDlg::OnDeviceChange(uint32_t event) {
    if (m_filePanel && m_filePanel->GetFileType())
        m_filePanel->GetFileType()->OnDeviceChange(event, &event);
}

// Each known message goes to its handler and returns; any other message goes to the search.
void CTressloDlg::OnMessage(CMessageEvent& message) {
    switch (message.Message()) {
        case WM_SWITCH_PANEL:
            OnSwitchPanel(message.WParam());
            return;
        case WM_OPEN_PATH:
            OnOpenPath(message.WParam());
            return;
        case WM_OPEN_SETTINGS:
            OnOpenSettings();
            return;
        case WM_COMMAND:
            OnCommand(static_cast<int>(message.WParam()));
            return;
        case WM_GPS_INFO:
            OnGpsInfo(message);
            return;
        case WM_STATUS_INFO:
            OnStatusInfo(message);
            return;
        case WM_GSENSOR_INFO:
            OnGSensorInfo(message);
            return;
        case WM_SHOW_MENU:
            OnShowMenu(static_cast<int>(message.WParam()));
            return;
        case WM_FILE_DELETE:
        case WM_FILE_COPY:
            OnFileCommand(message);
            return;
        case WM_FILELIST_NOTIFY:
            // Only the play notification of a row starts play; the entry index is in LParam.
            if (message.WParam() == static_cast<uintptr_t>(CDlgFileList::kRowPlay))
                PlayEntry(static_cast<int>(message.LParam()));
            return;
        case WM_PREVIEW_NOTIFY:
            if (message.WParam() == static_cast<uintptr_t>(CDlgPreview::kPlayEntry))
                PlayEntry(static_cast<int>(message.LParam()));
            return;
        case WM_PANELVIDEO_NOTIFY:
            // The picker's value is the entry's index as 32 bits.
            OnPanelVideoNotify(static_cast<int32_t>(static_cast<uint32_t>(message.WParam())));
            return;
        case WM_FILE_PANEL_SHOW:
            if (m_videoPanelView)
                m_videoPanelView->FillPicker();
            PostMessageTo(kReceiverMainDialog, WM_PREVIEW_UPDATE);
            return;
        case WM_STATUS_ITEMS_CHANGED:
            OnStatusItemsChanged();
            return;
        case WM_CAPTURE_CLICK:
            // Nothing shows the capture thumbnail's picture.
            return;
        default:
            m_search->HandleMessage(message);
            return;
    }
}

// Channel commands come as ranges of kChannelCommands ids, and the slot is the offset from the
// range's base: ID_COPY_CHANNEL + 2 copies slot 2. Other ids go through the switch; unknown ids do
// nothing.
void CTressloDlg::OnCommand(int id) {
    if (id >= ID_DELETE_CHANNEL && id < ID_DELETE_CHANNEL + kChannelCommands) {
        DeleteChannelFile(id - ID_DELETE_CHANNEL);
        return;
    }
    if (id >= ID_COPY_CHANNEL && id < ID_COPY_CHANNEL + kChannelCommands) {
        SaveChannelCopy(id - ID_COPY_CHANNEL);
        return;
    }
    switch (id) {
        case ID_OPEN_FOLDER:
            m_search->OnOpenFolderCommand();
            break;
        case ID_FIND_FILE:
            RunFindFile();
            break;
        // Slot 0 names the recording in the notice when it is no longer listed.
        case ID_REMOVE_FROM_LIST: {
            FileGroupCopy group;
            if (ListedMenuGroup(&group, 0))
                m_search->RemoveGroup(group, false);
            break;
        }
        case ID_DELETE_ALL:
            DeleteAllFiles();
            break;
        default:
            break;
    }
}

// ---- the recording context menu and the file commands --------------------------------------

namespace {

// Reads at most AV_PATH_SIZE bytes and stops at the first zero, so a field without a terminator is
// still read within its size.
QString PathText(const char* path) {
    return QString::fromUtf8(path, static_cast<int>(strnlen(path, AV_PATH_SIZE)));
}

QByteArray PathBytes(const char* path) {
    return QByteArray(path, static_cast<int>(strnlen(path, AV_PATH_SIZE)));
}

// The name after the last slash or backslash; null for a path with neither.
QString FileNameOf(const QString& path) {
    const int cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? QString() : path.mid(cut + 1);
}

// A count outside 0 to AV_MAX_GROUP_FILES is clamped, so loops over paths and channels stay inside
// their arrays.
int PathCount(const FileGroupRecord& group) {
    return std::clamp(group.count, 0, AV_MAX_GROUP_FILES);
}

// "Channel3:name" of a channel slot.
QString ChannelLine(const FileGroupRecord& group, int slot, const QString& path) {
    return QStringLiteral("%1%2:%3").arg(Text(10004)).arg(group.channels[slot] + 1).arg(path);
}

// `text` with its "%s" replaced by `value`.
QString WithText(QString text, const QString& value) {
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, value);
    return text;
}

// Channel numbers as the operator reads them: "1 to 4" for a run without gaps, else "1, 3".
QString ChannelNumbers(std::vector<int> numbers) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    if (numbers.size() > 2 && numbers.back() - numbers.front() + 1 == int(numbers.size()))
        return QStringLiteral("%1 %2 %3")
            .arg(numbers.front())
            .arg(Text(CTressloDlg::kTextChannelsTo))
            .arg(numbers.back());
    QStringList parts;
    for (int n : numbers)
        parts << QString::number(n);
    return parts.join(QStringLiteral(", "));
}

// The same file, also through a link or "..": the target need not exist yet.
bool SameFile(const QString& source, const QString& target) {
    const QFileInfo sourceInfo(source);
    const QFileInfo targetInfo(target);
    const QString from = sourceInfo.canonicalFilePath();
    if (from.isEmpty())
        return QDir::cleanPath(sourceInfo.absoluteFilePath()) ==
               QDir::cleanPath(targetInfo.absoluteFilePath());
    if (targetInfo.exists())
        return targetInfo.canonicalFilePath() == from;
    const QString folder = QFileInfo(targetInfo.absolutePath()).canonicalFilePath();
    return !folder.isEmpty() && QDir(folder).filePath(targetInfo.fileName()) == from;
}

}  // namespace

// Each action carries its command id in its data, which OnShowMenu passes to OnCommand. Slots are
// limited by both the path count and kChannelCommands; a slot whose path has no separator gets no
// entries. A file held by two slots gets two entries.
void CTressloDlg::BuildRecordMenu(QMenu* menu, const FileGroupCopy& copy) {
    const FileGroupRecord& group = copy.group;
    menu->addAction(Text(10040))->setData(static_cast<int>(ID_REMOVE_FROM_LIST));
    QMenu* copies = menu->addMenu(Text(20604));
    QMenu* deletes = menu->addMenu(Text(10039));
    deletes->addAction(Text(20600))->setData(static_cast<int>(ID_DELETE_ALL));
    for (int slot = 0; slot < PathCount(group) && slot < kChannelCommands; ++slot) {
        const QString name = FileNameOf(PathText(group.paths[slot]));
        if (name.isNull())
            continue;
        const QString text = ChannelLine(group, slot, name);
        copies->addAction(text)->setData(ID_COPY_CHANNEL + slot);
        deletes->addAction(text)->setData(ID_DELETE_CHANNEL + slot);
    }
}

// Blocks until the menu closes; null when the operator chose nothing.
QAction* CTressloDlg::RunMenu(QMenu* menu) {
    return menu->exec(QCursor::pos());
}

// The play list entry becomes the menu target before the menu is built, so the command chosen acts
// on it. An entry that cannot be read shows no menu.
void CTressloDlg::OnShowMenu(int index) {
    if (!SetMenuTarget(index))
        return;
    QMenu menu(this);
    BuildRecordMenu(&menu, m_menuGroup);
    if (QAction* chosen = RunMenu(&menu); chosen && chosen->data().isValid())
        OnCommand(chosen->data().toInt());
}

// Only a well-formed message acts: the slot lies within the channel windows, WParam equals the
// first id plus the slot (a delete for slot 2 needs ID_FILE_DELETE_FIRST + 2), and the block is
// exactly one FileGroupCopy. The recording must still be listed; when it is not, the command is
// logged and the operator told.
void CTressloDlg::OnFileCommand(const CMessageEvent& message) {
    const bool remove = message.Message() == WM_FILE_DELETE;
    const intptr_t slot = message.LParam();
    const int first = remove ? ID_FILE_DELETE_FIRST : ID_FILE_COPY_FIRST;
    FileGroupCopy shown{};
    if (slot < 0 || slot >= kFileCommandWindows ||
        message.WParam() != static_cast<uintptr_t>(first + slot) ||
        message.WBlock().size() != static_cast<qsizetype>(sizeof(shown)) ||
        !message.WBlockAs(&shown)) {
        LogText(2, QStringLiteral("file command %1 for window %2 ignored: not a channel "
                                  "window's")
                       .arg(message.WParam())
                       .arg(slot));
        return;
    }
    if (!SetMenuGroup(shown)) {
        LogText(2, QStringLiteral("file command %1 for window %2 ignored: the recording is no "
                                  "longer listed")
                       .arg(message.WParam())
                       .arg(slot));
        SayNoLongerListed(shown.group, static_cast<int>(slot));
        return;
    }
    if (remove)
        DeleteChannelFile(static_cast<int>(slot));
    else
        SaveChannelCopy(static_cast<int>(slot));
}

// The first listed group that matches becomes the menu target, and the listed copy is the one
// kept, not the caller's.
bool CTressloDlg::SetMenuGroup(const FileGroupCopy& group) {
    const FileGroupList a = m_search->GroupsA();
    for (size_t i = 0; i < a.size(); ++i) {
        if (CFolderSearch::SameGroup(a[i], group)) {
            m_menuIndex = static_cast<int>(i);
            m_menuGroup = a[i];
            return true;
        }
    }
    return false;
}

// The play list entry becomes the menu target; false when it cannot be read, leaving the old
// target.
bool CTressloDlg::SetMenuTarget(int index) {
    FileGroupCopy entry{};
    if (!m_search->PlayListEntry(index, &entry))
        return false;
    m_menuIndex = index;
    m_menuGroup = entry;
    return true;
}

// The target holds only when one was set and its group is still in the list.
bool CTressloDlg::MenuGroup(FileGroupCopy* group) const {
    if (m_menuIndex < 0 || !m_search->IsInListA(m_menuGroup))
        return false;
    *group = m_menuGroup;
    return true;
}

// Tells the operator only when a target was set; with m_menuIndex at -1 it fails silently.
bool CTressloDlg::ListedMenuGroup(FileGroupCopy* group, int slot) {
    if (MenuGroup(group))
        return true;
    if (m_menuIndex >= 0)
        SayNoLongerListed(m_menuGroup.group, slot);
    return false;
}

// A slot outside the group falls back to 0; a group without paths leaves the name empty, which
// replaces the "%s".
void CTressloDlg::SayNoLongerListed(const FileGroupRecord& group, int slot) {
    if (slot < 0 || slot >= PathCount(group))
        slot = 0;
    const QString name =
        PathCount(group) > 0 ? ChannelLine(group, slot, PathText(group.paths[slot])) : QString();
    AfxMessageBox(WithText(Text(kTextNoLongerListed), name), MB_OK | MB_ICONWARNING, this);
}

// Deletes only the chosen slot's file, and only after an OK to the warning question; a slot
// outside the group does nothing.
void CTressloDlg::DeleteChannelFile(int slot) {
    FileGroupCopy group;
    if (!ListedMenuGroup(&group, slot) || slot < 0 || slot >= PathCount(group.group))
        return;
    const std::vector<QByteArray> wanted{PathBytes(group.group.paths[slot])};
    const QString text =
        DeleteQuestionLines(group.group, wanted, slot) + QStringLiteral("\n") + Text(20603);
    // A question that destroys evidence carries the warning sign.
    if (AfxMessageBox(text, MB_OKCANCEL | MB_ICONWARNING, this) != IDOK)
        return;
    DeletePaths(group, wanted);
}

// Each distinct file is deleted once, in the order of the slots that first name it; a group
// without paths does nothing.
void CTressloDlg::DeleteAllFiles() {
    FileGroupCopy group;
    if (!ListedMenuGroup(&group, 0) || PathCount(group.group) == 0)
        return;
    std::vector<QByteArray> wanted;
    for (int slot = 0; slot < PathCount(group.group); ++slot) {
        const QByteArray path = PathBytes(group.group.paths[slot]);
        if (std::find(wanted.begin(), wanted.end(), path) == wanted.end())
            wanted.push_back(path);
    }
    const QString text =
        DeleteQuestionLines(group.group, wanted) + QStringLiteral("\n") + Text(20603);
    if (AfxMessageBox(text, MB_OKCANCEL | MB_ICONWARNING, this) != IDOK)
        return;
    DeletePaths(group, wanted);
}

// Slots whose file is not wanted, or is already listed, add no line. With slots 0 and 1 holding
// file a (channels 0 and 2), slot 2 holding b, a chosen slot of 1 and only a wanted: one line
// names a as channel 3, and a second line says it holds "1, 3". Without a chosen slot in range, a
// file is named by its first slot.
QString CTressloDlg::DeleteQuestionLines(const FileGroupRecord& group,
                                         const std::vector<QByteArray>& wanted, int chosenSlot) {
    // One line per file, however many channels it holds, named by the channel the operator
    // chose (else its first); a file that holds several says so, since deleting it deletes
    // them all.
    QString text;
    std::vector<QByteArray> listed;
    const bool chosen = chosenSlot >= 0 && chosenSlot < PathCount(group);
    for (int slot = 0; slot < PathCount(group); ++slot) {
        const QByteArray path = PathBytes(group.paths[slot]);
        if (std::find(wanted.begin(), wanted.end(), path) == wanted.end() ||
            std::find(listed.begin(), listed.end(), path) != listed.end())
            continue;
        listed.push_back(path);
        const int named = chosen && PathBytes(group.paths[chosenSlot]) == path ? chosenSlot : slot;
        text += ChannelLine(group, named, QString::fromUtf8(path)) + QStringLiteral("\n");
        std::vector<int> numbers;
        for (int other = 0; other < PathCount(group); ++other) {
            if (PathBytes(group.paths[other]) == path)
                numbers.push_back(group.channels[other] + 1);
        }
        if (numbers.size() > 1)
            text += WithText(Text(kTextFileHoldsChannels), ChannelNumbers(numbers)) +
                    QStringLiteral("\n");
    }
    return text;
}

// Whether the video view shows this recording is read before the workers stop. kept collects, in
// order, the slots whose files stay. An unlink is tried once per file: a later slot of a deleted
// file leaves with it, and a later slot of a failed file stays with the same reason. With slots a,
// a, b and both wanted, a deleted and b refused: three result lines, and kept holds only b.
void CTressloDlg::DeletePaths(const FileGroupCopy& group, const std::vector<QByteArray>& wanted) {
    // Play (and every worker that reads the recording) stops first: a file held open is not
    // left half deleted.
    CDlgVideo* video = GetVideoView();
    FileGroupCopy named{};
    const bool shown =
        video && video->GetNamedGroup(&named) && CFolderSearch::SameGroup(named, group);
    m_search->StopWorkers();
    FileGroupRecord kept = group.group;
    std::memset(kept.paths, 0, sizeof(kept.paths));
    std::memset(kept.channels, 0, sizeof(kept.channels));
    kept.count = 0;
    // Each file is deleted (or tried) once, also when it holds several channels; its channels
    // leave the recording with it, and the result names every channel, one line each.
    std::vector<QByteArray> deleted;
    // The files that stayed, each with why the system kept it.
    std::vector<std::pair<QByteArray, QString>> failed;
    const auto failure = [&failed](const QByteArray& path) {
        return std::find_if(failed.begin(), failed.end(),
                            [&path](const auto& entry) { return entry.first == path; });
    };
    QString result;
    for (int slot = 0; slot < PathCount(group.group); ++slot) {
        const QByteArray path = PathBytes(group.group.paths[slot]);
        bool leaves = false;
        if (std::find(wanted.begin(), wanted.end(), path) != wanted.end()) {
            leaves = std::find(deleted.begin(), deleted.end(), path) != deleted.end();
            if (!leaves && failure(path) == failed.end()) {
                leaves = ::unlink(path.constData()) == 0;
                if (leaves)
                    deleted.push_back(path);
                else
                    failed.emplace_back(path, QString::fromLocal8Bit(std::strerror(errno)));
            }
            QString line =
                QStringLiteral("%1 %2").arg(ChannelLine(group.group, slot, QString::fromUtf8(path)),
                                            Text(leaves ? 20601 : 20602));
            if (!leaves)
                line += QStringLiteral(": ") + failure(path)->second;
            result += line + QLatin1Char('\n');
        }
        if (!leaves) {
            std::memcpy(kept.paths[kept.count], group.group.paths[slot], AV_PATH_SIZE);
            kept.channels[kept.count] = group.group.channels[slot];
            ++kept.count;
        }
    }
    // Counts distinct files, not slots.
    LogText(2, QStringLiteral("deleted %1 of %2 files of a recording")
                   .arg(deleted.size())
                   .arg(deleted.size() + failed.size()));
    // The result box always shows, with a warning sign when any file stayed.
    AfxMessageBox(result, failed.empty() ? MB_OK : MB_OK | MB_ICONWARNING, this);
    // When nothing was deleted, the listed group stays as it was.
    if (deleted.empty())
        return;
    // The menu target takes the shortened group, so a later command still finds it in the list; a
    // group with nothing left is removed and the target dropped.
    if (kept.count > 0) {
        m_search->ReplaceGroup(group, kept);
        m_menuGroup.group = kept;
    } else {
        m_search->RemoveGroup(group, true);
        m_menuIndex = -1;
        // The recording the bar and the charts showed is gone: they show none.
        if (shown)
            ForgetShownRecording();
    }
}

// Clears everything that showed the recording: the view, the map vehicle, the play information and
// all three curves.
void CTressloDlg::ForgetShownRecording() {
    if (CDlgVideo* video = GetVideoView())
        video->ForgetRecording();
    ClearMapVehicle();
    m_fileInfo = PlayInfo{};
    if (m_curves.speed)
        m_curves.speed->Clear();
    if (m_curves.io)
        m_curves.io->ClearStates();
    if (m_curves.sensor)
        m_curves.sensor->ClearSamples();
}

// Empty when the operator cancels.
QString CTressloDlg::AskCopyTarget(const QString& proposedName) {
    // In the output folder, where the program's other outputs go; the name keeps the source's
    // extension, and the dialog asks before it replaces a file.
    SaveFileAsk ask;
    ask.title = Text(20605);
    ask.folder = CSetting::Instance()->GetOutputPath(true);
    ask.proposedName = proposedName;
    ask.filters = QStringList{Text(20606) + QStringLiteral(" (*)")};
    return AskSaveFileName(this, ask);
}

// One copy runs at a time. A cancelled dialog or a target that is the source itself ends silently,
// and a target of AV_PATH_SIZE or more UTF-8 bytes is refused with text 93301. The copy runs with
// the search's key up to its first zero. Only the kCopied and kFailed results show a box; a start
// that fails says whether a copy was running or why it failed.
void CTressloDlg::SaveChannelCopy(int slot) {
    FileGroupCopy group;
    if (!ListedMenuGroup(&group, slot) || slot < 0 || slot >= PathCount(group.group))
        return;
    if (m_copyJob->IsRunning()) {
        AfxMessageBox(kTextCopyRuns, MB_OK, this);
        return;
    }
    const QString source = PathText(group.group.paths[slot]);
    QString name = FileNameOf(source);
    const QString target = AskCopyTarget(name.isNull() ? source : name);
    if (target.isEmpty() || SameFile(source, target))
        return;
    const QByteArray targetBytes = target.toUtf8();
    if (targetBytes.size() >= AV_PATH_SIZE) {
        AfxMessageBox(Text(93301) + QLatin1Char('\n') + target, MB_OK | MB_ICONWARNING, this);
        return;
    }
    char key[CFolderSearch::kPluginNameSize];
    GetPluginName(key);
    const QByteArray keyBytes(key, static_cast<int>(strnlen(key, sizeof key)));
    // On a worker, with progress and Cancel; the result box follows when it ends.
    const bool started = m_copyJob->Start(keyBytes, source, target, [this, target](auto result) {
        if (result == CChannelCopyJob::Result::kCopied)
            AfxMessageBox(Text(20607) + QLatin1Char('\n') + target, MB_OK | MB_ICONINFORMATION,
                          this);
        else if (result == CChannelCopyJob::Result::kFailed)
            AfxMessageBox(Text(20608) + QLatin1Char('\n') + m_copyJob->FailureReason(),
                          MB_OK | MB_ICONWARNING, this);
    });
    if (!started && m_copyJob->IsRunning())
        AfxMessageBox(kTextCopyRuns, MB_OK | MB_ICONWARNING, this);
    else if (!started)
        AfxMessageBox(Text(20608) + QLatin1Char('\n') + m_copyJob->FailureReason(),
                      MB_OK | MB_ICONWARNING, this);
}

// The search dialog opens on today, from 00:00:00 to 23:59:59, with every line's name and check
// state.
void CTressloDlg::RunFindFile() {
    CDlgSearchFile dialog(this);
    const QDate today = QDate::currentDate();
    dialog.SetTimeRange(QDateTime(today, QTime(0, 0, 0)), QDateTime(today, QTime(23, 59, 59)));
    dialog.SetIONames(m_lineNames.data(), m_lineChecks.data(), kLineCount);
    dialog.exec();
}

// The marker's text is taken as a map type. Text that is not a number, or the type already set,
// changes nothing; otherwise the type is saved and a restart requested. The close is queued, so it
// runs after the library's callback has returned, and ConfirmClose skips its quit question because
// a restart is requested.
void CTressloDlg::OnMapMarker(const QString& value) {
    bool ok = false;
    const int type = value.trimmed().toInt(&ok);
    CSetting* setting = CSetting::Instance();
    if (!ok || type == setting->GetMapType())
        return;
    setting->SetMapParam(type, setting->IsTrackGps(), setting->IsFixGps());
    AfxMessageBox(10606, MB_OK, this);
    setting->SetRestartRequested(true);
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// The cast is right only when `user` is the CMainMap this dialog made; a null map or text does
// nothing.
void CTressloDlg::MapMarkerCallBack(int32_t, const char16_t* text, int32_t, int32_t, void* user) {
    auto* map = static_cast<CMainMap*>(static_cast<CGMap*>(user));
    if (map && text)
        map->Owner()->OnMapMarker(QString::fromUtf16(text));
}

// Polled by the timer until the map reports that it has loaded; the toolbar shows only in
// languages other than English, and the timer then stops.
void CTressloDlg::OnMapLoadTimer() {
    if (!m_map->IsLoadComplete())
        return;
    if (!CSetting::Instance()->IsEnglish())
        m_map->ShowToolbar();
    killTimer(m_mapTimer);
    m_mapTimer = 0;
}

// Other timers go to the base class.
void CTressloDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_mapTimer)
        OnMapLoadTimer();
    else
        QWidget::timerEvent(event);
}

// m_askingToClose is true while the boxes are open, so a second close is ignored and
// CloseWithoutQuestion does not start another. An OK to the conversion question comes first. The
// quit question is skipped for a signal, a requested restart, a close for the old player or a
// minimised window.
bool CTressloDlg::ConfirmClose() {
    m_askingToClose = true;
    bool close = true;
    if (IsConverting() && AfxMessageBox(11083, MB_OKCANCEL, this) != IDOK)
        close = false;
    const CSetting* setting = CSetting::Instance();
    if (close && !m_closeWithoutQuestion && !setting->IsRestartRequested() &&
        !setting->IsClosingForOldPlayer() && !isMinimized() &&
        AfxMessageBox(11113, MB_OKCANCEL, this) != IDOK)
        close = false;
    m_askingToClose = false;
    // A signal during the questions ends the program whatever they were answered.
    return close || m_closeWithoutQuestion;
}

// A close that arrives while the questions are open is ignored unless a signal asked for it.
void CTressloDlg::closeEvent(QCloseEvent* event) {
    if (!m_closeWithoutQuestion && m_askingToClose) {
        event->ignore();
        return;
    }
    if (!m_closeWithoutQuestion && !ConfirmClose()) {
        // A restart the operator refused is not kept for a later close: that one asks again.
        CSetting::Instance()->SetRestartRequested(false);
        event->ignore();
        return;
    }
    event->accept();
    // The search is told to stop now, and whatever else is showing (the busy window, a
    // question, a dialog) does not keep the program: every event loop ends.
    m_search->StopSearch();
    if (m_busy)
        m_busy->HideLoading();
    // After this no event loop keeps the program, including the loop of an open question.
    CTressloApp::EndMainLoop();
}

// Fills every pixel, as WA_OpaquePaintEvent requires.
void CTressloDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(kBackgroundGrey, kBackgroundGrey, kBackgroundGrey));
}

void CTressloDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

// Minimised and full-screen states change nothing. Leaving the maximised state counts as a
// restore, after which the title bar and the curve dialog repaint.
void CTressloDlg::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates state = windowState();
    if (state & (Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    const bool restored = m_maximized && !(state & Qt::WindowMaximized);
    m_maximized = (state & Qt::WindowMaximized) != 0;
    Layout();
    if (restored && m_top) {
        m_top->update();
        m_videoPanel->GetCurveDlg()->update();
    }
}

// Return, Enter and F1 are swallowed, so they reach nothing else; Escape is handled only when
// OnEscape reports it.
void CTressloDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F1:
            event->accept();
            return;
        case Qt::Key_Escape:
            if (OnEscape())
                event->accept();
            else
                event->ignore();
            return;
        case Qt::Key_F11:
            ToggleFullScreen();
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

// The window moves by any point its children leave uncovered; not while it fills the screen.
void CTressloDlg::mousePressEvent(QMouseEvent* event) {
    // A left press starts a move only when the window is neither full screen nor maximised and
    // BeginMove takes the point; the title buttons' rectangle is passed to BeginMove.
    const bool movable = !m_fullScreen && !(windowState() & Qt::WindowMaximized);
    if (event->button() == Qt::LeftButton && movable &&
        m_drag->BeginMove(this, event->globalPosition().toPoint(),
                          m_top ? m_top->TitleButtonsInWindow() : QRect()))
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

// While a move runs, every move follows the cursor with the buttons and modifiers held.
void CTressloDlg::mouseMoveEvent(QMouseEvent* event) {
    if (m_drag->IsDragging())
        m_drag->Follow(event->globalPosition().toPoint(), event->buttons(), event->modifiers());
    else
        QWidget::mouseMoveEvent(event);
}

void CTressloDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (m_drag->IsDragging())
        m_drag->End(event->globalPosition().toPoint());
    else
        QWidget::mouseReleaseEvent(event);
}

// Any drag that carries URLs is accepted; the drop decides what is used.
void CTressloDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// Only the first local file of the drop is used; a drop without one is left unaccepted. The wait
// cursor stays while the search takes the path.
void CTressloDlg::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
            break;
        }
    }
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    activateWindow();
    m_search->OnDropPaths(paths);
    QApplication::restoreOverrideCursor();
}

// ---- information blocks of the playing recording ------------------------------------------

void CTressloDlg::FrameInfoCallBack(int32_t, const FrameInfoBlock* data, int32_t length,
                                    uint32_t timeLow, uint32_t timeHigh, void*) {
    // The two halves form one 64-bit time: a high part of 1 and a low part of 5 give 4294967301.
    OnFrameInfo(reinterpret_cast<const uint8_t*>(data), length,
                static_cast<uint64_t>(timeHigh) << 32 | timeLow);
}

int CTressloDlg::OnFrameInfo(const uint8_t* data, int32_t length, uint64_t time) {
    // A null block posts nothing and returns 0.
    return data ? PostFrameInfo(data, length, time) : 0;
}

// The speed curve gets speed / 100 from every block, including one of an old play; the view and
// the map take only the current play's. The map follows at most once per settings interval, with a
// negative interval taken as 0.
void CTressloDlg::OnGpsInfo(const CMessageEvent& message) {
    GpsInfo gps{};
    if (!message.WBlockAs(&gps))
        return;
    const uint64_t time = FrameInfoTime(message.LBlock());
    if (m_curves.speed)
        m_curves.speed->AddSpeed(time, gps.speed / 100);
    // A fix of a play that has been stopped since keeps off the map the stop cleared.
    if (message.WParam() != FrameInfoPlayNumber())
        return;
    m_speed = gps.speed;
    m_speedUnit = gps.speedUnit;
    if (CDlgVideo* video = GetVideoView()) {
        video->SetSpeed(m_speed);
        video->SetSpeedUnit(m_speedUnit);
    }
    const int interval = std::max(0, CSetting::Instance()->GetMapInterval());
    if (m_mapThrottle.Due(GetTickCount32(), static_cast<uint32_t>(interval))) {
        if (m_curves.speed)
            m_curves.speed->SetSpeedUnit(m_speedUnit);
        UpdateMapFromGps(gps);
    }
}

// The I/O curve takes every block; the video view's texts and m_status take only the current
// play's.
void CTressloDlg::OnStatusInfo(const CMessageEvent& message) {
    StatusInfo status{};
    if (!message.WBlockAs(&status))
        return;
    if (m_curves.io)
        m_curves.io->AddIOState(FrameInfoTime(message.LBlock()), status.ioMask, 0);
    // The status of a play that has been stopped since is not the vehicle's any more.
    if (message.WParam() != FrameInfoPlayNumber())
        return;
    m_status = status;
    if (CDlgVideo* video = GetVideoView()) {
        video->ShowIOAlarmOSD(status);
        video->ShowAccOSD(status);
    }
}

// A block that cannot be read or scaled adds nothing.
void CTressloDlg::OnGSensorInfo(const CMessageEvent& message) {
    GSensorInfo entry{};
    SensorSample sample;
    if (!message.WBlockAs(&entry) || !ScaleGSensor(entry, &sample))
        return;
    if (m_curves.sensor)
        m_curves.sensor->AddSample(FrameInfoTime(message.LBlock()), sample.x, sample.y, sample.z);
}

// A fix without usable coordinates moves nothing: not the map, the saved centre or the capture
// sheet.
void CTressloDlg::UpdateMapFromGps(const GpsInfo& gps) {
    QString longitude;
    QString latitude;
    if (!GpsCoordinateText(gps, CoordinateContext::FromSettings(GetMap()), &longitude, &latitude))
        return;
    UpdateMapVehicle(longitude, latitude, gps);
    SaveMapCenter(longitude, latitude);
    // Where the vehicle is goes on the picture sheet of a capture.
    if (CDlgVideo* video = GetVideoView())
        video->SetGpsFix(longitude, latitude);
}

void CTressloDlg::UpdateMapVehicle(const QString& longitude, const QString& latitude,
                                   const GpsInfo& gps) {
    CGMap* map = GetMap();
    // The label takes m_speed / 10, so a stored 655 is labelled with 65.
    const QString label = SpeedLabel(m_speed / 10, m_speedUnit);
    if (map) {
        if (CSetting::Instance()->IsTrackGps())
            map->InsertTrack();
        else
            map->DeleteTrack();
    }
    if (CDlgVideo* video = GetVideoView())
        video->SetDirection(DirectionSector(gps.direction));
    // The plate names the vehicle, else the device; both and the driver within their fields.
    const TerminalInfo terminal = PlayingTerminal();
    const QByteArray charset = CSetting::Instance()->GetRecorderCharset();
    QString name = DecodeRecorderText(terminal.text3, sizeof(terminal.text3), charset.constData());
    if (name.isEmpty())
        name = DecodeRecorderText(terminal.text1, sizeof(terminal.text1), charset.constData());
    const QString driver =
        DecodeRecorderText(terminal.text4, sizeof(terminal.text4), charset.constData());
    // The play time in whole seconds from the recording's start.
    SYSTEMTIME when = m_fileInfo.start;
    when.wDayOfWeek = 0;
    when.wMilliseconds = 0;
    SystemTimeAddSeconds(&when, when, PlayPositionMs() / 1000);
    const QString popup =
        FormatVehicleInfoHtml(gps, m_status, when, driver, CoordinateContext::FromSettings(map));
    if (map) {
        map->UpdateVehicle(0, name, longitude, latitude, label, DirectionSector(gps.direction),
                           popup);
        map->SetCenter(longitude, latitude);
    }
}

// The centre saver keeps what Update gives it; Destroy flushes it before the map goes.
void CTressloDlg::SaveMapCenter(const QString& longitude, const QString& latitude) {
    if (CGMap* map = GetMap())
        map->SetCenter(longitude, latitude);
    m_centreSaver.Update(longitude, latitude);
}

// Turns to the video page first, then every curve takes the recording's information; the speed and
// I/O curves drop their old samples.
void CTressloDlg::SetCurrentFileGroup(const PlayInfo& info) {
    if (!IsVideoPanelShown())
        ShowVideoPage();
    m_fileInfo = info;
    if (m_curves.sensor)
        m_curves.sensor->SetFileInfo(info);
    if (m_curves.speed) {
        m_curves.speed->Clear();
        m_curves.speed->SetFileInfo(info);
    }
    if (m_curves.io) {
        m_curves.io->ClearStates();
        m_curves.io->ResetRange();
        m_curves.io->SetFileInfo(info);
    }
}

// The play is ended before the map is cleared, so its late blocks no longer match
// FrameInfoPlayNumber and cannot redraw the vehicle; the status goes back to its start value.
void CTressloDlg::ClearMapVehicle() {
    // The play's parts still on their way arrive after this and are known as old.
    EndFrameInfoPlay();
    if (CGMap* map = GetMap()) {
        map->DeleteVehicle(0);
        map->DeleteTrack();
    }
    m_status = StatusInfo{};
    m_status.acc = 255;
    if (CDlgVideo* video = GetVideoView())
        video->SetGpsFix(QString(), QString());
}

// Needs a map, a player and a first GPS block with usable coordinates; otherwise the centre stays.
void CTressloDlg::CenterMapOnFirstGps(CAVPlayer* player) {
    CGMap* map = GetMap();
    GpsInfo gps{};
    QString longitude;
    QString latitude;
    if (map && player && player->ReadFirstGPSInfo(0, &gps) &&
        GpsCoordinateText(gps, CoordinateContext::FromSettings(map), &longitude, &latitude))
        map->SetCenter(longitude, latitude);
}

void CTressloDlg::ClearMapTrack() {
    if (CGMap* map = GetMap())
        map->DeleteTrack();
}

// Player blocks come back tagged with the main dialog's receiver.
AVPLAY_BFrameCallBack CTressloDlg::GetFrameCallBack(uintptr_t* user) {
    if (user)
        *user = kReceiverMainDialog;
    return &CTressloDlg::FrameInfoCallBack;
}

// A negative index, or a call after Destroy, selects nothing.
void CTressloDlg::SelectPickerItem(int index) {
    if (m_videoPanel && index >= 0)
        m_videoPanel->GetPicker()->Select(index);
}

void CTressloDlg::ClearSensorCurve() {
    if (m_curves.sensor)
        m_curves.sensor->ClearSamples();
}

void CTressloDlg::SetSensorDate(const SYSTEMTIME& date) {
    if (m_curves.sensor)
        m_curves.sensor->SetDate(date);
}

// Only the speed and I/O curves are cut; the sensor curve keeps its samples.
void CTressloDlg::CutCurvesAfter(int secondOfDay) {
    if (m_curves.speed)
        m_curves.speed->EraseAfter(secondOfDay);
    if (m_curves.io)
        m_curves.io->EraseAfter(secondOfDay);
}

// ---- what the video view tells of the recording playing ------------------------------------

bool CTressloDlg::IsConverting() const {
    const CDlgVideo* video = GetVideoView();
    return video && video->IsConverting();
}

// All zero when there is no video view.
TerminalInfo CTressloDlg::PlayingTerminal() const {
    TerminalInfo terminal{};
    if (const CDlgVideo* video = GetVideoView())
        video->GetTerminalInfo(&terminal);
    return terminal;
}

// 0 without an open player; a negative play time counts as 0.
int64_t CTressloDlg::PlayPositionMs() const {
    const CDlgVideo* video = GetVideoView();
    if (!video || !video->GetPlayer().IsOpen())
        return 0;
    return std::max(0, video->GetPlayer().GetPlayTime());
}
