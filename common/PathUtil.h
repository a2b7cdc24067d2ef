#pragma once

#include <string>

// Folders returned here end with '/'. Paths given may use '\' or '/'.

// File name of the process's executable without folder and extension; cached.
std::string GetExeBaseName();
// Folder of the module that holds `addressInModule` (null: the executable), resolved to its
// real path, with a trailing '/'. Empty when it cannot be found.
std::string GetModuleFolder(const void* addressInModule);
// The executable's folder; cached.
std::string GetExeFolder();
// The executable folder without its last component; cached.
std::string GetExeParentFolder();
// Module path with its extension replaced by ".ini", in the module's own folder
// (moduleFolder true) or in the executable folder.
std::string GetModuleIniPath(const void* addressInModule, bool moduleFolder);
// True when the text after the last '.' equals `extension` (no dot), ignoring case.
bool HasExtension(const std::string& path, const char* extension);

// Turns every '\' into '/'.
std::string NormalizeSeparators(std::string path);
// The last component of a path ('\' and '/' both separate).
std::string PathFileName(const std::string& path);
// Everything up to and including the last separator; empty when there is none.
std::string PathFolder(const std::string& path);
// Joins a folder and a name with one '/'.
std::string PathJoin(const std::string& folder, const std::string& name);

// Per-user folders ($XDG_*_HOME or their defaults) with "korvane/" appended, trailing '/';
// not created.
std::string XdgConfigFolder();
std::string XdgDataFolder();
std::string XdgStateFolder();
std::string XdgCacheFolder();

// A read-only data file beside the executable, else under ../share/korvane/ of it. Returns
// the first that exists, or the path beside the executable when neither does.
std::string FindDataFile(const std::string& relativePath);
