// The main program as the operator starts it, on recorder trees of 1, 31 and 365 days of eight
// channels with a recording every ten minutes (mkrec, aspen format):
//
// - StartToDaysShown: from starting build/bin/korvane on the tree to the searched days shown on
//   its calendar (the program logs "search done: <folder>" as it hands them to the calendar):
//   the wall time per start, and the program's peak resident memory (VmHWM) at that moment as
//   the counter peak_MiB. Each start has a home of its own (settings, caches, instance lock).
//
// The trees are written once per run into /dev/shm when it exists (KORVANE_BENCH_TREES names
// another folder), so that writing them takes a minute rather than the disk's time, and
// removed at the end. The program runs on the offscreen platform unless DISPLAY is set.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchTrees.h"
#include "PathUtil.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using benchtrees::kChannels;
using benchtrees::kEveryMinutes;
constexpr auto kTimeout = std::chrono::minutes(10);

std::string BinDir() {
    return GetExeParentFolder() + "bin/";
}

// The folder the trees go to, made once and removed at exit.
class TreeFolder {
public:
    TreeFolder() {
        m_root = benchtrees::RunFolder("app-bench");
        fs::create_directories(m_root);
    }
    ~TreeFolder() {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    const std::string& Root() const { return m_root; }

private:
    std::string m_root;
};

TreeFolder& Trees() {
    static TreeFolder folder;
    return folder;
}

// The tree of `days` days, written on first use; empty when mkrec failed.
std::string Tree(int days) {
    static std::map<int, std::string> made;
    auto at = made.find(days);
    if (at != made.end())
        return at->second;
    const std::string folder = Trees().Root() + "days" + std::to_string(days);
    const std::string error = benchtrees::WriteTree(BinDir() + "mkrec", folder, days);
    made[days] = error.empty() ? folder + "/" : std::string();
    if (!error.empty())
        std::fprintf(stderr, "%s\n", error.c_str());
    return made[days];
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The peak resident memory of a process in kibibytes (0 when it cannot be read).
long PeakKiB(pid_t pid) {
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// True when a program log written after `since` holds `text`.
bool LogHolds(const std::string& text, fs::file_time_type since) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(BinDir() + "Log", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("korvane----korvane----", 0) != 0 || entry.last_write_time(error) < since)
            continue;
        if (ReadFile(entry.path().string()).find(text) != std::string::npos)
            return true;
    }
    return false;
}

// One start of the program on `folder` with a home of its own; kills it once `text` is
// logged. The time to that moment and the peak memory until then; false on a time-out or
// when the program ended first.
bool StartUntilLogged(const std::string& folder, const std::string& text, double* seconds,
                      long* peakKiB) {
    const std::string home =
        Trees().Root() + "home-" + std::to_string(Clock::now().time_since_epoch().count()) + "/";
    for (const char* sub : {"config", "data", "state", "cache", "run"})
        fs::create_directories(home + sub);
    chmod((home + "run").c_str(), 0700);
    std::vector<std::string> env{"XDG_CONFIG_HOME=" + home + "config",
                                 "XDG_DATA_HOME=" + home + "data",
                                 "XDG_STATE_HOME=" + home + "state",
                                 "XDG_CACHE_HOME=" + home + "cache",
                                 "XDG_RUNTIME_DIR=" + home + "run",
                                 "DBUS_SESSION_BUS_ADDRESS=disabled:",
                                 "SDL_AUDIODRIVER=dummy"};
    if (!std::getenv("DISPLAY"))
        env.push_back("QT_QPA_PLATFORM=offscreen");
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name.rfind("XDG_", 0) != 0 && name != "QT_QPA_PLATFORM")
            env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = BinDir() + "korvane";
    std::string argument = folder;
    char* argv[] = {program.data(), argument.data(), nullptr};

    const auto since = fs::file_time_type::clock::now() - std::chrono::seconds(1);
    const auto started = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return false;
    bool logged = false;
    long peak = 0;
    while (Clock::now() - started < kTimeout) {
        if (LogHolds(text, since)) {
            logged = true;
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = 0;
            break;
        }
        peak = std::max(peak, PeakKiB(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    *seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (pid) {
        *peakKiB = std::max(peak, PeakKiB(pid));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return logged;
}

void StartToDaysShown(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    const std::string tree = Tree(days);
    if (tree.empty()) {
        state.SkipWithError("mkrec could not write the tree");
        return;
    }
    long peak = 0;
    for (auto _ : state) {
        double seconds = 0;
        long kib = 0;
        if (!StartUntilLogged(tree, "search done: " + tree, &seconds, &kib)) {
            state.SkipWithError("the program did not show the days in time");
            return;
        }
        state.SetIterationTime(seconds);
        peak = std::max(peak, kib);
    }
    state.counters["peak_MiB"] = peak / 1024.0;
    state.counters["recordings"] = days * (1440 / kEveryMinutes);
    state.counters["files"] = days * (1440 / kEveryMinutes) * kChannels;
}

}  // namespace

BENCHMARK(StartToDaysShown)
    ->ArgName("days")
    ->Arg(1)
    ->Arg(31)
    ->Arg(365)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
