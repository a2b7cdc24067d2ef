/*
 * Holds a CCalendar over its whole area and turns each day click that the calendar posts to its
 * message receiver into a WM_CALENDAR_SELECT to the main dialog.
 */
#include "CalendarFrm.h"

#include "Calendar.h"
#include "PrivateMessages.h"

// m_messages is built in the initialiser list, so its Id exists when the calendar is handed it
// below.
CCalendarFrm::CCalendarFrm(QWidget* parent)
    : QWidget(parent),
      m_messages(std::make_unique<CMessageReceiver>(
          [this](CMessageEvent& message) { OnMessage(message); })) {
    resize(CCalendar::kWidth, CCalendar::kHeight);
    m_calendar = new CCalendar(this);
    m_calendar->Create(rect(), this, CCalendar::kControlId);
    m_calendar->SetNotifyReceiver(m_messages->Id());
}

CCalendarFrm::~CCalendarFrm() = default;

void CCalendarFrm::resizeEvent(QResizeEvent*) {
    m_calendar->setGeometry(rect());
}

void CCalendarFrm::OnMessage(CMessageEvent& message) {
    if (message.Message() != WM_CALENDAR_DAY_CLICK)
        return;
    PostMessageTo(kReceiverMainDialog, WM_CALENDAR_SELECT, kSelectDay, 0);
    update();
}
