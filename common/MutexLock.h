#pragma once

#include <mutex>

// A re-entrant lock: the same thread may take it again while it holds it. Every lock of the
// engine, the display library and the plug-ins is one of these, taken through CAutoLock.
class CMutexLock {
public:
    CMutexLock() = default;
    virtual ~CMutexLock() = default;
    CMutexLock(const CMutexLock&) = delete;
    CMutexLock& operator=(const CMutexLock&) = delete;

    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    bool TryLock() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};
