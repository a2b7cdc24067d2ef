#pragma once

// The channel-record bar of the file panel: for the chosen day, one bar per channel and a
// summary bar of all recordings, green for plain recordings and red for those holding an
// event; a double click plays from the clicked time. One exists per process.

#include <vector>

#include "DrawColorCell.h"
#include "ShellFunctions.h"
#include "WndCurveBase.h"

class CWndChannelRecord : public CWndCurveBase {
    Q_OBJECT
public:
    enum { kBars = 16, kVisibleRows = 4, kMinRows = 4 };
    enum { kPlayTimeCode = 1034 };

    explicit CWndChannelRecord(QWidget* parent = nullptr);
    ~CWndChannelRecord() override;

    // The single instance, null when none exists.
    static CWndChannelRecord* GetInstance();

    // The caller's list (not owned); read by UpdateRecords on the UI thread.
    void SetFileList(const std::vector<FileGroupCopy>* list) { m_list = list; }
    // Fills the bars from the list and chooses the row count: the highest channel with spans
    // + 1, from 4 to 16.
    void UpdateRecords();
    void ClearRecords();
    // The day the bars stand for, shown before any recording of it is drawn (and when none
    // is): the list chosen is that day's.
    void SetShownDay(int year, int month, int day);
    void SetRowCount(int rows);

    int GetRowCount() const { return m_rowCount; }
    int GetFirstRow() const { return m_firstRow; }
    const CDrawColorCell& Bar(int i) const { return m_bars[i]; }
    const CDrawColorCell& Summary() const { return m_summary; }
    SYSTEMTIME GetShownDate() const { return m_shownDate; }
    // The local seconds since 1970 a double click at `second` plays from.
    int64_t PlayTimeAt(double second) const;

protected:
    void DrawBackground(QPainter* painter, const QRect& client) override;
    void DrawCurve(QPainter* painter, const QRect& area, double start, double end) override;
    void OnTimeRangeChanged(double start, double end) override;
    QString GetTipText(double second, const QPoint* point) override;
    void OnDblClickTime(double second, const QPoint* point) override;
    void OnVScroll(int position) override;

private:
    CDrawColorCell m_bars[kBars];
    CDrawColorCell m_summary;
    const std::vector<FileGroupCopy>* m_list = nullptr;
    SYSTEMTIME m_shownDate{};
    int m_rowCount = 8;
    int m_firstRow = 0;
    int m_visibleRows = kVisibleRows;
    int m_baseMargin = 50;
};
