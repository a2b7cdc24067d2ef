#pragma once

// CCalendar: the owner-drawn month grid of the file panel's calendar. It shows one month,
// Sunday first, with the days that hold recordings marked (a mask the calendar window hands
// it), the shown day highlighted and the last recorded day the operator chose kept emphasised
// while an empty day is shown. A click on a day makes it the shown day and posts
// WM_CALENDAR_DAY_CLICK (year << 16 | month, day) to the receiver set by its frame.
//
// Colours are COLORREF values (0x00BBGGRR). The grid starts on today's local date.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <cstdint>

#include "ColorRef.h"

class CCalendar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 1536;
    static constexpr int kWidth = 170;
    static constexpr int kHeight = 150;
    static constexpr int kMaxYear = 5000;
    // The colour commands (nothing in the program sends them).
    enum : int {
        ID_HEADER_BACK = 1296,
        ID_HEADER_TEXT = 1297,
        ID_CURRENT_BACK = 1298,
        ID_GRID_TEXT = 1299,
    };
    // How a day is drawn.
    enum DayStyle { kPlainDay, kMarkedDay, kCurrentDay, kEmphasisedDay };

    explicit CCalendar(QWidget* parent = nullptr);

    // Makes the grid 170 x 150 at the rectangle's top-left corner of `parent` and shows it.
    bool Create(const QRect& rect, QWidget* parent, int id);

    // Gregorian arithmetic. A month outside 1 to 12 has 0 days; the day of week (0 Sunday to
    // 6 Saturday) of such a month is -1.
    static bool IsLeapYear(int year);
    static int GetDaysInMonth(int year, int month);
    static int GetDayOfWeek(int year, int month, int day);

    // 0 (nothing changed) for a year above 5000, a month or day outside the month, or the
    // date shown; otherwise shows it, forgets the remembered day, posts WM_CALENDAR_DAY_CLICK
    // when `notify` is set and returns 1. It does not repaint.
    int SetDate(int year, int month, int day, bool notify);
    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; }
    int GetDay() const { return m_day; }

    // Bit d set: day d holds recordings.
    void SetMarkMask(uint32_t mask) { m_markMask = mask; }
    uint32_t GetMarkMask() const { return m_markMask; }
    int GetRememberedDay() const { return m_rememberedDay; }
    // Where WM_CALENDAR_DAY_CLICK goes (0: nowhere).
    void SetNotifyReceiver(uintptr_t receiver) { m_notify = receiver; }

    // Placement of the shown month: the (row, column) of a day, its box, and the day under a
    // point of the grid (0 for none).
    QPoint DayCell(int day) const;
    QRect DayBox(int day) const;
    int DayAt(const QPoint& point) const;
    DayStyle StyleOf(int day) const;
    // A click on the point: the day under it becomes the shown day (see the header).
    void ClickAt(const QPoint& point);

    // The colour command `id` with `colour` already chosen (the dialog's part is OnCommand).
    bool SetColour(int id, COLORREF colour);
    COLORREF GetColour(int id) const;
    // Runs the colour dialog for the command; true when a colour was taken.
    bool OnCommand(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Look {
        COLORREF fill;
        COLORREF text;
        bool filled;
    };
    Look LookOf(DayStyle style) const;
    void Notify();

    int m_id = kControlId;
    uint16_t m_year = 0;
    uint16_t m_month = 0;
    uint16_t m_day = 0;
    int16_t m_rememberedDay = -1;
    uint32_t m_markMask = 0;
    uintptr_t m_notify = 0;
    COLORREF m_gridBack = 0xFFFFFF;
    COLORREF m_gridText = 0;
    COLORREF m_currentBack = 0xCFD1D3;
    COLORREF m_currentText = 0xE9551A;
    COLORREF m_headerBack = 0x7B7C7D;
    COLORREF m_headerText = 0xFFFFFF;
    COLORREF m_markedBack = 0xFFFF00;
    COLORREF m_markedText = 0xFFFFFF;
    COLORREF m_emphasisBack = 0x0000FF;
    COLORREF m_emphasisText = 0x00FFFF;
};
