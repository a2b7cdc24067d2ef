#pragma once

// The program's settings as the views' tests use them: a home of the test's own (its
// XDG_CONFIG_HOME) and the read-only files beside the built executable.

#include <QString>
#include <cstdlib>
#include <string>

#include "Setting.h"
#include "TestSupport.h"

// Loads the single settings object afresh for the XDG_CONFIG_HOME set now.
inline CSetting* LoadTestSettings() {
    CSetting::Release();
    CSetting* setting = CSetting::Instance();
    setting->SetExecutablePath(QString::fromStdString(testsupport::BinDir() + "korvane"));
    setting->Load({QStringLiteral("korvane")});
    return setting;
}

// Loads the single settings object afresh for the home folder `home`.
inline CSetting* LoadTestSettings(const testsupport::TempDir& home) {
    setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
    return LoadTestSettings();
}
