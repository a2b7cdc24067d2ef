#pragma once

// What the play benchmarks share: a process's CPU seconds, a player's end waited for
// without waking the measured process in between, and the pictures shown and dropped
// reported beside the figures.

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

// Puts the pictures one side of a comparison showed in the counters: `shown`, `due` and
// `dropped` (the pictures due that were not shown), each named after `side` ("" for ours,
// for example "libavcodec_" for theirs). Dropped pictures never keep a benchmark from printing
// its figures: on a busy machine a play leaves pictures out, and whether that is a fault is
// for the tests to say. True when every picture due was shown.
inline bool ReportPictures(benchmark::State& state, const std::string& side, uint64_t shown,
                           uint64_t due) {
    state.counters[side + "shown"] = static_cast<double>(shown);
    state.counters[side + "due"] = static_cast<double>(due);
    state.counters[side + "dropped"] = static_cast<double>(due > shown ? due - shown : 0);
    return shown >= due;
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
