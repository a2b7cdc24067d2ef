#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

// Moves (or resizes) a top-level window with the mouse. The window manager does it where it
// can (QWindow::startSystemMove and startSystemResize); where the platform refuses, or a part of
// the window must stay on the screen, the window follows the mouse by hand. The cursor is never
// confined.
class CWindowDrag {
public:
    // Begins moving `window` at a left press (global position); true when a move began. With
    // a part to keep shown (a rectangle in the window's own coordinates, such as its title
    // buttons), the window follows the mouse by hand, never so far that the part leaves the
    // work area of its screen: a window manager's move could not be held to that.
    bool BeginMove(QWidget* window, const QPoint& global, const QRect& keepShown = QRect());
    // Begins resizing by the given edges (a combination of Qt::Edge).
    bool BeginResize(QWidget* window, Qt::Edges edges, const QPoint& global);
    // Follows the mouse while the left button alone is held; true when the window changed.
    bool Follow(const QPoint& global, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    // A last step to the release point; ends the drag.
    void End(const QPoint& global);
    bool IsDragging() const { return m_dragging; }
    // Whether the window manager is asked first (off: always by hand).
    void SetSystemMoveAllowed(bool allowed) { m_systemAllowed = allowed; }

private:
    bool Begin(QWidget* window, Qt::Edges edges, const QPoint& global, const QRect& keepShown);
    // Where the window goes for the mouse at `global`: as far as it keeps its part shown.
    QPoint KeptPosition(const QPoint& global) const;

    QPointer<QWidget> m_window;
    bool m_dragging = false;
    bool m_systemAllowed = true;
    Qt::Edges m_edges;
    QPoint m_last;           // the cursor at the last step
    QPoint m_start;          // the cursor at the press (resizing)
    QRect m_startGeometry;   // the window at the press (resizing)
    QPoint m_startPosition;  // the window's frame at the press
    QRect m_keepShown;       // in the window's own coordinates; empty for none
};

// A child window by whose uncovered points its top-level window is dragged.
class CWndChildBase : public QWidget {
    Q_OBJECT
public:
    explicit CWndChildBase(QWidget* parent = nullptr);
    CWindowDrag& Drag() { return m_drag; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CWindowDrag m_drag;
};
