/*
 * Holds the audio-mapping value in a process-wide atomic that Load sets and CFileMdv::IsOwnFrame
 * reads without a lock.
 */
#include "MdvConfig.h"

#include <atomic>

#include "IniFile.h"

namespace {

std::atomic<int> g_audioMapValue{0};

}  // namespace

void MdvConfig::Load(const std::string& folder) {
    SetAudioMapValue(IniFile::ReadInt(folder + "config.ini", "CONFIG", "VALUE", 0));
}

int MdvConfig::AudioMapValue() {
    return g_audioMapValue.load();
}

void MdvConfig::SetAudioMapValue(int value) {
    g_audioMapValue.store(value);
}
