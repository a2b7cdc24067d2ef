// The ".grec" plug-in's entry into the framework's export layer.
#include "FileSearchCedar.h"
#include "PluginFactory.h"

CRecSearch* CreatePluginRecSearch() {
    return new CFileSearchCedar();
}
