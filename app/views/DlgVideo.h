#pragma once

// CDlgVideo: the video area of the video panel. It owns the nine channel windows and their
// split-screen layout, the control bar, one engine player and the play list (the file groups
// of the current selection, one of which plays at a time). It opens and plays a file group,
// follows the play position on a timer, seeks when the operator drags the progress bar,
// carries out the control bar's commands, writes the on-screen text lines, captures pictures,
// marks clips for batch conversion and moves on to the next entry when the engine reports
// the end.
//
// Messages (PrivateMessages.h) come to the receiver kReceiverVideoView: the control bar's
// commands and bar notifications, the engine's end and picture-size messages, and the
// channel-record bar's clicks. WM_PLAY_END carries the number of the open it belongs to in
// lParam; an end of an earlier open is ignored.
//
// What the view needs of the main dialog and the video panel goes through IVideoViewOwner,
// the conversion, export and picture-sheet dialogs through IVideoViewTools; without them the
// view plays on its own.

#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "AVPlayer.h"
#include "ArrangeWindow.h"
#include "DlgCtrlBar.h"
#include "ShellFunctions.h"
#include "VideoWindowOwner.h"

class CMessageEvent;
class CMessageReceiver;
class CWndVideo;
class IVideoViewOwner;
class IVideoViewTools;

class CDlgVideo : public QWidget, public IVideoWindowOwner, public CtrlBarOwner {
    Q_OBJECT
public:
    enum : int {
        kWindowCount = 9,
        kFirstWindowId = 1101,
        kPlayTimer = 20,
        kPlayTimerMs = 1000,
        kCtrlBarSpace = 74,
        // WM_CHANNEL_RECORD_CLICK's wParam: play an entry, or the entry holding a time.
        kRecordClickIndex = 1033,
        kRecordClickTime = 1034,
        // Program-wide volume keys, sent as control-bar commands.
        kVolumeUp = 5175,
        kVolumeDown = 5176,
    };
    // How far around an entry a time from the channel-record bar still finds it.
    static constexpr int64_t kNearEntrySeconds = 300;

    explicit CDlgVideo(QWidget* parent = nullptr);
    ~CDlgVideo() override;

    void SetOwner(IVideoViewOwner* owner) { m_owner = owner; }
    // The conversion, export and picture-sheet dialogs; they get the control bar at once.
    void SetTools(IVideoViewTools* tools);
    uintptr_t GetReceiverId() const;

    // ---- the play list ----
    // Replaces the list (the old entries' preview pictures are handed back to the thumbnail
    // cache, never deleted here); current index 0; plays nothing.
    void SetPlayList(const std::vector<FileGroupCopy>& list);
    // Opens and plays entry i; 1 when it plays, 0 when it did not open or i is out of range.
    int PlayIndex(int index);
    // Plays the first entry that holds the path (case-insensitive); 0 when none does.
    int PlayFile(const QString& path);
    void StopPlay();
    // The recording the bar names (the last one opened, playing or not); false for none.
    bool GetNamedGroup(FileGroupCopy* group) const;
    // The named recording is gone: play stops and the bar names no recording.
    void ForgetRecording();
    void SetPluginName(const char* block);
    const std::vector<FileGroupCopy>& GetPlayList() const { return m_playList; }
    int GetCurrentIndex() const { return m_currentIndex; }
    // The number of the open that plays now (grows with every open).
    uint32_t GetOpenSerial() const { return m_openSerial; }

    // ---- what plays ----
    CWndVideo* GetChannelWnd(int index) const;
    void GetTerminalInfo(TerminalInfo* out) const { *out = m_terminal; }
    void GetFileInfo(PlayInfo* out) const { *out = m_fileInfo; }
    int GetPlayRate() const override { return m_player.GetPlayRate(); }
    bool IsConverting() const;
    const CAVPlayer& GetPlayer() const { return m_player; }
    CDlgCtrlBar* GetCtrlBar() const { return m_ctrlBar; }
    const CArrangeWindow& GetLayout() const { return m_layout; }
    // The channels of the open entry (0 when none is open).
    int GetOpenChannelCount() const { return m_player.IsOpen() ? m_openChannels : 0; }
    // The window whose sound plays: the selected one when it shows a channel of the entry.
    int GetSoundChannel() const;

    // ---- values the main dialog delivers while a recording plays ----
    void SetSpeed(int hundredths) { m_speed = hundredths; }
    void SetSpeedUnit(int unit) { m_speedUnit = unit; }
    void SetDirection(int sector) { m_direction = sector; }
    void SetGpsFix(const QString& longitude, const QString& latitude);
    void ApplyMinPlayRate();

    // ---- on-screen texts (lines 0 to 3) ----
    void ShowDriverOSD();
    void ShowPlateOSD();
    void ShowIOAlarmOSD(const StatusInfo& status);
    void ShowAccOSD(const StatusInfo& status);
    // The last text sent for a line (as the engine got it, UTF-8).
    QByteArray GetOsdText(int line) const;

    // ---- layout and windows ----
    void SetFullScreen(bool on);
    bool IsViewFullScreen() const { return m_fullScreen; }
    void SetLayoutMode(int mode);
    void SetWindowCount(int count);

    // IVideoWindowCount
    void SetOneWindow() override;
    void SetFourWindows() override;
    void SetNineWindows() override;
    // IVideoWindowOwner
    void SelectWindow(int index) override;
    int GetSelectedWindow() const override { return m_selected; }
    void ToggleSingle(int index) override;
    void RefreshAllWindows() override;
    bool IsPlayerOpen() const override { return m_player.IsOpen(); }
    bool GetShownGroup(FileGroupCopy* group) const override;
    bool GetVideoSize(int channel, int* width, int* height) const override;
    void SetZoom(int channel, int x, int y, int percent) override;
    void SetOffsetStart(int channel, int pressed, int x, int y) override;
    void SetOffsetEnd(int channel, int x, int y) override;
    bool IsMirrored(int channel) const override;
    bool IsAllMirrored() const override;
    void ToggleMirror(int channel) override;
    void MirrorAll() override;
    bool IsFullScreen() const override { return m_fullScreen; }
    void SwitchFullScreen() override;

    // CtrlBarOwner: the clip being marked, seconds from the recording's start, -1 unset.
    int GetClipStart() const override { return m_clipStart; }
    int GetClipEnd() const override { return m_clipEnd; }
    int GetClipCount() const { return m_clipCount; }

    // The entry of the play list that holds the local time `t` (seconds since 1970) and the
    // offset into it; -1 when none is near enough.
    int FindEntryAt(int64_t t, int64_t* offset) const;
    // Plays the entry holding the local time and seeks to it.
    void SeekToLocalTime(int64_t t);

    // The name proposed for a saved picture: local time now and the channel counted from 1.
    static QString JpegDefaultName(const SYSTEMTIME& now, int channel);
    // The speed text of the picture sheet: "12.3 km/h", " mp/h" for unit 2, " kn" for 3.
    static QString SpeedText(int hundredths, int unit);
    // OSD line texts from a status block and the recording's names.
    static QString IoAlarmText(const StatusInfo& status, const AVIOName& names);
    static QString AccText(const StatusInfo& status);
    static QString DriverText(const TerminalInfo& terminal);
    static QString PlateText(const TerminalInfo& terminal);
    // A text as a line of the engine keeps it: UTF-8 cut at a character boundary to fit.
    static QByteArray OsdBytes(const QString& text);

protected:
    // The save-file dialog of a JPEG capture; an empty path when the operator cancelled.
    virtual QString AskJpegPath(const QString& folder, const QString& defaultName);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnMessage(CMessageEvent& message);
    void OnCtrlBarCommand(int id);
    void OnPlayEnd(uint32_t serial);
    // True once any channel of the open recording has shown a picture.
    bool ShowedAnyPicture() const;
    void OnInitDraw(int channel);
    void OnProgressPress(int id);
    void OnProgressDrag(int id, int position);
    void OnProgressSeek(int id, int position);
    void OnTimer();

    int OpenGroup(const FileGroupCopy& entry);
    // The client area inset by 2 pixels, less the control bar's place while it is shown.
    ArrangeRect VideoRect() const;
    bool CtrlBarShown() const;
    void Layout();
    void PlayPause();
    void StepFrame(int backward);
    void Seek(int milliseconds);
    void ApplyVolume(int volume);
    void StepVolume(int direction);
    void SetVolumeSlider(int volume);
    void ShowPlayTime(int milliseconds);
    void MarkClip();
    void SaveJpeg();
    void ShowPictureSheet();
    bool CaptureForSheet(int channel, std::vector<QString>* pictures);
    void SendOsd(int line, const QString& text, int osdIndex, uint32_t colour);
    void ReleasePreviewPictures(const std::vector<FileGroupCopy>& list);
    void RefreshButtons();
    const FileGroupCopy* CurrentEntry() const;
    static int ChannelCountOf(const FileGroupCopy& entry);

    std::array<CWndVideo*, kWindowCount> m_windows{};
    CDlgCtrlBar* m_ctrlBar = nullptr;
    CArrangeWindow m_layout;
    std::array<int, kWindowCount> m_mirror{};
    int m_selected = 0;
    int m_initialMode = 20;
    bool m_laidOut = false;
    bool m_fullScreen = false;
    int m_soundOn = 1;
    CAVPlayer m_player{CAVPlayer::kPromptForPassword};
    TerminalInfo m_terminal{};
    PlayInfo m_fileInfo{};
    std::vector<FileGroupCopy> m_playList;
    int m_currentIndex = 0;
    FileGroupCopy m_openEntry{};
    int m_openChannels = 0;
    uint32_t m_openSerial = 0;
    bool m_named = false;  // m_openEntry and m_fileInfo are the recording the bar names
    QString m_longitude;
    QString m_latitude;
    int m_speed = 0;
    int m_speedUnit = 0;
    int m_direction = 0;
    int m_clipCount = 0;
    int m_clipStart = -1;
    int m_clipEnd = -1;
    int m_clipStarted = 0;
    int m_savedPause = 0;
    int m_holdingThumb = 0;
    QByteArray m_osd[4];
    QTimer m_playTimer;
    IVideoViewOwner* m_owner = nullptr;
    IVideoViewTools* m_tools = nullptr;
    std::unique_ptr<CMessageReceiver> m_receiver;
};
