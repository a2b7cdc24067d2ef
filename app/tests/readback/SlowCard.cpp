/*
 * Slows this process's large reads of files under one folder. pread and pread64 are defined here,
 * so a library's reads reach them first; each calls Wait, then forwards to the next definition
 * found by dlsym(RTLD_NEXT). Wait sleeps only while a SlowCard lives, the read is at least
 * kDataRead bytes, and the descriptor's /proc/self/fd link starts with the card's folder. The
 * folder is shared under g_lock; the switch, delay and count are atomics.
 */
#include "SlowCard.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QDir>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr size_t kDataRead = 64 * 1024;

std::atomic<bool> g_slow{false};
std::atomic<int> g_delayMs{0};
std::atomic<int> g_slowReads{0};
std::mutex g_lock;
std::string g_folder;  // ends in '/'

// Waits when the card is slow and the read of `count` bytes from `fd` is a data read from it.
void Wait(int fd, size_t count) {
    if (!g_slow.load(std::memory_order_relaxed) || count < kDataRead)
        return;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    // readlink writes no terminator, so one byte is kept free for it.
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return;
    path[n] = 0;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // The folder ends in '/', so a card on /a/b does not match /a/bc/x.
        if (g_folder.empty() || std::strncmp(path, g_folder.c_str(), g_folder.size()) != 0)
            return;
    }
    g_slowReads.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(g_delayMs.load()));
}

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The reads of every library of the process come here first (the executable exports them).
extern "C" __attribute__((visibility("default"))) ssize_t pread(int fd, void* buffer, size_t count,
                                                                off_t offset) {
    // The static resolves the next pread once, on the first call.
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    Wait(fd, count);
    return next(fd, buffer, count, offset);
}

extern "C" __attribute__((visibility("default"))) ssize_t pread64(int fd, void* buffer,
                                                                  size_t count, off64_t offset) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    Wait(fd, count);
    return next(fd, buffer, count, offset);
}

namespace readback {

SlowCard::SlowCard(const QString& folder, int delayMs) {
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // The '/' appended here gives Wait's prefix test its folder boundary.
        g_folder = QDir::cleanPath(QDir(folder).absolutePath()).toStdString() + "/";
    }
    g_delayMs = delayMs;
    g_slowReads = 0;
    // Switched on last, after the folder, delay and count are in place.
    g_slow = true;
}

SlowCard::~SlowCard() {
    g_slow = false;
}

int SlowCard::SlowReads() const {
    return g_slowReads.load();
}

}  // namespace readback
