/*
 * Keeps the picker's model and draws it: a sorted list of recorded dates, from which Layout builds
 * one cell per year and, under it, one per month with a bitmask of recorded days. SetRecordDays
 * rebuilds the dates and makes the first year's first month current. Clicks go through PickAt to
 * Pick, which moves the current year and month, pushes them to the CCalendar grid with ShowOnGrid
 * and moves the grid's frame below the month cells with PlaceFrame. paintEvent draws the title,
 * the year cells and the current year's month cells, highlighting the current ones.
 */
#include "WndCalendar.h"

#include <QDate>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <set>

#include "Calendar.h"
#include "CalendarFrm.h"
#include "DrawHelpers.h"
#include "Language.h"

namespace {

constexpr COLORREF kBackColour = 0xFBFDFE;
constexpr COLORREF kLineColour = 0x7F7F7F;
constexpr COLORREF kCornerColour = 0xE6E6E6;
constexpr COLORREF kCellTextColour = 0xFF6300;
constexpr int kFirstMonthText = 11141;

// Orders dates by one integer; year 12, month 3, day 4 gives 120304. This holds because month and
// day both stay below 100.
int DateKey(const DateEntry& d) {
    return d.year * 10000 + d.month * 100 + d.day;
}

// The lowest day (1 to 31) of the mask, 0 when none.
int FirstDay(uint32_t mask) {
    // The scan starts at bit 1 because Layout only sets bits for days 1 to 31; a mask with bits 3
    // and 9 set gives 3.
    for (int d = 1; d <= 31; ++d) {
        if (mask & (1u << d))
            return d;
    }
    return 0;
}

}  // namespace

CWndCalendar::CWndCalendar(QWidget* parent) : QWidget(parent) {
    // Before any search the picker offers the current month, every day of it.
    const QDate today = QDate::currentDate();
    const int days = CCalendar::GetDaysInMonth(today.year(), today.month());
    // The first insert into the empty list already makes day 1 current; the mask stays 0, so no
    // grid day is marked before a search.
    for (int d = 1; d <= days; ++d)
        InsertDate({today.year(), today.month(), d});
    m_year = today.year();
    m_month = today.month();
    m_day = 1;
    m_dayMask = 0;
    m_frame = new CCalendarFrm(this);
    m_frame->setGeometry(0, 0, CCalendar::kWidth, CCalendar::kHeight);
}

CWndCalendar::~CWndCalendar() = default;

CCalendar* CWndCalendar::GetCalendar() const {
    return m_frame ? m_frame->GetCalendar() : nullptr;
}

bool CWndCalendar::InsertDate(const DateEntry& date) {
    if (date.year < 0 || date.year > 9999 || date.month < 0 || date.month > 12 || date.day < 0 ||
        date.day > 31)
        return false;
    // A binary search on DateKey keeps m_dates sorted; an equal date at the found position is a
    // duplicate and is rejected.
    const auto at = std::lower_bound(
        m_dates.begin(), m_dates.end(), date,
        [](const DateEntry& a, const DateEntry& b) { return DateKey(a) < DateKey(b); });
    if (at != m_dates.end() && *at == date)
        return false;
    // Only the first date in an empty list becomes current; later inserts leave the current date
    // alone.
    if (m_dates.empty()) {
        m_year = date.year;
        m_month = date.month;
        m_day = date.day;
    }
    m_dates.insert(at, date);
    return true;
}

void CWndCalendar::SetDate(const DateEntry& date) {
    m_year = date.year;
    m_month = date.month;
    m_day = date.day;
    if (CCalendar* grid = GetCalendar()) {
        grid->SetDate(date.year, date.month, date.day, false);
        grid->update();
    }
    update();
}

DateEntry CWndCalendar::GetDate() const {
    const CCalendar* grid = GetCalendar();
    // Without a frame, the stored fields are the answer.
    if (!grid)
        return {m_year, m_month, m_day};
    return {grid->GetYear(), grid->GetMonth(), grid->GetDay()};
}

SYSTEMTIME CWndCalendar::GetDayStart() const {
    const DateEntry date = GetDate();
    // The value-initialised time leaves hour, minute and second at zero, the start of the day.
    SYSTEMTIME t{};
    t.wYear = static_cast<uint16_t>(date.year);
    t.wMonth = static_cast<uint16_t>(date.month);
    t.wDay = static_cast<uint16_t>(date.day);
    return t;
}

SYSTEMTIME CWndCalendar::GetDayEnd() const {
    SYSTEMTIME t = GetDayStart();
    t.wHour = 23;
    t.wMinute = 59;
    t.wSecond = 59;
    return t;
}

QByteArray CWndCalendar::FolderOf(const char* path) {
    // strnlen bounds the read to AV_PATH_SIZE for a buffer with no terminator. "a/b\c" gives "a/";
    // a backslash is used only when there is no '/'.
    const QByteArray text(path, static_cast<qsizetype>(strnlen(path, AV_PATH_SIZE)));
    qsizetype cut = text.lastIndexOf('/');
    if (cut < 0)
        cut = text.lastIndexOf('\\');
    return cut < 0 ? QByteArray() : text.left(cut + 1);
}

void CWndCalendar::SetRecordDays(std::vector<DayRecord>* days,
                                 const std::vector<FileGroupCopy>& groups,
                                 std::vector<DayRecord> derived) {
    m_dates.clear();
    m_yearCells.clear();
    m_year = m_month = m_day = 0;
    m_dayMask = 0;
    // The taken set means a date repeated across groups yields neither a second insert nor a
    // second record; a date InsertDate rejects yields no record either.
    std::set<int> taken;
    const auto take = [&](int year, int month, int day) {
        const DateEntry date{year, month, day};
        if (!taken.insert(DateKey(date)).second)
            return false;
        return InsertDate(date);
    };
    if (days && !days->empty()) {
        // `derived` is a copy, so appending `days` to it leaves both caller lists unchanged in
        // this branch.
        derived.insert(derived.end(), days->begin(), days->end());
        for (const DayRecord& record : derived)
            take(record.year, record.month, record.day);
    } else {
        for (const FileGroupCopy& copy : groups) {
            const SYSTEMTIME& start = copy.group.start;
            // With a null `days`, dates are still taken but no records are built.
            if (!take(start.wYear, start.wMonth, start.wDay) || !days)
                continue;
            DayRecord record{};
            record.year = start.wYear;
            record.month = start.wMonth;
            record.day = start.wDay;
            if (copy.group.count > 0) {
                const QByteArray folder = FolderOf(copy.group.paths[0]);
                // At most AV_PATH_SIZE - 1 bytes are copied, so the last byte of the
                // value-initialised record is left as it was.
                std::memcpy(record.path, folder.constData(),
                            std::min<size_t>(folder.size(), AV_PATH_SIZE - 1));
            }
            days->push_back(record);
        }
    }
    Layout();
    // The first year and its first month become current, with their lowest recorded day; the grid
    // is set without notification. With no dates, the fields follow whatever the grid shows.
    if (!m_yearCells.empty()) {
        const YearCell& first = m_yearCells.front();
        m_year = first.year;
        if (!first.months.empty()) {
            m_month = first.months.front().month;
            m_dayMask = first.months.front().dayMask;
        }
        m_day = FirstDay(m_dayMask);
        ShowOnGrid(false);
    } else if (const CCalendar* grid = GetCalendar()) {
        m_year = grid->GetYear();
        m_month = grid->GetMonth();
        m_day = grid->GetDay();
    }
    PlaceFrame();
    update();
}

void CWndCalendar::ShowOnGrid(bool notify) {
    CCalendar* grid = GetCalendar();
    if (!grid)
        return;
    grid->SetDate(m_year, m_month, m_day, notify);
    // Marks are applied only when the grid ends up on the asked year and month; otherwise the mask
    // is 0, so no days of another month are marked.
    const bool same = grid->GetYear() == m_year && grid->GetMonth() == m_month;
    grid->SetMarkMask(same ? m_dayMask : 0);
    grid->update();
}

const YearCell* CWndCalendar::FindYear(int year) const {
    for (const YearCell& cell : m_yearCells) {
        if (cell.year == year)
            return &cell;
    }
    return nullptr;
}

void CWndCalendar::Layout() {
    const int right = width();
    const int bottom = height();
    m_titleRect = QRect(QPoint(10, 10), QPoint(right - 1, 34));
    m_gridRect = QRect(QPoint(10, 37), QPoint(right - 11, bottom - 11));
    // A grid width of 210 gives w = 28, so cells are 56 wide at offsets 0, 60 and 120, three per
    // row; index 4 goes to column 1 of row 1, one kRowStep down.
    const int w = static_cast<int>(m_gridRect.width() / 7.0 - 2.0);
    const auto cellAt = [&](int index, int top) {
        return QRect(m_gridRect.left() + (index % 3) * (w + 2) * 2, top, 2 * w, kCellHeight);
    };

    m_yearCells.clear();
    for (const DateEntry& date : m_dates) {
        if (m_yearCells.empty() || m_yearCells.back().year != date.year) {
            const int index = static_cast<int>(m_yearCells.size());
            m_yearCells.push_back(
                {date.year, cellAt(index, m_gridRect.top() + (index / 3) * kRowStep), {}});
        }
    }
    // Month rows start below the last year row: the first sits at that row's top + 54, the next 27
    // further down.
    const int base = m_yearCells.empty() ? 0 : m_yearCells.back().cell.top() + kRowStep;
    // The dates are sorted, so each year's months follow each other.
    for (const DateEntry& date : m_dates) {
        YearCell* year = nullptr;
        for (YearCell& cell : m_yearCells) {
            if (cell.year == date.year)
                year = &cell;
        }
        if (!year)
            continue;
        // Because the dates are sorted, a change of month always starts a new cell.
        if (year->months.empty() || year->months.back().month != date.month) {
            const int index = static_cast<int>(year->months.size());
            year->months.push_back(
                {date.month, cellAt(index, base + (index / 3 + 1) * kRowStep), 0});
        }
        // A day that does not exist in its month (0, or 31 in a 30-day month) leaves the mask
        // unchanged, though the month cell stays.
        if (date.day >= 1 && date.day <= CCalendar::GetDaysInMonth(date.year, date.month))
            year->months.back().dayMask |= 1u << date.day;
    }
}

void CWndCalendar::PlaceFrame() {
    if (!m_frame)
        return;
    const YearCell* year = FindYear(m_year);
    if (!year) {
        m_frame->hide();
        return;
    }
    // The frame is hidden when the current year has no cell; otherwise it sits 54 pixels below the
    // top of the last month row, or of the year cell when there are no months.
    const int top = year->months.empty() ? year->cell.top() : year->months.back().cell.top();
    m_frame->move(1, top + 54);
    m_frame->show();
}

void CWndCalendar::Pick(int year, const MonthCell& month) {
    m_year = year;
    m_month = month.month;
    m_dayMask = month.dayMask;
    // A month with an empty mask gets day 0.
    m_day = FirstDay(m_dayMask);
    // Unlike SetRecordDays, a pick notifies, so the grid reports the new day.
    ShowOnGrid(true);
    PlaceFrame();
    update(m_gridRect);
}

void CWndCalendar::PickAt(const QPoint& point) {
    // Presses outside the grid rectangle, or while the busy check returns true, are ignored.
    if (!m_gridRect.contains(point) || (m_busy && m_busy()))
        return;
    for (const YearCell& cell : m_yearCells) {
        if (!cell.cell.contains(point))
            continue;
        // A press on the current year, or on a year with no months, changes nothing but still ends
        // the search, so month cells are not tested.
        if (cell.year != m_year && !cell.months.empty())
            Pick(cell.year, cell.months.front());
        return;
    }
    const YearCell* year = FindYear(m_year);
    if (!year)
        return;
    for (const MonthCell& month : year->months) {
        if (!month.cell.contains(point))
            continue;
        if (month.month != m_month)
            Pick(m_year, month);
        return;
    }
}

void CWndCalendar::resizeEvent(QResizeEvent*) {
    Layout();
    PlaceFrame();
    update();
}

void CWndCalendar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        PickAt(event->position().toPoint());
}

void CWndCalendar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int right = width();
    const int bottom = height();
    FillSolidRect(painter, rect(), ColorRefToQColor(kBackColour));
    DrawRoundRect(painter, 0, 0, right, bottom, 7, 7, ColorRefToQColor(kLineColour));
    DrawCornerMarks(painter, 0, 0, right, bottom, ColorRefToQColor(kCornerColour), true, true, true,
                    true);

    CLanguage* language = CLanguage::Instance();
    painter.setFont(CreateUIFont(14, 400));
    painter.setPen(Qt::black);
    painter.drawText(m_titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     language->GetString(11101));
    DrawLine(&painter, QPoint(0, m_titleRect.bottom() + 1), QPoint(right, m_titleRect.bottom() + 1),
             kLineColour);

    const auto drawCell = [&](const QRect& cell, const QString& text, bool current) {
        if (current) {
            DrawGradientRect(&painter, cell, 0xE1E1E1, 0xBBBBBB);
            DrawRoundRect(painter, cell.left(), cell.top(), cell.right() + 1, cell.bottom() + 1, 2,
                          2, ColorRefToQColor(kLineColour));
        }
        painter.setPen(ColorRefToQColor(kCellTextColour));
        painter.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(text, Qt::ElideRight, cell.width()));
    };
    for (const YearCell& year : m_yearCells)
        drawCell(year.cell, QString::number(year.year), year.year == m_year);
    if (const YearCell* year = FindYear(m_year)) {
        for (const MonthCell& month : year->months) {
            // Month 1 reads text kFirstMonthText and month 12 reads kFirstMonthText + 11; any
            // other month shows "00".
            const QString caption = (month.month >= 1 && month.month <= 12)
                                        ? language->GetString(kFirstMonthText + month.month - 1)
                                        : QStringLiteral("00");
            drawCell(month.cell, caption, month.month == m_month);
        }
    }
}
