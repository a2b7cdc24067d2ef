#pragma once

// CCalendarFrm: the small frame that holds the month grid (CCalendar, id 1536) under the
// year and month cells of the calendar window. A day the grid reports
// (WM_CALENDAR_DAY_CLICK) becomes WM_CALENDAR_SELECT (1026, 0) to the main dialog, which
// reads the day back from the calendar window.

#include <QWidget>
#include <memory>

class CCalendar;
class CMessageEvent;
class CMessageReceiver;

class CCalendarFrm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 4042;
    static constexpr int kSelectDay = 1026;

    explicit CCalendarFrm(QWidget* parent = nullptr);
    ~CCalendarFrm() override;

    CCalendar* GetCalendar() const { return m_calendar; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnMessage(CMessageEvent& message);

    CCalendar* m_calendar = nullptr;
    std::unique_ptr<CMessageReceiver> m_messages;
};
