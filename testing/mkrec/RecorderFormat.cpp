#include "RecorderFormat.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "FileUtil.h"
#include "PathUtil.h"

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

bool RecorderFormat::WriteChannelFiles(
    const RecordingPlan& plan, const std::function<std::string(int channel)>& pathOf,
    const std::function<bool(const std::string& path, int channel, std::string* error)>& write,
    std::vector<std::string>* files, std::string* error) {
    for (int c = 0; c < plan.channels; ++c) {
        const std::string path = pathOf(c);
        if (!CreateFolderPath(PathFolder(path))) {
            if (error)
                *error = "cannot create the folder of " + path;
            return false;
        }
        if (!write(path, c, error))
            return false;
        SetFileTime(path, plan.End());
        if (files)
            files->push_back(path);
    }
    return true;
}
