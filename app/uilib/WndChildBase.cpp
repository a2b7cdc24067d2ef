/*
 * Drags windows with the mouse. CWindowDrag first offers a move or resize to the window manager;
 * otherwise it records the window and the press. Follow then moves or resizes the window on each
 * mouse move, and End takes a last step and forgets the window. CWndChildBase feeds its own mouse
 * events into one CWindowDrag, so pressing on the widget drags its top-level window. A Begin
 * during a drag is refused.
 */
#include "WndChildBase.h"

#include <QMouseEvent>
#include <QWindow>
#include <algorithm>

#include "WindowPlacement.h"

bool CWindowDrag::BeginMove(QWidget* window, const QPoint& global, const QRect& keepShown) {
    return Begin(window, {}, global, keepShown);
}

bool CWindowDrag::BeginResize(QWidget* window, Qt::Edges edges, const QPoint& global) {
    // With no edges there is nothing to resize, so no drag starts.
    return edges ? Begin(window, edges, global, QRect()) : false;
}

bool CWindowDrag::Begin(QWidget* window, Qt::Edges edges, const QPoint& global,
                        const QRect& keepShown) {
    if (!window || m_dragging)
        return false;
    QWindow* handle = window->windowHandle();
    if (m_systemAllowed && handle && keepShown.isEmpty()) {
        const bool taken = edges ? handle->startSystemResize(edges) : handle->startSystemMove();
        // When the window manager takes the drag, nothing is recorded and m_dragging stays false,
        // so Follow and End do nothing for that drag.
        if (taken)
            return true;  // the window manager follows the mouse from here
    }
    m_window = window;
    m_edges = edges;
    m_dragging = true;
    m_last = m_start = global;
    m_startGeometry = window->geometry();
    m_startPosition = window->pos();
    m_keepShown = keepShown;
    return true;
}

QPoint CWindowDrag::KeptPosition(const QPoint& global) const {
    // Taken from the press, so that the window picks the mouse up where it left it.
    const QPoint wanted = m_startPosition + (global - m_start);
    // The offset from the frame's corner (pos) to the client area's (geometry). It is needed
    // because m_keepShown is in client coordinates while the window is moved by its frame.
    const QPoint frameToClient = m_window->geometry().topLeft() - m_window->pos();
    const QRect part = m_keepShown.translated(wanted + frameToClient);
    // The shift that keeps the part inside the work area is applied to the wanted frame position.
    // For example, a part that would end 30 px below the area's bottom moves the window 30 px up.
    return wanted + (KeptInside(part, ScreenAreaOf(m_window)).topLeft() - part.topLeft());
}

bool CWindowDrag::Follow(const QPoint& global, Qt::MouseButtons buttons,
                         Qt::KeyboardModifiers modifiers) {
    if (!m_dragging || !m_window)
        return false;
    // Another button, or Shift or Control held, pauses the drag without ending it, and the window
    // stays where it is.
    if (buttons != Qt::LeftButton || (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
        return false;
    if (!m_edges) {
        // Without a kept part the step is relative to m_last, so each event adds only the cursor's
        // movement since the previous one.
        m_window->move(m_keepShown.isEmpty() ? m_window->pos() + (global - m_last)
                                             : KeptPosition(global));
        m_last = global;
        return true;
    }
    // Resizing: the dragged edges follow the mouse, within the window's size limits.
    const QPoint d = global - m_start;
    QRect g = m_startGeometry;
    // The minimum is at least 1 x 1, so an edge can never pass the opposite one.
    const QSize minimum = m_window->minimumSize().expandedTo(QSize(1, 1));
    const QSize maximum = m_window->maximumSize();
    // Each edge is clamped between the size limits. For example, with left 100 and right 399
    // (width 300) and a minimum width of 200, dragging the left edge by +150 asks for 250 but gets
    // 399 + 1 - 200 = 200.
    if (m_edges & Qt::LeftEdge)
        g.setLeft(std::clamp(g.left() + d.x(), g.right() + 1 - maximum.width(),
                             g.right() + 1 - minimum.width()));
    if (m_edges & Qt::RightEdge)
        g.setRight(std::clamp(g.right() + d.x(), g.left() + minimum.width() - 1,
                              g.left() + std::min(maximum.width(), 1 << 20) - 1));
    if (m_edges & Qt::TopEdge)
        g.setTop(std::clamp(g.top() + d.y(), g.bottom() + 1 - maximum.height(),
                            g.bottom() + 1 - minimum.height()));
    if (m_edges & Qt::BottomEdge)
        g.setBottom(std::clamp(g.bottom() + d.y(), g.top() + minimum.height() - 1,
                               g.top() + std::min(maximum.height(), 1 << 20) - 1));
    m_window->setGeometry(g);
    m_last = global;
    return true;
}

void CWindowDrag::End(const QPoint& global) {
    if (!m_dragging)
        return;
    // The release point gets one last step, as if the left button alone were still held.
    Follow(global, Qt::LeftButton, Qt::NoModifier);
    m_dragging = false;
    m_window = nullptr;
}

CWndChildBase::CWndChildBase(QWidget* parent) : QWidget(parent) {}

// The strip takes its mouse events itself, so they never reach the window below it.
void CWndChildBase::mousePressEvent(QMouseEvent* event) {
    // A press during a drag is accepted but starts nothing, so a second button does not restart
    // it.
    if (event->button() == Qt::LeftButton && !m_drag.IsDragging())
        m_drag.BeginMove(window(), event->globalPosition().toPoint());
    event->accept();
}

void CWndChildBase::mouseMoveEvent(QMouseEvent* event) {
    m_drag.Follow(event->globalPosition().toPoint(), event->buttons(), event->modifiers());
    event->accept();
}

void CWndChildBase::mouseReleaseEvent(QMouseEvent* event) {
    if (m_drag.IsDragging() && event->button() == Qt::LeftButton) {
        m_drag.End(event->globalPosition().toPoint());
        setFocus(Qt::MouseFocusReason);
    }
    event->accept();
}
