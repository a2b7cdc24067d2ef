#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// Wait without a time limit.
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// An event object: a flag with waiters. A manual-reset event stays signalled until Reset;
// an auto-reset event releases one waiter and clears itself.
class CEvent {
public:
    explicit CEvent(bool manualReset = true, bool initiallySet = false)
        : m_manual(manualReset), m_set(initiallySet) {}
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    void Reset();
    // True when the event was (or became) signalled within `milliseconds`; kInfinite waits
    // without limit, 0 only tests.
    bool Wait(uint32_t milliseconds);
    bool IsSet() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    const bool m_manual;
    bool m_set;
};
