/*
 * Runs queued writes in order on one worker thread, or at once on the caller's thread when none
 * runs. Add blocks while capacity writes wait; Run takes the front write, wakes blocked queuers
 * and runs it without the lock. A failure sets m_failed, drops what waits and wakes queuers so
 * they return false. Finish sets m_finishing and joins, and Run leaves only once the queue is
 * empty, so queued writes still run.
 */
#include "WriteQueue.h"

#include <atomic>

namespace {

std::atomic<bool> g_inPlace{false};

}  // namespace

CWriteQueue::CWriteQueue(size_t capacity) : m_capacity(capacity ? capacity : 1) {}

CWriteQueue::~CWriteQueue() {
    Finish();
}

void CWriteQueue::RunInPlaceForTesting(bool inPlace) {
    g_inPlace.store(inPlace);
}

void CWriteQueue::Start(bool threaded) {
    // Joins any earlier worker first, so two threads never serve one queue.
    Finish();
    std::lock_guard<std::mutex> lock(m_lock);
    m_failed = false;
    m_finishing = false;
    if (threaded && !g_inPlace.load())
        m_thread = std::thread(&CWriteQueue::Run, this);
}

bool CWriteQueue::Add(Write write) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_failed)
        return false;
    // Not started, or run in place for tests: the write runs here unlocked, and its failure still
    // ends the queue.
    if (!m_thread.joinable()) {
        lock.unlock();
        const bool ok = write() == 0;
        lock.lock();
        m_failed = m_failed || !ok;
        return ok;
    }
    m_changed.wait(lock, [this] { return m_failed || m_waiting.size() < m_capacity; });
    if (m_failed)
        return false;
    m_waiting.push_back(std::move(write));
    m_changed.notify_all();
    return true;
}

bool CWriteQueue::Finish() {
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_thread.joinable()) {
        m_finishing = true;
        m_changed.notify_all();
        lock.unlock();
        m_thread.join();
        lock.lock();
        m_thread = std::thread();
    }
    return !m_failed;
}

void CWriteQueue::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_waiting.empty() || m_finishing; });
        if (m_waiting.empty())
            return;
        Write write = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_changed.notify_all();
        lock.unlock();
        const bool ok = write() == 0;
        write = nullptr;  // what the write held goes before the next one runs
        lock.lock();
        if (!ok) {
            m_failed = true;
            m_waiting.clear();
            m_changed.notify_all();
        }
    }
}
