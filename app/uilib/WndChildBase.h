#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

// Moves (or resizes) a top-level window with the mouse. The window manager does it where it
// can (QWindow::startSystemMove and startSystemResize); where the platform refuses, the window
// follows the mouse by hand. The cursor is never confined.
class CWindowDrag {
public:
    // Begins moving `window` at a left press (global position); true when a move began.
    bool BeginMove(QWidget* window, const QPoint& global);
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
    bool Begin(QWidget* window, Qt::Edges edges, const QPoint& global);

    QPointer<QWidget> m_window;
    bool m_dragging = false;
    bool m_systemAllowed = true;
    Qt::Edges m_edges;
    QPoint m_last;          // the cursor at the last step
    QPoint m_start;         // the cursor at the press (resizing)
    QRect m_startGeometry;  // the window at the press (resizing)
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
