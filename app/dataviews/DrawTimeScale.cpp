/*
 * Keeps a view window m_start..m_end within one day and a zoom level that indexes kTable.
 * SetScale, ZoomIn, ZoomOut, Shift, SetViewEnd and SetRange move or resize the window and keep it
 * inside 0..kDay. Paint draws the axis, the ticks and the hour:minute labels, and stores the strip
 * in m_rect. XToSecond, SecondToX and SetCurrentFromX read m_rect, so their results depend on the
 * last Paint. m_current is the cursor second.
 */
#include "DrawTimeScale.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "DrawHelpers.h"
#include "ShellFunctions.h"

namespace {

const TimeScaleEntry kTable[CDrawTimeScale::kLevels] = {
    {300, 5, 6, u"5M"},    {600, 10, 6, u"10M"}, {1800, 10, 6, u"30M"},  {3600, 10, 6, u"1H"},
    {10800, 9, 10, u"3H"}, {21600, 6, 6, u"6H"}, {43200, 12, 6, u"12H"}, {86400, 12, 2, u"24H"},
};

constexpr double kEpsilon = 1e-6;
const QColor kAxisColour(0x7B, 0x7B, 0x7B);

QString HourMinute(int64_t seconds) {
    // Hours are not wrapped, so 86400 seconds formats as 24:00.
    return QString::asprintf("%02d:%02d", int(seconds / 3600), int(seconds % 3600 / 60));
}

}  // namespace

CDrawTimeScale::CDrawTimeScale() = default;
CDrawTimeScale::~CDrawTimeScale() = default;

// An out-of-range level is clamped to the first or last entry.
const TimeScaleEntry& CDrawTimeScale::Entry(int level) {
    return kTable[std::clamp(level, 0, kLevels - 1)];
}

void CDrawTimeScale::SetScale(int level) {
    if (level < 0 || level >= kLevels)
        return;
    m_level = level;
    const double span = kTable[level].span;
    const double half = span / 2;
    const double c = m_current;
    double start;
    double end;
    // A cursor in view stays at the centre of the new window, and a cursor earlier than half a
    // span opens the window at 0. With a span of 600 and the cursor at 100, the window is 0..600.
    if (m_start <= c && c <= m_end) {
        if (c >= half) {
            start = c - half;
            end = c + half;
        } else {
            start = 0;
            end = span;
        }
    } else {
        // Without the cursor in view, the zoom centres on the old window's middle.
        const double middle = (m_start + m_end) / 2;
        start = middle - half;
        end = middle + half;
    }
    // The window is then pinned inside the day, keeping its span.
    if (end > kDay) {
        start = kDay - span;
        end = kDay;
    } else if (start < 0) {
        start = 0;
        end = span;
    }
    m_start = start;
    m_end = end;
}

void CDrawTimeScale::ZoomIn() {
    if (m_level - 1 >= 0)
        SetScale(m_level - 1);
}

void CDrawTimeScale::ZoomOut() {
    if (m_level < kLevels - 1)
        SetScale(m_level + 1);
}

void CDrawTimeScale::Shift(double delta) {
    const double width = m_end - m_start;
    double start = m_start + delta;
    double end;
    // A start below epsilon pins the window at 0 with its width kept, and an end past the day pins
    // it to the day's end. With a view of 0..300, Shift(-50) leaves it unchanged.
    if (start < kEpsilon) {
        start = 0;
        end = width;
    } else {
        end = m_end + delta;
        if (end > kDay) {
            start = kDay - width;
            end = kDay;
        }
    }
    // Changes no larger than epsilon are not applied.
    if (std::fabs(start - m_start) > kEpsilon || std::fabs(end - m_end) > kEpsilon) {
        m_start = start;
        m_end = end;
    }
}

void CDrawTimeScale::SetViewEnd(double second) {
    // Moves the window so that it ends at second, with the same clamping as Shift.
    Shift(second - m_end);
}

void CDrawTimeScale::SetRange(double a, double b) {
    if (!(a >= 0 && b <= kDay && a < b))
        return;
    const double d = b - a;
    int level = 0;
    const double limits[] = {300, 600, 1800, 3600, 10800, 21600, 43200};
    // Picks the smallest level whose limit is not below d. A d of 5000 first exceeds limits[3],
    // giving level 4; a d above limits[6] gives level 7.
    for (int i = 6; i >= 0; --i) {
        if (d > limits[i]) {
            level = i + 1;
            break;
        }
    }
    m_level = level;
    const double span = kTable[level].span;
    // The window starts at a with the level's span, and is moved back when it would pass the end
    // of the day.
    if (a + span > kDay) {
        m_start = kDay - span;
        m_end = kDay;
    } else {
        m_start = a;
        m_end = a + span;
    }
}

double CDrawTimeScale::XToSecond(int x) const {
    if (m_rect.width() <= 0)
        return 0;
    // Linear over the strip stored by the last Paint.
    return m_start + (m_end - m_start) / m_rect.width() * (x - m_rect.left());
}

int CDrawTimeScale::SecondToX() const {
    if (m_start > m_end || m_end - m_start <= 0 || m_rect.width() <= 0)
        return 0;
    return int(m_rect.left() + (m_current - m_start) / (m_end - m_start) * m_rect.width());
}

void CDrawTimeScale::SetCurrentFromX(int x) {
    m_current = int(XToSecond(x));
}

double CDrawTimeScale::GetThumbRatio() const {
    // The view's fraction of the day.
    return kTable[m_level].span / kDay;
}

QString CDrawTimeScale::GetScaleName() const {
    return QString::fromUtf16(kTable[m_level].name);
}

QString CDrawTimeScale::FormatHourMinute(double second) {
    // Rounds to the nearest second and clamps to uint32's range; a negative second gives 0.
    const double rounded = second + 0.5;
    const uint32_t s = rounded > 0 ? (rounded < 4294967295.0 ? uint32_t(rounded) : 4294967295u) : 0;
    return HourMinute(s);
}

QString CDrawTimeScale::FormatClock(uint32_t second) {
    return QString::asprintf("%02u:%02u:%02u", second / 3600, second % 3600 / 60, second % 60);
}

QString CDrawTimeScale::GetCursorText() const {
    return FormatClock(uint32_t(std::max(0, m_current)));
}

void CDrawTimeScale::Paint(QPainter* painter, const QRect& strip) {
    m_rect = strip;
    const TimeScaleEntry& entry = kTable[m_level];
    const int left = strip.left();
    const int right = strip.left() + strip.width() - 1;
    const int top = strip.top();
    const int y = strip.top() + strip.height();
    const int width = right - left;
    const double view = m_end - m_start;
    // Nothing is drawn for a degenerate strip or window, or for an entry without labels or minor
    // ticks.
    if (!painter || width <= 0 || strip.height() <= 0 || !(view > 0) || entry.labelCount < 1 ||
        entry.minorTicks < 1)
        return;
    painter->save();
    painter->setPen(QPen(kAxisColour, 1));
    painter->setFont(CreateUIFont(14, 400));
    painter->drawLine(left, y, right, y);

    // Labels fall on multiples of a seconds, starting at the first multiple at or after m_start:
    // with a = 360 and m_start 3700, i is 3960.
    const int a = entry.span / entry.labelCount;
    const int64_t first = int64_t(m_start);
    int64_t i = (first + a - 1) / a * a;
    // The pixel distance between labels comes from the entry's label count, not from the current
    // window width.
    const double o = double(width) / entry.labelCount;
    const double minor = o / entry.minorTicks;
    const double x0 = left + width * (i - m_start) / view;
    int lastLabelX = left;
    QString lastLabel;
    bool stopped = false;
    const QFontMetrics metrics(painter->font());
    if (i <= m_end) {
        for (int k = 0; k <= entry.labelCount && !stopped; ++k) {
            const double x = x0 + k * o;
            if (x > right)
                break;
            const int xi = int(x);
            painter->drawLine(xi, y, xi, y - 10);
            lastLabel = FormatHourMinute(double(i + int64_t(k) * a));
            lastLabelX = xi;
            painter->drawText(RectFromLTRB(xi + 1, top - 8, int(x + o), y - 10),
                              Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, lastLabel);
            for (int j = 1; j < entry.minorTicks; ++j) {
                const int mx = int(x + j * minor);
                if (mx > right) {
                    stopped = true;
                    break;
                }
                painter->drawLine(mx, y, mx, y - 5);
            }
        }
        // Minor ticks between the left edge and the first label, drawn backwards from that label.
        for (int j = 1; j < entry.minorTicks; ++j) {
            const int mx = int(x0 - j * minor);
            if (mx < left)
                break;
            painter->drawLine(mx, y, mx, y - 5);
        }
    }
    // With no label in view, firstX is the right edge, so the left edge gets its label.
    const int firstX = i <= m_end ? int(x0) : right;
    if (firstX > left) {
        painter->drawLine(left, y, left, y - 10);
        // The start's label is left out when the first label lies within 3 pixels of the edge.
        if (firstX - left > 3)
            painter->drawText(RectFromLTRB(left - 40, top - 8, left, y - 10),
                              Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
                              HourMinute(int64_t(m_start)));
    }
    const int lastWidth = lastLabel.isEmpty() ? 0 : metrics.horizontalAdvance(lastLabel);
    // The end label is drawn only when more than 9 pixels remain after the last label's text.
    if (right - lastLabelX - lastWidth > 9) {
        painter->drawLine(right, y, right, y - 10);
        // Adding 59 rounds the end up to the next whole minute: an end of 7300 seconds shows as
        // 02:02.
        painter->drawText(RectFromLTRB(right - 10, top - 8, right + 50, y - 10),
                          Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                          HourMinute(int64_t(m_end + 59)));
    }
    painter->restore();
}
