/*
 * Draws one status item either as a value curve on a fixed scale or, for items 2000 and 2001, as
 * picture markers at the times of status records. The constructor sets each of the eight series'
 * value range, grid and axis labels from kShapes. DrawCurve narrows every series to the view's
 * time range before drawing. SeriesOfItem maps an item id to its series, and DrawStatusPoints
 * draws each record's marker at the place PointPlace computes, over a grid from 0 to 8.
 */
#include "WndCurveTemplate.h"

#include <QPainter>

#include "DrawHelpers.h"
#include "PathManager.h"
#include "ShellFunctions.h"

namespace {

struct SeriesShape {
    int minimum;
    int maximum;
    int grid;
    int labelStep;
    int labelBase;
    int labelFrom;  // the first grid line with a label
};

// Per series: the value range, the grid line count, then the label step and base; grid line i is
// labelled labelBase + i * labelStep from labelFrom on, so the second series is labelled -10, -4,
// 2 and so on up to 44.
const SeriesShape kShapes[CWndCurveTemplate::kSeries] = {
    {0, 9, 8, 1, 1, 0},       {-10, 50, 10, 6, -10, 0},   {0, 400, 5, 80, 0, 0},
    {0, 10, 5, 2, 0, 0},      {0, 10000, 10, 1000, 0, 0}, {0, 80, 8, 10, 0, 0},
    {0, 5000, 5, 1000, 0, 0}, {0, 10000, 5, 2000, 0, 0},
};

constexpr int kPointSize = 22;

}  // namespace

CWndCurveTemplate::CWndCurveTemplate(QWidget* parent) : CWndCurveBase(parent) {
    for (int s = 0; s < kSeries; ++s) {
        const SeriesShape& shape = kShapes[s];
        m_series[s].SetTimeRange(0, 86400);
        m_series[s].SetValueRange(shape.minimum, shape.maximum);
        m_series[s].SetGridCount(shape.grid);
        for (int i = shape.labelFrom; i < shape.grid; ++i)
            m_series[s].SetValueLabel(
                i, QString::asprintf("%d", shape.labelBase + i * shape.labelStep));
    }
    m_point.LoadFile(CPathManager::Instance().FindPicture(QStringLiteral("curve/round_point.png")));
}

CWndCurveTemplate::~CWndCurveTemplate() = default;

void CWndCurveTemplate::SetStatusRecords(const std::vector<TemplateStatusRecord>& records) {
    // Replacing the records clears every series' points; the next paint draws from the new list.
    m_records = records;
    for (CDrawCurve& series : m_series)
        series.ClearPoints();
    update();
}

void CWndCurveTemplate::SetItem(int item) {
    m_item = item;
    update();
}

int CWndCurveTemplate::SeriesOfItem(int item) {
    switch (item) {
        case 2004:
            return 0;
        case 2005:
        case 3001:
            return 1;
        case 3002:
            return 2;
        default:
            // Items 4001 to 4005 map to series 3 to 7 (4003 gives 5); any other id gives -1.
            return item >= 4001 && item <= 4005 ? item - 4001 + 3 : -1;
    }
}

bool CWndCurveTemplate::PointPlace(int index, const QRect& area, double start, double end,
                                   QPoint* at) const {
    if (index < 0 || size_t(index) >= m_records.size() || area.width() <= 0 || area.height() <= 0 ||
        !(end > start))
        return false;
    const SYSTEMTIME& t = m_records[size_t(index)].time;
    // Only records dated on the start day set by SetFileInfo get a point.
    if (t.wYear != m_fileStart.wYear || t.wMonth != m_fileStart.wMonth ||
        t.wDay != m_fileStart.wDay)
        return false;
    const int second = t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
    if (second < start || second > end)
        return false;
    const int T = area.top();
    const int B = area.top() + area.height();
    // k staggers the markers vertically: index 0 gives 0, index 1 gives -1 (upwards), and indices
    // from 2 on give index % 6 (downwards), so index 7 gives 1.
    const int k = (index % 6) * (index / 2 != 0 ? 1 : -1);
    // The second is scaled into the view: with start 0, end 86400 and width 864, noon lands 432
    // pixels from the left.
    const int x = int(area.left() + (second - start) / (end - start) * area.width());
    *at = QPoint(x, (T + B) / 2 + k * ((B - T - kPointSize) / 20));
    return true;
}

void CWndCurveTemplate::DrawStatusPoints(QPainter* painter, const QRect& area, double start,
                                         double end) {
    if (area.width() <= 0 || area.height() <= 0 || !(end > start))
        return;
    const int L = area.left();
    const int T = area.top();
    const int B = area.top() + area.height();
    painter->save();
    painter->setFont(CreateUIFont(12, 700));
    // Nine lines labelled 0 to 8 rise from the bottom by a ninth of the height each, so the top
    // line stays below the area's top.
    for (int i = 0; i <= 8; ++i) {
        const int y = B - i * (B - T) / 9;
        painter->setPen(QColor(0xAE, 0xAE, 0xAE));
        painter->drawLine(L, y, area.left() + area.width(), y);
        painter->setPen(Qt::black);
        painter->drawText(RectFromLTRB(L - 40, y - 10, L - 2, y + 10),
                          Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                          QString::asprintf("%d", i));
    }
    for (int i = 0; size_t(i) < m_records.size(); ++i) {
        QPoint at;
        if (PointPlace(i, area, start, end, &at))
            m_point.Draw(painter, at.x(), at.y() - kPointSize, kPointSize, kPointSize);
    }
    painter->restore();
}

void CWndCurveTemplate::DrawCurve(QPainter* painter, const QRect& area, double start, double end) {
    // Every series follows the view, not only the one drawn, so a series chosen later by SetItem
    // already has the current range.
    for (CDrawCurve& series : m_series)
        series.SetTimeRange(start, end);
    if (m_item == 2000 || m_item == 2001) {
        DrawStatusPoints(painter, area, start, end);
        return;
    }
    const int series = SeriesOfItem(m_item);
    if (series >= 0)
        m_series[series].Draw(painter, area, int(start), int(end));
}
