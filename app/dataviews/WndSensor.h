#pragma once

// The G-sensor chart: the X, Y and Z axes in 1/1024 G over the shown day, from -2 G to +2 G.
// Samples are kept in series by the date they fall on, so every day of a recording that runs
// past midnight draws on its own date.

#include <vector>

#include "CurvePoints.h"
#include "WndCurveBase.h"

// The samples of one date: its key (seconds since 1970 of its midnight) and the three axes.
struct SensorDaySeries {
    int64_t key = 0;
    std::vector<CurvePoint> x;
    std::vector<CurvePoint> y;
    std::vector<CurvePoint> z;
};

class CWndSensor : public CWndCurveBase {
    Q_OBJECT
public:
    explicit CWndSensor(QWidget* parent = nullptr);
    ~CWndSensor() override;

    void AddSample(uint64_t stamp, int x, int y, int z);
    void ClearSamples();
    // A new date clears the samples first.
    void SetDate(const SYSTEMTIME& date);
    void SetFileInfo(const PlayInfo& info) { ApplyFileInfo(info, true); }

    const std::vector<SensorDaySeries>& Series() const { return m_series; }
    int64_t ShownKey() const { return m_shownKey; }
    static int64_t DateKey(const SYSTEMTIME& date);
    // The y of a value (1/1024 G) in the area, clamped to it.
    static int ValueToY(const QRect& area, int value);

protected:
    void DrawBackground(QPainter* painter, const QRect& client) override;
    void DrawCurve(QPainter* painter, const QRect& area, double start, double end) override;
    QString GetTipText(double second, const QPoint* point) override;

private:
    struct Newest {
        int64_t key = 0;
        int second = -1;
        int value = 0;
    };
    void DrawAxis(QPainter* painter, const QRect& area, const std::vector<CurvePoint>& points,
                  const Newest& newest, const QColor& colour, double start, double end);

    std::vector<SensorDaySeries> m_series;
    Newest m_newest[3];
    SYSTEMTIME m_shownDate{};
    int64_t m_shownKey = 0;
};
