#pragma once

// The time axis of the charts: one day of 0 to 86,400 seconds, a visible view onto it chosen
// by one of eight zoom levels ("5M" to "24H"), a cursor second, the conversions between
// seconds and pixels of the strip the axis is painted in, and the painting of its ticks and
// labels. Invariant: 0 <= view start < view end <= 86400.

#include <QRect>
#include <QString>
#include <cstdint>

class QPainter;

struct TimeScaleEntry {
    int32_t span;          // seconds the view shows
    int32_t labelCount;    // labels across the view
    int32_t minorTicks;    // minor ticks per label interval
    const char16_t* name;  // "5M" ... "24H"
};

class CDrawTimeScale {
public:
    static constexpr int kLevels = 8;
    static constexpr double kDay = 86400.0;

    CDrawTimeScale();
    virtual ~CDrawTimeScale();

    double GetStart() const { return m_start; }
    double GetEnd() const { return m_end; }
    int GetCurrent() const { return m_current; }
    void SetCurrent(int second) { m_current = second; }
    int GetLevel() const { return m_level; }
    static const TimeScaleEntry& Entry(int level);

    // Zooms to `level` around the cursor (or the view's middle when the cursor is outside);
    // a level outside 0..7 is ignored.
    void SetScale(int level);
    void ZoomIn();
    void ZoomOut();
    // Moves the view by `delta` seconds keeping its width, within the day.
    void Shift(double delta);
    // Moves the view so that it ends at `second`.
    void SetViewEnd(double second);
    // The smallest level whose span covers b - a, the view starting at a (or ending at the
    // day's end). Ignored unless 0 <= a < b <= 86400.
    void SetRange(double a, double b);

    // The strip the pixel conversions use (Paint sets it too).
    void SetRect(const QRect& strip) { m_rect = strip; }
    const QRect& GetRect() const { return m_rect; }
    // Second of the view at pixel x of the strip; 0 for an empty strip.
    double XToSecond(int x) const;
    // The cursor second's pixel; 0 for an empty strip or view.
    int SecondToX() const;
    void SetCurrentFromX(int x);

    // The thumb length of the time slider: the level's span over the day.
    double GetThumbRatio() const;
    QString GetScaleName() const;
    // "hh:mm" of the second rounded to whole seconds; "hh:mm:ss".
    static QString FormatHourMinute(double second);
    static QString FormatClock(uint32_t second);
    QString GetCursorText() const;

    // The axis into the strip: base line, labelled and minor ticks, the view's start and end.
    // Nothing for an empty strip.
    void Paint(QPainter* painter, const QRect& strip);

private:
    int m_level = 7;
    int m_current = 0;
    double m_start = 0.0;
    double m_end = kDay;
    QRect m_rect;
};
