/*
 * Path helpers for '/' paths (some also split at '\'), the folders of the executable and of loaded
 * modules found through /proc/self/exe and dladdr, per-user XDG folders with the library's own
 * subfolder, and lookup of read-only data files. The executable's base name, folder and parent
 * folder are computed once into function-local statics. Folders come back with a trailing '/'.
 */
#include "PathUtil.h"

#include <dlfcn.h>
#include <limits.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>

#include "FileUtil.h"

namespace {

std::string RealPath(const std::string& path) {
    char buf[PATH_MAX];
    // Follows symbolic links; when resolving fails the path is returned as given.
    if (realpath(path.c_str(), buf))
        return buf;
    return path;
}

std::string ExePath() {
    char buf[PATH_MAX];
    // readlink does not end the text with '\0', so one byte of the buffer is kept for it; a
    // failure gives an empty path.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    buf[n] = '\0';
    return buf;
}

std::string XdgFolder(const char* variable, const char* fallback) {
    std::string base;
    const char* v = std::getenv(variable);
    // Only an absolute value is used; with nothing set and HOME "/home/u" the state folder is
    // "/home/u/.local/state/" plus the subfolder, without HOME it is under "/tmp".
    if (v && *v == '/') {
        base = v;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/" + fallback;
    }
    if (base.back() != '/')
        base += '/';
    return base + "korvane/";
}

}  // namespace

std::string NormalizeSeparators(std::string path) {
    for (auto& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

std::string PathFileName(const std::string& path) {
    auto p = path.find_last_of("/\\");
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string PathFolder(const std::string& path) {
    auto p = path.find_last_of("/\\");
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string PathJoin(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    if (folder.back() == '/' || folder.back() == '\\')
        return folder + name;
    return folder + "/" + name;
}

std::string GetExeBaseName() {
    static const std::string cached = [] {
        std::string name = PathFileName(ExePath());
        // Only the last extension goes: "tool.bin.x" gives "tool.bin", and a name without a dot
        // stays whole.
        auto dot = name.rfind('.');
        return dot == std::string::npos ? name : name.substr(0, dot);
    }();
    return cached;
}

std::string GetModuleFolder(const void* addressInModule) {
    std::string path;
    if (addressInModule) {
        Dl_info info{};
        if (dladdr(addressInModule, &info) && info.dli_fname)
            path = RealPath(info.dli_fname);
    } else {
        path = ExePath();
    }
    // When dladdr finds nothing the path stays empty, and so does the folder.
    return PathFolder(path);
}

std::string GetExeFolder() {
    static const std::string cached = GetModuleFolder(nullptr);
    return cached;
}

std::string GetExeParentFolder() {
    static const std::string cached = [] {
        std::string folder = GetExeFolder();
        // "/opt/app/bin/" loses its '/' and becomes "/opt/app/"; a root "/" is kept and gives "/".
        if (folder.size() > 1)
            folder.pop_back();
        return PathFolder(folder);
    }();
    return cached;
}

std::string GetModuleIniPath(const void* addressInModule, bool moduleFolder) {
    std::string modulePath;
    if (addressInModule) {
        Dl_info info{};
        if (dladdr(addressInModule, &info) && info.dli_fname)
            modulePath = RealPath(info.dli_fname);
    } else {
        modulePath = ExePath();
    }
    // A module "/opt/app/lib/libfoo.so" gives "libfoo.ini", in the module's folder or in the
    // executable's.
    std::string name = PathFileName(modulePath);
    auto dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    std::string folder = moduleFolder ? PathFolder(modulePath) : GetExeFolder();
    return folder + name + ".ini";
}

bool HasExtension(const std::string& path, const char* extension) {
    if (!extension)
        return false;
    auto dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    // The dot may sit in a folder name, in which case the compared text includes the separator.
    return strcasecmp(path.c_str() + dot + 1, extension) == 0;
}

std::string XdgConfigFolder() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}
std::string XdgDataFolder() {
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}
std::string XdgStateFolder() {
    return XdgFolder("XDG_STATE_HOME", ".local/state");
}
std::string XdgCacheFolder() {
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

std::string FindDataFile(const std::string& relativePath) {
    std::string beside = GetExeFolder() + relativePath;
    if (FileExists(beside))
        return beside;
    // With the executable in "/opt/app/bin/", the second place is "/opt/app/share/" plus the
    // library subfolder plus the relative path.
    std::string shared = GetExeParentFolder() + "share/korvane/" + relativePath;
    if (FileExists(shared))
        return shared;
    return beside;
}
