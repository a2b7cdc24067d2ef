#pragma once

#include <functional>
#include <string>
#include <vector>

#include "RecordingPlan.h"

// A container format that mkrec can write recorder trees in. Each format's writer library
// (testing/<fmt>/) provides one and registers it (see FormatRegistry.h).
class RecorderFormat {
public:
    virtual ~RecorderFormat() = default;

    virtual std::string Name() const = 0;  // as given to "mkrec --format"
    virtual std::string Description() const = 0;
    // The names the plan's audio may take ("none" included when the format allows it).
    virtual std::vector<std::string> AudioCodings() const = 0;
    // Empty when the plan can be written, else why not.
    virtual std::string Check(const RecordingPlan& plan) const = 0;
    // Writes one recording moment below `root` in the format's own folders and names and
    // appends the paths of the files written.
    virtual bool Write(const std::string& root, const RecordingPlan& plan,
                       std::vector<std::string>* files, std::string* error) const = 0;

    // Sets a written file's modification time to a wall-clock time taken as local time, as
    // a recorder's card shows it.
    static bool SetFileTime(const std::string& path, const SYSTEMTIME& localTime);

    // Writes one file per channel of `plan`: makes the folder of pathOf(channel), writes the
    // file with write(path, channel, error), sets its time to the plan's end and appends it
    // to `files`. Stops at the first failure.
    static bool WriteChannelFiles(
        const RecordingPlan& plan, const std::function<std::string(int channel)>& pathOf,
        const std::function<bool(const std::string& path, int channel, std::string* error)>& write,
        std::vector<std::string>* files, std::string* error);
};
