/*
 * Holds level points without a lock of its own and draws them as a square wave from first to last,
 * mapped over the rectangle's width.
 */
#include "DrawPulse.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "DrawCurve.h"
#include "DrawHelpers.h"
#include "ShellFunctions.h"

CDrawPulse::CDrawPulse() = default;
CDrawPulse::~CDrawPulse() = default;

void CDrawPulse::SetRange(uint32_t a, uint32_t b) {
    if (a < b) {
        m_min = a;
        m_max = b;
    }
}

void CDrawPulse::EraseAfter(int second) {
    std::erase_if(m_points, [second](const PulsePoint& p) { return p.second > second; });
}

void CDrawPulse::Draw(QPainter* painter, const QRect& rect, int64_t first, int64_t last) {
    const int L = rect.left();
    const int T = rect.top();
    const int R = rect.left() + rect.width();
    const int B = rect.top() + rect.height();
    // -1 for either end takes the bar's own range.
    if (first == -1)
        first = m_min;
    if (last == -1)
        last = m_max;
    if (!painter || !(first < last) || rect.width() <= 0 || rect.height() <= 0)
        return;
    const int mid = (T + B) / 2;
    painter->save();
    painter->setPen(QPen(QColor(0xAE, 0xAE, 0xAE), 1, Qt::DotLine));
    painter->drawLine(L, mid, R, mid);
    if (!m_name.isEmpty()) {
        painter->setPen(Qt::black);
        painter->setFont(CreateUIFont(14, 700));
        painter->drawText(RectFromLTRB(L - 46, T, L - 2, B),
                          Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_name);
    }
    // Each level sits a third of the height from the middle: a height of 60 puts the levels 19
    // pixels above and below it.
    const int amplitude = int((B - T) * 0.33);
    const double xScale = double(last - first) / (R - L);
    QPainterPath path;
    int count = 0;
    QPoint previous;
    for (const PulsePoint& p : m_points) {
        if (p.second < first)
            continue;
        // Stops at the first point past last, so the points are expected in rising second order.
        if (p.second > last)
            break;
        const int x = int(std::clamp<double>((p.second - first) / xScale + L, L, R));
        const int y = p.level ? mid - amplitude : mid + amplitude;
        if (count++ == 0) {
            path.moveTo(x, y);
        } else {
            // A level change draws a vertical step at the previous x before the horizontal run, so
            // each level holds until the next point.
            if (y != previous.y())
                path.lineTo(previous.x(), y);
            path.lineTo(x, y);
        }
        previous = QPoint(x, y);
    }
    if (count > 0) {
        painter->setPen(QPen(QColor(0x05, 0x57, 0xFF), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
        // The marker sits on the last point drawn.
        DrawEndMarker(painter, previous.x(), previous.y());
    }
    painter->restore();
}
