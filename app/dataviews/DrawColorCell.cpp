/*
 * Keeps one channel's spans sorted by start under m_lock and draws them as filled columns across a
 * rectangle, with the range m_min..m_max spread over its width. AddSpan keeps the order that
 * Draw's early break depends on.
 */
#include "DrawColorCell.h"

#include <QPainter>
#include <algorithm>

#include "AutoLock.h"
#include "DrawHelpers.h"
#include "ShellFunctions.h"

CDrawColorCell::CDrawColorCell() = default;
CDrawColorCell::~CDrawColorCell() = default;

void CDrawColorCell::SetRange(double a, double b) {
    if (b > a) {
        m_min = a;
        m_max = b;
    }
}

bool CDrawColorCell::IsEmpty() const {
    CAutoLock lock(&m_lock);
    return m_spans.empty();
}

void CDrawColorCell::Clear() {
    CAutoLock lock(&m_lock);
    m_spans.clear();
}

void CDrawColorCell::AddSpan(const ColorCellSpan& span) {
    CAutoLock lock(&m_lock);
    // upper_bound with this comparison finds the first span with a larger start, so spans stay
    // sorted and equal starts keep their insertion order.
    const auto at =
        std::upper_bound(m_spans.begin(), m_spans.end(), span.start,
                         [](int start, const ColorCellSpan& s) { return start < s.start; });
    m_spans.insert(at, span);
}

std::vector<ColorCellSpan> CDrawColorCell::Spans() const {
    CAutoLock lock(&m_lock);
    // A copy, so the caller reads it without holding the lock.
    return m_spans;
}

void CDrawColorCell::Draw(QPainter* painter, const QRect& rect, int first, int last) {
    if (!painter)
        return;
    const int L = rect.left();
    const int T = rect.top();
    const int R = rect.left() + rect.width();
    const int B = rect.top() + rect.height();
    painter->save();
    if (!m_name.isEmpty()) {
        painter->setPen(Qt::black);
        painter->setFont(CreateUIFont(14, 700));
        painter->drawText(RectFromLTRB(L - 102, T - 3, L - 2, B + 3),
                          Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_name);
    }
    // Only the spans are read under the lock; the name and the range are not.
    CAutoLock lock(&m_lock);
    if (!m_spans.empty() && m_min < m_max && rect.width() > 0 && rect.height() > 0) {
        // Range units per pixel: a range of 0..86400 over 864 pixels gives 100.
        const double scale = (m_max - m_min) / (R - L);
        const double from = first == -1 ? m_min : first;
        const double to = last == -1 ? m_max : last;
        for (const ColorCellSpan& span : m_spans) {
            if (span.end < from)
                continue;
            // Spans are sorted by start, so no later span can be in view.
            if (span.start > to)
                break;
            const double start = std::max<double>(span.start, from);
            // With L 0 and scale 100, a span 3600..3650 gives x1 36 and x2 36, which is raised to
            // 37.
            const int x1 = std::clamp(int(L + (start - m_min) / scale), L, R - 1);
            // A recording shorter than a pixel still gets a one-pixel mark.
            const int x2 = std::clamp(int(L + (span.end - m_min) / scale), x1 + 1, R);
            painter->fillRect(RectFromLTRB(x1, T, x2, B), ColorRefToQColor(span.colour));
        }
    }
    painter->restore();
}
