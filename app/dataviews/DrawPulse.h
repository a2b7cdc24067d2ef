#pragma once

// A two-level line of one input/output signal: a dotted middle line, the line's name at the
// left and the levels as a square wave (1 above the middle, 0 below).

#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

#include "CurvePoints.h"

class QPainter;

class CDrawPulse {
public:
    CDrawPulse();
    virtual ~CDrawPulse();

    // Ignored unless a < b.
    void SetRange(uint32_t a, uint32_t b);
    uint32_t GetRangeMin() const { return m_min; }
    uint32_t GetRangeMax() const { return m_max; }
    void SetName(const QString& name) { m_name = name; }
    QString GetName() const { return m_name; }
    void AddPoint(const PulsePoint& point) { m_points.push_back(point); }
    void ClearPoints() { m_points.clear(); }
    // Removes the points whose second is larger.
    void EraseAfter(int second);
    const std::vector<PulsePoint>& Points() const { return m_points; }

    // The points from `first` to `last` (-1: the own range); nothing without a painter, for an
    // empty range or an empty rectangle.
    void Draw(QPainter* painter, const QRect& rect, int64_t first, int64_t last);

private:
    std::vector<PulsePoint> m_points;
    uint32_t m_min = 0;
    uint32_t m_max = 100;
    QString m_name;
};
