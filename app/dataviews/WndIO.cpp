/*
 * Shows the recorder's I/O lines as pulse rows, m_visibleRows of them at a time, scrolled by the
 * vertical slider. SetLineNames sets the line count, the names, the slider and the left margin.
 * AddIOState turns a time-stamped bit mask into one point per line. OnTimeRangeChanged hands the
 * view's time range to every line, and DrawCurve gives each visible row an equal slice of the
 * curve area.
 */
#include "WndIO.h"

#include <algorithm>

#include "Setting.h"
#include "TextConvert.h"
#include "WndPickerSlider.h"

namespace {
constexpr int kNameBytes = 20;
constexpr int kDefaultMargin = 50;
}  // namespace

CWndIO::CWndIO(QWidget* parent) : CWndCurveBase(parent) {
    for (int i = 0; i < kLines; ++i)
        m_lines[i].SetName(QString::asprintf("I/O_%d", i + 1));
}

CWndIO::~CWndIO() = default;

void CWndIO::SetLineNames(const AVIOName& names) {
    // A count of zero or less keeps the current names and layout.
    if (names.count <= 0)
        return;
    m_lineCount = std::min<int>(names.count, kLines);
    const QByteArray charset = CSetting::Instance()->GetRecorderCharset();
    for (int i = 0; i < m_lineCount; ++i)
        m_lines[i].SetName(
            DecodeRecorderText(names.names + i * kNameBytes, kNameBytes, charset.constData()));
    VerticalSlider()->SetRange(0, int(m_lineCount * 1.5));
    VerticalSlider()->SetThumbRatio(double(m_visibleRows) / m_lineCount);
    // The first row is pulled back so the visible window ends at the last line, and never goes
    // below row 0.
    if (m_firstRow + m_visibleRows > m_lineCount)
        m_firstRow = std::max(0, m_lineCount - m_visibleRows);
    QStringList shown;
    for (int i = 0; i < m_lineCount; ++i)
        shown << m_lines[i].GetName();
    SetLeftMargin(MarginForNames(shown, kDefaultMargin));
    // The vertical slider appears only when there are more lines than visible rows.
    SetPickerVisible(m_lineCount > kVisibleRows);
    Layout();
}

void CWndIO::AddIOState(uint64_t stamp, uint8_t mask, int value) {
    int second = 0;
    // Stamps that fall outside the recording's day are dropped.
    if (!StampToSecond(stamp, &second))
        return;
    // Bit i of the mask becomes line i's state at that second, for the first eight lines.
    for (int i = 0; i < 8; ++i)
        m_lines[i].AddPoint(PulsePoint{uint32_t((mask >> i) & 1), second, value});
    update();
}

void CWndIO::ClearStates() {
    for (CDrawPulse& line : m_lines)
        line.ClearPoints();
    update();
}

void CWndIO::EraseAfter(int second) {
    for (CDrawPulse& line : m_lines)
        line.EraseAfter(second);
    update();
}

void CWndIO::ResetRange() {
    for (CDrawPulse& line : m_lines)
        line.SetRange(0, 86400);
}

void CWndIO::OnTimeRangeChanged(double start, double end) {
    for (CDrawPulse& line : m_lines)
        line.SetRange(uint32_t(start), uint32_t(end));
    update();
}

QString CWndIO::GetTipText(double second, const QPoint*) {
    return DateAndSecond(m_fileStart, int64_t(second));
}

void CWndIO::OnVScroll(int position) {
    // Clamps the window to end at the last line: with 10 lines and 4 visible rows, position 8
    // becomes 6; with fewer lines than rows the result is negative and is ignored.
    if (position + m_visibleRows > m_lineCount)
        position = m_lineCount - m_visibleRows;
    if (position >= 0 && position < m_lineCount && position != m_firstRow) {
        m_firstRow = position;
        update();
    }
}

void CWndIO::DrawCurve(QPainter* painter, const QRect& area, double start, double end) {
    if (m_lineCount <= 0 || m_visibleRows <= 0 || area.height() <= 0)
        return;
    // Integer division leaves the remainder empty at the bottom: 203 pixels over 4 rows gives
    // 50-pixel rows.
    const int rowHeight = area.height() / m_visibleRows;
    const int last = std::min(m_lineCount, m_firstRow + m_visibleRows);
    for (int i = 0; m_firstRow + i < last; ++i)
        m_lines[m_firstRow + i].Draw(
            painter, QRect(area.left(), area.top() + i * rowHeight, area.width(), rowHeight),
            int64_t(start), int64_t(end));
}
