#pragma once

// The input/output chart: up to 16 lines as two-level pulse lines, four rows at a time, the
// vertical slider scrolling through the others.

#include "DrawPulse.h"
#include "WndCurveBase.h"

class CWndIO : public CWndCurveBase {
    Q_OBJECT
public:
    enum { kLines = 16, kVisibleRows = 4 };

    explicit CWndIO(QWidget* parent = nullptr);
    ~CWndIO() override;

    // The count (1 to 16; more names than the record holds are not read) and the names, each
    // read within its 20 bytes as a recorder text. Nothing for a count of 0 or less.
    void SetLineNames(const AVIOName& names);
    // One point on lines 0 to 7 at the stamp's second, level bit i of the mask.
    void AddIOState(uint64_t stamp, uint8_t mask, int value);
    void ClearStates();
    void EraseAfter(int second);
    void ResetRange();
    void SetFileInfo(const PlayInfo& info) { ApplyFileInfo(info, true); }

    int GetLineCount() const { return m_lineCount; }
    int GetFirstRow() const { return m_firstRow; }
    const CDrawPulse& Line(int i) const { return m_lines[i]; }

protected:
    void DrawCurve(QPainter* painter, const QRect& area, double start, double end) override;
    void OnTimeRangeChanged(double start, double end) override;
    QString GetTipText(double second, const QPoint* point) override;
    void OnVScroll(int position) override;

private:
    CDrawPulse m_lines[kLines];
    int m_lineCount = 4;
    int m_visibleRows = kVisibleRows;
    int m_firstRow = 0;
};
