#pragma once

// CStaticProgress: the bar control of the control bar, for the play position and for the
// volume. It paints a track picture, the played part in a second picture and a thumb,
// follows the mouse while the left button drags it, and reports to a notify receiver
// (PrivateMessages.h) with wParam = its control id:
//   WM_PROGRESS_PRESS (lParam 0)         the left button went down on the bar;
//   WM_PROGRESS_DRAG  (lParam position)  every 100 ms of a drag while the position changed;
//   WM_PROGRESS_SEEK  (lParam position)  once when the drag ends: the button is released,
//                                        the bar loses the mouse, is hidden or disabled.
// The owner keeps the position in step with play through SetPos. A picture that is missing
// or cannot be read draws nothing.

#include <QBasicTimer>
#include <QImage>
#include <QWidget>
#include <cstdint>

class CStaticProgress : public QWidget {
    Q_OBJECT
public:
    // The cursor resource of the program's pointing hand.
    static constexpr uint16_t kHandCursor = 164;
    // The timer that sends the drag notifications, and its period.
    static constexpr int kDragTimer = 1;
    static constexpr int kDragIntervalMs = 100;

    explicit CStaticProgress(int controlId = 0, QWidget* parent = nullptr);
    ~CStaticProgress() override;

    int GetDlgCtrlID() const { return m_controlId; }
    void SetDlgCtrlID(int id) { m_controlId = id; }

    // The smaller value becomes the minimum; equal values give 1..100. The position is kept
    // inside the new range.
    void SetRange(int a, int b);
    void GetRange(int* minimum, int* maximum) const;
    // 1 and a repaint when minimum <= value <= maximum; else 0 and the position stays.
    int SetPos(int value);
    int GetPos() const { return m_pos; }

    void SetNotifyWnd(uintptr_t receiver) { m_notify = receiver; }
    // kHandCursor shows the pointing hand over the bar; 0 the normal cursor.
    void SetCursorId(uint16_t id);
    void SetOwnerWnd(QWidget* owner) { m_owner = owner; }
    bool IsDragging() const { return m_dragging; }

    // Track and played-part pictures; both paths must be given.
    void SetBitmaps(const QString& background, const QString& played);
    // An empty path is ignored; a file that does not load keeps the old thumb.
    void SetThumbBitmap(const QString& path);

    // The position a point of the bar stands for (x in client pixels).
    int PositionAt(int x) const;
    // Timer handler: kDragTimer posts a drag notification when the position moved.
    void OnTimer(int id);

protected:
    // The drag timer; a test stands in for it to fire it by hand.
    virtual void SetTimer(int id, int intervalMs);
    virtual void KillTimer(int id);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Notify(int message, intptr_t lParam) const;
    // Ends a drag once: the seek notification with the position reached.
    void EndDrag();

    int m_controlId;
    int m_min = 1;
    int m_max = 100;
    int m_pos = 0;
    int m_lastSent = 0;
    QImage m_background;
    QImage m_played;
    QImage m_thumb;
    bool m_dragging = false;
    uintptr_t m_notify = 0;
    uint16_t m_cursorId = 0;
    QWidget* m_owner = nullptr;
    QBasicTimer m_dragTimer;
};
