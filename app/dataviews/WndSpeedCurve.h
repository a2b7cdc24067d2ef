#pragma once

// The speed chart: the vehicle speed of the GPS fixes over the day, in km/h or mph, its value
// range growing in steps of 50 above 150 as faster points arrive.

#include "DrawCurve.h"
#include "WndCurveBase.h"

class CWndSpeedCurve : public CWndCurveBase {
    Q_OBJECT
public:
    explicit CWndSpeedCurve(QWidget* parent = nullptr);
    ~CWndSpeedCurve() override;

    // A point at the stamp's second; one on another day is dropped.
    void AddSpeed(uint64_t stamp, uint32_t speed);
    void Clear();
    void EraseAfter(int second);
    // 2: mph; anything else km/h.
    void SetSpeedUnit(int unit);
    void SetFileInfo(const PlayInfo& info) { ApplyFileInfo(info, true); }

    const CDrawCurve& Curve() const { return m_curve; }

protected:
    void DrawCurve(QPainter* painter, const QRect& area, double start, double end) override;
    void OnTimeRangeChanged(double start, double end) override;
    QString GetTipText(double second, const QPoint* point) override;

private:
    void SetMaximum(double maximum);

    CDrawCurve m_curve;
};
