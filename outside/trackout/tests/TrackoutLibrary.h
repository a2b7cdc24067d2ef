#pragma once

#include <string>

#include "Trackout.h"

namespace trackouttest {

// The built libTrackout as a caller binds it, from a folder of its own: a copy of the library
// beside a plugin/ folder with the build's recording plug-ins and the test plug-in
// libsorvat_kvscript. Made and initialised once per test program; its exports are bound by
// their plain names.
class TrackoutLibrary {
public:
    static TrackoutLibrary& Get();

    // The folder holding the copy (with '/').
    const std::string& Folder() const { return m_folder; }
    bool ok() const { return m_module != nullptr; }
    const std::string& error() const { return m_error; }

    // The exports, bound.
    const GpsDataExportCalls& Calls() const { return m_calls; }

private:
    TrackoutLibrary();
    ~TrackoutLibrary();

    std::string m_folder;
    void* m_module = nullptr;
    GpsDataExportCalls m_calls;
    std::string m_error;
};

// The built libTrackout.so and the test plug-in module.
std::string BuiltLibraryPath();
std::string ScriptPluginPath();
// A folder (with '/') holding a copy of the built library and plugin/ with the build's
// plug-ins (linked) and the test plug-in; made once per process, removed at its end. Empty
// when it cannot be made.
const std::string& LayoutFolder();

}  // namespace trackouttest
