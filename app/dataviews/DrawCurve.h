#pragma once

// A value polyline over seconds of the day with a left axis, grid lines, value labels and a
// title (the unit); speed and the status template draw with it. Points are kept in rising
// second order by their writers. Values outside the value range and seconds outside the time
// range are drawn on the rectangle's edge.

#include <QRect>
#include <QString>
#include <map>
#include <vector>

#include "CurvePoints.h"
#include "MutexLock.h"

class QPainter;

// The end marker of the curves and pulse lines: a rounded square of +-4 pixels.
void DrawEndMarker(QPainter* painter, int x, int y);

class CDrawCurve {
public:
    CDrawCurve();
    virtual ~CDrawCurve();

    // Each ignored unless a < b.
    void SetTimeRange(double a, double b);
    void SetValueRange(double a, double b);
    double GetValueMax() const { return m_valueMax; }
    double GetValueMin() const { return m_valueMin; }
    void SetGridCount(int count) { m_gridCount = count; }
    int GetGridCount() const { return m_gridCount; }
    void SetTitle(const QString& title) { m_title = title; }
    QString GetTitle() const { return m_title; }
    QRect GetTitleRect() const { return m_titleRect; }
    void SetValueLabel(int index, const QString& text) { m_labels[index] = text; }
    QString GetValueLabel(int index) const;
    // Two points more than `seconds` apart are not joined: the time between them had no
    // samples. 0 joins every point.
    void SetJoinLimit(int seconds) { m_joinLimit = seconds; }

    void AddPoint(const CurvePoint& point);
    // Before the first point with a larger second (equal seconds go after).
    void InsertPoint(int second, int value);
    void ClearPoints();
    // Removes every point whose second is larger.
    void EraseAfter(int second);
    std::vector<CurvePoint> Points() const;
    bool IsEmpty() const;

    // Axis, grid, labels, title and the points from `first` (-1: the time minimum) up to
    // `last`; nothing for an empty rectangle or a grid count below 1.
    void Draw(QPainter* painter, const QRect& rect, int first, int last);

private:
    mutable CMutexLock m_lock;
    std::vector<CurvePoint> m_points;
    std::map<int, QString> m_labels;
    double m_timeMax = 86400.0;
    double m_timeMin = 0.0;
    double m_valueMax = 100.0;
    double m_valueMin = 0.0;
    int m_gridCount = 5;
    int m_joinLimit = 0;
    QString m_title;
    QRect m_titleRect;
};
