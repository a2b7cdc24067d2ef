#pragma once

// The status chart of the curve dialog: one status item chosen by its id, drawn as a value
// curve (items 2004, 2005, 3001, 3002, 4001 to 4005) or as points marking the status records
// of the recording's date (items 2000 and 2001). The status records carry no values, so the
// value curves show their grid and labels without points.

#include <vector>

#include "DrawCurve.h"
#include "ImgGdiPlus.h"
#include "WndCurveBase.h"

// A status record as the chart keeps it: its time; the rest is not read here.
#pragma pack(push, 1)
struct TemplateStatusRecord {
    SYSTEMTIME time;
    uint8_t rest[16];
};
#pragma pack(pop)
static_assert(sizeof(TemplateStatusRecord) == 32);

class CWndCurveTemplate : public CWndCurveBase {
    Q_OBJECT
public:
    enum { kSeries = 8 };

    explicit CWndCurveTemplate(QWidget* parent = nullptr);
    ~CWndCurveTemplate() override;

    void SetStatusRecords(const std::vector<TemplateStatusRecord>& records);
    void SetItem(int item);
    int GetItem() const { return m_item; }
    // The start date and second of the day only (no zoom, no time stamp); the status points
    // follow this date.
    void SetFileInfo(const PlayInfo& info) { ApplyFileInfo(info, false); }
    // The series an item draws, -1 for the status points or nothing.
    static int SeriesOfItem(int item);
    const CDrawCurve& Series(int i) const { return m_series[i]; }
    // The bottom-left corner of record i's point, false when it is not drawn.
    bool PointPlace(int index, const QRect& area, double start, double end, QPoint* at) const;

protected:
    void DrawCurve(QPainter* painter, const QRect& area, double start, double end) override;

private:
    void DrawStatusPoints(QPainter* painter, const QRect& area, double start, double end);

    std::vector<TemplateStatusRecord> m_records;
    int m_item = 2001;
    CDrawCurve m_series[kSeries];
    CImgGdiPlus m_point;
};
