#pragma once

// The recorder trees the main program's benchmarks run on: eight channels, a recording every
// ten minutes all day, one second of 176x144 at one picture a second without sound (the files
// are as many as a real card's; their size does not matter to a search), in aspen's layout.
// They go to /dev/shm when it exists, so that writing a year takes a minute rather than the
// disk's time (KORVANE_BENCH_TREES names another folder).

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "RunProgram.h"

namespace benchtrees {

constexpr int kChannels = 8;
constexpr int kEveryMinutes = 10;

// A folder of this run's own for trees and homes, named after `name`; not made yet.
inline std::string RunFolder(const std::string& name) {
    const char* chosen = std::getenv("KORVANE_BENCH_TREES");
    std::string base;
    if (chosen && *chosen)
        base = chosen;
    else if (std::filesystem::is_directory("/dev/shm"))
        base = "/dev/shm";
    else
        base = std::filesystem::temp_directory_path().string();
    return base + "/korvane-" + name + "-" + std::to_string(getpid()) + "/";
}

// Settings, caches and pictures of this process in a home of the run's own below `root`
// (a folder name ending in '/'): the XDG folders point there and are made.
inline void UseHomeIn(const std::string& root) {
    const std::pair<const char*, const char*> homes[] = {{"XDG_CONFIG_HOME", "config"},
                                                         {"XDG_CACHE_HOME", "cache"},
                                                         {"XDG_STATE_HOME", "state"},
                                                         {"XDG_DATA_HOME", "data"}};
    for (const auto& [variable, folder] : homes) {
        std::filesystem::create_directories(root + folder);
        setenv(variable, (root + folder).c_str(), 1);
    }
}

// Writes the tree of `days` days from 2025-01-01 to `out` with `mkrec`; mkrec's error text
// when it failed, else empty.
inline std::string WriteTree(const std::string& mkrec, const std::string& out, int days) {
    const std::vector<std::string> command = {mkrec,
                                              "--format",
                                              "aspen",
                                              "--out",
                                              out,
                                              "--first-day",
                                              "2025-01-01",
                                              "--days",
                                              std::to_string(days),
                                              "--channels",
                                              std::to_string(kChannels),
                                              "--every",
                                              std::to_string(kEveryMinutes),
                                              "--length",
                                              "1",
                                              "--size",
                                              "176x144",
                                              "--fps",
                                              "1",
                                              "--audio",
                                              "none"};
    testsupport::ProgramResult run;
    if (!testsupport::RunProgram(command, &run))
        return "mkrec did not run: " + run.err;
    return run.exitCode == 0 ? std::string() : "mkrec failed: " + run.err;
}

}  // namespace benchtrees
