#pragma once

// What the play benchmarks share: a process's CPU seconds, a player's end waited for
// without waking the measured process in between, and the pictures shown counted against
// those due.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace benchplay {

// User and system CPU seconds of RUSAGE_SELF or RUSAGE_CHILDREN.
inline double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& tv) { return tv.tv_sec + tv.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Puts `shown` and `due` in the counters; a play that left a picture out fails the run, so
// its figures are never printed. True when every picture due was shown.
inline bool AllShown(benchmark::State& state, uint64_t shown, uint64_t due) {
    state.counters["shown"] = static_cast<double>(shown);
    state.counters["due"] = static_cast<double>(due);
    if (shown >= due)
        return true;
    state.SkipWithError(
        ("pictures left out: shown " + std::to_string(shown) + " of " + std::to_string(due))
            .c_str());
    return false;
}

// Set as the player's end callback, with the object as its user value, then Wait().

class EndWait {
public:
    static void OnEnd(int32_t, void* user) {
        auto* self = static_cast<EndWait*>(user);
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_ended = true;
        self->m_changed.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_ended; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_ended = false;
};

}  // namespace benchplay
