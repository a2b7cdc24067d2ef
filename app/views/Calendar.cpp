/*
 * Draws one month as a grid of day boxes and turns left clicks into a chosen day. GetDayOfWeek
 * finds the column of day 1, and DayCell, DayBox and DayAt convert between a day number and its
 * box. StyleOf picks one of four looks from the mark mask, the shown day and the remembered day,
 * and paintEvent draws each day in LookOf's colours. ClickAt and SetDate change the date, and
 * Notify posts it to the receiver.
 */
#include "Calendar.h"

#include <QColorDialog>
#include <QDate>
#include <QMouseEvent>
#include <QPainter>

#include "GlobalFont.h"
#include "Language.h"
#include "PrivateMessages.h"
#include "ShellFunctions.h"

namespace {

// A grid of 7 x 6 boxes of 22 x 20 pixels that starts at (8, 26) ends at x 162 and y 146, inside
// the 170 x 150 widget; the 20-pixel header band sits above it from y 1.
constexpr int kBoxWidth = 22;
constexpr int kBoxHeight = 20;
constexpr int kGridLeft = 8;
constexpr int kGridTop = 26;
constexpr int kHeaderHeight = 20;
// Weekday captions of columns 0 (Sunday) to 6.
constexpr int kWeekdayTexts[7] = {20507, 20501, 20502, 20503, 20504, 20505, 20506};

}  // namespace

CCalendar::CCalendar(QWidget* parent) : QWidget(parent) {
    const QDate today = QDate::currentDate();
    m_year = static_cast<uint16_t>(today.year());
    m_month = static_cast<uint16_t>(today.month());
    m_day = static_cast<uint16_t>(today.day());
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setFocusPolicy(Qt::StrongFocus);
}

// Only the rectangle's top-left corner is used, and the size is always 170 x 150. The widget is
// reparented only when a different parent is given.
bool CCalendar::Create(const QRect& rect, QWidget* parent, int id) {
    if (parent && parentWidget() != parent)
        setParent(parent);
    m_id = id;
    setGeometry(rect.left(), rect.top(), kWidth, kHeight);
    show();
    update();
    return true;
}

bool CCalendar::IsLeapYear(int year) {
    return ::IsLeapYear(year);
}

int CCalendar::GetDaysInMonth(int year, int month) {
    return (month >= 1 && month <= 12) ? ::GetDaysInMonth(year, month) : 0;
}

// Counts days mod 7. Each earlier year adds 365, which is 1 mod 7, plus the leap days y/4 - y/100
// + y/400. The month offset is the number of days before that month in a common year, mod 7, plus
// one after February in a leap year. Example: year 1, month 1, day 1 gives y = 0 and a value of 1,
// a Monday. A negative remainder is moved into the range 0 to 6.
int CCalendar::GetDayOfWeek(int year, int month, int day) {
    static constexpr int kMonthOffset[12] = {0, 3, 3, 6, 1, 4, 6, 2, 5, 0, 3, 5};
    if (month < 1 || month > 12)
        return -1;
    const int64_t y = static_cast<int64_t>(year) - 1;
    const int leap = (IsLeapYear(year) && month > 2) ? 1 : 0;
    int64_t value = (y + y / 4 - y / 100 + y / 400 + kMonthOffset[month - 1] + day + leap) % 7;
    if (value < 0)
        value += 7;
    return static_cast<int>(value);
}

// Dropping the remembered day keeps an emphasis chosen under the old date from carrying over to
// the new one.
int CCalendar::SetDate(int year, int month, int day, bool notify) {
    if (year < 0 || year > kMaxYear || month < 1 || month > 12 || day < 1 ||
        day > GetDaysInMonth(year, month))
        return 0;
    if (year == m_year && month == m_month && day == m_day)
        return 0;
    m_year = static_cast<uint16_t>(year);
    m_month = static_cast<uint16_t>(month);
    m_day = static_cast<uint16_t>(day);
    m_rememberedDay = -1;
    if (notify)
        Notify();
    return 1;
}

// The offset (first + 6) % 7 puts day 1 in row 0 only when the month starts on Monday to Saturday.
// Example: a Monday start gives an offset of 0, so day 1 lands in column 1, row 0. The largest k,
// 31 + 6 = 37, falls in row 5.
QPoint CCalendar::DayCell(int day) const {
    const int first = GetDayOfWeek(m_year, m_month, 1);
    if (first < 0 || day < 1 || day > GetDaysInMonth(m_year, m_month))
        return QPoint(-1, -1);
    // A month that begins on a Sunday begins in the second row.
    const int k = day + (first + 6) % 7;
    return QPoint(k % 7, k / 7);
}

QRect CCalendar::DayBox(int day) const {
    const QPoint cell = DayCell(day);
    if (cell.x() < 0)
        return {};
    return QRect(kGridLeft + kBoxWidth * cell.x(), kGridTop + kBoxHeight * cell.y(), kBoxWidth,
                 kBoxHeight);
}

// Works as the inverse of DayCell: a point left of or above the grid, past 7 columns or 6 rows, or
// on a box with no day gives 0. Example: in a month that starts on a Sunday, point (10, 50) is
// column 0, row 1, which is day 7 - 6 = 1.
int CCalendar::DayAt(const QPoint& point) const {
    const int x = point.x() - kGridLeft;
    const int y = point.y() - kGridTop;
    if (x < 0 || y < 0)
        return 0;
    const int column = x / kBoxWidth;
    const int row = y / kBoxHeight;
    const int first = GetDayOfWeek(m_year, m_month, 1);
    if (column >= 7 || row >= 6 || first < 0)
        return 0;
    const int day = row * 7 + column - (first + 6) % 7;
    return (day >= 1 && day <= GetDaysInMonth(m_year, m_month)) ? day : 0;
}

// Bit d of the mask stands for day d, and bit 0 is unused. A marked day's look outranks the shown
// day's look, and a remembered day stands out only while its mark is set.
CCalendar::DayStyle CCalendar::StyleOf(int day) const {
    const bool marked = day >= 1 && day <= 31 && (m_markMask & (1u << day)) != 0;
    if (marked && (day == m_day || day == m_rememberedDay))
        return kEmphasisedDay;
    if (marked)
        return kMarkedDay;
    if (day == m_day)
        return kCurrentDay;
    return kPlainDay;
}

// Focus is taken even when the click misses a day. Clicking a marked day drops the remembered day.
// Leaving a marked shown day for an unmarked one remembers that day, so it stays emphasised.
// Moving between unmarked days keeps whatever was remembered.
void CCalendar::ClickAt(const QPoint& point) {
    setFocus(Qt::MouseFocusReason);
    const int day = DayAt(point);
    if (day == 0 || day == m_day)
        return;
    const auto isMarked = [this](int d) { return d >= 1 && d <= 31 && (m_markMask & (1u << d)); };
    if (isMarked(day))
        m_rememberedDay = -1;
    else if (isMarked(m_day))
        m_rememberedDay = static_cast<int16_t>(m_day);
    m_day = static_cast<uint16_t>(day);
    Notify();
    update();
}

// With no receiver, nothing is posted. Example: year 2000, month 3, day 9 posts 0x07D00003 and 9.
void CCalendar::Notify() {
    if (m_notify)
        PostMessageTo(m_notify, WM_CALENDAR_DAY_CLICK,
                      (static_cast<uintptr_t>(m_year) << 16) | m_month, m_day);
}

bool CCalendar::SetColour(int id, COLORREF colour) {
    switch (id) {
        case ID_HEADER_BACK:
            m_headerBack = colour;
            break;
        case ID_HEADER_TEXT:
            m_headerText = colour;
            break;
        case ID_CURRENT_BACK:
            m_currentBack = colour;
            break;
        case ID_GRID_TEXT:
            m_gridText = colour;
            break;
        default:
            return false;
    }
    update();
    return true;
}

COLORREF CCalendar::GetColour(int id) const {
    switch (id) {
        case ID_HEADER_BACK:
            return m_headerBack;
        case ID_HEADER_TEXT:
            return m_headerText;
        case ID_CURRENT_BACK:
            return m_currentBack;
        case ID_GRID_TEXT:
            return m_gridText;
        default:
            return 0;
    }
}

// Handles only the four colour commands, 1296 to 1299. A cancelled dialog returns an invalid
// colour and leaves the colour unchanged.
bool CCalendar::OnCommand(int id) {
    if (id < ID_HEADER_BACK || id > ID_GRID_TEXT)
        return false;
    const QColor chosen = QColorDialog::getColor(ColorRefToQColor(GetColour(id)), this);
    if (!chosen.isValid())
        return false;
    return SetColour(id, RGB(chosen.red(), chosen.green(), chosen.blue()));
}

CCalendar::Look CCalendar::LookOf(DayStyle style) const {
    switch (style) {
        case kEmphasisedDay:
            return {m_emphasisBack, m_emphasisText, true};
        case kMarkedDay:
            return {m_markedBack, m_markedText, true};
        case kCurrentDay:
            return {m_currentBack, m_currentText, true};
        case kPlainDay:
            break;
    }
    return {m_gridBack, m_gridText, false};
}

// Plain days are not filled, so they show the background painted over the whole widget first. The
// "%2d" format gives single digits a leading space, which lines them up with two-digit days.
void CCalendar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(CGlobalFont::Instance().GetNormalFont());
    const QRect client = rect();
    painter.fillRect(client, ColorRefToQColor(m_gridBack));

    const QRect band(client.left() + 1, client.top() + 1, client.width() - 2, kHeaderHeight);
    painter.fillRect(band, ColorRefToQColor(m_headerBack));
    painter.setPen(ColorRefToQColor(m_headerText));
    // Three-letter weekday names fit the 22-pixel columns in a smaller font.
    const QFont dayFont = painter.font();
    QFont weekdayFont = dayFont;
    weekdayFont.setPixelSize(10);
    painter.setFont(weekdayFont);
    CLanguage* language = CLanguage::Instance();
    for (int column = 0; column < 7; ++column) {
        const QRect box(client.left() + 9 + kBoxWidth * column, band.top() + 2, kBoxWidth,
                        kHeaderHeight - 2);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         language->GetString(kWeekdayTexts[column]));
    }

    painter.setFont(dayFont);
    // Each box also had an 8 x 16 copy from a bitmap that was never drawn into: it showed
    // nothing and is left out.
    const int days = GetDaysInMonth(m_year, m_month);
    for (int day = 1; day <= days; ++day) {
        const QRect box = DayBox(day);
        const Look look = LookOf(StyleOf(day));
        if (look.filled)
            painter.fillRect(box, ColorRefToQColor(look.fill));
        painter.setPen(ColorRefToQColor(look.text));
        painter.drawText(box.adjusted(4, 2, 0, 0),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         QString::asprintf("%2d", day));
    }
}

void CCalendar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        ClickAt(event->position().toPoint());
}
