#pragma once

#include "MutexLock.h"

// Scoped lock over a CMutexLock; a null lock is neither taken nor released.
class CAutoLock {
public:
    CAutoLock() = default;
    explicit CAutoLock(CMutexLock* lock) : m_lock(lock) {
        if (m_lock)
            m_lock->Lock();
    }
    virtual ~CAutoLock() {
        if (m_lock) {
            m_lock->Unlock();
            m_lock = nullptr;
        }
    }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CMutexLock* m_lock = nullptr;
};
