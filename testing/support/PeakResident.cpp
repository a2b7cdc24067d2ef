/*
 * Reads and resets this process's peak resident size through /proc/self.
 */
#include "PeakResident.h"

#include <malloc.h>

#include <fstream>
#include <string>

namespace testsupport {

long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // substr(6) drops "VmHWM:"; stol skips the spaces after it and stops before the " kB"
        // unit.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

bool ResetPeakResident() {
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

}  // namespace testsupport
