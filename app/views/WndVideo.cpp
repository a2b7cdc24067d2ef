/*
 * A video cell with one view child, and the free functions that decide its context menu and where
 * its picture goes. RecalcPicture asks the owner for the stream size, reads the film mode and
 * margins from the settings and places the view with PlacePicture on every resize. Mouse input
 * selects the cell through the owner, pans a zoomed picture in per-mille view coordinates and
 * opens a menu built by BuildVideoMenu from a VideoMenuState. Chosen commands go back through
 * RunCommand to the owner, the settings or the main dialog, with file commands carrying a copy of
 * the recording taken when the menu opened.
 */
#include "WndVideo.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "Language.h"
#include "PrivateMessages.h"
#include "Setting.h"
#include "VideoWindowOwner.h"
#include "WndView.h"

namespace {

// Zoom percentages for levels 0 to 8; level 0 is no zoom.
const int kZoomPercent[9] = {100, 120, 140, 170, 200, 240, 290, 340, 400};
// X11 window coordinates are 16-bit.
constexpr int64_t kMinCoordinate = -32768;
constexpr int64_t kMaxCoordinate = 32767;

QString Text(int id) {
    return CLanguage::Instance()->GetString(id);
}

// Takes the text after the last forward or back slash; with neither, lastIndexOf gives -1 and the
// whole path is returned.
QString FileNameOf(const QString& path) {
    const int slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

QString GroupPath(const FileGroupRecord& group, int slot) {
    const char* path = group.paths[slot];
    // The length is bounded by the buffer size, so a path filling the buffer without a terminator
    // is cut at AV_PATH_SIZE.
    return QString::fromUtf8(path, static_cast<qsizetype>(strnlen(path, AV_PATH_SIZE)));
}

// The largest rectangle of height = ratio x width centred in `area`.
QRect FitRatio(const QRect& area, double ratio) {
    // Tries the full width first and falls back to the full height: 400 by 200 at 0.75 wants 300
    // high, so it becomes 200 high and 266 wide, centred.
    int width = area.width();
    int height = static_cast<int>(width * ratio);
    if (height > area.height()) {
        height = area.height();
        width = static_cast<int>(height / ratio);
    }
    return QRect(area.left() + (area.width() - width) / 2,
                 area.top() + (area.height() - height) / 2, width, height);
}

}  // namespace

int ZoomPercent(int level) {
    return kZoomPercent[std::clamp(level, 0, 8)];
}

std::vector<VideoMenuEntry> BuildVideoMenu(const VideoMenuState& s) {
    std::vector<VideoMenuEntry> menu;
    // Each entry holds a command, its translated text and a check mark; a default-built entry is a
    // separator.
    auto item = [&menu](int command, int text, bool checked = false) {
        menu.push_back({command, Text(text), checked});
    };
    auto separator = [&menu] { menu.push_back({}); };

    item(kCmdOneWindow, 10609);
    item(kCmdFourWindows, 10610);
    item(kCmdNineWindows, 10611);
    separator();
    // Exactly one of the four film-mode items is checked, matching the stored mode; other mode
    // values leave all four unchecked.
    item(kCmdFillWindow, 10638, s.filmMode == 1);
    item(kCmdOwnRatio, 10639, s.filmMode == 0);
    item(kCmdRatio16To9, 10646, s.filmMode == 2);
    item(kCmdRatio4To3, 10647, s.filmMode == 3);
    // Mirror items are offered only while a player is open.
    if (s.playerOpen) {
        separator();
        item(kCmdMirrorChannel, 10643, s.mirrored);
        item(kCmdMirrorAll, 10644, s.allMirrored);
    }
    separator();
    if (s.showMenuParamSetting == 1)
        item(kCmdSettings, 10601);
    if (s.fullScreen) {
        item(kCmdFullScreen, 10645);
        separator();
        item(kCmdShowBar, 10670, s.showBar == 1);
    } else {
        item(kCmdFullScreen, 10620);
        separator();
        item(kCmdShowMap, 10668, s.showMap == 1);
        item(kCmdShowCurves, 10669, s.showCurve == 1);
    }
    const bool hasFolder =
        s.filePath.contains(QLatin1Char('/')) || s.filePath.contains(QLatin1Char('\\'));
    // File items need an open player, a selected window within the shown recording's channels, a
    // path with a folder part and a cell number from 0 to 8; the command number is the first
    // command plus the cell, so RunCommand can recover the cell.
    if (s.playerOpen && s.selectedWindow >= 0 && s.selectedWindow < s.channelCount && hasFolder &&
        s.window >= 0 && s.window <= 8) {
        // Named by the recording's channel, as the record menu names the same file.
        const QString channel = Text(10004) + QString::number(s.channelNumber + 1) +
                                QLatin1Char(':') + FileNameOf(s.filePath);
        separator();
        menu.push_back(
            {kCmdDeleteFirst + s.window, Text(10039) + QLatin1Char(' ') + channel, false});
        separator();
        menu.push_back({kCmdCopyFirst + s.window, Text(20604) + QLatin1Char(' ') + channel, false});
    }
    return menu;
}

QRect PlacePicture(const QRect& client, int filmMode, const QSize& stored, const QSize& engine,
                   const int margins[4], const QRect& current) {
    // Inside the one-pixel frame, which stays visible round the picture.
    int64_t left = client.left() + 2;
    int64_t top = client.top() + 2;
    int64_t right = client.left() + client.width() - 2;
    int64_t bottom = client.top() + client.height() - 2;

    // Margins are applied only when the engine reports a positive picture size and a margin array
    // is given; otherwise the picture area is the inset client.
    if (engine.width() > 0 && engine.height() > 0 && margins) {
        // Margins outside the picture would stretch a nothing over the window: each is kept
        // within the picture, leaving at least one pixel to show.
        const int64_t w = engine.width();
        const int64_t h = engine.height();
        const int64_t marginLeft = std::clamp<int64_t>(margins[0], 0, w - 1);
        const int64_t marginRight = std::clamp<int64_t>(margins[1], 0, w - 1 - marginLeft);
        const int64_t marginTop = std::clamp<int64_t>(margins[2], 0, h - 1);
        const int64_t marginBottom = std::clamp<int64_t>(margins[3], 0, h - 1 - marginTop);
        // Each margin grows the area outward in proportion to the window's share of the engine
        // picture: a 16-pixel left margin on a 704-wide picture shown 700 wide moves the left edge
        // out by 16 * 700 / 704 = 15.
        left -= marginLeft * (right - left) / w;
        right += marginRight * (right - left) / w;
        top -= marginTop * (bottom - top) / h;
        bottom += marginBottom * (bottom - top) / h;
        // Kept within 16-bit window coordinates; right and bottom are also kept no smaller than
        // left and top, so the size is never negative.
        left = std::clamp(left, kMinCoordinate, kMaxCoordinate);
        top = std::clamp(top, kMinCoordinate, kMaxCoordinate);
        right = std::clamp(right, left, kMaxCoordinate);
        bottom = std::clamp(bottom, top, kMaxCoordinate);
    }

    const QRect r(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                  static_cast<int>(bottom - top));
    // Fill mode stretches over the whole area, empty or not.
    if (filmMode == 1)
        return QRect(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
    // Every other mode needs a non-empty area and keeps the view where it is otherwise; an unknown
    // mode also keeps it.
    if (r.width() <= 0 || r.height() <= 0)
        return current;
    if (filmMode == 2)
        return FitRatio(r, 0.5625);
    if (filmMode == 3)
        return FitRatio(r, 0.75);
    if (filmMode != 0)
        return current;
    const int pw = stored.width();
    const int ph = stored.height();
    // Without a stored picture size, own-ratio mode behaves like fill.
    if (pw <= 0 || ph <= 0)
        return r;
    int width = 0;
    int height = 0;
    // Aspect ratios are compared as whole percentages: 704 by 576 gives 122, a 400 by 300 area
    // gives 133, so the height is kept at 300, the width becomes 704 * 300 / 576 = 366 and the
    // picture is centred 17 pixels in.
    if (int64_t(pw) * 100 / ph < int64_t(r.width()) * 100 / r.height()) {
        height = r.height();
        width = static_cast<int>(std::min<int64_t>(int64_t(pw) * height / ph, r.width()));
    } else {
        width = r.width();
        height = static_cast<int>(std::min<int64_t>(int64_t(ph) * width / pw, r.height()));
    }
    return QRect(r.left() + (r.width() - width) / 2, r.top() + (r.height() - height) / 2, width,
                 height);
}

// ---- the window ----------------------------------------------------------------------------

CWndVideo::CWndVideo(int channel, IVideoWindowOwner* owner, QWidget* parent)
    : QWidget(parent), m_channel(channel), m_owner(owner) {
    // The cell paints every pixel itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_view = new CWndView(this);
    m_view->setObjectName(QStringLiteral("picture"));
    m_view->setProperty("controlId", int(kPictureWindowId));
    setMouseTracking(true);
}

CWndVideo::~CWndVideo() = default;

void CWndVideo::SetSelected(bool selected) {
    m_selected = selected;
    // Repaints at once rather than queuing, so the frame colour changes before the call returns.
    repaint();
}

void CWndVideo::SetPictureSize(int width, int height) {
    // Non-positive sizes are ignored, keeping the last good size for own-ratio placement.
    if (width > 0 && height > 0) {
        m_pictureWidth = width;
        m_pictureHeight = height;
    }
}

void CWndVideo::RecalcPicture() {
    const CSetting* settings = CSetting::Instance();
    QSize engine;
    int margins[4] = {};
    int width = 0;
    int height = 0;
    // With no open player or no positive stream size, the engine size stays empty and the margins
    // stay zero, so PlacePicture skips the margin step.
    if (m_owner && m_owner->IsPlayerOpen() && m_owner->GetVideoSize(m_channel, &width, &height) &&
        width > 0 && height > 0) {
        engine = QSize(width, height);
        for (int i = 0; i < 4; ++i)
            margins[i] = settings->GetWndOffset(i);
    }
    // The view's present geometry is passed so that modes which cannot place the picture leave it
    // unchanged.
    const QRect place =
        PlacePicture(rect(), settings->GetFilmMode(), QSize(m_pictureWidth, m_pictureHeight),
                     engine, margins, m_view->geometry());
    m_view->setGeometry(place);
}

void CWndVideo::SetZoomLevel(int level) {
    // The level is clamped first, so out-of-range requests at an end are no-ops; the owner is told
    // only when the level changes and a player is open.
    level = std::clamp(level, 0, 8);
    if (level == m_zoomLevel)
        return;
    m_zoomLevel = level;
    if (m_owner && m_owner->IsPlayerOpen())
        m_owner->SetZoom(m_channel, 500, 500, ZoomPercent(level));
}

// ---- painting and size ---------------------------------------------------------------------

void CWndVideo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, QColor(242, 245, 249));
    painter.fillRect(r.adjusted(1, 1, -1, -1), QColor(244, 244, 244));
    painter.setRenderHint(QPainter::Antialiasing, false);
    DrawRoundRect(painter, r.left() + 1, r.top() + 1, r.left() + r.width() - 1,
                  r.top() + r.height() - 1, 5, 5,
                  m_selected ? QColor(255, 0, 50) : QColor(194, 194, 194));
}

void CWndVideo::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RecalcPicture();
    SetRoundWindowRgn(this, 5, 5);
}

// ---- mouse ---------------------------------------------------------------------------------

bool CWndVideo::PerMille(const QPoint& global, int* x, int* y) const {
    // Coordinates are taken relative to the view, not the cell, so the per-mille scale runs over
    // the picture itself.
    const QRect area = m_view->geometry();
    if (area.width() <= 0 || area.height() <= 0)
        return false;
    // A view 400 wide and a point 100 pixels in give 100 * 1000 / 400 = 250; points outside the
    // view are clamped to 0 or 1000.
    const QPoint p = m_view->mapFromGlobal(global);
    *x = static_cast<int>(std::clamp<int64_t>(int64_t(p.x()) * 1000 / area.width(), 0, 1000));
    *y = static_cast<int>(std::clamp<int64_t>(int64_t(p.y()) * 1000 / area.height(), 0, 1000));
    return true;
}

void CWndVideo::OnLeftDown(const QPoint& global) {
    if (!m_owner)
        return;
    // Every press selects this cell first; panning starts only when the picture is zoomed and the
    // view has a size.
    m_owner->SelectWindow(m_channel);
    int x = 0;
    int y = 0;
    if (m_zoomLevel > 0 && PerMille(global, &x, &y)) {
        m_panning = true;
        m_owner->SetOffsetStart(m_channel, 1, x, y);
    }
}

void CWndVideo::OnMouseMove(const QPoint& global) {
    setCursor(Qt::ArrowCursor);
    int x = 0;
    int y = 0;
    // Moves are forwarded only between a panning press and its release.
    if (m_panning && m_owner && PerMille(global, &x, &y))
        m_owner->SetOffsetEnd(m_channel, x, y);
}

void CWndVideo::OnLeftUp() {
    if (!m_panning)
        return;
    m_panning = false;
    // Passing 0 ends the pan that the press began with 1.
    if (m_owner)
        m_owner->SetOffsetStart(m_channel, 0, 0, 0);
}

void CWndVideo::OnDoubleClick() {
    if (m_owner)
        m_owner->ToggleSingle(m_channel);
}

void CWndVideo::OnRightDown(const QPoint& global) {
    // A right press selects the cell like a left press before the menu opens, so the menu acts on
    // the selected cell.
    OnLeftDown(global);
    ShowContextMenu(global);
}

void CWndVideo::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLeftDown(event->globalPosition().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRightDown(event->globalPosition().toPoint());
}

void CWndVideo::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(event->globalPosition().toPoint());
}

void CWndVideo::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLeftUp();
}

void CWndVideo::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnDoubleClick();
}

// ---- context menu --------------------------------------------------------------------------

bool CWndVideo::ShownGroup(FileGroupCopy* group) const {
    return m_owner && m_owner->GetShownGroup(group);
}

VideoMenuState CWndVideo::MenuState() const {
    FileGroupCopy shown{};
    return MenuStateOf(ShownGroup(&shown) ? &shown : nullptr);
}

VideoMenuState CWndVideo::MenuStateOf(const FileGroupCopy* shown) const {
    const CSetting* settings = CSetting::Instance();
    VideoMenuState s;
    s.window = m_channel;
    // Settings-based fields are filled even without an owner; the player-dependent fields then
    // keep their defaults.
    s.mainWindowSet = m_mainWindow != nullptr;
    s.filmMode = settings->GetFilmMode();
    s.showMenuParamSetting = settings->IsShowMenuParamSetting();
    s.showMap = settings->IsShowMap();
    s.showCurve = settings->IsShowCurve();
    s.showBar = settings->IsShowBar();
    if (!m_owner)
        return s;
    s.playerOpen = m_owner->IsPlayerOpen();
    s.fullScreen = m_owner->IsFullScreen();
    s.mirrored = m_owner->IsMirrored(m_channel);
    s.allMirrored = m_owner->IsAllMirrored();
    s.selectedWindow = m_owner->GetSelectedWindow();
    if (s.playerOpen && shown) {
        // The channel count is clamped to the group's array size, and the path and channel number
        // are read only for a cell index below it.
        s.channelCount = std::clamp(shown->group.count, 0, int(AV_MAX_GROUP_FILES));
        if (m_channel >= 0 && m_channel < s.channelCount) {
            s.filePath = GroupPath(shown->group, m_channel);
            s.channelNumber = shown->group.channels[m_channel];
        }
    }
    return s;
}

void CWndVideo::ShowContextMenu(const QPoint& global) {
    // The recording the menu names is taken once, as it opens: play may move on to the next
    // recording while the menu is open, and its file items still act on the one they name.
    FileGroupCopy named{};
    const bool hasNamed = ShownGroup(&named);
    QMenu menu(this);
    // The same copy builds the menu and is passed to the chosen command, so the file items act on
    // the recording their text names.
    for (const VideoMenuEntry& entry : BuildVideoMenu(MenuStateOf(hasNamed ? &named : nullptr))) {
        if (entry.IsSeparator()) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(entry.text);
        action->setData(entry.command);
        if (entry.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
    // exec blocks until the menu closes; no command runs when it is dismissed.
    if (QAction* chosen = menu.exec(global))
        RunCommand(chosen->data().toInt(), hasNamed ? &named : nullptr);
}

void CWndVideo::PostFileCommand(int message, int command, int slot, const FileGroupCopy* named) {
    // The recording goes with the message, so that the main window acts on it wherever its
    // lists hold it now, or says that they no longer do.
    if (!named)
        return;
    // The recording copy travels as raw bytes in the message payload, with the command in the
    // first parameter and the cell in the second.
    PostMessageTo(kReceiverMainDialog, message,
                  QByteArray(reinterpret_cast<const char*>(named), sizeof(*named)), QByteArray(),
                  static_cast<uintptr_t>(command), slot);
}

void CWndVideo::RunSettingsFromMenu() {
    if (!m_settingsRunner)
        return;
    // The main dialog is told only when the settings dialog was accepted.
    if (m_settingsRunner(this) == QDialog::Accepted)
        PostMessageTo(kReceiverMainDialog, WM_OPEN_SETTINGS);
}

void CWndVideo::OnCommand(int command) {
    FileGroupCopy shown{};
    // Unlike the menu path, this takes the recording shown at the moment of the call.
    RunCommand(command, ShownGroup(&shown) ? &shown : nullptr);
}

void CWndVideo::RunCommand(int command, const FileGroupCopy* named) {
    CSetting* settings = CSetting::Instance();
    switch (command) {
        case kCmdOneWindow:
            if (m_owner)
                m_owner->SetOneWindow();
            return;
        case kCmdFourWindows:
            if (m_owner)
                m_owner->SetFourWindows();
            return;
        case kCmdNineWindows:
            if (m_owner)
                m_owner->SetNineWindows();
            return;
        case kCmdSettings:
            RunSettingsFromMenu();
            return;
        case kCmdFillWindow:
        case kCmdOwnRatio:
        case kCmdRatio16To9:
        case kCmdRatio4To3: {
            // The same mode numbers PlacePicture and BuildVideoMenu use: fill 1, own ratio 0, 16:9
            // 2, 4:3 3. With an owner every cell is refreshed; without one only this cell is
            // placed again.
            const int mode = command == kCmdFillWindow   ? 1
                             : command == kCmdOwnRatio   ? 0
                             : command == kCmdRatio16To9 ? 2
                                                         : 3;
            settings->SetFilmMode(mode);
            if (m_owner)
                m_owner->RefreshAllWindows();
            else
                RecalcPicture();
            return;
        }
        case kCmdMirrorChannel:
            // Mirroring needs both a main window and an owner; either missing makes the command do
            // nothing.
            if (m_mainWindow && m_owner)
                m_owner->ToggleMirror(m_channel);
            return;
        case kCmdMirrorAll:
            if (m_mainWindow && m_owner)
                m_owner->MirrorAll();
            return;
        case kCmdFullScreen:
            if (m_owner)
                m_owner->SwitchFullScreen();
            return;
        case kCmdShowMap:
            // Each toggle flips the stored setting and then tells the main dialog to apply the
            // settings.
            settings->SetShowMap(settings->IsShowMap() ? 0 : 1);
            PostMessageTo(kReceiverMainDialog, WM_OPEN_SETTINGS);
            return;
        case kCmdShowCurves:
            settings->SetShowCurve(settings->IsShowCurve() ? 0 : 1);
            PostMessageTo(kReceiverMainDialog, WM_OPEN_SETTINGS);
            return;
        case kCmdShowBar:
            settings->SetShowBar(settings->IsShowBar() ? 0 : 1);
            PostMessageTo(kReceiverMainDialog, WM_OPEN_SETTINGS);
            return;
        default:
            break;
    }
    // Commands past the switch are file commands; the cell is the offset from the first delete or
    // copy command, and both are dropped when no recording was named.
    if (command >= kCmdDeleteFirst && command < kCmdDeleteFirst + kFileCommandWindows)
        PostFileCommand(WM_FILE_DELETE, command, command - kCmdDeleteFirst, named);
    else if (command >= kCmdCopyFirst && command < kCmdCopyFirst + kFileCommandWindows)
        PostFileCommand(WM_FILE_COPY, command, command - kCmdCopyFirst, named);
}
