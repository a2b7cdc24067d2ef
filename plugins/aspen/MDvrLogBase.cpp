/*
 * Keeps the callback and user value shared by the log readers and passes each reported entry to it
 * as a zeroed event record.
 */
#include "MDvrLogBase.h"

#include <cstring>

CMDvrLogBase::~CMDvrLogBase() = default;

int CMDvrLogBase::ReadAll(const char*) {
    return 0;
}

void CMDvrLogBase::SetCallback(MDvrLogCallback callback, void* user) {
    m_callback = callback;
    m_user = user;
}

void CMDvrLogBase::Report(const SYSTEMTIME& time, int32_t eventClass, int32_t eventCode) {
    // With no callback set, the event is dropped.
    if (!m_callback)
        return;
    MDvrLogEvent event;
    std::memset(&event, 0, sizeof event);
    event.time = time;
    event.eventClass = eventClass;
    event.eventCode = eventCode;
    m_callback(m_user, &event, m_user);
}
