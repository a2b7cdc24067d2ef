/*
 * Loads the built plug-in with dlopen from the test binary directory, binds each export that
 * AVFILE_EXPORT_NAMES lists to a function-pointer member of the same name, and runs its
 * initializer. Unload calls the plug-in's uninitializer, closes the module and resets every
 * member.
 */
#pragma once

#include <dlfcn.h>

#include <string>

#include "AVFileApi.h"
#include "TestSupport.h"

// The built plug-in module, loaded the way the engine loads it.
struct LoadedPlugin {
#define AVFILE_MEMBER(name) PFN_##name name = nullptr;
    AVFILE_EXPORT_NAMES(AVFILE_MEMBER)
#undef AVFILE_MEMBER
    void* module = nullptr;
    std::string error;

    bool Load(const std::string& relativePath) {
        std::string path = testsupport::BinDir() + relativePath;
        // RTLD_NOW makes unresolved symbols fail here, at load time, not at the first call.
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* e = dlerror();
            error = e ? e : "dlopen failed";
            return false;
        }
// A missing export leaves its member null; only AVFILE_Initialize is checked before use.
#define AVFILE_BIND(name) name = reinterpret_cast<PFN_##name>(dlsym(module, #name));
        AVFILE_EXPORT_NAMES(AVFILE_BIND)
#undef AVFILE_BIND
        return AVFILE_Initialize && AVFILE_Initialize() == 0;
    }
    void Unload() {
        if (!module)
            return;
        if (AVFILE_UnInitialize)
            AVFILE_UnInitialize();
        dlclose(module);
        *this = LoadedPlugin{};
    }
};

constexpr const char* kAspenModule = "plugin/avfile_aspen/libsorvat_aspen.so";
