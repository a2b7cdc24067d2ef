#pragma once

class CRecSearch;

// Supplied by each plug-in: its search object, which also opens its recordings. The export
// layer creates it once, on first use, and keeps it until the library is unloaded.
CRecSearch* CreatePluginRecSearch();
