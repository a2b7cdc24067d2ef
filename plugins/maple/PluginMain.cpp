// The ".h264" plug-in's entry into the framework's export layer, and its settings file.
#include <string>

#include "FileSearchMaple.h"
#include "MapleConfig.h"
#include "PathUtil.h"
#include "PluginFactory.h"

CRecSearch* CreatePluginRecSearch() {
    return new CFileSearchMaple();
}

namespace {

// The settings beside the module are read once, when the library is loaded.
__attribute__((constructor)) void LoadMapleSettings() {
    const std::string folder = GetModuleFolder(reinterpret_cast<const void*>(&LoadMapleSettings));
    if (!folder.empty())
        CMapleConfig::Load(folder + CMapleConfig::kFileName);
}

}  // namespace
