#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The writes of a conversion run on a thread of their own, in the order they were queued, so
// that reading and decoding the sources goes on while pictures are encoded. At most
// `capacity` writes wait: a queuer waits for room. The first write that fails ends the
// queue: what waits is dropped and nothing more is taken.
class CWriteQueue {
public:
    // 0, or nonzero when the output refused the write.
    using Write = std::function<int()>;

    explicit CWriteQueue(size_t capacity = 4);
    ~CWriteQueue();
    CWriteQueue(const CWriteQueue&) = delete;
    CWriteQueue& operator=(const CWriteQueue&) = delete;

    // Makes the queue ready again after a failure, with a thread of its own when `threaded`
    // (otherwise each write runs at once on the queuer's thread).
    void Start(bool threaded);
    // Queues `write`, or runs it at once when the queue is not started. False once a write
    // failed.
    bool Add(Write write);
    // Runs what waits and ends the thread. False when a write failed since the start.
    bool Finish();

    // Tests write on the queuer's thread, as the writes went before the queue.
    static void RunInPlaceForTesting(bool inPlace);

private:
    void Run();

    const size_t m_capacity;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Write> m_waiting;
    bool m_finishing = false;
    bool m_failed = false;
    std::thread m_thread;
};
