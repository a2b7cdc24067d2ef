/*
 * Runs the playback view: a grid of video windows, a control bar and a player that plays one entry
 * of a play list at a time. What the engine, the control bar and the record lists report arrives
 * as posted messages on a receiver, and OnMessage routes them to handlers; control-bar commands go
 * through OnCtrlBarCommand. OpenGroup is the one path that opens a recording. It stops what plays,
 * maps channels to windows, opens the player, resets the clip marks and on-screen texts, and
 * starts the timer that moves the progress bar. Each open gets a new serial, carried by the
 * engine's end callback, so a stale end message is dropped.
 */
#include "DlgVideo.h"

#include <QApplication>
#include <QFile>

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <ctime>

#include "AppMessageBox.h"
#include "ColorRef.h"
#include "Language.h"
#include "PictureFile.h"
#include "PrivateMessages.h"
#include "SaveFileAsk.h"
#include "Setting.h"
#include "StaticProgress.h"
#include "TextConvert.h"
#include "UiLog.h"
#include "VideoViewOwner.h"
#include "VideoViewTools.h"
#include "WndVideo.h"
#include "WndView.h"

namespace {

// Texts of this build's own (language file, block 93001 to 93099).
constexpr int kTextSaveFailed = 93001;
constexpr int kTextCaptureFailed = 93002;

// Language texts of the view.
constexpr int kTextOpenFailed = 10501;
constexpr int kTextEmptyBatch = 11068;
constexpr int kTextAccOn = 10027;
constexpr int kTextAccOff = 10028;
constexpr int kTextFirstSignalBit = 10029;
constexpr int kTextVehicleSignal = 10034;

constexpr int kDefaultVolume = 50;
constexpr int kDefaultPictureWidth = 352;
constexpr int kDefaultPictureHeight = 288;
// Bytes of an on-screen text line the engine takes, terminator included.
constexpr int kOsdTextSize = 260;
// The recorders' input/output names: 16 fields of 20 bytes.
constexpr int kIoNameSize = 20;
constexpr int kIoNameCount = 16;
constexpr const char* kRecorderCharset = "GB18030";
constexpr int kLogWarning = 2;

constexpr uint32_t kOsdRed = 255;
constexpr uint32_t kOsdWhite = 16777215;

// The open serial sits in the high 32 bits of a pointer-sized value, which needs 64-bit pointers.
static_assert(sizeof(uintptr_t) >= 8, "the end callback's user value carries the open number");

// The engine's end callback: its user value holds the view's receiver id (low half) and the
// number of the open (high half); it only posts.
void OnEngineEnd(int32_t value, void* user) {
    // For example, receiver id 16 and serial 3 arrive as 3 shifted up 32 bits, ORed with 16. The
    // low half addresses the post, and the high half travels as the message's second parameter,
    // where OnPlayEnd compares it with m_openSerial.
    const auto word = reinterpret_cast<uintptr_t>(user);
    PostMessageTo(word & 0xFFFFFFFFu, WM_PLAY_END, static_cast<uintptr_t>(value),
                  static_cast<intptr_t>(word >> 32));
}

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

QString FieldText(const char* field, size_t size) {
    return DecodeRecorderText(field, size, kRecorderCharset);
}

SYSTEMTIME LocalNow() {
    return Time64ToSystemTime(static_cast<int64_t>(std::time(nullptr)), true);
}

// Removes a sheet picture: its reserved name and the two files written beside it.
void RemovePicture(const QString& base) {
    QFile::remove(base);
    QFile::remove(base + QStringLiteral(".jpg"));
    QFile::remove(base + QStringLiteral(".bmp"));
}

// Restores the cursor when the open ends, however it ends.
class WaitCursor {
public:
    // The override cursor is pushed on construction and popped in the destructor, so every early
    // return from OpenGroup restores it.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

CDlgVideo::CDlgVideo(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Every message posted to this view's receiver id is handled by OnMessage on the view's side.
    m_receiver = std::make_unique<CMessageReceiver>([this](CMessageEvent& m) { OnMessage(m); },
                                                    kReceiverVideoView);

    // Windows are created hidden and registered with the layout; window 0 starts selected.
    for (int i = 0; i < kWindowCount; ++i) {
        auto* w = new CWndVideo(i, this, this);
        w->SetMainWindow(window());
        w->setProperty("controlId", kFirstWindowId + i);
        w->hide();
        m_windows[static_cast<size_t>(i)] = w;
        m_layout.AddWindow(w, true);
    }
    m_windows[0]->SetSelected(true);

    m_ctrlBar = new CDlgCtrlBar(this);
    m_ctrlBar->SetOwner(this);
    // The control bar posts its commands to this view's receiver id, and they arrive as
    // WM_CTRLBAR_COMMAND.
    m_ctrlBar->SetNotifyWnd(GetReceiverId());
    m_ctrlBar->GetVolumeSlider()->SetPos(kDefaultVolume);

    m_playTimer.setInterval(kPlayTimerMs);
    connect(&m_playTimer, &QTimer::timeout, this, [this] { OnTimer(); });

    // The window count the operator chose last, laid out once the view has a size.
    const int wndNum = CSetting::Instance()->GetWndNum();
    // A saved count of 1 maps to single mode, 3 to mode 30 and anything else to mode 20, the same
    // modes that SetOneWindow, SetNineWindows and SetFourWindows use.
    m_initialMode = wndNum == 1 ? CArrangeWindow::kSingleMode : wndNum == 3 ? 30 : 20;
}

CDlgVideo::~CDlgVideo() {
    // No message reaches the view from here on.
    m_receiver.reset();
    m_playTimer.stop();
    // The player is stopped and closed only if it is open; then the owner releases the list's
    // preview pictures.
    if (m_player.IsOpen()) {
        m_player.Stop();
        m_player.Close();
    }
    ReleasePreviewPictures(m_playList);
}

void CDlgVideo::SetTools(IVideoViewTools* tools) {
    m_tools = tools;
    if (m_tools)
        m_tools->SetCtrlBar(m_ctrlBar);
}

uintptr_t CDlgVideo::GetReceiverId() const {
    return m_receiver ? m_receiver->Id() : kReceiverNone;
}

// ---- the play list -------------------------------------------------------------------------

void CDlgVideo::SetPlayList(const std::vector<FileGroupCopy>& list) {
    // The old list's preview pictures are released before the list is replaced, and the current
    // index returns to entry 0.
    m_currentIndex = 0;
    ReleasePreviewPictures(m_playList);
    m_playList = list;
}

void CDlgVideo::ReleasePreviewPictures(const std::vector<FileGroupCopy>& list) {
    if (m_owner && !list.empty())
        m_owner->ReleasePreviews(list);
}

// A negative or oversized count from a record is clamped to 0..AV_MAX_GROUP_FILES, so loops over
// the paths stay inside the array.
int CDlgVideo::ChannelCountOf(const FileGroupCopy& entry) {
    return std::clamp<int>(entry.group.count, 0, AV_MAX_GROUP_FILES);
}

const FileGroupCopy* CDlgVideo::CurrentEntry() const {
    if (m_currentIndex < 0 || m_currentIndex >= static_cast<int>(m_playList.size()))
        return nullptr;
    return &m_playList[static_cast<size_t>(m_currentIndex)];
}

// Returns OpenGroup's 1 on success and 0 on a bad index or a failed open. Even when the open
// fails, the index becomes current and the owner's picker follows it.
int CDlgVideo::PlayIndex(int index) {
    if (index < 0 || index >= static_cast<int>(m_playList.size()))
        return 0;
    m_currentIndex = index;
    const FileGroupCopy entry = m_playList[static_cast<size_t>(index)];
    const int result = OpenGroup(entry);
    if (m_owner) {
        m_owner->SelectPickerItem(index);
        m_owner->ClearSensorCurve();
    }
    return result;
}

// Plays the first entry with any channel path equal to path, ignoring case. With no match it goes
// through PlayIndex(-1), which returns 0 and changes nothing.
int CDlgVideo::PlayFile(const QString& path) {
    if (path.isEmpty())
        return 0;
    for (size_t i = 0; i < m_playList.size(); ++i) {
        const FileGroupRecord& g = m_playList[i].group;
        const int count = ChannelCountOf(m_playList[i]);
        for (int c = 0; c < count; ++c) {
            const QString channelPath = FieldText(g.paths[c], AV_PATH_SIZE);
            if (channelPath.compare(path, Qt::CaseInsensitive) == 0)
                return PlayIndex(static_cast<int>(i));
        }
    }
    return PlayIndex(-1);
}

void CDlgVideo::SetPluginName(const char* block) {
    m_player.SetPluginName(block);
}

int CDlgVideo::OpenGroup(const FileGroupCopy& entry) {
    WaitCursor wait;
    StopPlay();

    // One window for each channel; a larger group plays its first nine.
    const int count = ChannelCountOf(entry);
    const int shown = std::min(count, int(kWindowCount));
    if (count > shown)
        LogText(kLogWarning, QStringLiteral("CDlgVideo: a recording of %1 channels plays its "
                                            "first %2")
                                 .arg(count)
                                 .arg(shown));
    // Holds one picture-window id per shown channel; the unused slots stay 0.
    uint32_t windows[kWindowCount] = {};
    for (int i = 0; i < shown; ++i)
        windows[i] = m_windows[static_cast<size_t>(i)]->GetPictureWindow()->WindowId();
    // A group with zero channels keeps the current layout.
    if (shown > 0)
        SetWindowCount(shown);

    const int result = m_player.Open(entry.group, entry.group.channels, windows, shown, 1);
    // Result 2 returns 0 with no message; any other non-zero result shows the open-failed text.
    if (result == 2)
        return 0;
    if (result != 0) {
        AfxMessageBox(kTextOpenFailed, MB_OK, this);
        return 0;
    }
    // The serial advances only after a successful open, so end messages from earlier opens no
    // longer match in OnPlayEnd.
    ++m_openSerial;
    m_openEntry = entry;
    m_named = true;
    m_openChannels = shown;

    m_clipCount = 0;
    m_clipStart = -1;
    m_clipEnd = -1;
    m_clipStarted = 0;
    // The batch list's marks stay: they follow its entries, not the recording that opened.
    m_ctrlBar->RefreshClipMarks();

    const uintptr_t self = GetReceiverId();
    m_player.SetMsgInitDraw(self, WM_INIT_DRAW);
    m_player.GetFileInfo(&m_fileInfo);
    m_player.GetTerminalInfo(&m_terminal);
    if (m_owner)
        m_owner->CenterMapOnFirstGps(&m_player);
    ShowDriverOSD();
    ShowPlateOSD();

    // No display callback: the view draws nothing over the pictures (no overlay is ever
    // enabled), and a callback, even an empty one, makes the software displayer convert every
    // whole picture for it instead of only the samples the window shows.
    if (m_owner) {
        uintptr_t user = 0;
        if (AVPLAY_BFrameCallBack callback = m_owner->GetFrameCallBack(&user))
            m_player.SetBFrameCallBack(user, callback);
    }
    // Serial in the high half and receiver id in the low half, as OnEngineEnd unpacks them.
    m_player.SetEndCallBack((static_cast<uintptr_t>(m_openSerial) << 32) | self, OnEngineEnd);

    const int duration = m_player.GetDuration();
    m_ctrlBar->GetProgress()->SetRange(0, duration);
    m_ctrlBar->GetProgress()->SetPos(0);

    // Sound follows the selected window if it is among the shown channels; otherwise it comes from
    // channel 0.
    const int soundChannel = GetSoundChannel();
    m_player.SetPlayMode(soundChannel);
    m_player.SetMinPlayRate(CSetting::Instance()->GetMinPlayRate());
    m_player.Play();
    // The speed of the previous recording carries over.
    m_player.SetPlayRate(m_player.GetPlayRate());
    SetVolumeSlider(kDefaultVolume);
    m_player.PlaySound(soundChannel);
    m_player.SetVolume(kDefaultVolume);
    m_soundOn = 1;
    m_ctrlBar->SetSoundButton(true);
    m_ctrlBar->RefreshSpeed();
    m_playTimer.start();

    // Mirror flags belong to windows, so a window's flag carries over to whatever channel the next
    // recording shows in it.
    for (int i = 0; i < shown; ++i) {
        m_windows[static_cast<size_t>(i)]->GetPictureWindow()->SetShowingVideo(true);
        m_player.SetMirrorMode(i, m_mirror[static_cast<size_t>(i)]);
    }

    RefreshButtons();
    // The length as the preview lists it.
    m_ctrlBar->SetFileInfo(m_fileInfo, RoundedSeconds(duration));
    // The bar shows the length at once, not only from the play timer's first tick.
    m_ctrlBar->SetPlayTime(0);
    if (m_owner)
        m_owner->SetCurrentFileGroup(m_fileInfo);

    // In single mode with a window other than 0 enlarged, window 0 is selected and enlarged, so
    // the first channel of the new recording fills the view.
    if (m_layout.GetMode() == CArrangeWindow::kSingleMode && m_layout.GetEnlargedWindow() != 0) {
        SelectWindow(0);
        SetLayoutMode(CArrangeWindow::kSingleMode);
    }
    if (m_owner)
        m_owner->SetSensorDate(m_fileInfo.start);
    return 1;
}

// Does nothing when nothing is open. Otherwise it resets the zoom and video flag of every window,
// not only the shown ones, and clears the owner's vehicle on the map.
void CDlgVideo::StopPlay() {
    if (!m_player.IsOpen())
        return;
    m_playTimer.stop();
    m_player.Stop();
    m_player.Close();
    m_openChannels = 0;
    for (CWndVideo* w : m_windows) {
        w->GetPictureWindow()->SetShowingVideo(false);
        w->SetZoomLevel(0);
        w->update();
    }
    m_ctrlBar->ResetZoomButtons();
    RefreshButtons();
    if (m_owner)
        m_owner->ClearMapVehicle();
}

// m_named outlives StopPlay: it stays true after a stop until ForgetRecording runs, whereas
// GetShownGroup needs an open player.
bool CDlgVideo::GetNamedGroup(FileGroupCopy* group) const {
    if (!m_named)
        return false;
    *group = m_openEntry;
    return true;
}

// Stops play, then clears the named entry, the file info and the clip marks so that nothing refers
// to the old recording.
void CDlgVideo::ForgetRecording() {
    StopPlay();
    m_named = false;
    m_openEntry = FileGroupCopy{};
    m_fileInfo = PlayInfo{};
    m_clipCount = 0;
    m_clipStart = -1;
    m_clipEnd = -1;
    m_clipStarted = 0;
    m_ctrlBar->GetProgress()->SetPos(0);
    m_ctrlBar->ClearFileInfo();
}

void CDlgVideo::RefreshButtons() {
    // The play button shows play when nothing is open or play is paused. The sound button is on
    // only when a recording is open, sound is wanted and the engine's sound is not off.
    m_ctrlBar->SetPlayButton(!m_player.IsOpen() || m_player.IsPaused());
    m_ctrlBar->SetSoundButton(m_player.IsOpen() && m_soundOn && !m_player.IsSoundOff());
}

// ---- what plays ----------------------------------------------------------------------------

CWndVideo* CDlgVideo::GetChannelWnd(int index) const {
    if (index < 0 || index >= kWindowCount)
        return nullptr;
    return m_windows[static_cast<size_t>(index)];
}

bool CDlgVideo::IsConverting() const {
    return m_tools && m_tools->IsConverting();
}

// Falls back to channel 0 when the selection lies past the channel count. That count is the open
// channels, or else the current entry's channels capped at kWindowCount, or else 10 when there is
// neither.
int CDlgVideo::GetSoundChannel() const {
    int count = 10;
    if (m_player.IsOpen())
        count = m_openChannels;
    else if (const FileGroupCopy* entry = CurrentEntry())
        count = std::min(ChannelCountOf(*entry), int(kWindowCount));
    return m_selected >= 0 && m_selected < count ? m_selected : 0;
}

void CDlgVideo::SetGpsFix(const QString& longitude, const QString& latitude) {
    m_longitude = longitude;
    m_latitude = latitude;
}

void CDlgVideo::ApplyMinPlayRate() {
    m_player.SetMinPlayRate(CSetting::Instance()->GetMinPlayRate());
}

// ---- messages ------------------------------------------------------------------------------

void CDlgVideo::OnMessage(CMessageEvent& m) {
    // WParam carries a command, channel or control id. LParam carries a serial, list index, local
    // time or position, depending on the message.
    const int id = static_cast<int>(m.WParam());
    switch (m.Message()) {
        case WM_CTRLBAR_COMMAND:
            OnCtrlBarCommand(id);
            break;
        case WM_PLAY_END:
            OnPlayEnd(static_cast<uint32_t>(m.LParam()));
            break;
        case WM_INIT_DRAW:
            OnInitDraw(id);
            break;
        case WM_CHANNEL_RECORD_CLICK:
            // kRecordClickIndex plays the entry at LParam; kRecordClickTime seeks to the local
            // time in LParam.
            if (id == kRecordClickIndex)
                PlayIndex(static_cast<int>(m.LParam()));
            else if (id == kRecordClickTime)
                SeekToLocalTime(static_cast<int64_t>(m.LParam()));
            break;
        case WM_PROGRESS_PRESS:
            OnProgressPress(id);
            break;
        case WM_PROGRESS_DRAG:
            OnProgressDrag(id, static_cast<int>(m.LParam()));
            break;
        case WM_PROGRESS_SEEK:
            OnProgressSeek(id, static_cast<int>(m.LParam()));
            break;
        default:
            break;
    }
}

void CDlgVideo::OnCtrlBarCommand(int id) {
    const bool open = m_player.IsOpen();
    switch (id) {
        case CDlgCtrlBar::IDC_BTN_PLAY:
            PlayPause();
            break;
        case CDlgCtrlBar::IDC_BTN_STOP:
            StopPlay();
            break;
        case CDlgCtrlBar::IDC_BTN_FULLSCREEN:
            SwitchFullScreen();
            break;
        case CDlgCtrlBar::IDC_BTN_AVI:
            if (!m_tools)
                break;
            // With clips in the batch, the batch dialog opens; otherwise a conversion of the
            // current entry opens.
            if (m_tools->GetBatchCount() > 0)
                m_tools->ShowBatch();
            else if (const FileGroupCopy* entry = CurrentEntry())
                m_tools->ShowConvert(*entry, m_terminal, m_player.GetPluginName());
            break;
        case CDlgCtrlBar::IDC_BTN_CAPTURE:
            SaveJpeg();
            break;
        case CDlgCtrlBar::IDC_BTN_REPORT:
            ShowPictureSheet();
            break;
        case CDlgCtrlBar::IDC_BTN_WND1:
            SetOneWindow();
            break;
        case CDlgCtrlBar::IDC_BTN_WND4:
            SetFourWindows();
            break;
        case CDlgCtrlBar::IDC_BTN_WND9:
            SetNineWindows();
            break;
        case CDlgCtrlBar::IDC_BTN_SOUND:
            if (!open)
                break;
            // Turning sound back on restarts the selected channel's sound at the volume slider's
            // value.
            if (m_soundOn) {
                m_player.StopSound();
                m_soundOn = 0;
            } else {
                m_player.PlaySound(GetSoundChannel());
                m_player.SetVolume(m_ctrlBar->GetVolumeSlider()->GetPos());
                m_soundOn = 1;
            }
            m_ctrlBar->SetSoundButton(m_soundOn != 0);
            break;
        case CDlgCtrlBar::IDC_BTN_GPS:
            if (m_tools)
                if (const FileGroupCopy* entry = CurrentEntry())
                    m_tools->ShowGpsExport(*entry, m_player.GetPluginName());
            break;
        case CDlgCtrlBar::IDC_BTN_FAST:
            m_player.Faster();
            m_ctrlBar->RefreshSpeed();
            break;
        case CDlgCtrlBar::IDC_BTN_SLOW:
            m_player.Slower();
            m_ctrlBar->RefreshSpeed();
            break;
        case CDlgCtrlBar::IDC_BTN_PRIOR_FRAME:
            // 1 steps backward and 0 steps forward, as StepFrame passes it to PlayOneFrame.
            StepFrame(1);
            break;
        case CDlgCtrlBar::IDC_BTN_NEXT_FRAME:
            StepFrame(0);
            break;
        case CDlgCtrlBar::IDC_BTN_NEXT_SECTION:
            // Next and prior entries stay inside the list with no wrap, unlike the end of play
            // when loop play is set.
            if (m_currentIndex + 1 < static_cast<int>(m_playList.size()))
                PlayIndex(m_currentIndex + 1);
            break;
        case CDlgCtrlBar::IDC_BTN_PRIOR_SECTION:
            if (m_currentIndex > 0 && m_currentIndex - 1 < static_cast<int>(m_playList.size()))
                PlayIndex(m_currentIndex - 1);
            break;
        case CDlgCtrlBar::IDC_BTN_MAGNIFY:
        case CDlgCtrlBar::IDC_BTN_SHRINK:
            if (open) {
                // Zoom acts on the selected window, one level per press.
                CWndVideo* w = m_windows[static_cast<size_t>(m_selected)];
                w->SetZoomLevel(w->GetZoomLevel() + (id == CDlgCtrlBar::IDC_BTN_MAGNIFY ? 1 : -1));
            }
            break;
        case CDlgCtrlBar::IDC_BTN_AVITIME:
            MarkClip();
            break;
        case kVolumeUp:
            StepVolume(1);
            break;
        case kVolumeDown:
            StepVolume(-1);
            break;
        default:
            break;
    }
}

// With nothing open, this reopens the current entry; otherwise it flips pause.
void CDlgVideo::PlayPause() {
    if (!m_player.IsOpen()) {
        PlayIndex(m_currentIndex);
        return;
    }
    m_player.Pause(m_player.IsPaused() ? 0 : 1);
    RefreshButtons();
}

// Stepping always leaves play paused, and the bar shows the new time.
void CDlgVideo::StepFrame(int backward) {
    if (!m_player.IsOpen())
        return;
    m_player.Pause(1);
    RefreshButtons();
    m_player.PlayOneFrame(backward, 0);
    ShowPlayTime(m_player.GetPlayTime());
}

// While the operator holds the thumb, the bar's position is left alone so it does not jump under
// the mouse; the time text still updates.
void CDlgVideo::ShowPlayTime(int milliseconds) {
    if (!m_holdingThumb)
        m_ctrlBar->GetProgress()->SetPos(milliseconds);
    m_ctrlBar->SetPlayTime(RoundedSeconds(milliseconds));
}

void CDlgVideo::OnTimer() {
    if (!m_player.IsOpen())
        return;
    ShowPlayTime(m_player.GetPlayTime());
}

void CDlgVideo::OnPlayEnd(uint32_t serial) {
    // An end of a player already closed (the operator moved on) is not this one's.
    if (!m_player.IsOpen() || serial != m_openSerial)
        return;
    // A recording that ended without a single picture holds nothing playable: the operator
    // is told so, and play stops there instead of moving on past black windows.
    if (!ShowedAnyPicture()) {
        StopPlay();
        AfxMessageBox(kTextOpenFailed, MB_OK, this);
        return;
    }
    // The bar shows where play ended (the engine's clock stands at the duration) before the
    // player goes.
    ShowPlayTime(m_player.GetPlayTime());
    // At the end of the list, play stops unless loop play is set, in which case it restarts from
    // entry 0.
    int next = m_currentIndex + 1;
    if (next >= static_cast<int>(m_playList.size())) {
        if (!CSetting::Instance()->IsLoopPlay()) {
            StopPlay();
            return;
        }
        next = 0;
    }
    m_currentIndex = next;
    PlayIndex(next);
}

bool CDlgVideo::ShowedAnyPicture() const {
    // The engine knows a channel's picture size only once it has decoded a picture.
    for (int i = 0; i < m_openChannels; ++i) {
        int width = 0;
        int height = 0;
        if (m_player.GetVideoSize(i, &width, &height) && width > 0 && height > 0)
            return true;
    }
    return false;
}

void CDlgVideo::OnInitDraw(int channel) {
    if (!m_player.IsOpen() || channel < 0 || channel >= m_openChannels)
        return;
    // The defaults stand if GetVideoSize does not set a size. The window then recomputes its
    // picture, and the engine is told that the windows changed.
    int width = kDefaultPictureWidth;
    int height = kDefaultPictureHeight;
    m_player.GetVideoSize(channel, &width, &height);
    CWndVideo* w = m_windows[static_cast<size_t>(channel)];
    w->SetPictureSize(width, height);
    w->RecalcPicture();
    m_player.AdjustedWnd();
}

// ---- progress bar and volume -----------------------------------------------------------------

void CDlgVideo::OnProgressPress(int id) {
    if (id != CDlgCtrlBar::IDC_PROGRESS)
        return;
    // Pressing the thumb pauses play and remembers whether it was already paused, so the release
    // restores that state rather than always resuming.
    m_holdingThumb = 1;
    m_savedPause = m_player.IsPaused();
    m_player.Pause(1);
}

void CDlgVideo::OnProgressDrag(int id, int position) {
    if (id != CDlgCtrlBar::IDC_PROGRESS || !m_player.IsOpen())
        return;
    Seek(position);
}

void CDlgVideo::OnProgressSeek(int id, int position) {
    // The volume slider's release arrives here too and only sets the volume. For the progress bar,
    // a release seeks and ends the hold begun in OnProgressPress.
    if (id == CDlgCtrlBar::IDC_SLIDER_SOUND) {
        ApplyVolume(position);
        return;
    }
    if (id != CDlgCtrlBar::IDC_PROGRESS)
        return;
    if (m_player.IsOpen())
        Seek(position);
    if (m_holdingThumb) {
        m_holdingThumb = 0;
        m_player.Pause(m_savedPause);
    }
    RefreshButtons();
}

void CDlgVideo::Seek(int milliseconds) {
    m_player.SetPlayTime(milliseconds);
    m_ctrlBar->SetPlayTime(RoundedSeconds(milliseconds));
    if (m_owner) {
        m_owner->ClearMapTrack();
        // The curves hold seconds of the day.
        const SYSTEMTIME& s = m_fileInfo.start;
        // A start of 08:30:15 gives 30615; seeking to 5500 ms then cuts the curves after 30620.
        const int startSecond = s.wHour * 3600 + s.wMinute * 60 + s.wSecond;
        m_owner->CutCurvesAfter(startSecond + milliseconds / 1000);
    }
}

void CDlgVideo::ApplyVolume(int volume) {
    if (!m_player.IsOpen())
        return;
    // A volume of 0 or below turns sound off. Any positive volume turns it on, restarting the
    // selected channel's sound if the engine had it off.
    if (volume <= 0) {
        m_player.StopSound();
        m_soundOn = 0;
        m_ctrlBar->SetSoundButton(false);
        return;
    }
    m_soundOn = 1;
    m_ctrlBar->SetSoundButton(true);
    if (m_player.IsSoundOff())
        m_player.PlaySound(GetSoundChannel());
    m_player.SetVolume(volume);
}

void CDlgVideo::SetVolumeSlider(int volume) {
    m_ctrlBar->GetVolumeSlider()->SetPos(volume);
}

void CDlgVideo::StepVolume(int direction) {
    CStaticProgress* slider = m_ctrlBar->GetVolumeSlider();
    int minimum = 0;
    int maximum = 0;
    slider->GetRange(&minimum, &maximum);
    // With a range of 0 to 100 the step is 10; from 95, a step up clamps to 100.
    const int step = (maximum - minimum) / 10;
    const int volume = std::clamp(slider->GetPos() + direction * step, minimum, maximum);
    slider->SetPos(volume);
    ApplyVolume(volume);
}

// ---- seek to a local time ------------------------------------------------------------------

int CDlgVideo::FindEntryAt(int64_t t, int64_t* offset) const {
    // Entry lengths are whole seconds rounded up, so 1500 ms covers 2 s. The first entry
    // containing t wins; failing that, the last entry within kNearEntrySeconds of its span is
    // used. The offset is t minus that entry's start, or 0 when t comes before it, and -1 means no
    // entry fits.
    int chosen = -1;
    int near = -1;
    std::vector<int64_t> starts(m_playList.size());
    for (size_t i = 0; i < m_playList.size(); ++i) {
        const FileGroupRecord& g = m_playList[i].group;
        const int64_t start = SystemTimeToTime64(g.start, true);
        const int64_t length = std::max<int64_t>(0, (int64_t(g.durationMs) + 999) / 1000);
        starts[i] = start;
        if (start <= t && t <= start + length) {
            chosen = static_cast<int>(i);
            break;
        }
        if (start - kNearEntrySeconds <= t && t <= start + length + kNearEntrySeconds)
            near = static_cast<int>(i);
    }
    if (chosen < 0)
        chosen = near;
    if (chosen < 0)
        return -1;
    const int64_t start = starts[static_cast<size_t>(chosen)];
    if (offset)
        *offset = t > start ? t - start : 0;
    return chosen;
}

void CDlgVideo::SeekToLocalTime(int64_t t) {
    int64_t offset = 0;
    const int index = FindEntryAt(t, &offset);
    if (index < 0)
        return;
    // Seeks only after a successful open and a positive offset. The offset in seconds becomes
    // milliseconds capped at INT32_MAX, while the bar's time text gets seconds.
    if (!PlayIndex(index) || offset <= 0)
        return;
    const int milliseconds = static_cast<int>(std::min<int64_t>(offset * 1000, INT32_MAX));
    m_player.SetPlayTime(milliseconds);
    m_ctrlBar->GetProgress()->SetPos(milliseconds);
    m_ctrlBar->SetPlayTime(static_cast<int>(offset));
}

// ---- clip marks ----------------------------------------------------------------------------

void CDlgVideo::MarkClip() {
    if (!m_player.IsOpen() || !m_tools)
        return;
    // When the batch holds more clips than this recording added, the operator is asked to empty it
    // first; cancel leaves everything as it is.
    if (m_clipCount < m_tools->GetBatchCount()) {
        if (AfxMessageBox(kTextEmptyBatch, MB_OKCANCEL, this) != IDOK)
            return;
        m_tools->ClearBatch();
        m_clipCount = 0;
    }
    const int t = m_player.GetPlayTime() / 1000;
    // The first press marks the start second. The second press, at a different second, marks the
    // end and swaps the two if the end comes first: marks at 40 and then 25 add the clip 25 to 40.
    if (!m_clipStarted) {
        m_clipStart = t;
        m_clipStarted = 1;
        m_clipEnd = -1;
        m_ctrlBar->RefreshClipMarks();
        return;
    }
    // A press in the same second as the start is ignored, and the start stays pending.
    if (m_clipStart == -1 || t == m_clipStart || m_clipEnd != -1)
        return;
    m_clipEnd = t;
    m_clipStarted = 0;
    if (m_clipEnd < m_clipStart)
        std::swap(m_clipStart, m_clipEnd);
    m_tools->AddBatchClip(m_openEntry, m_clipStart, m_clipEnd, m_player.GetPluginName());
    ++m_clipCount;
    m_ctrlBar->RefreshClipMarks();
}

// ---- on-screen texts -----------------------------------------------------------------------

QByteArray CDlgVideo::OsdBytes(const QString& text) {
    QByteArray bytes = text.toUtf8();
    // At most 259 bytes are kept, leaving room for the terminator. A three-byte character at bytes
    // 258 to 260 is dropped whole, leaving 258 bytes.
    if (bytes.size() < kOsdTextSize)
        return bytes;
    // Cut before a continuation byte never splits a character.
    qsizetype end = kOsdTextSize - 1;
    while (end > 0 && (static_cast<uint8_t>(bytes[end]) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

QString CDlgVideo::IoAlarmText(const StatusInfo& status, const AVIOName& names) {
    QString text;
    // Only bits 0 to 7 of ioMask are read. Each set bit adds the name from the 20-byte field at
    // bit times 20, or I/O_n with n = bit + 1 when that field decodes empty.
    for (int bit = 0; bit < 8; ++bit) {
        if (!(status.ioMask & (1u << bit)))
            continue;
        QString name;
        if (bit < kIoNameCount)
            name = FieldText(names.names + bit * kIoNameSize, kIoNameSize);
        if (name.isEmpty())
            name = QStringLiteral("I/O_%1").arg(bit + 1);
        AppendWithSeparator(text, name, QStringLiteral(","));
    }
    return text;
}

QString CDlgVideo::AccText(const StatusInfo& status) {
    QString text = Text(status.acc ? kTextAccOn : kTextAccOff);
    if (status.signal)
        AppendWithSeparator(text, Text(kTextVehicleSignal), QStringLiteral(" "));
    // Signal bits 0 to 3 map to consecutive language texts starting at kTextFirstSignalBit.
    for (int bit = 0; bit < 4; ++bit)
        if (status.signalBits & (1u << bit))
            AppendWithSeparator(text, Text(kTextFirstSignalBit + bit), QStringLiteral(" "));
    return text;
}

QString CDlgVideo::DriverText(const TerminalInfo& terminal) {
    QString text = FieldText(terminal.text2, sizeof(terminal.text2));
    const QString fourth = FieldText(terminal.text4, sizeof(terminal.text4));
    // The comma goes in only when text2 is non-empty; an empty text4 still leaves the trailing
    // comma after text2.
    if (!text.isEmpty())
        text += QStringLiteral(", ");
    return text + fourth;
}

QString CDlgVideo::PlateText(const TerminalInfo& terminal) {
    return FieldText(terminal.text3, sizeof(terminal.text3));
}

void CDlgVideo::SendOsd(int line, const QString& text, int osdIndex, uint32_t colour) {
    const CSetting::OsdItem& item = CSetting::Instance()->GetOsdItem(osdIndex);
    // The bytes stay in m_osd even when the item is hidden (then empty) or no player is open, so
    // GetOsdText returns what would show. The engine is given that same buffer.
    m_osd[line] = item.shown ? OsdBytes(text) : QByteArray();
    if (m_player.IsOpen())
        m_player.ShowOSDText(-1, line, m_osd[line].constData(), item.left, item.top, item.position,
                             colour);
}

QByteArray CDlgVideo::GetOsdText(int line) const {
    return line >= 0 && line < 4 ? m_osd[line] : QByteArray();
}

void CDlgVideo::ShowIOAlarmOSD(const StatusInfo& status) {
    SendOsd(0, IoAlarmText(status, m_openEntry.group.ioName), CSetting::kOsdIoAlarm, kOsdRed);
}

void CDlgVideo::ShowAccOSD(const StatusInfo& status) {
    SendOsd(1, AccText(status), CSetting::kOsdAcc, kOsdWhite);
}

void CDlgVideo::ShowDriverOSD() {
    SendOsd(2, DriverText(m_terminal), CSetting::kOsdDriver, kOsdWhite);
}

void CDlgVideo::ShowPlateOSD() {
    SendOsd(3, PlateText(m_terminal), CSetting::kOsdLicenseNum, kOsdWhite);
}

// ---- captures ------------------------------------------------------------------------------

QString CDlgVideo::JpegDefaultName(const SYSTEMTIME& now, int channel) {
    // Channel 0 gets the suffix _1. The name has no extension; AskJpegPath adds one.
    return QString::asprintf("%04d-%02d-%02d %02d-%02d-%02d_%d", now.wYear, now.wMonth, now.wDay,
                             now.wHour, now.wMinute, now.wSecond, channel + 1);
}

QString CDlgVideo::SpeedText(int hundredths, int unit) {
    // Hundredths are cut to tenths, so 1234 gives "12.3". Unit 2 picks mp/h, unit 3 picks kn, and
    // any other unit picks km/h.
    const int tenths = hundredths / 10;
    QString text = QString::asprintf("%d.%d", tenths / 10, std::abs(tenths % 10));
    if (unit == 2)
        return text + QStringLiteral(" mp/h");
    if (unit == 3)
        return text + QStringLiteral(" kn");
    return text + QStringLiteral(" km/h");
}

QString CDlgVideo::AskJpegPath(const QString& folder, const QString& defaultName) {
    // The dialog checks the name with its extension, typed or not, before it replaces a file.
    SaveFileAsk ask;
    ask.folder = folder;
    ask.proposedName = defaultName + QStringLiteral(".jpg");
    ask.filters = QStringList{QStringLiteral("JPG File(*.jpg)")};
    return AskSaveFileName(this, ask);
}

void CDlgVideo::SaveJpeg() {
    if (!m_player.IsOpen())
        return;
    // The picture comes from the selected window's channel; a channel past the open ones saves
    // nothing.
    const int channel = GetSoundChannel();
    if (channel >= m_openChannels)
        return;
    const QString path = AskJpegPath(CSetting::Instance()->GetOutputPath(true),
                                     JpegDefaultName(LocalNow(), channel));
    if (path.isEmpty())
        return;
    // The picture is taken into a file of the program's own first, then copied to the chosen
    // name the way every saved picture is: whole or not at all, and a failure says why.
    const QString base = MakeTempFileName(QStringLiteral("tresslo"), QString());
    const QString taken = base + QStringLiteral(".jpg");
    QString why;
    if (base.isEmpty() || !m_player.Capture(channel, taken, CAVPlayer::kCaptureJpeg))
        AfxMessageBox(Text(kTextCaptureFailed) + QLatin1Char('\n') + path, MB_OK | MB_ICONWARNING,
                      this);
    else if (!CopyPictureFile(taken, path, &why))
        AfxMessageBox(Text(kTextSaveFailed) + QLatin1Char('\n') + why, MB_OK | MB_ICONWARNING,
                      this);
    // The temporary files are removed whatever the outcome.
    if (!base.isEmpty())
        RemovePicture(base);
}

// Captures both formats under one temporary base. On success the base is kept for the caller, who
// removes it; on failure its files are removed here.
bool CDlgVideo::CaptureForSheet(int channel, std::vector<QString>* pictures) {
    const QString base = MakeTempFileName(QStringLiteral("tresslo"), QString());
    if (base.isEmpty())
        return false;
    if (m_player.Capture(channel, base, CAVPlayer::kCaptureBoth)) {
        pictures->push_back(base);
        return true;
    }
    RemovePicture(base);
    return false;
}

void CDlgVideo::ShowPictureSheet() {
    if (!m_player.IsOpen())
        return;
    std::vector<QString> pictures;
    bool failed = false;
    // With a single visible window, only the selected channel goes on the sheet. If that capture
    // fails, or more windows show, every open channel is captured; any failure is reported, while
    // the captures that worked still go to the sheet.
    if (m_layout.GetMode() == CArrangeWindow::kSingleMode || m_layout.VisibleCount() == 1)
        CaptureForSheet(GetSoundChannel(), &pictures);
    if (pictures.empty())
        for (int i = 0; i < m_openChannels; ++i)
            failed = !CaptureForSheet(i, &pictures) || failed;
    if (failed || pictures.empty())
        AfxMessageBox(kTextCaptureFailed, MB_OK | MB_ICONWARNING, this);
    if (!pictures.empty() && m_tools) {
        PictureSheetRequest request;
        request.pictures = pictures;
        request.terminal = m_terminal;
        request.longitude = m_longitude;
        request.latitude = m_latitude;
        request.speedText = SpeedText(m_speed, m_speedUnit);
        request.direction = m_direction;
        m_tools->RunPictureSheet(request);
    }
    // The temporary pictures are removed after RunPictureSheet returns.
    for (const QString& base : pictures)
        RemovePicture(base);
}

// ---- layout and windows --------------------------------------------------------------------

bool CDlgVideo::CtrlBarShown() const {
    // The bar hides only in full screen with the show-bar setting off.
    return !m_fullScreen || CSetting::Instance()->IsShowBar() != 0;
}

ArrangeRect CDlgVideo::VideoRect() const {
    // A 2-pixel margin all round, with the bar's space taken off the bottom when the bar shows.
    ArrangeRect r{2, 2, width() - 2, height() - 2};
    if (CtrlBarShown())
        r.bottom -= kCtrlBarSpace;
    return r;
}

void CDlgVideo::Layout() {
    if (!m_windows[0])
        return;
    const ArrangeRect video = VideoRect();
    if (video.Width() <= 0 || video.Height() <= 0)
        return;
    // The first layout with a usable size applies the saved mode: single mode arranges the grid
    // first and then maximises the selected window. Later calls keep the current arrangement and
    // only fit it to the new rectangle.
    if (!m_laidOut) {
        m_laidOut = true;
        m_layout.Arrange(video, m_initialMode == CArrangeWindow::kSingleMode ? 20 : m_initialMode,
                         CArrangeWindow::kShow, true);
        if (m_initialMode == CArrangeWindow::kSingleMode)
            m_layout.Maximise(video, m_selected);
    } else {
        m_layout.Relayout(video, CArrangeWindow::kShow);
    }
    // The engine is told after every geometry change so its pictures follow the windows.
    m_player.AdjustedWnd();
    if (CtrlBarShown())
        m_ctrlBar->setGeometry(video.left + 4, video.bottom, video.Width() - 8,
                               CDlgCtrlBar::kHeight);
}

void CDlgVideo::SetFullScreen(bool on) {
    m_fullScreen = on;
    const bool show = CtrlBarShown();
    // Lays out again only when the bar's visibility actually changes.
    if (m_ctrlBar->isVisibleTo(this) != show) {
        m_ctrlBar->setVisible(show);
        Layout();
    }
}

void CDlgVideo::SwitchFullScreen() {
    if (m_owner)
        m_owner->SwitchFullScreen();
}

void CDlgVideo::SetLayoutMode(int mode) {
    const ArrangeRect video = VideoRect();
    if (mode == CArrangeWindow::kSingleMode)
        m_layout.Maximise(video, m_selected);
    else
        m_layout.Arrange(video, mode, CArrangeWindow::kShow, true);
    m_player.AdjustedWnd();
}

void CDlgVideo::SetWindowCount(int count) {
    SetLayoutMode(CArrangeWindow::ModeForCount(count));
}

void CDlgVideo::SetOneWindow() {
    // The saved window count follows the operator's choice and is read back by the constructor.
    CSetting::Instance()->SetWndNum(1);
    SetLayoutMode(CArrangeWindow::kSingleMode);
}

void CDlgVideo::SetFourWindows() {
    CSetting::Instance()->SetWndNum(2);
    SetLayoutMode(20);
}

void CDlgVideo::SetNineWindows() {
    CSetting::Instance()->SetWndNum(3);
    SetLayoutMode(30);
}

void CDlgVideo::SelectWindow(int index) {
    if (index < 0 || index >= kWindowCount)
        return;
    // The old window is deselected before the new one is selected. With sound on, sound switches
    // to the newly selected channel.
    if (index != m_selected)
        m_windows[static_cast<size_t>(m_selected)]->SetSelected(false);
    m_selected = index;
    m_windows[static_cast<size_t>(index)]->SetSelected(true);
    if (m_player.IsOpen() && m_soundOn) {
        m_player.PlaySound(GetSoundChannel());
        m_player.SetVolume(m_ctrlBar->GetVolumeSlider()->GetPos());
    }
}

void CDlgVideo::ToggleSingle(int index) {
    m_layout.ToggleSingle(index);
    SelectWindow(index);
    m_player.AdjustedWnd();
}

void CDlgVideo::RefreshAllWindows() {
    for (CWndVideo* w : m_windows)
        w->RecalcPicture();
    m_player.AdjustedWnd();
}

bool CDlgVideo::GetShownGroup(FileGroupCopy* group) const {
    if (!m_player.IsOpen())
        return false;
    *group = m_openEntry;
    return true;
}

bool CDlgVideo::GetVideoSize(int channel, int* width, int* height) const {
    return m_player.GetVideoSize(channel, width, height);
}

void CDlgVideo::SetZoom(int channel, int x, int y, int percent) {
    m_player.SetZoom(channel, x, y, percent);
}

void CDlgVideo::SetOffsetStart(int channel, int pressed, int x, int y) {
    m_player.SetOffsetStart(channel, pressed, x, y);
}

void CDlgVideo::SetOffsetEnd(int channel, int x, int y) {
    m_player.SetOffsetEnd(channel, x, y);
}

bool CDlgVideo::IsMirrored(int channel) const {
    return channel >= 0 && channel < kWindowCount && m_mirror[static_cast<size_t>(channel)];
}

bool CDlgVideo::IsAllMirrored() const {
    const int count = GetOpenChannelCount();
    // With no open channel, the channels do not count as all mirrored.
    if (count <= 0)
        return false;
    for (int i = 0; i < count; ++i)
        if (!m_mirror[static_cast<size_t>(i)])
            return false;
    return true;
}

void CDlgVideo::ToggleMirror(int channel) {
    if (!m_player.IsOpen() || channel < 0 || channel >= kWindowCount)
        return;
    int& flag = m_mirror[static_cast<size_t>(channel)];
    flag = flag ? 0 : 1;
    m_player.SetMirrorMode(channel, flag);
}

void CDlgVideo::MirrorAll() {
    if (!m_player.IsOpen())
        return;
    // Every open channel is mirrored unless all already are, in which case all go back to normal.
    const int value = IsAllMirrored() ? 0 : 1;
    for (int i = 0; i < m_openChannels; ++i) {
        m_mirror[static_cast<size_t>(i)] = value;
        m_player.SetMirrorMode(i, value);
    }
}

// ---- painting ------------------------------------------------------------------------------

void CDlgVideo::paintEvent(QPaintEvent*) {
    // The constructor sets WA_OpaquePaintEvent, so Qt paints no background and the whole rectangle
    // is filled here.
    QPainter painter(this);
    const QRect r = rect();
    FillSolidRect(painter, r, Qt::white);
    DrawRoundRect(painter, r.left(), r.top(), r.right() + 1, r.bottom() + 1, 8, 8,
                  QColor(127, 127, 127));
    DrawCornerMarks(painter, r.left(), r.top(), r.right() + 1, r.bottom() + 1,
                    QColor(230, 230, 230), true, true, true, true);
}

void CDlgVideo::resizeEvent(QResizeEvent*) {
    // Each resize lays out again; the first one with a usable size also applies the initial mode.
    Layout();
}
