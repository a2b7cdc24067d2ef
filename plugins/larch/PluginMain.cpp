// The ".mdv" plug-in's entry into the framework's export layer, and its settings.
#include "FileSearch.h"
#include "MdvConfig.h"
#include "PathUtil.h"
#include "PluginFactory.h"

namespace {

const int kModuleAnchor = 0;

// "config.ini" sits beside the plug-in and is read once, when the library is loaded.
__attribute__((constructor)) void LoadPluginConfig() {
    MdvConfig::Load(GetModuleFolder(&kModuleAnchor));
}

}  // namespace

CRecSearch* CreatePluginRecSearch() {
    return new CFileSearch();
}
