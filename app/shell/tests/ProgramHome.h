#pragma once

// A home of a test's own for a start of the whole program: settings, data, logs, caches, the
// instance lock and the hand-over socket all lie in folders under `home`, which the XDG
// variables of this process point at.

#include <QDir>
#include <QFile>
#include <cstdlib>

#include "TestSupport.h"

namespace programhome {

inline void Use(const testsupport::TempDir& home) {
    for (const char* name : {"config", "data", "state", "cache", "runtime"})
        QDir().mkpath(QString::fromStdString(home.file(name)));
    // The runtime folder is the user's alone, as programs expect of it.
    QFile::setPermissions(QString::fromStdString(home.file("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
    setenv("XDG_DATA_HOME", home.file("data").c_str(), 1);
    setenv("XDG_STATE_HOME", home.file("state").c_str(), 1);
    setenv("XDG_CACHE_HOME", home.file("cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.file("runtime").c_str(), 1);
}

}  // namespace programhome
