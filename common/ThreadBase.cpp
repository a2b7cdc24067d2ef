#include "ThreadBase.h"

#include <pthread.h>

#include <system_error>

#include "LogWriter.h"

namespace {
// Identifiers are never reused within the process, so a message that names a finished
// worker can never be taken for one of a later worker.
std::atomic<uint32_t> g_nextThreadId{1};

uint32_t NextThreadId() {
    uint32_t id = g_nextThreadId.fetch_add(1);
    if (id == 0)
        id = g_nextThreadId.fetch_add(1);
    return id;
}
}  // namespace

// What the running thread shares with its owner. It outlives the owner's hold on the thread
// when a thread is left running after a stop time-out.
struct CThreadBase::State {
    ThreadProcedure procedure = nullptr;
    void* user = nullptr;
    std::string name;
    CEvent ended{true, false};
    std::atomic<uint32_t> exitCode{0};
};

CThreadBase::CThreadBase() : m_hStopEvent(true, false) {}

CThreadBase::~CThreadBase() {
    // The owner stops the thread first; a thread still held here is left to finish alone.
    if (m_thread.joinable()) {
        if (m_state && m_state->ended.IsSet())
            m_thread.join();
        else
            m_thread.detach();
    }
}

int CThreadBase::Start(ThreadProcedure procedure, void* user) {
    if (m_state)
        return 0;
    m_procedure = procedure;
    m_user = user;
    m_hStopEvent.Reset();
    auto state = std::make_shared<State>();
    state->procedure = procedure;
    state->user = user;
    state->name = m_name.substr(0, 15);
    try {
        m_threadId.store(NextThreadId());
        m_state = state;
        m_thread = std::thread(&CThreadBase::ThreadMain, this, state);
    } catch (const std::system_error&) {
        m_state.reset();
        m_threadId.store(0);
        return 0;
    }
    return 1;
}

void CThreadBase::ThreadMain(CThreadBase* self, std::shared_ptr<State> state) {
    if (!state->name.empty())
        pthread_setname_np(pthread_self(), state->name.c_str());
    uint32_t code = state->procedure ? state->procedure(state->user) : self->Run();
    state->exitCode.store(code);
    state->ended.Set();
}

uint32_t CThreadBase::Run() {
    return 0;
}

bool CThreadBase::HasEnded() const {
    return m_state && m_state->ended.IsSet();
}

int CThreadBase::Stop(uint32_t milliseconds) {
    if (!m_state)
        return 0;
    m_hStopEvent.Set();
    if (m_state->ended.Wait(milliseconds)) {
        m_thread.join();
        m_exitCode.store(m_state->exitCode.load());
    } else {
        // A thread cannot be killed without leaving its locks and memory behind, so it is
        // left to end by itself.
        CLogWriter::GetInstance()->Write(2, "thread %u did not stop within %u ms; left running",
                                         m_threadId.load(), milliseconds);
        m_thread.detach();
        m_exitCode.store(0xFFFFFFFFu);
    }
    m_state.reset();
    m_threadId.store(0);
    m_procedure = nullptr;
    m_user = nullptr;
    return 1;
}
