/*
 * Keeps curve points under m_lock and draws them with an axis, grid lines and labels. Writers
 * append with AddPoint or keep the order with InsertPoint; EraseAfter and ClearPoints trim the
 * points. Draw converts the points within its window to pixels while holding the lock and splits
 * them into joined runs. It paints the runs and an end marker after releasing the lock.
 */
#include "DrawCurve.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "AutoLock.h"
#include "DrawHelpers.h"
#include "ShellFunctions.h"

namespace {
const QColor kGridColour(0xAE, 0xAE, 0xAE);
const QColor kCurveColour(0xFF, 0x00, 0x00);
const QColor kMarkerColour(0x64, 0x8C, 0xFA);  // 0xFA8C64 as a COLORREF
}  // namespace

// save and restore keep the antialiasing, pen and brush out of the caller's later drawing.
void DrawEndMarker(QPainter* painter, int x, int y) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(kMarkerColour);
    painter->drawRoundedRect(QRectF(x - 4, y - 4, 8, 8), 3, 3);
    painter->restore();
}

CDrawCurve::CDrawCurve() = default;
CDrawCurve::~CDrawCurve() = default;

void CDrawCurve::SetTimeRange(double a, double b) {
    if (a < b) {
        m_timeMin = a;
        m_timeMax = b;
    }
}

void CDrawCurve::SetValueRange(double a, double b) {
    if (a < b) {
        m_valueMin = a;
        m_valueMax = b;
    }
}

QString CDrawCurve::GetValueLabel(int index) const {
    const auto it = m_labels.find(index);
    return it == m_labels.end() ? QString() : it->second;
}

void CDrawCurve::AddPoint(const CurvePoint& point) {
    CAutoLock lock(&m_lock);
    m_points.push_back(point);
}

void CDrawCurve::InsertPoint(int second, int value) {
    CAutoLock lock(&m_lock);
    // Inserting at upper_bound keeps points in rising seconds, with an equal second placed after
    // the existing ones.
    const auto at = std::upper_bound(m_points.begin(), m_points.end(), second,
                                     [](int s, const CurvePoint& p) { return s < p.second; });
    m_points.insert(at, CurvePoint{second, value});
}

void CDrawCurve::ClearPoints() {
    CAutoLock lock(&m_lock);
    m_points.clear();
}

void CDrawCurve::EraseAfter(int second) {
    CAutoLock lock(&m_lock);
    std::erase_if(m_points, [second](const CurvePoint& p) { return p.second > second; });
}

std::vector<CurvePoint> CDrawCurve::Points() const {
    CAutoLock lock(&m_lock);
    // Returns a copy taken under the lock.
    return m_points;
}

bool CDrawCurve::IsEmpty() const {
    CAutoLock lock(&m_lock);
    return m_points.empty();
}

void CDrawCurve::Draw(QPainter* painter, const QRect& rect, int first, int last) {
    const int L = rect.left();
    const int T = rect.top();
    const int R = rect.left() + rect.width();
    const int B = rect.top() + rect.height();
    if (!painter || rect.width() <= 0 || rect.height() <= 0 || m_gridCount < 1)
        return;
    // Integer division: a height of 203 with 5 grid lines gives a step of 40. The lines fall at B,
    // B-40 .. B-160, and each label i is right-aligned in the 40-pixel band above its line.
    const int step = (B - T) / m_gridCount;
    painter->save();
    painter->setPen(QPen(kGridColour, 1));
    painter->drawLine(L, B, L, T);
    painter->setFont(CreateUIFont(14, 700));
    for (int i = 0; i < m_gridCount; ++i) {
        const int y = B - i * step;
        painter->setPen(QPen(kGridColour, 1));
        painter->drawLine(L, y, R, y);
        painter->setPen(Qt::black);
        painter->drawText(RectFromLTRB(L - 42, y - step, L - 2, y),
                          Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine, GetValueLabel(i));
    }
    if (!m_title.isEmpty()) {
        // Above the top label, which it would otherwise cover.
        m_titleRect = RectFromLTRB(L - 46, T - 24, L - 2, T - 2);
        painter->setPen(Qt::black);
        painter->drawText(m_titleRect, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
                          m_title);
    }
    // Seconds and value units per pixel.
    const double xScale = (m_timeMax - m_timeMin) / (R - L);
    const double yScale = (m_valueMax - m_valueMin) / (B - T);
    const int from = first == -1 ? int(m_timeMin) : first;
    // Runs of points close enough in time to be joined; a run of one point is a dot.
    std::vector<QPolygon> runs;
    QPoint lastPoint;
    {
        CAutoLock lock(&m_lock);
        // The first point always opens a run, since runs is empty, so this starting value is never
        // compared.
        int lastSecond = 0;
        for (const CurvePoint& p : m_points) {
            if (p.second < from)
                continue;
            if (p.second > last)
                break;
            const double fx = (p.second - m_timeMin) / xScale + L;
            const double fy = B - (p.value - m_valueMin) / yScale;
            // Points past the ranges are pinned to the rectangle's edges.
            lastPoint =
                QPoint(int(std::clamp<double>(fx, L, R)), int(std::clamp<double>(fy, T, B)));
            // With a limit of 60, points at 100, 150 and 300 give a run from 100 to 150 and a run
            // of one point at 300, drawn as a dot.
            if (runs.empty() || (m_joinLimit > 0 && p.second - lastSecond > m_joinLimit))
                runs.emplace_back();
            runs.back() << lastPoint;
            lastSecond = p.second;
        }
    }
    if (!runs.empty()) {
        painter->setPen(QPen(kCurveColour, 2));
        painter->setBrush(Qt::NoBrush);
        for (const QPolygon& run : runs) {
            if (run.size() == 1)
                painter->drawPoint(run.front());
            else
                painter->drawPolyline(run);
        }
        // The marker sits on the last point drawn, the latest second in view.
        DrawEndMarker(painter, lastPoint.x(), lastPoint.y());
    }
    painter->restore();
}
