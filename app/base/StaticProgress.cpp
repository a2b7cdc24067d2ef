/*
 * A bar widget that turns a position in an integer range into pixels for painting, and turns a
 * mouse x back into a position while dragging. A left press grabs the mouse, moves the position
 * and starts the drag timer. Moves update m_pos, and each tick posts a drag notice only when m_pos
 * differs from m_lastSent. EndDrag is the only place m_dragging goes false: it releases the grab,
 * stops the timer and posts the seek notice. It is reached from release, hide, disable, ungrab,
 * deactivation or a tick that finds another grabber.
 */
#include "StaticProgress.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>

#include "PrivateMessages.h"
#include "ShellFunctions.h"

CStaticProgress::CStaticProgress(int controlId, QWidget* parent)
    : QWidget(parent), m_controlId(controlId) {
    // paintEvent fills its whole rect with the palette colour before drawing, so Qt need not erase
    // the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CStaticProgress::~CStaticProgress() = default;

void CStaticProgress::SetRange(int a, int b) {
    // Equal bounds would give a zero span, so they fall back to 1..100, the same as the member
    // defaults.
    if (a == b) {
        a = 1;
        b = 100;
    }
    m_min = std::min(a, b);
    m_max = std::max(a, b);
    // The position is clamped after both bounds are set; e.g. position 150 with range 0..120
    // becomes 120.
    m_pos = std::clamp(m_pos, m_min, m_max);
    update();
}

void CStaticProgress::GetRange(int* minimum, int* maximum) const {
    if (minimum)
        *minimum = m_min;
    if (maximum)
        *maximum = m_max;
}

int CStaticProgress::SetPos(int value) {
    // Out-of-range values are refused, not clamped. Mouse input goes through PositionAt, which
    // already clamps.
    if (value < m_min || value > m_max)
        return 0;
    m_pos = value;
    update();
    return 1;
}

void CStaticProgress::SetCursorId(uint16_t id) {
    m_cursorId = id;
    // Any other id, 0 included, restores the parent's cursor; m_cursorId only records the id.
    if (id == kHandCursor)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void CStaticProgress::SetBitmaps(const QString& background, const QString& played) {
    if (background.isEmpty() || played.isEmpty())
        return;
    // Both images are replaced together; a file that does not load leaves a null image, which
    // paintEvent skips.
    m_background = LoadBitmapFile(background);
    m_played = LoadBitmapFile(played);
    update();
}

void CStaticProgress::SetThumbBitmap(const QString& path) {
    if (path.isEmpty())
        return;
    QImage thumb = LoadBitmapFile(path);
    // The thumb is loaded into a temporary, so a failed load keeps the old thumb.
    if (thumb.isNull())
        return;
    m_thumb = thumb;
    update();
}

int CStaticProgress::PositionAt(int x) const {
    const int w = width();
    if (w <= 0)
        return 0;
    // x is capped at the width so the right edge maps to m_max; e.g. width 200, range 1..100, x
    // 100 gives 100/200*99+1 = 50.5, truncated to 50.
    x = std::min(x, w);
    const double position =
        static_cast<double>(x) / w * (static_cast<double>(m_max) - m_min) + m_min;
    // Truncating and then clamping also pulls a negative x back to m_min.
    return static_cast<int>(std::clamp<double>(std::trunc(position), m_min, m_max));
}

void CStaticProgress::Notify(int message, intptr_t lParam) const {
    // A receiver of 0 means none is set, and nothing is posted; wParam carries the control id.
    if (m_notify != 0)
        PostMessageTo(m_notify, message, static_cast<uintptr_t>(m_controlId), lParam);
}

// Drag ------------------------------------------------------------------------------------

void CStaticProgress::SetTimer(int id, int intervalMs) {
    // Only kDragTimer is known; QBasicTimer::start restarts a timer that is already running.
    if (id == kDragTimer)
        m_dragTimer.start(intervalMs, this);
}

void CStaticProgress::KillTimer(int id) {
    if (id == kDragTimer)
        m_dragTimer.stop();
}

void CStaticProgress::timerEvent(QTimerEvent* event) {
    // Other timer ids go to QWidget so that base-class timers keep working.
    if (event->timerId() == m_dragTimer.timerId())
        OnTimer(kDragTimer);
    else
        QWidget::timerEvent(event);
}

void CStaticProgress::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The grab keeps move and release events coming to the bar after the pointer leaves it.
    grabMouse();
    SetPos(PositionAt(static_cast<int>(event->position().x())));
    m_dragging = true;
    Notify(WM_PROGRESS_PRESS, 0);
    // Recording the press position means the first tick sends a drag notice only if the mouse
    // moved after the press.
    m_lastSent = m_pos;
    SetTimer(kDragTimer, kDragIntervalMs);
}

void CStaticProgress::mouseMoveEvent(QMouseEvent* event) {
    // Moves with no drag on are ignored; x past either end clamps in PositionAt.
    if (m_dragging)
        SetPos(PositionAt(static_cast<int>(event->position().x())));
}

void CStaticProgress::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A release without a press on the bar (the press went elsewhere) seeks nowhere.
    EndDrag();
}

void CStaticProgress::OnTimer(int id) {
    if (id != kDragTimer)
        return;
    // The timer is stopped at each tick and restarted at the end, so a tick that ends the drag
    // leaves it stopped.
    KillTimer(kDragTimer);
    if (!m_dragging)
        return;
    // Another window took the mouse: the drag ends where it stood.
    if (QWidget::mouseGrabber() != this) {
        EndDrag();
        return;
    }
    // An unchanged position sends nothing, so a mouse held still posts no drag notices.
    if (m_pos != m_lastSent) {
        Notify(WM_PROGRESS_DRAG, m_pos);
        m_lastSent = m_pos;
    }
    SetTimer(kDragTimer, kDragIntervalMs);
}

void CStaticProgress::EndDrag() {
    // The grab is released even when no drag is on.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    // This check makes repeated calls, e.g. a hide after a release, post only one seek.
    if (!m_dragging)
        return;
    m_dragging = false;
    KillTimer(kDragTimer);
    Notify(WM_PROGRESS_SEEK, m_pos);
}

void CStaticProgress::hideEvent(QHideEvent* event) {
    EndDrag();
    QWidget::hideEvent(event);
}

void CStaticProgress::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        EndDrag();
    QWidget::changeEvent(event);
}

bool CStaticProgress::event(QEvent* event) {
    // A leave does not end a drag: the bar holds the mouse until the button comes up.
    if (event->type() == QEvent::UngrabMouse || event->type() == QEvent::WindowDeactivate)
        EndDrag();
    return QWidget::event(event);
}

// Painting --------------------------------------------------------------------------------

void CStaticProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), palette().window());
    const double span = static_cast<double>(m_max) - m_min;
    // ratio is the position's fraction of the range; e.g. range 1..100 with position 50 gives
    // 49/99, about 0.495. A zero span gives 0.
    const double ratio = span > 0 ? std::clamp((m_pos - m_min) / span, 0.0, 1.0) : 0.0;
    if (!m_background.isNull())
        painter.drawImage(QRect(0, 0, w, h), m_background);
    if (!m_played.isNull()) {
        // The played image is cut at the same fraction of its own width and stretched over that
        // fraction of the bar; e.g. a 300 px image on a 150 px bar at 0.5 draws 150 source px into
        // 75 px.
        const int source = static_cast<int>(m_played.width() * ratio);
        const int target = static_cast<int>(w * ratio);
        // At ratio 0 either width is zero and nothing is drawn.
        if (source > 0 && target > 0)
            painter.drawImage(QRect(0, 0, target, h), m_played,
                              QRect(0, 0, source, m_played.height()));
    }
    if (!m_thumb.isNull()) {
        const int tw = m_thumb.width();
        const int th = m_thumb.height();
        const int centre = static_cast<int>(w * ratio);
        // The thumb is centred on the position, then shifted to stay inside the bar; e.g. width
        // 200, thumb 20, ratio 1.0 gives centre 200, x 190, then 180.
        int x = std::max(centre - tw / 2, 0);
        if (x + tw > w)
            x = w - tw;
        // A thumb at least as tall as the bar is drawn from the top and cut to the bar's height.
        const int y = th < h ? (h - th) / 2 : 0;
        const int shown = std::min(th, h);
        painter.drawImage(QPoint(x, y), m_thumb, QRect(0, 0, tw, shown));
    }
}
