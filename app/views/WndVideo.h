#pragma once

// One channel window of the video view: a framed window (highlighted while selected) holding
// the channel's picture window (CWndView, child id 100) that the engine draws into. It keeps
// the channel's zoom level and pan drag, places the picture by the fill mode and the crop
// margins, and offers the channel's context menu.

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "PrivateMessages.h"
#include "ShellFunctions.h"

class CWndView;
class IVideoWindowOwner;

// The context menu's commands.
enum VideoMenuCommand : int {
    kCmdOneWindow = 32771,
    kCmdFourWindows = 32772,
    kCmdNineWindows = 32773,
    kCmdSettings = 32774,
    kCmdFillWindow = 32778,
    kCmdOwnRatio = 32779,
    kCmdMirrorChannel = 32780,
    kCmdMirrorAll = 32781,
    kCmdFullScreen = 32783,
    kCmdRatio16To9 = 32784,
    kCmdRatio4To3 = 32785,
    kCmdDeleteFirst = ID_FILE_DELETE_FIRST,  // + window index 0 to 8
    kCmdCopyFirst = ID_FILE_COPY_FIRST,      // + window index 0 to 8
    kCmdShowMap = 32818,
    kCmdShowCurves = 32820,
    kCmdShowBar = 32822,
};

// One entry of the context menu; command 0 is a separator.
struct VideoMenuEntry {
    int command = 0;
    QString text;
    bool checked = false;
    bool IsSeparator() const { return command == 0; }
};

// What the context menu depends on.
struct VideoMenuState {
    int window = 0;  // this window's index 0 to 8
    bool playerOpen = false;
    bool mainWindowSet = false;  // mirror items need the main window
    bool fullScreen = false;
    int filmMode = 1;
    int showMenuParamSetting = 1;
    int showMap = 1;
    int showCurve = 1;
    int showBar = 1;
    bool mirrored = false;
    bool allMirrored = false;
    int selectedWindow = 0;
    int channelCount = 0;   // of the recording shown
    QString filePath;       // this window's file of that recording
    int channelNumber = 0;  // the recording's channel (from 0) that this window shows
};

// The entries, texts from the language table.
std::vector<VideoMenuEntry> BuildVideoMenu(const VideoMenuState& state);

// Where the picture window goes inside a channel window's client area: the client inside the
// frame (inset by two pixels), widened by the crop margins ([WNDOFFEST] left, right, top, bottom,
// in picture pixels) when the engine's picture size is known, then shaped by the fill mode (0 the
// picture's own ratio `stored`, 1 fill, 2 16:9, 3 4:3). Margins are taken within 0 and the
// picture's size less one pixel and computed in 64 bits; the result stays within X's coordinate
// range. Modes other than 1 keep `current` when the area is empty.
QRect PlacePicture(const QRect& client, int filmMode, const QSize& stored, const QSize& engine,
                   const int margins[4], const QRect& current);

// The zoom factor in percent of a zoom level 0 to 8.
int ZoomPercent(int level);

class CWndVideo : public QWidget {
    Q_OBJECT
public:
    enum { kPictureWindowId = 100 };

    CWndVideo(int channel, IVideoWindowOwner* owner, QWidget* parent = nullptr);
    ~CWndVideo() override;

    int GetChannel() const { return m_channel; }
    CWndView* GetPictureWindow() const { return m_view; }
    // The main window, set by the main dialog; the mirror items need it.
    void SetMainWindow(QWidget* window) { m_mainWindow = window; }
    // How the menu's settings item runs the configuration dialog (the main window's way,
    // with its found recordings); the dialog's result. Without one the item does nothing.
    using SettingsRunner = std::function<int(QWidget* parent)>;
    void SetSettingsRunner(SettingsRunner runner) { m_settingsRunner = std::move(runner); }

    void SetSelected(bool selected);
    bool IsSelected() const { return m_selected; }
    // The engine's picture size (352 x 288 until it reports one).
    void SetPictureSize(int width, int height);
    QSize GetPictureSize() const { return QSize(m_pictureWidth, m_pictureHeight); }
    // Places the picture window again.
    void RecalcPicture();

    // 0 to 8 (clamped); a change is passed to the engine while a player is open.
    void SetZoomLevel(int level);
    int GetZoomLevel() const { return m_zoomLevel; }
    bool IsPanning() const { return m_panning; }

    // The context menu as it would show now, and a command of it on the recording shown now.
    VideoMenuState MenuState() const;
    void OnCommand(int command);

    // Mouse input of this window and its picture window (global positions).
    void OnLeftDown(const QPoint& global);
    void OnMouseMove(const QPoint& global);
    void OnLeftUp();
    void OnDoubleClick();
    void OnRightDown(const QPoint& global);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The cursor in per-mille of the picture window; false when it has no size.
    bool PerMille(const QPoint& global, int* x, int* y) const;
    // The recording the owner shows; false when it shows none.
    bool ShownGroup(FileGroupCopy* group) const;
    // The context menu naming `shown` (none when null).
    VideoMenuState MenuStateOf(const FileGroupCopy* shown) const;
    void ShowContextMenu(const QPoint& global);
    // A command of the menu; the file items act on `named`, the recording the menu named
    // (nothing when it named none).
    void RunCommand(int command, const FileGroupCopy* named);
    // The configuration dialog, modal; on OK the main window takes the new settings.
    void RunSettingsFromMenu();
    void PostFileCommand(int message, int command, int slot, const FileGroupCopy* named);

    CWndView* m_view = nullptr;
    bool m_selected = false;
    int m_channel;
    QWidget* m_mainWindow = nullptr;
    SettingsRunner m_settingsRunner;
    IVideoWindowOwner* m_owner;
    int m_pictureWidth = 352;
    int m_pictureHeight = 288;
    int m_zoomLevel = 0;
    bool m_panning = false;
};
