// The calendars: the grid's date arithmetic, placement, clicks and styles, and the picker's
// recorded days, year and month cells and picks.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QTest>
#include <cstring>
#include <string>
#include <vector>

#include "Calendar.h"
#include "CalendarFrm.h"
#include "MessageInbox.h"
#include "PrivateMessages.h"
#include "ScopedXdgHome.h"
#include "Setting.h"
#include "WndCalendar.h"
#include "YearEdit.h"

namespace {

using Inbox = MessageInbox;

// ---- Gregorian arithmetic ----

struct LeapCase {
    int year;
    bool leap;
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const LeapCase& c, std::ostream* os) {
    *os << c.year;
}
class LeapYears : public testing::TestWithParam<LeapCase> {};
// Each year is checked twice, once through the leap flag and once through February's length. For
// example, 1900 is divisible by 100 but not by 400, so it is not a leap year and February has 28
// days, while 2000 is divisible by 400, so February has 29.
TEST_P(LeapYears, FollowTheGregorianRule) {
    EXPECT_EQ(CCalendar::IsLeapYear(GetParam().year), GetParam().leap);
    EXPECT_EQ(CCalendar::GetDaysInMonth(GetParam().year, 2), GetParam().leap ? 29 : 28);
}
INSTANTIATE_TEST_SUITE_P(Years, LeapYears,
                         testing::Values(LeapCase{1900, false}, LeapCase{2000, true},
                                         LeapCase{2024, true}, LeapCase{2100, false},
                                         LeapCase{2023, false}),
                         [](const testing::TestParamInfo<LeapCase>& info) {
                             // The suffix is built from the year, for example "Year2024", so a
                             // failing case is named in the output. The years are distinct, so the
                             // names stay unique as gtest requires.
                             return "Year" + std::to_string(info.param.year);
                         });

// Each month and each day from 1601 to 5000 is compared with QDate. Mismatches are counted rather
// than asserted one by one, so a broken formula shows up as two totals instead of thousands of
// failure lines.
TEST(CalendarArithmetic, MonthLengthsAndWeekdaysAgreeWithQDateFrom1601To5000) {
    int wrongLengths = 0;
    int wrongWeekdays = 0;
    for (int year = 1601; year <= 5000; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const int days = QDate(year, month, 1).daysInMonth();
            wrongLengths += CCalendar::GetDaysInMonth(year, month) != days;
            for (int day = 1; day <= days; ++day)
                wrongWeekdays += CCalendar::GetDayOfWeek(year, month, day) !=
                                 QDate(year, month, day).dayOfWeek() % 7;
        }
    }
    EXPECT_EQ(wrongLengths, 0);
    EXPECT_EQ(wrongWeekdays, 0);
}

// The months cover a negative value, zero, one past December and a far value, and each must give 0
// days and weekday -1.
TEST(CalendarArithmetic, MonthsOutsideTheYearHaveNoDaysAndNoWeekday) {
    for (int month : {-1, 0, 13, 1000}) {
        EXPECT_EQ(CCalendar::GetDaysInMonth(2024, month), 0) << month;
        EXPECT_EQ(CCalendar::GetDayOfWeek(2024, month, 1), -1) << month;
    }
}

// ---- the grid ----

class Grid : public testing::Test {
protected:
    void SetUp() override {
        // The grid is sized to its own kWidth and kHeight, so DayBox and DayAt work on the layout
        // the grid expects. Its notifications go to m_inbox.
        m_grid.resize(CCalendar::kWidth, CCalendar::kHeight);
        m_grid.SetNotifyReceiver(m_inbox.Id());
    }
    // The date is set without notification, and the inbox is then drained, so each test starts
    // with nothing pending.
    void Show(int year, int month, int day) {
        m_grid.SetDate(year, month, day, false);
        m_inbox.Take();
    }
    // Members are built in declaration order, so m_home exists before the inbox and the grid and
    // is destroyed after them.
    testsupport::ScopedXdgHome m_home;
    Inbox m_inbox;
    CCalendar m_grid;
};

TEST_F(Grid, StartsOnTheLocalDate) {
    const QDate today = QDate::currentDate();
    EXPECT_EQ(QDate(m_grid.GetYear(), m_grid.GetMonth(), m_grid.GetDay()), today);
}

// DayCell returns (column, row) with Sunday in column 0. 1 September 2024 is a Sunday, yet it sits
// in row 1, leaving row 0 empty. Day 30 is cell 7 + 29 = 36, which is column 1 of row 5.
TEST_F(Grid, AMonthBeginningOnSundayLeavesTheFirstRowEmpty) {
    Show(2024, 9, 1);  // a Sunday
    EXPECT_EQ(m_grid.DayCell(1), QPoint(0, 1));
    for (int day = 1; day <= 30; ++day)
        EXPECT_GE(m_grid.DayCell(day).y(), 1) << day;
    EXPECT_EQ(m_grid.DayCell(30), QPoint(1, 5));
}

// Starting on a Saturday, day 1 is cell 6 of row 0 and day 31 is cell 6 + 30 = 36, which is (1,
// 5). Day 32 does not exist and yields (-1, -1).
TEST_F(Grid, ThirtyOneDaysBeginningOnSaturdayFillSixRows) {
    Show(2025, 3, 1);  // a Saturday
    EXPECT_EQ(m_grid.DayCell(1), QPoint(6, 0));
    EXPECT_EQ(m_grid.DayCell(31), QPoint(1, 5));
    EXPECT_EQ(m_grid.DayCell(32), QPoint(-1, -1));
}

TEST_F(Grid, AClickInADayBoxHitsThatDay) {
    // The months cover a Sunday start, a Saturday start and a leap February. Both corners of each
    // box are inclusive QRect points, so neighbouring boxes must not share a pixel.
    for (const QDate& first : {QDate(2024, 9, 1), QDate(2025, 3, 1), QDate(2024, 2, 1)}) {
        Show(first.year(), first.month(), first.day());
        for (int day = 1; day <= first.daysInMonth(); ++day) {
            const QRect box = m_grid.DayBox(day);
            EXPECT_EQ(m_grid.DayAt(box.topLeft()), day) << first.toString().toStdString();
            EXPECT_EQ(m_grid.DayAt(box.bottomRight()), day) << first.toString().toStdString();
        }
    }
}

// DayAt returns 0 for every point that is not inside a day of the month shown.
TEST_F(Grid, PointsOutsideTheDaysHitNothing) {
    Show(2024, 9, 1);
    const QRect first = m_grid.DayBox(1);
    // With day 1 in row 1, a point 20 pixels above its centre lands in the empty first row. Left +
    // 22 * 7 lies past the seventh column, as the inline comment says.
    const QPoint misses[] = {
        {first.left() - 1, first.center().y()},  // just left of the grid
        {first.center().x(), 25},                // just above the grid (header)
        {-5, first.center().y()},
        {first.center().x(), -5},
        {first.left() + 22 * 7, first.center().y()},  // right of the last column
        {first.left() + 2, first.center().y() - 20},  // the empty first row
        {m_grid.DayBox(30).right() + 2, m_grid.DayBox(30).center().y()},  // after the last day
    };
    for (const QPoint& p : misses)
        EXPECT_EQ(m_grid.DayAt(p), 0) << p.x() << "," << p.y();
}

struct DateCase {
    const char* name;
    int year, month, day;
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const DateCase& c, std::ostream* os) {
    *os << c.name;
}
class GridRefuses : public Grid, public testing::WithParamInterface<DateCase> {};
// SetDate returns 0 and changes neither the date nor the inbox, both for a date the grid cannot
// show and for the date already shown. A return of 0 therefore means that nothing changed.
TEST_P(GridRefuses, DatesItCannotShow) {
    Show(2024, 5, 10);
    const DateCase& c = GetParam();
    EXPECT_EQ(m_grid.SetDate(c.year, c.month, c.day, true), 0);
    EXPECT_EQ(QDate(m_grid.GetYear(), m_grid.GetMonth(), m_grid.GetDay()), QDate(2024, 5, 10));
    EXPECT_TRUE(m_inbox.Take().empty());
}
// The cases are a year past the 5000 limit, months 13, 0 and -3, day 0, 30 February of a leap
// year, and the date already shown.
INSTANTIATE_TEST_SUITE_P(
    Dates, GridRefuses,
    testing::Values(DateCase{"YearAfter5000", 5001, 1, 1}, DateCase{"Month13", 2024, 13, 1},
                    DateCase{"Month0", 2024, 0, 1}, DateCase{"MonthNegative", 2024, -3, 1},
                    DateCase{"Day0", 2024, 1, 0}, DateCase{"February30", 2024, 2, 30},
                    DateCase{"TheDateShown", 2024, 5, 10}),
    [](const testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

// A successful move returns 1. With notify set, it posts WM_CALENDAR_DAY_CLICK with wParam = year
// << 16 | month and lParam = day. For 2025-03-31, wParam is 2025 * 65536 + 3 = 132710403.
TEST_F(Grid, SetDateWithNotifyReportsTheDay) {
    Show(2024, 5, 10);
    EXPECT_EQ(m_grid.SetDate(2025, 3, 31, true), 1);
    EXPECT_EQ(m_inbox.Take(),
              (std::vector<Inbox::Seen>{{WM_CALENDAR_DAY_CLICK, (2025u << 16) | 3u, 31}}));
    // Without notify the move still returns 1 but posts nothing.
    EXPECT_EQ(m_grid.SetDate(2025, 3, 30, false), 1);
    EXPECT_TRUE(m_inbox.Take().empty());
}

TEST_F(Grid, TheLastRecordedDayStaysEmphasisedWhileAnEmptyDayShows) {
    Show(2024, 5, 3);
    // Bit n of the mark mask stands for day n, so this marks days 3 and 5. Day 3 is both current
    // and marked, so it is emphasised. Day 5 is only marked, and day 4 is plain.
    m_grid.SetMarkMask((1u << 3) | (1u << 5));
    EXPECT_EQ(m_grid.StyleOf(3), CCalendar::kEmphasisedDay);
    EXPECT_EQ(m_grid.StyleOf(5), CCalendar::kMarkedDay);
    EXPECT_EQ(m_grid.StyleOf(4), CCalendar::kPlainDay);

    // Clicking an unmarked day makes it current with kCurrentDay. The previously current recorded
    // day, 3, is remembered and keeps its emphasis, and the click is reported.
    m_grid.ClickAt(m_grid.DayBox(10).center());  // an empty day
    EXPECT_EQ(m_grid.GetDay(), 10);
    EXPECT_EQ(m_grid.GetRememberedDay(), 3);
    EXPECT_EQ(m_grid.StyleOf(3), CCalendar::kEmphasisedDay);
    EXPECT_EQ(m_grid.StyleOf(10), CCalendar::kCurrentDay);
    EXPECT_EQ(m_inbox.Take(),
              (std::vector<Inbox::Seen>{{WM_CALENDAR_DAY_CLICK, (2024u << 16) | 5u, 10}}));

    // Clicking another marked day drops the remembered day to -1. Day 3 falls back to marked and
    // day 5 becomes emphasised.
    m_grid.ClickAt(m_grid.DayBox(5).center());  // another recorded day
    EXPECT_EQ(m_grid.GetRememberedDay(), -1);
    EXPECT_EQ(m_grid.StyleOf(3), CCalendar::kMarkedDay);
    EXPECT_EQ(m_grid.StyleOf(5), CCalendar::kEmphasisedDay);

    // A repeat click on the current day and a click outside the days post nothing, so only the
    // message from clicking day 5 is pending.
    m_grid.ClickAt(m_grid.DayBox(5).center());  // the same day again: nothing
    m_grid.ClickAt(QPoint(2, 2));               // no day
    EXPECT_EQ(m_inbox.Take().size(), 1u);
}

// Each of the four colour ids stores a COLORREF and reads it back unchanged. An id that is not one
// of them, 1300, is refused with false.
TEST_F(Grid, ColourCommandsSetTheirColours) {
    const std::pair<int, COLORREF> commands[] = {{CCalendar::ID_HEADER_BACK, 0x010203},
                                                 {CCalendar::ID_HEADER_TEXT, 0x040506},
                                                 {CCalendar::ID_CURRENT_BACK, 0x070809},
                                                 {CCalendar::ID_GRID_TEXT, 0x0A0B0C}};
    for (const auto& [id, colour] : commands) {
        EXPECT_TRUE(m_grid.SetColour(id, colour));
        EXPECT_EQ(m_grid.GetColour(id), colour);
    }
    EXPECT_FALSE(m_grid.SetColour(1300, 1));
}

// ---- the picker ----

DayRecord Day(int year, int month, int day, const char* path = "/rec/") {
    // Zero-initialising and copying at most sizeof path - 1 bytes keeps the final byte of path 0,
    // even for a long path.
    DayRecord d{};
    d.year = year;
    d.month = month;
    d.day = day;
    std::strncpy(d.path, path, sizeof d.path - 1);
    return d;
}

// This builds a one-path group whose start date is the given day. Every other field is zero, and
// the path is cut to AV_PATH_SIZE - 1 bytes so it stays terminated.
FileGroupCopy Group(int year, int month, int day, const char* path) {
    FileGroupCopy g{};
    g.group.count = 1;
    g.group.start.wYear = static_cast<uint16_t>(year);
    g.group.start.wMonth = static_cast<uint16_t>(month);
    g.group.start.wDay = static_cast<uint16_t>(day);
    std::strncpy(g.group.paths[0], path, AV_PATH_SIZE - 1);
    return g;
}

class Picker : public testing::Test {
protected:
    void SetUp() override {
        m_picker.resize(172, 520);
        m_picker.show();
        // Showing the picker may post to the main dialog, so those messages are drained before
        // each test.
        m_main.Take();
    }
    std::vector<DateEntry> Dates() const { return m_picker.GetDates(); }
    // Only WM_CALENDAR_SELECT messages with wParam kSelectDay are counted, but every pending
    // message is consumed. Calling Selects() also clears the inbox before a step.
    int Selects() {
        int n = 0;
        for (const Inbox::Seen& s : m_main.Take())
            n += s.message == WM_CALENDAR_SELECT && s.wParam == CCalendarFrm::kSelectDay;
        return n;
    }
    testsupport::ScopedXdgHome m_home;
    Inbox m_main{kReceiverMainDialog};
    CWndCalendar m_picker;
};

// Before any records are set, the picker lists every day of the current month, and the 1st is
// current.
TEST_F(Picker, StartsWithEveryDayOfTheCurrentMonth) {
    const QDate today = QDate::currentDate();
    ASSERT_EQ(Dates().size(), static_cast<size_t>(today.daysInMonth()));
    EXPECT_EQ(m_picker.GetCurrent(), (DateEntry{today.year(), today.month(), 1}));
}

TEST_F(Picker, UnsortedDuplicateRecordsOfTwoYearsGiveOneCellEach) {
    // The records are unsorted, cross a year, and hold 2025-01-09 twice with different paths. The
    // picker keeps one entry per date in date order.
    std::vector<DayRecord> days = {Day(2025, 1, 9), Day(2024, 12, 30), Day(2025, 1, 9, "/b/"),
                                   Day(2024, 11, 2), Day(2024, 12, 5)};
    m_picker.SetRecordDays(&days, {}, {Day(2024, 12, 30)});
    EXPECT_EQ(Dates(),
              (std::vector<DateEntry>{{2024, 11, 2}, {2024, 12, 5}, {2024, 12, 30}, {2025, 1, 9}}));
    const auto& years = m_picker.GetYearCells();
    ASSERT_EQ(years.size(), 2u);
    EXPECT_EQ(years[0].year, 2024);
    ASSERT_EQ(years[0].months.size(), 2u);
    // December 2024 is the second month cell of 2024. Its mask sets bits 5 and 30 for the 5th and
    // the 30th.
    EXPECT_EQ(years[0].months[1].dayMask, (1u << 5) | (1u << 30));
    EXPECT_EQ(years[1].months.size(), 1u);
    // The first recorded day is current and the grid shows it with its month's marks.
    EXPECT_EQ(m_picker.GetCurrent(), (DateEntry{2024, 11, 2}));
    EXPECT_EQ(m_picker.GetDate(), (DateEntry{2024, 11, 2}));
    EXPECT_EQ(m_picker.GetCalendar()->GetMarkMask(), 1u << 2);
    // The caller's vector still holds all five records, so the duplicate is dropped only from the
    // picker's own data.
    EXPECT_EQ(days.size(), 5u);  // the caller's records are left as they were
    EXPECT_EQ(Selects(), 0);
}

TEST_F(Picker, RecordsTheGridCannotShowMarkNothing) {
    // Only year 2024 with months 0, 2 and 3 gets cells. Month -1, month 13 and year -7 give none,
    // and days 40 and -2 mark nothing in March.
    std::vector<DayRecord> days = {Day(2024, 0, 5),  Day(2024, 3, 40), Day(2024, -1, 3),
                                   Day(-7, 3, 3),    Day(2024, 3, -2), Day(2024, 13, 1),
                                   Day(2024, 2, 31), Day(2024, 3, 31)};
    m_picker.SetRecordDays(&days, {}, {});
    const auto& years = m_picker.GetYearCells();
    ASSERT_EQ(years.size(), 1u);
    ASSERT_EQ(years[0].months.size(), 3u);
    EXPECT_EQ(years[0].months[0].month, 0);  // the "00" cell, without days
    EXPECT_EQ(years[0].months[0].dayMask, 0u);
    EXPECT_EQ(years[0].months[1].dayMask, 0u);  // 31 February marks nothing
    // Day 31 sets bit 31, the top bit of a 32-bit mask, because bit index equals day number.
    EXPECT_EQ(years[0].months[2].dayMask, 1u << 31);
    // Month 0 comes first but cannot be shown: the grid shows no marks for it.
    EXPECT_EQ(m_picker.GetCalendar()->GetMarkMask(), 0u);
}

// Given an empty caller vector, the picker fills it from the groups with one record per distinct
// day, in group order. The second 2024-06-02 group is dropped.
TEST_F(Picker, FileGroupsAloneFillTheCallersDayRecords) {
    std::vector<DayRecord> days;
    m_picker.SetRecordDays(
        &days,
        {Group(2024, 6, 2, "/media/card/2024-06-02/a.grec"), Group(2024, 6, 1, "D:\\rec\\b.avi"),
         Group(2024, 6, 2, "/x/c.grec"), Group(2024, 6, 3, "nofolder.avi")},
        {Day(2030, 1, 1)});
    ASSERT_EQ(days.size(), 3u);
    // The path is cut after its last '/' or '\\', so "/media/card/2024-06-02/a.grec" keeps
    // "/media/card/2024-06-02/". A name with neither separator, "nofolder.avi", gives an empty
    // path.
    EXPECT_STREQ(days[0].path, "/media/card/2024-06-02/");
    EXPECT_EQ(days[0].day, 2);
    EXPECT_STREQ(days[1].path, "D:\\rec\\");
    EXPECT_STREQ(days[2].path, "");
    // The 2030 record passed as the third argument does not appear among the dates; only the
    // groups' days do.
    EXPECT_EQ(Dates(), (std::vector<DateEntry>{{2024, 6, 1}, {2024, 6, 2}, {2024, 6, 3}}));
}

// With no records there are no dates and no year cells, and the grid's frame is hidden. The
// current date and the date read back are the same.
TEST_F(Picker, EmptyRecordsLeaveNoCellsAndHideTheGrid) {
    std::vector<DayRecord> days;
    m_picker.SetRecordDays(&days, {}, {});
    EXPECT_TRUE(Dates().empty());
    EXPECT_TRUE(m_picker.GetYearCells().empty());
    EXPECT_FALSE(m_picker.GetFrame()->isVisible());
    EXPECT_EQ(m_picker.GetCurrent(), m_picker.GetDate());
}

TEST_F(Picker, PickingAYearOrMonthChoosesItsFirstRecordedDayOnce) {
    std::vector<DayRecord> days = {Day(2024, 11, 2), Day(2024, 12, 5), Day(2024, 12, 30),
                                   Day(2025, 2, 14), Day(2025, 2, 3),  Day(2025, 4, 1)};
    m_picker.SetRecordDays(&days, {}, {});
    Selects();

    // Year cell 1 is 2025. Its earliest record is 3 February, even though 14 February is listed
    // first, so that day becomes the date, and the grid marks days 3 and 14.
    m_picker.PickAt(m_picker.GetYearCells()[1].cell.center());
    EXPECT_EQ(m_picker.GetCurrent(), (DateEntry{2025, 2, 3}));
    EXPECT_EQ(m_picker.GetDate(), (DateEntry{2025, 2, 3}));
    EXPECT_EQ(m_picker.GetCalendar()->GetMarkMask(), (1u << 3) | (1u << 14));
    EXPECT_EQ(Selects(), 1);

    // Month cell 1 of 2025 is April, whose only record is 1 April. This pick posts one select.
    m_picker.PickAt(m_picker.GetYearCells()[1].months[1].cell.center());
    EXPECT_EQ(m_picker.GetDate(), (DateEntry{2025, 4, 1}));
    EXPECT_EQ(Selects(), 1);

    // The current year and month again, or a place without a cell: nothing.
    m_picker.PickAt(m_picker.GetYearCells()[1].cell.center());
    m_picker.PickAt(m_picker.GetYearCells()[1].months[1].cell.center());
    m_picker.PickAt(QPoint(150, 500));
    EXPECT_EQ(Selects(), 0);
    // The first year's months are not hit while the second year is current.
    EXPECT_EQ(m_picker.GetYearCells()[0].months[0].cell, m_picker.GetYearCells()[1].months[0].cell);
}

TEST_F(Picker, NothingIsPickedWhileTheLoadingWindowShows) {
    std::vector<DayRecord> days = {Day(2024, 11, 2), Day(2025, 2, 3)};
    m_picker.SetRecordDays(&days, {}, {});
    bool busy = true;
    // The lambda reads busy by reference, so flipping busy changes the answer without registering
    // the check again.
    m_picker.SetBusyCheck([&] { return busy; });
    // While the check returns true, the pick is ignored: the current date stays in 2024 and
    // nothing is posted.
    m_picker.PickAt(m_picker.GetYearCells()[1].cell.center());
    EXPECT_EQ(m_picker.GetCurrent(), (DateEntry{2024, 11, 2}));
    EXPECT_EQ(Selects(), 0);
    busy = false;
    m_picker.PickAt(m_picker.GetYearCells()[1].cell.center());
    EXPECT_EQ(m_picker.GetCurrent(), (DateEntry{2025, 2, 3}));
    EXPECT_EQ(Selects(), 1);
}

TEST_F(Picker, ADayClickedInTheGridIsTheDateAndSelects) {
    std::vector<DayRecord> days = {Day(2024, 12, 5), Day(2024, 12, 30)};
    m_picker.SetRecordDays(&days, {}, {});
    CCalendar* grid = m_picker.GetCalendar();
    // A click on day 30 in the grid becomes the picker's date and posts one select.
    grid->ClickAt(grid->DayBox(30).center());
    EXPECT_EQ(m_picker.GetDate(), (DateEntry{2024, 12, 30}));
    const SYSTEMTIME start = m_picker.GetDayStart();
    const SYSTEMTIME end = m_picker.GetDayEnd();
    EXPECT_EQ(start.wDay, 30);
    EXPECT_EQ(start.wHour + start.wMinute + start.wSecond, 0);
    // Packing the end time as h * 10000 + m * 100 + s checks that it is 23:59:59 in a single
    // comparison.
    EXPECT_EQ(end.wHour * 10000 + end.wMinute * 100 + end.wSecond, 235959);
    EXPECT_EQ(Selects(), 1);
}

TEST_F(Picker, TheGridStandsBelowTheCurrentYearsLastMonthRow) {
    std::vector<DayRecord> days = {Day(2024, 1, 1), Day(2024, 2, 1), Day(2024, 3, 1),
                                   Day(2024, 4, 1)};
    m_picker.SetRecordDays(&days, {}, {});
    const auto& months = m_picker.GetYearCells()[0].months;
    // Month rows start 54 pixels below the year cell and are 27 pixels apart, so April sits one
    // row below January.
    EXPECT_EQ(months[0].cell.top(), m_picker.GetYearCells()[0].cell.top() + 54);
    EXPECT_EQ(months[3].cell.top(), months[0].cell.top() + 27);
    // The grid frame stands at x 1, 54 pixels below the top of the last month row.
    EXPECT_EQ(m_picker.GetFrame()->pos(), QPoint(1, months[3].cell.top() + 54));
    EXPECT_TRUE(m_picker.GetFrame()->isVisible());
}

// ---- the year field ----

TEST(YearField, TakesDigitsOnly) {
    CYearEdit edit;
    // Letters, the minus sign and the space are refused, so only the digits of "2024" remain.
    QTest::keyClicks(&edit, "2a0-2 4");
    EXPECT_EQ(edit.text(), QStringLiteral("2024"));
}

TEST(YearField, KeepsYearsWithinTheGrid) {
    // Values above 5000 become 5000. A negative value becomes "   0", padded to four characters,
    // and an empty field stays empty.
    const std::pair<const char*, const char*> cases[] = {{"2024", "2024"}, {"5000", "5000"},
                                                         {"5001", "5000"}, {"99999", "5000"},
                                                         {"-3", "   0"},   {"", ""}};
    for (const auto& [typed, kept] : cases)
        EXPECT_EQ(CYearEdit::Clamped(QString::fromLatin1(typed)), QString::fromLatin1(kept))
            << typed;
}

}  // namespace
