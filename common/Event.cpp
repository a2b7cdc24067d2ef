/*
 * A flag behind a mutex with a condition variable: Set wakes every waiter of a manual event but
 * only one of an auto event, and a successful Wait on an auto event clears the flag under the same
 * lock, so each Set releases a single waiter.
 */
#include "Event.h"

#include <chrono>

void CEvent::Set() {
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_set = true;
    }
    if (m_manual)
        m_cond.notify_all();
    else
        m_cond.notify_one();
}

void CEvent::Reset() {
    std::lock_guard<std::mutex> g(m_mutex);
    m_set = false;
}

bool CEvent::IsSet() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_set;
}

bool CEvent::Wait(uint32_t milliseconds) {
    std::unique_lock<std::mutex> g(m_mutex);
    auto signalled = [this] { return m_set; };
    bool ok;
    if (milliseconds == kInfinite) {
        m_cond.wait(g, signalled);
        ok = true;
    } else {
        ok = m_cond.wait_for(g, std::chrono::milliseconds(milliseconds), signalled);
    }
    if (ok && !m_manual)
        m_set = false;
    return ok;
}
