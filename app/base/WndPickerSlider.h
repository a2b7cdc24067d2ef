#pragma once

// A general owner-drawn slider with a proportional thumb, in a row or a column. Its range is
// always 0..maximum. A press moves the position to the point and posts the click message, a
// drag posts the drag message, the wheel moves one step and posts the click message; each
// carries (the slider's control id, the position) to the notify receiver. Subclasses paint
// their own track and thumb (CWndSliderEx draws them from picture files).

#include <QCursor>
#include <QRect>
#include <QWidget>
#include <cstdint>

#include "PrivateMessages.h"

// The private messages between a picker, its manager and the slider (WM_USER + 2012 to 2016).
enum PickerMessage : int {
    WM_SLIDER_CLICK = WM_SLIDER_FIRST,       // slider: click or wheel; control id, position
    WM_SLIDER_DRAG = WM_SLIDER_FIRST + 1,    // slider: thumb dragged; control id, position
    WM_PICKER_SELECT = WM_SLIDER_FIRST + 2,  // picker: selection changed; index, 0
    WM_PICKER_SCROLL = WM_SLIDER_FIRST + 3,  // picker: scrolled; first and last visible item
    WM_PICKER_OPEN = WM_SLIDER_FIRST + 4,    // picker: item double-clicked; index, 0
};

class CWndPickerSlider : public QWidget {
    Q_OBJECT
public:
    explicit CWndPickerSlider(int controlId = 0, QWidget* parent = nullptr);
    ~CWndPickerSlider() override;

    int ControlId() const { return m_controlId; }
    // Only when minimum < maximum: the range becomes 0..maximum.
    void SetRange(int minimum, int maximum);
    // Clamped to the range.
    void SetPos(int position);
    int GetPos() const { return m_position; }
    int GetMax() const { return m_maximum; }
    // Above 0.99 becomes 0.99, at or below 0.00001 becomes 0.01.
    void SetThumbRatio(double ratio);
    double GetThumbRatio() const { return m_thumbRatio; }
    void SetVertical(bool vertical);
    bool IsVertical() const { return m_vertical != 0; }
    // Receiver id and messages; receiver 0 posts nothing.
    void SetNotify(uintptr_t receiver, int clickMessage, int dragMessage);
    // The cursor shown while the thumb is held; 0 none, 164 the hand of the progress bar.
    void SetCursorId(int id);

    // Geometry over a client rectangle (exposed for tests and subclasses).
    QRect ThumbRect(const QRect& client) const;
    int ValueAt(const QRect& client, const QPoint& point) const;

protected:
    // Track over the client area, then thumb; the base fills the track and draws a rounded
    // thumb.
    virtual void DrawTrack(QPainter* painter, int left, int top, int right, int bottom,
                           bool vertical);
    virtual void DrawThumb(QPainter* painter, const QRect& thumb, bool vertical);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void Post(int message) const;

    int m_controlId;
    int m_vertical = 0;
    int m_maximum = 100;
    int m_minimum = 0;
    int m_position = 0;
    int m_dragging = 0;
    double m_positionRatio = 0.0;
    double m_thumbRatio = 1.0;
    uintptr_t m_notify = 0;
    int m_clickMessage = 0;
    int m_dragMessage = 0;
    int m_cursorId = 0;
};
