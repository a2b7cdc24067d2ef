#pragma once

#include <string>

// The plug-in's settings file, "config.ini" beside the module: "AudioType=" followed by a
// number, in whatever section. A nonzero number gives every recording audio type 1. The file
// is read once, when the library is loaded, and never written.
class CMapleConfig {
public:
    static constexpr const char* kFileName = "config.ini";
    static constexpr const char* kAudioTypeKey = "AudioType";

    // The flag a settings file gives: 0 when it cannot be read or has no such key.
    static int ReadAudioFlag(const std::string& path);
    // Reads the file into the process-wide flag.
    static void Load(const std::string& path);
    static int AudioFlag();
    static void SetAudioFlag(int flag);
};
