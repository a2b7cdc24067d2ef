/*
 * Splits one job into parts across helper threads. RunParts publishes the job under the lock,
 * bumps the round counter and wakes the helpers; helper i runs part i + 1. The caller runs part 0
 * and any leftover parts, then waits until m_running drops to zero. Finish sets m_finishing and
 * joins the threads; the testing switch leaves Start with no threads.
 */
#include "ReadCrew.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<bool> g_inTurn{false};

}  // namespace

CReadCrew::~CReadCrew() {
    Finish();
}

void CReadCrew::RunInTurnForTesting(bool inTurn) {
    g_inTurn.store(inTurn);
}

void CReadCrew::Start(size_t helpers) {
    Finish();
    if (g_inTurn.load())
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_finishing = false;
    // A thread may first look after the first round was handed out: it counts from here.
    m_round = 0;
    for (size_t i = 0; i < helpers; ++i)
        m_threads.emplace_back(&CReadCrew::Run, this, i);
}

void CReadCrew::RunParts(size_t parts, const std::function<void(size_t)>& job) {
    if (parts == 0)
        return;
    // With 5 parts and 2 threads, helpers run parts 1 and 2 and the caller runs 0, 3 and 4.
    const size_t helped = std::min(parts - 1, m_threads.size());
    if (helped > 0) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_job = &job;
        m_parts = helped;
        m_running = helped;
        ++m_round;
        m_changed.notify_all();
    }
    job(0);
    for (size_t part = helped + 1; part < parts; ++part)
        job(part);
    if (helped > 0) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_running == 0; });
        m_job = nullptr;
    }
}

void CReadCrew::Finish() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_finishing = true;
        m_changed.notify_all();
    }
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

void CReadCrew::Run(size_t helper) {
    std::unique_lock<std::mutex> lock(m_lock);
    unsigned seen = 0;
    for (;;) {
        m_changed.wait(lock, [&] { return m_finishing || m_round != seen; });
        if (m_finishing)
            return;
        seen = m_round;
        // Helpers beyond m_parts sit this round out and are not counted in m_running.
        if (helper >= m_parts)
            continue;
        const std::function<void(size_t)>* job = m_job;
        // Runs unlocked so parts overlap; the job reference stays valid because RunParts waits for
        // m_running to reach zero.
        lock.unlock();
        (*job)(helper + 1);
        lock.lock();
        if (--m_running == 0)
            m_changed.notify_all();
    }
}
