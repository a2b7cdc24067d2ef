// The container plug-in's entry into the framework's export layer.
#include "FileSearchRec.h"
#include "PluginFactory.h"

CRecSearch* CreatePluginRecSearch() {
    return new CFileSearchRec();
}
