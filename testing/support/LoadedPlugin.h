#pragma once

#include <dlfcn.h>

#include <string>
#include <vector>

#include "AVFileApi.h"
#include "TestSupport.h"

namespace testsupport {

// A plug-in module loaded the way the engine loads it: dlopen with RTLD_NOW | RTLD_LOCAL and
// every export of the contract looked up by its plain name, null where the module lacks it.
// The module is unloaded when the object goes away.
class LoadedPlugin {
public:
#define AVFILE_MEMBER(name) PFN_##name name = nullptr;
    AVFILE_EXPORT_NAMES(AVFILE_MEMBER)
#undef AVFILE_MEMBER

    LoadedPlugin() = default;
    explicit LoadedPlugin(const std::string& path) {
        Open(path);
    }
    ~LoadedPlugin() {
        Unload();
    }
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    // The built module of a format ("aspen", "mp4", ...) where the engine finds it in bin/.
    static std::string ModulePath(const std::string& format) {
        return BinDir() + "plugin/avfile_" + format + "/libsorvat_" + format + ".so";
    }

    // Loads the module at `path` and binds its exports; false, with error(), when it does
    // not load.
    bool Open(const std::string& path) {
        Unload();
        m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_module) {
            const char* e = dlerror();
            m_error = e ? e : "dlopen failed";
            return false;
        }
#define AVFILE_BIND(name) name = reinterpret_cast<PFN_##name>(dlsym(m_module, #name));
        AVFILE_EXPORT_NAMES(AVFILE_BIND)
#undef AVFILE_BIND
        return true;
    }

    // Opens the built module of `format` and initialises it as the engine does; Unload then
    // uninitialises it.
    bool Load(const std::string& format) {
        if (!Open(ModulePath(format)))
            return false;
        if (!AVFILE_Initialize || AVFILE_Initialize() != 0) {
            m_error = "AVFILE_Initialize failed";
            return false;
        }
        m_initialized = true;
        return true;
    }

    void Unload() {
        if (m_initialized && AVFILE_UnInitialize)
            AVFILE_UnInitialize();
        m_initialized = false;
        if (m_module)
            dlclose(m_module);
        m_module = nullptr;
#define AVFILE_CLEAR(name) name = nullptr;
        AVFILE_EXPORT_NAMES(AVFILE_CLEAR)
#undef AVFILE_CLEAR
    }

    bool ok() const {
        return m_module != nullptr;
    }
    const std::string& error() const {
        return m_error;
    }

private:
    void* m_module = nullptr;
    bool m_initialized = false;
    std::string m_error;
};

// What a plug-in's searches report, collected by the callbacks below (user value: the
// object).
struct SearchResults {
    std::vector<DayRecord> days;
    std::vector<FileGroupRecord> groups;

    static void OnDay(DayRecord* day, void* user) {
        static_cast<SearchResults*>(user)->days.push_back(*day);
    }
    static void OnGroup(FileGroupRecord* group, void* user) {
        static_cast<SearchResults*>(user)->groups.push_back(*group);
    }
};

}  // namespace testsupport
