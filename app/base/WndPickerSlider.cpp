/*
 * Keeps an integer position within the range and paints a proportional thumb centred on where that
 * position falls along the widget, in a row or a column. ThumbRect turns the position into the
 * thumb's rectangle and ValueAt turns a pointer point back into a position, so painting and mouse
 * handling share one geometry. A left press jumps the position and posts the click message, moves
 * while it is held post the drag message, and the wheel steps by one and posts the click message.
 * DrawTrack and DrawThumb are virtual, so subclasses repaint the parts while this class keeps the
 * state.
 */
#include "WndPickerSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ShellFunctions.h"
#include "UiResources.h"

CWndPickerSlider::CWndPickerSlider(int controlId, QWidget* parent)
    : QWidget(parent), m_controlId(controlId) {}

CWndPickerSlider::~CWndPickerSlider() = default;

void CWndPickerSlider::SetRange(int minimum, int maximum) {
    // An empty or reversed range is ignored and the old range stays.
    if (minimum >= maximum)
        return;
    m_minimum = 0;
    m_maximum = maximum;
    // The position is pulled into the new range silently, with no message posted.
    m_position = std::clamp(m_position, m_minimum, m_maximum);
    update();
}

void CWndPickerSlider::SetPos(int position) {
    // The upper bound is raised to at least m_minimum so std::clamp always gets lo <= hi.
    position = std::clamp(position, m_minimum, std::max(m_minimum, m_maximum));
    if (position == m_position)
        return;
    m_position = position;
    update();
}

void CWndPickerSlider::SetThumbRatio(double ratio) {
    // !(ratio > 0.00001) is also true for NaN, so NaN, zero and negative ratios all become 0.01.
    if (ratio > 0.99)
        ratio = 0.99;
    else if (!(ratio > 0.00001))
        ratio = 0.01;
    if (ratio == m_thumbRatio)
        return;
    m_thumbRatio = ratio;
    update();
}

void CWndPickerSlider::SetVertical(bool vertical) {
    if ((vertical ? 1 : 0) == m_vertical)
        return;
    m_vertical = vertical ? 1 : 0;
    update();
}

void CWndPickerSlider::SetNotify(uintptr_t receiver, int clickMessage, int dragMessage) {
    m_notify = receiver;
    m_clickMessage = clickMessage;
    m_dragMessage = dragMessage;
}

void CWndPickerSlider::SetCursorId(int id) {
    m_cursorId = id;
}

QRect CWndPickerSlider::ThumbRect(const QRect& client) const {
    const int span = m_maximum - m_minimum;
    const double ratio = span > 0 ? double(m_position - m_minimum) / span : 0.0;
    const int left = client.left();
    const int top = client.top();
    const int right = client.left() + client.width();
    const int bottom = client.top() + client.height();
    if (!m_vertical) {
        // Example: client 200×20, ratio 0.25, range 0..100, position 50: width = max(20, int(48))
        // = 48, centre = int(200 × 0.5) = 100, x = 76.
        const int width = std::max(20, int(client.width() * m_thumbRatio - 2));
        const int height = client.height();
        const int centre = int((right - left) * ratio + left);
        int x = centre - width / 2;
        // Near the ends the thumb is pushed back inside: position 0 gives centre 0 and x = -24,
        // raised to 0; position 100 gives centre 200 and x = 176, whose right edge 224 passes 200,
        // so x becomes 152.
        if (x < 0)
            x = 0;
        if (x + width > right)
            x = right - width;
        return QRect(x, top, width, height);
    }
    // In a column the thumb is at least 50 pixels tall instead of 20 wide.
    const int height = std::max(50, int(client.height() * m_thumbRatio - 2));
    const int width = client.width();
    const int centre = int((bottom - top) * ratio + top);
    int y = centre - height / 2;
    if (y < 0)
        y = 0;
    if (y + height > bottom)
        y = bottom - height;
    return QRect(left, y, width, height);
}

int CWndPickerSlider::ValueAt(const QRect& client, const QPoint& point) const {
    const QRect thumb = ThumbRect(client);
    const int start = m_vertical ? client.top() : client.left();
    const int end = m_vertical ? client.top() + client.height() : client.left() + client.width();
    const int at = m_vertical ? point.y() : point.x();
    const int half = (m_vertical ? thumb.height() : thumb.width()) / 2;
    // Any point within half a thumb of the far end gives the maximum, so the thumb can reach it.
    // With the 200-wide client and 48-wide thumb above, half is 24 and x = 180 gives 204 >= 200,
    // so the result is 100.
    if (end <= start || at > end || at + half >= end)
        return m_maximum;
    // Example: x = 100 gives 100 / 200 × 100 + 0 = 50. A point before the start yields a negative
    // value, which is clamped to the minimum.
    const double value = double(at - start) / (end - start) * (m_maximum - m_minimum) + m_minimum;
    return std::clamp(int(value), m_minimum, m_maximum);
}

void CWndPickerSlider::DrawTrack(QPainter* painter, int left, int top, int right, int bottom,
                                 bool) {
    if (m_maximum < m_minimum)
        return;
    // The fallback track is a light grey fill over the whole client area; CWndSliderEx uses it
    // when its track pictures are not all valid.
    FillSolidRect(*painter, QRect(left, top, right - left, bottom - top), QColor(242, 242, 242));
}

void CWndPickerSlider::DrawThumb(QPainter* painter, const QRect& thumb, bool vertical) {
    const int radius = vertical ? 6 : 8;
    // Save and restore keep the antialiasing, pen and brush from leaking into later drawing.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QColor(176, 202, 218));
    painter->setBrush(QColor(195, 218, 233));
    // The half-pixel inset keeps the antialiased 1-pixel outline inside the thumb's rectangle;
    // corner radii come out as 4 in a row and 3 in a column.
    painter->drawRoundedRect(QRectF(thumb).adjusted(0.5, 0.5, -0.5, -0.5), radius / 2.0,
                             radius / 2.0);
    painter->restore();
}

void CWndPickerSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect client = rect();
    const int span = m_maximum - m_minimum;
    m_positionRatio = span > 0 ? double(m_position - m_minimum) / span : 0.0;
    // The track is drawn first so the thumb lands over it.
    DrawTrack(&painter, client.left(), client.top(), client.left() + client.width(),
              client.top() + client.height(), m_vertical != 0);
    DrawThumb(&painter, ThumbRect(client), m_vertical != 0);
}

void CWndPickerSlider::Post(int message) const {
    // Nothing is posted when no receiver or no message is set; wParam carries the control id and
    // lParam the position.
    if (m_notify && message)
        PostMessageTo(m_notify, message, uintptr_t(m_controlId), m_position);
}

void CWndPickerSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    if (m_cursorId)
        setCursor(SliderCursor());
    // The position is set directly from the press point rather than through SetPos, so the click
    // message is posted even when the position did not change.
    m_dragging = 1;
    m_position = ValueAt(rect(), event->position().toPoint());
    update();
    Post(m_clickMessage);
}

void CWndPickerSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging)
        return;
    const int position = ValueAt(rect(), event->position().toPoint());
    if (position != m_position) {
        m_position = position;
        update();
    }
    // The drag message is posted on every move, even when the position stayed the same.
    Post(m_dragMessage);
}

void CWndPickerSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = 0;
    // The cursor is reset to the arrow only when a press could have changed it.
    if (m_cursorId)
        setCursor(Qt::ArrowCursor);
}

void CWndPickerSlider::wheelEvent(QWheelEvent* event) {
    const int delta =
        event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (delta == 0)
        return;
    // A positive delta steps the position down by one and a negative delta steps it up by one. A
    // step past either end is dropped, and no message is posted.
    const int position = m_position + (delta > 0 ? -1 : 1);
    if (position < m_minimum || position > m_maximum)
        return;
    m_position = position;
    update();
    Post(m_clickMessage);
}
