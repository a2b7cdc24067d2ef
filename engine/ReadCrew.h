#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads that run the parts of one piece of work side by side: a re-encode reads and
// decodes its channels' next pictures at once, each channel on a thread of its own, while
// the encoder works on the pictures before. The caller's thread takes the first part and
// waits for the others.
class CReadCrew {
public:
    CReadCrew() = default;
    ~CReadCrew();
    CReadCrew(const CReadCrew&) = delete;
    CReadCrew& operator=(const CReadCrew&) = delete;

    // Ends the threads there were, then starts `helpers` threads (none: every part runs on
    // the caller's thread).
    void Start(size_t helpers);
    // Runs job(0) .. job(parts - 1), part 0 on the caller's thread, and returns when all
    // ended. Parts beyond the threads run on the caller's thread after its own.
    void RunParts(size_t parts, const std::function<void(size_t)>& job);
    // Ends the threads; what runs ends first.
    void Finish();

    // Tests run every part on the caller's thread, one after another, as the channels were
    // read before.
    static void RunInTurnForTesting(bool inTurn);

private:
    void Run(size_t helper);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::thread> m_threads;
    const std::function<void(size_t)>* m_job = nullptr;
    size_t m_parts = 0;
    size_t m_running = 0;  // helpers still on the current round's parts
    unsigned m_round = 0;  // counts the rounds handed out
    bool m_finishing = false;
};
