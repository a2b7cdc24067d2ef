#include "WndSpeedCurve.h"

#include <algorithm>

namespace {
constexpr int kBaseMaximum = 150;
constexpr int kGridLines = 5;
// Recorders write a fix a second: fixes further apart than this lie in different
// recordings (or the receiver lost the sky), and the curve leaves the time between empty.
constexpr int kJoinLimitSeconds = 10;
}  // namespace

CWndSpeedCurve::CWndSpeedCurve(QWidget* parent) : CWndCurveBase(parent) {
    m_curve.SetTitle(QStringLiteral("km/h"));
    m_curve.SetGridCount(kGridLines);
    m_curve.SetJoinLimit(kJoinLimitSeconds);
    SetMaximum(kBaseMaximum);
}

CWndSpeedCurve::~CWndSpeedCurve() = default;

void CWndSpeedCurve::SetMaximum(double maximum) {
    m_curve.SetValueRange(0, maximum);
    for (int i = 0; i < kGridLines; ++i)
        m_curve.SetValueLabel(i, QString::asprintf("%d", int(i * maximum / kGridLines)));
}

void CWndSpeedCurve::AddSpeed(uint64_t stamp, uint32_t speed) {
    int second = 0;
    if (!StampToSecond(stamp, &second))
        return;
    m_curve.AddPoint(CurvePoint{second, int32_t(std::min<uint32_t>(speed, INT32_MAX))});
    if (speed > kBaseMaximum) {
        const double maximum = double((int64_t(speed) - 101) / 50 * 50 + kBaseMaximum);
        // The range only grows while points remain, so no earlier point leaves it.
        if (maximum > m_curve.GetValueMax())
            SetMaximum(maximum);
    }
    update();
}

void CWndSpeedCurve::Clear() {
    m_curve.ClearPoints();
    SetMaximum(kBaseMaximum);
    update();
}

void CWndSpeedCurve::EraseAfter(int second) {
    m_curve.EraseAfter(second);
    update();
}

void CWndSpeedCurve::SetSpeedUnit(int unit) {
    m_curve.SetTitle(unit == 2 ? QStringLiteral("mph") : QStringLiteral("km/h"));
    update();
}

void CWndSpeedCurve::DrawCurve(QPainter* painter, const QRect& area, double start, double end) {
    m_curve.Draw(painter, area, int(start), int(end));
}

void CWndSpeedCurve::OnTimeRangeChanged(double start, double end) {
    m_curve.SetTimeRange(start, end);
    update();
}

QString CWndSpeedCurve::GetTipText(double second, const QPoint*) {
    return DateAndSecond(m_fileStart, int64_t(second));
}
