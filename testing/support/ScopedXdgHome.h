#pragma once

// The per-user XDG folders (config, data, state, cache) pointed at a fresh temporary home for
// as long as the object lives, and set back after: for tests of code that writes settings or
// desktop files. Header-only.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

class ScopedXdgHome {
public:
    ScopedXdgHome() {
        static const char* const kNames[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                             "XDG_CACHE_HOME"};
        static const char* const kFolders[] = {"config", "data", "state", "cache"};
        for (int i = 0; i < 4; ++i)
            Set(kNames[i], m_dir.path() + kFolders[i]);
    }
    ~ScopedXdgHome() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            const auto& [name, value] = *it;
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    ScopedXdgHome(const ScopedXdgHome&) = delete;
    ScopedXdgHome& operator=(const ScopedXdgHome&) = delete;

    // The home's folder, with a trailing '/'; config/, data/, state/ and cache/ below it are
    // the XDG folders (not created).
    const std::string& path() const { return m_dir.path(); }
    std::string Config() const { return m_dir.path() + "config/"; }
    std::string Data() const { return m_dir.path() + "data/"; }

    // Sets any variable for the object's life (set back, or removed, at its end).
    void Set(const char* name, const std::string& value) {
        Save(name);
        setenv(name, value.c_str(), 1);
    }
    void Unset(const char* name) {
        Save(name);
        unsetenv(name);
    }

private:
    void Save(const char* name) {
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }

    TempDir m_dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace testsupport
