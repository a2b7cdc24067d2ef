/*
 * Draws a day's recording chart: a summary bar plus one bar per channel, each filled with coloured
 * spans in seconds since midnight, with vertical scrolling through the channel rows. UpdateRecords
 * rebuilds the spans from the shared file list, SetRowCount sets the rows, their names and the
 * slider, and a double click posts the clicked time on the shown day to the video view.
 * GetInstance returns the most recently constructed window.
 */
#include "WndChannelRecord.h"

#include <QPainter>
#include <algorithm>

#include "Language.h"
#include "Setting.h"
#include "WndPickerSlider.h"

namespace {

// Set by every constructor; the destructor clears it only when the window being destroyed is still
// the one it points to.
CWndChannelRecord* g_instance = nullptr;
constexpr COLORREF kPlainColour = 0x42C97B;
constexpr COLORREF kEventColour = 0x0A14FB;

}  // namespace

CWndChannelRecord::CWndChannelRecord(QWidget* parent) : CWndCurveBase(parent) {
    g_instance = this;
    m_shownDate = m_fileStart;
    m_summary.SetName(CLanguage::Instance()->GetString(11160));
    for (int i = 0; i < m_visibleRows; ++i)
        m_bars[i].SetName(QString::asprintf("%d", i + 1));
    // Kept as the base from which SetRowCount works out the margin for the row names.
    m_baseMargin = CSetting::Instance()->GetLanguageIndex() == 2 ? 80 : 50;
    SetLeftMargin(m_baseMargin);
    // The bars take the time scale's current range before any record is added.
    OnTimeRangeChanged(TimeScale().GetStart(), TimeScale().GetEnd());
}

CWndChannelRecord::~CWndChannelRecord() {
    if (g_instance == this)
        g_instance = nullptr;
}

CWndChannelRecord* CWndChannelRecord::GetInstance() {
    return g_instance;
}

void CWndChannelRecord::UpdateRecords() {
    if (!m_list || m_list->empty())
        return;
    // Works on a copy of the shared list.
    const std::vector<FileGroupCopy> list = *m_list;
    // The shown day is the first group's date at midnight; every group's spans are placed by time
    // of day alone.
    m_shownDate = list.front().group.start;
    m_shownDate.wHour = m_shownDate.wMinute = m_shownDate.wSecond = 0;
    m_shownDate.wMilliseconds = 0;
    m_fileStart = m_shownDate;
    int highest = -1;
    for (const FileGroupCopy& copy : list) {
        const FileGroupRecord& g = copy.group;
        const int start = g.start.wHour * 3600 + g.start.wMinute * 60 + g.start.wSecond;
        // A group starting at 01:02:03 begins at second 3723; its colour depends on whether its
        // event flag is set.
        const ColorCellSpan span{start, start + RoundedSeconds(g.durationMs),
                                 g.eventFlag == 0 ? kPlainColour : kEventColour};
        m_summary.AddSpan(span);
        // The count is clamped to the record's arrays, and channels outside the bars are skipped.
        const int count = std::clamp(g.count, 0, int(AV_MAX_GROUP_FILES));
        for (int i = 0; i < count; ++i) {
            const int channel = g.channels[i];
            if (channel < 0 || channel >= kBars)
                continue;
            m_bars[channel].AddSpan(span);
            highest = std::max(highest, channel);
        }
    }
    // Enough rows to show the highest channel seen, kept between kMinRows and kBars.
    SetRowCount(std::clamp(highest + 1, int(kMinRows), int(kBars)));
    UpdateCursorText();
}

void CWndChannelRecord::SetShownDay(int year, int month, int day) {
    SYSTEMTIME midnight{};
    midnight.wYear = static_cast<uint16_t>(year);
    midnight.wMonth = static_cast<uint16_t>(month);
    midnight.wDay = static_cast<uint16_t>(day);
    // Only the date changes; the spans already added stay as they are.
    m_shownDate = midnight;
    m_fileStart = midnight;
    UpdateCursorText();
}

void CWndChannelRecord::ClearRecords() {
    for (CDrawColorCell& bar : m_bars)
        bar.Clear();
    m_summary.Clear();
    update();
}

void CWndChannelRecord::SetRowCount(int rows) {
    if (rows <= 0)
        return;
    m_rowCount = std::min(rows, int(kBars));
    const QString prefix = CLanguage::Instance()->GetString(10004);
    for (int i = 0; i < m_rowCount; ++i)
        m_bars[i].SetName(QString::asprintf("%s%d", prefix.toUtf8().constData(), i + 1));
    QStringList names{m_summary.GetName()};
    for (int i = 0; i < m_rowCount; ++i)
        names << m_bars[i].GetName();
    SetLeftMargin(MarginForNames(names, m_baseMargin));
    // The thumb shows the visible share of the rows: 4 visible rows of 16 give 0.25.
    VerticalSlider()->SetThumbRatio(double(m_visibleRows) / m_rowCount);
    VerticalSlider()->SetRange(0, m_rowCount);
    // The first row is pulled back so the visible window stays inside the rows.
    if (m_firstRow + m_visibleRows > m_rowCount)
        m_firstRow = std::max(0, m_rowCount - m_visibleRows);
    // The slider shows only when there are more rows than the window holds.
    SetPickerVisible(m_visibleRows < m_rowCount);
    update();
}

int64_t CWndChannelRecord::PlayTimeAt(double second) const {
    SYSTEMTIME midnight{};
    midnight.wYear = m_shownDate.wYear;
    midnight.wMonth = m_shownDate.wMonth;
    midnight.wDay = m_shownDate.wDay;
    // second counts from the shown day's midnight, and its fraction is dropped.
    return SystemTimeToTime64(midnight, true) + int64_t(second);
}

void CWndChannelRecord::OnDblClickTime(double second, const QPoint*) {
    // Without any recording, no play request is posted.
    if (m_summary.IsEmpty())
        return;
    PostMessageTo(kReceiverVideoView, WM_CHANNEL_RECORD_CLICK, kPlayTimeCode,
                  intptr_t(PlayTimeAt(second)));
}

void CWndChannelRecord::OnVScroll(int position) {
    // Positions within 3 of the slider's maximum snap to the end, and are then limited so the last
    // window is full.
    if (position >= VerticalSlider()->GetMax() - 3)
        position = VerticalSlider()->GetMax();
    if (position + m_visibleRows > m_rowCount)
        position = m_rowCount - m_visibleRows;
    // With fewer rows than the window, the position goes negative and firstRow stays as it was.
    if (position >= 0 && position < m_rowCount) {
        m_firstRow = position;
        update();
    }
}

void CWndChannelRecord::OnTimeRangeChanged(double start, double end) {
    for (CDrawColorCell& bar : m_bars)
        bar.SetRange(start, end);
    m_summary.SetRange(start, end);
    update();
}

QString CWndChannelRecord::GetTipText(double second, const QPoint*) {
    // Rounded to the nearest whole second.
    return DateAndSecond(m_shownDate, int64_t(second + 0.5));
}

void CWndChannelRecord::DrawBackground(QPainter* painter, const QRect& client) {
    CWndCurveBase::DrawBackground(painter, client);
    DrawRoundOutline(painter, client, QColor(0x7F, 0x7F, 0x7F));
}

void CWndChannelRecord::DrawCurve(QPainter* painter, const QRect& area, double start, double end) {
    if (area.width() <= 0 || area.height() <= 0)
        return;
    // The height is split among the visible rows plus the summary row at the top.
    const int h = area.height() / (m_visibleRows + 1);
    if (h <= 0)
        return;
    const int first = int(start);
    const int last = int(end);
    const QRect summary(area.left(), area.top(), area.width(), h);
    painter->fillRect(summary, QColor(0xDD, 0xE4, 0xEA));
    m_summary.Draw(painter, summary, first, last);
    // When there are fewer channel rows than the window, the rows below the last one stay
    // unpainted.
    const int lastBar = std::min(m_firstRow + m_visibleRows - 1, m_rowCount - 1);
    for (int bar = m_firstRow, j = 1; bar <= lastBar; ++bar, ++j) {
        const QRect row(area.left(), area.top() + j * h, area.width(), h);
        painter->fillRect(row, bar % 2 ? QColor(0xE3, 0xE3, 0xE3) : QColor(0xFA, 0xFA, 0xFA));
        m_bars[bar].Draw(painter, row, first, last);
    }
}
