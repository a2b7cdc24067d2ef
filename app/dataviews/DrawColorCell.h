#pragma once

// A bar of coloured time spans (the recorded files of one channel), ordered by start, with
// its name at the left. Filled on any thread while the UI thread paints: the spans are kept
// under the bar's own lock.

#include <QRect>
#include <QString>
#include <vector>

#include "CurvePoints.h"
#include "MutexLock.h"

class QPainter;

class CDrawColorCell {
public:
    CDrawColorCell();
    virtual ~CDrawColorCell();

    // Ignored unless b > a.
    void SetRange(double a, double b);
    bool IsEmpty() const;
    void SetName(const QString& name) { m_name = name; }
    QString GetName() const { return m_name; }
    void Clear();
    // Before the first span whose start is larger (equal starts go after).
    void AddSpan(const ColorCellSpan& span);
    std::vector<ColorCellSpan> Spans() const;

    // The spans within `first`..`last` (-1: the own range), a span that straddles the view
    // start cut to it.
    void Draw(QPainter* painter, const QRect& rect, int first, int last);

private:
    mutable CMutexLock m_lock;
    std::vector<ColorCellSpan> m_spans;
    QString m_name;
    double m_min = 0.0;
    double m_max = 100.0;
};
