#pragma once

// The main program in a benchmark's process: its settings, theme and language are read from
// the build's bin/ folder beside the benchmark's bench/ folder, as the built program reads them.

#include <QString>
#include <string>

#include "PathManager.h"
#include "PathUtil.h"
#include "Setting.h"

namespace benchprogram {

inline std::string BinDir() {
    return GetExeParentFolder() + "bin/";
}

inline void LoadProgramFiles() {
    CSetting::Release();
    CSetting::Instance()->SetExecutablePath(QString::fromStdString(BinDir() + "korvane"));
    CSetting::Instance()->Load({QStringLiteral("korvane")});
    CPathManager::Instance().Load(QString::fromStdString(BinDir()));
}

}  // namespace benchprogram
