#pragma once

// CWndCalendar: the date picker in the left column of the file panel (control 401). It lists
// the years that hold recordings and, for the chosen year, its months as clickable cells, and
// below them the month grid (CCalendarFrm with its CCalendar) with the recorded days marked.
// Choosing a year or a month picks the first recorded day in it; the grid then reports the
// day and its frame sends WM_CALENDAR_SELECT to the main dialog, which reads the day back with
// GetDate.
//
// The recorded days are kept sorted and without duplicates, so every year and month has one
// cell. Dates the grid cannot show are not taken: a month outside 0 to 12 (month 0 keeps a
// "00" cell without days), a day outside 0 to 31, a year outside 0 to 9999; only a day that
// exists in its month marks the grid.

#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "AVFileRecords.h"
#include "ShellFunctions.h"
#include "SystemTime.h"

class CCalendar;
class CCalendarFrm;

struct DateEntry {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    bool operator==(const DateEntry&) const = default;
};

struct MonthCell {
    int32_t month = 0;
    QRect cell;
    uint32_t dayMask = 0;  // bit d: day d holds recordings
};

struct YearCell {
    int32_t year = 0;
    QRect cell;
    std::vector<MonthCell> months;
};

class CWndCalendar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 401;
    static constexpr int kCellHeight = 25;
    static constexpr int kRowStep = 27;

    explicit CWndCalendar(QWidget* parent = nullptr);
    ~CWndCalendar() override;

    // The current date; the grid shows it without a notification.
    void SetDate(const DateEntry& date);
    // The date the grid shows (the operator may have clicked another day).
    DateEntry GetDate() const;
    SYSTEMTIME GetDayStart() const;
    SYSTEMTIME GetDayEnd() const;

    // New recorded days. With day records, the dates come from `derived` followed by `days`;
    // without, from the file groups' start dates, and `days` gets one record (date and the
    // folder of the group's first file) per new date. The first recorded day becomes current.
    void SetRecordDays(std::vector<DayRecord>* days, const std::vector<FileGroupCopy>& groups,
                       std::vector<DayRecord> derived);

    // While it returns true (the main dialog's loading window shows) picks are ignored.
    void SetBusyCheck(std::function<bool()> busy) { m_busy = std::move(busy); }

    // A press at `point`: picks a year or a month (see the header).
    void PickAt(const QPoint& point);

    const std::vector<DateEntry>& GetDates() const { return m_dates; }
    const std::vector<YearCell>& GetYearCells() const { return m_yearCells; }
    DateEntry GetCurrent() const { return {m_year, m_month, m_day}; }
    uint32_t GetDayMask() const { return m_dayMask; }
    QRect GetGridRect() const { return m_gridRect; }
    QRect GetTitleRect() const { return m_titleRect; }
    CCalendarFrm* GetFrame() const { return m_frame; }
    CCalendar* GetCalendar() const;
    // The folder part of a path (up to and including its last '/', else its last '\').
    static QByteArray FolderOf(const char* path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Adds a date unless it is there; false for a date the picker cannot take.
    bool InsertDate(const DateEntry& date);
    void Layout();
    const YearCell* FindYear(int year) const;
    // The grid shows the date with the mask (no marks when it cannot show that month).
    void ShowOnGrid(bool notify);
    void PlaceFrame();
    void Pick(int year, const MonthCell& month);

    std::vector<DateEntry> m_dates;
    std::vector<YearCell> m_yearCells;
    int32_t m_year = 0;
    int32_t m_month = 0;
    int32_t m_day = 0;
    uint32_t m_dayMask = 0;
    QRect m_gridRect;
    QRect m_titleRect;
    CCalendarFrm* m_frame = nullptr;
    std::function<bool()> m_busy;
};
