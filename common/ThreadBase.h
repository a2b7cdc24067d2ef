#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "Event.h"

// A thread procedure: receives the user value, its result is the thread's exit code.
using ThreadProcedure = uint32_t (*)(void* user);

// One worker thread with a manual-reset stop event. Start and Stop are called by the owner,
// never by the worker itself. A worker polls m_hStopEvent (Wait with a short time-out) and
// returns when it is set.
class CThreadBase {
public:
    CThreadBase();
    virtual ~CThreadBase();
    CThreadBase(const CThreadBase&) = delete;
    CThreadBase& operator=(const CThreadBase&) = delete;

    // 1 when a thread was started; 0 when one is already held or creation failed.
    int Start(ThreadProcedure procedure, void* user);
    // 0 when no thread is held. Otherwise sets the stop event, waits up to `milliseconds`
    // (kInfinite: no limit) for the thread to end and returns 1. A thread that does not end
    // in time is left to run detached (it cannot be killed safely) and the fact is logged.
    int Stop(uint32_t milliseconds);

    // The name the thread carries in profiles and debuggers (up to 15 characters are kept);
    // taken by the next Start.
    void SetName(const std::string& name) { m_name = name; }

    // Body used when Start was given no procedure; the base returns 0 at once.
    virtual uint32_t Run();

    // True while a thread is held (from Start until Stop), whether or not it still runs.
    bool IsStarted() const { return m_state != nullptr; }
    // True once the held thread's body has returned.
    bool HasEnded() const;
    // The identifier of the held thread: unique for each start within the process, 0 when
    // none is held.
    uint32_t GetThreadId() const { return m_threadId.load(); }
    // The exit code of the last thread that ended, -1 (all bits) for one left running.
    uint32_t GetExitCode() const { return m_exitCode.load(); }

    // Manual-reset stop event, kept for the object's whole life. Workers wait on it.
    CEvent m_hStopEvent;

private:
    struct State;
    static void ThreadMain(CThreadBase* self, std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
    std::atomic<uint32_t> m_threadId{0};
    std::atomic<uint32_t> m_exitCode{0};
    ThreadProcedure m_procedure = nullptr;
    void* m_user = nullptr;
    std::string m_name;
};
