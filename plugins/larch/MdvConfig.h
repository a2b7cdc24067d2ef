#pragma once

#include <string>

// The plug-in's "config.ini" (section "CONFIG", key "VALUE", default 0), read once when the
// library is loaded. Nonzero: reading channel 4 also delivers the audio frames of channel 0,
// for recorders that record one microphone on channel 0 and show it with channel 4.
class MdvConfig {
public:
    // Reads "config.ini" in `folder` (trailing '/'); a missing file or key gives 0.
    static void Load(const std::string& folder);
    static int AudioMapValue();
    static void SetAudioMapValue(int value);
};
