#pragma once

// The CPU the X server of DISPLAY has used, for benchmarks that draw into windows: drawing work
// moves partly into the server (puts, copies), and a figure without it flatters the client.

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "FileUtil.h"

namespace benchxserver {

// CPU seconds the X server of DISPLAY has used so far (Xvfb found by its display argument);
// 0 when it cannot be found.
inline double XServerCpuSeconds() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return 0;
    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    double seconds = 0;
    while (dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::vector<uint8_t> cmdline;
        if (!ReadWholeFile("/proc/" + pid + "/cmdline", &cmdline))
            continue;
        std::vector<std::string> args;
        std::string arg;
        for (uint8_t c : cmdline) {
            if (c == 0) {
                args.push_back(arg);
                arg.clear();
            } else {
                arg.push_back(static_cast<char>(c));
            }
        }
        if (args.size() < 2 || args[0].find("Xvfb") == std::string::npos || args[1] != display)
            continue;
        std::vector<uint8_t> stat;
        if (!ReadWholeFile("/proc/" + pid + "/stat", &stat))
            continue;
        const std::string text(stat.begin(), stat.end());
        const size_t close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        // Fields after the command: state is field 3; utime and stime are 14 and 15.
        std::istringstream rest(text.substr(close + 2));
        std::string field;
        double ticks = 0;
        for (int n = 3; n <= 15 && rest >> field; ++n) {
            if (n == 14 || n == 15)
                ticks += std::atof(field.c_str());
        }
        seconds = ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
        break;
    }
    closedir(proc);
    return seconds;
}

}  // namespace benchxserver
