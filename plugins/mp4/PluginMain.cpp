// The MP4 plug-in's entry into the framework's export layer.
#include "FileSearchmp4.h"
#include "PluginFactory.h"

CRecSearch* CreatePluginRecSearch() {
    return new CFileSearchmp4();
}
