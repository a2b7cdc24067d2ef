/*
 * Turns G-sensor samples into per-date series and draws the X, Y and Z curves of the shown date
 * over the visible time range. AddSample derives each sample's date key and second of day from its
 * stamp, appends the three values to the matching SensorDaySeries and records the newest sample
 * per axis. SetDate picks the date to show and drops all samples when that date changes. DrawCurve
 * paints the legend, the G labels and the grid, then hands each axis of the shown date's series to
 * DrawAxis, which builds the line path and the end marker.
 */
#include "WndSensor.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "DrawCurve.h"
#include "DrawHelpers.h"
#include "ShellFunctions.h"

namespace {

const QColor kAxisColours[3] = {QColor(0x14, 0x14, 0xE6), QColor(0xEB, 0x1A, 0x20),
                                QColor(0x1C, 0x7C, 0x32)};
constexpr int64_t kDaySeconds = 86400;
// Left margin in pixels; the legend reaches to 40 pixels left of the curve area and the G labels
// fill the 40 pixels before it.
constexpr int kSensorMargin = 90;

// Rounds toward minus infinity, so FloorDiv(-1, 86400) is -1 and not 0; a stamp before the first
// frame then lands on the day before.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Exclusive edges: QRect::right() and bottom() are one pixel short of these.
int Right(const QRect& r) {
    return r.left() + r.width();
}
int Bottom(const QRect& r) {
    return r.top() + r.height();
}

}  // namespace

CWndSensor::CWndSensor(QWidget* parent) : CWndCurveBase(parent) {
    m_shownDate = m_fileStart;
    m_shownKey = DateKey(m_shownDate);
    // Room for the X, Y and Z legend (from x 20 to 40 pixels left of the curve area) beside
    // the value labels.
    SetLeftMargin(kSensorMargin);
}

CWndSensor::~CWndSensor() = default;

// Keeps only year, month and day, so every time of one date gives the same key.
int64_t CWndSensor::DateKey(const SYSTEMTIME& date) {
    SYSTEMTIME midnight{};
    midnight.wYear = date.wYear;
    midnight.wMonth = date.wMonth;
    midnight.wDay = date.wDay;
    return SystemTimeToTime64(midnight, false);
}

int CWndSensor::ValueToY(const QRect& area, int value) {
    const int T = area.top();
    const int B = Bottom(area);
    // Maps 2048 to the top, 0 to the middle and -2048 to the bottom; with T 0 and B 200, a value
    // of 1024 gives 100 - 50 = 50.
    const int64_t y = (T + B) / 2 - int64_t(B - T) * value / 4096;
    return int(std::clamp<int64_t>(y, T, B));
}

void CWndSensor::AddSample(uint64_t stamp, int x, int y, int z) {
    // Stamps are in microseconds, counted from the first frame and added to the base class's start
    // second.
    const int64_t delta = int64_t(stamp - m_firstStamp);
    const int64_t s = m_startSecond + FloorDiv(delta, 1000000);
    const int64_t day = FloorDiv(s, kDaySeconds);
    // With s at 88200, day is 1 and second 1800, so the sample is filed under the midnight one day
    // after the file's start date.
    const int64_t key = DateKey(m_fileStart) + day * kDaySeconds;
    const int second = int(s - day * kDaySeconds);
    const int values[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        m_newest[i] = Newest{key, second, values[i]};
    auto it = std::find_if(m_series.begin(), m_series.end(),
                           [key](const SensorDaySeries& d) { return d.key == key; });
    // A date not seen yet gets its own series, appended at the end.
    if (it == m_series.end()) {
        m_series.push_back(SensorDaySeries{key, {}, {}, {}});
        it = m_series.end() - 1;
    }
    it->x.push_back(CurvePoint{second, x});
    it->y.push_back(CurvePoint{second, y});
    it->z.push_back(CurvePoint{second, z});
    update();
}

void CWndSensor::ClearSamples() {
    m_series.clear();
    for (Newest& n : m_newest)
        n = Newest{};
    update();
}

void CWndSensor::SetDate(const SYSTEMTIME& date) {
    if (date.wYear != m_shownDate.wYear || date.wMonth != m_shownDate.wMonth ||
        date.wDay != m_shownDate.wDay)
        ClearSamples();
    // Only the date fields are copied, so m_shownKey is that date's midnight.
    m_shownDate = SYSTEMTIME{};
    m_shownDate.wYear = date.wYear;
    m_shownDate.wMonth = date.wMonth;
    m_shownDate.wDay = date.wDay;
    m_shownKey = DateKey(m_shownDate);
    UpdateCursorText();
}

void CWndSensor::DrawBackground(QPainter* painter, const QRect& client) {
    painter->fillRect(client, QColor(0xFE, 0xFE, 0xFE));
}

QString CWndSensor::GetTipText(double second, const QPoint*) {
    return DateAndSecond(m_shownDate, int64_t(second));
}

void CWndSensor::DrawAxis(QPainter* painter, const QRect& area,
                          const std::vector<CurvePoint>& points, const Newest& newest,
                          const QColor& colour, double start, double end) {
    const int L = area.left();
    const int R = Right(area);
    const double view = end - start;
    auto xOf = [&](int second) {
        return int(std::clamp<double>(L + (second - start) / view * (R - L), L, R));
    };
    QPainterPath path;
    bool started = false;
    bool skipped = false;
    // Walks from the last point back; the walk stops at the first point before start, so it relies
    // on points being appended in time order.
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        const int y = ValueToY(area, it->value);
        if (it->second > end) {
            skipped = true;
            continue;
        }
        if (it->second < start) {
            // The line runs on to the left edge at the height of the point just before the range.
            if (started)
                path.lineTo(L, y);
            break;
        }
        const QPoint p(xOf(it->second), y);
        if (!started) {
            // When later points were cut off, the line starts at the right edge at the first shown
            // point's height.
            if (skipped) {
                path.moveTo(R, y);
                path.lineTo(p);
            } else {
                path.moveTo(p);
            }
            started = true;
        } else {
            path.lineTo(p);
        }
    }
    painter->setPen(QPen(colour, 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
    // The marker shows only when the newest sample is on the shown date, inside the range and more
    // than 10 pixels from the right edge.
    if (newest.second >= 0 && newest.key == m_shownKey && newest.second >= start &&
        newest.second <= end) {
        const int x = xOf(newest.second);
        if (x < R - 10)
            DrawEndMarker(painter, x, ValueToY(area, newest.value));
    }
}

void CWndSensor::DrawCurve(QPainter* painter, const QRect& area, double start, double end) {
    const int L = area.left();
    const int T = area.top();
    const int R = Right(area);
    const int B = Bottom(area);
    // Returns before save(), so no unbalanced restore happens for an empty area or range.
    if (area.width() <= 0 || area.height() <= 0 || !(end > start))
        return;
    painter->save();
    const int mid = (T + B) / 2;
    const QRect legend = RectFromLTRB(20, mid - (B - T) / 4, L - 40, mid + (B - T) / 4);
    painter->setFont(CreateUIFont(12, 700));
    if (legend.width() > 0 && legend.height() > 0) {
        painter->fillRect(legend, Qt::white);
        const char* names[3] = {"X", "Y", "Z"};
        const Qt::Alignment rows[3] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
        for (int i = 0; i < 3; ++i) {
            painter->setPen(kAxisColours[i]);
            painter->drawText(legend, Qt::AlignHCenter | rows[i] | Qt::TextSingleLine,
                              QString::fromLatin1(names[i]));
        }
    }
    // Five labels from +2G at the top to -2G at the bottom; the dotted line is drawn for the first
    // four only.
    for (int k = 0; k <= 4; ++k) {
        const int v = 2 - k;
        const int y = T + k * (B - T) / 4;
        painter->setPen(Qt::black);
        painter->drawText(RectFromLTRB(L - 42, y - 10, L - 2, y + 10),
                          Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                          v > 0 ? QString::asprintf("+%dG", v) : QString::asprintf("%dG", v));
        if (k < 4) {
            painter->setPen(QPen(QColor(0xAE, 0xAE, 0xAE), 1, Qt::DotLine));
            painter->drawLine(L - 2, y, R, y);
        }
    }
    // The clip reaches a few pixels past the area so the 2-pixel pen and end markers at the edges
    // are not cut.
    painter->setClipRect(RectFromLTRB(L, T - 4, R + 5, B + 5));
    for (const SensorDaySeries& series : m_series) {
        // Series of other dates stay stored but are not drawn.
        if (series.key != m_shownKey)
            continue;
        const std::vector<CurvePoint>* axes[3] = {&series.x, &series.y, &series.z};
        for (int i = 0; i < 3; ++i)
            DrawAxis(painter, area, *axes[i], m_newest[i], kAxisColours[i], start, end);
    }
    painter->restore();
}
