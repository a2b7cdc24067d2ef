#include "RecorderFormat.h"

#include <fcntl.h>
#include <sys/stat.h>

SYSTEMTIME RecordingPlan::End() const {
    SYSTEMTIME end{};
    SystemTimeAddSeconds(&end, start, (durationMs + 999) / 1000);
    return end;
}

bool RecorderFormat::SetFileTime(const std::string& path, const SYSTEMTIME& localTime) {
    const int64_t seconds = SystemTimeToTime64(localTime);
    if (seconds < 0)
        return false;
    timespec times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}
