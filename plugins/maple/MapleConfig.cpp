#include "MapleConfig.h"

#include <atomic>
#include <cstdlib>

#include "IniFile.h"

namespace {

std::atomic<int> g_audioFlag{0};

}  // namespace

int CMapleConfig::ReadAudioFlag(const std::string& path) {
    // IniFile reads the whole file through a read-only descriptor and closes it at once.
    IniFile ini;
    if (!ini.Load(path))
        return 0;
    const std::string value = ini.GetStringInAnySection(kAudioTypeKey, "0");
    // The leading number, as atoi takes it, without atoi's overflow.
    const long number = std::strtol(value.c_str(), nullptr, 10);
    return number != 0 ? 1 : 0;
}

void CMapleConfig::Load(const std::string& path) {
    SetAudioFlag(ReadAudioFlag(path));
}

int CMapleConfig::AudioFlag() {
    return g_audioFlag.load();
}

void CMapleConfig::SetAudioFlag(int flag) {
    g_audioFlag.store(flag);
}
