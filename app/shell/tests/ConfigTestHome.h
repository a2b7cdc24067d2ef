/*
 * Builds a private user home for the configuration dialog tests and points the setting, language
 * and path singletons at it while the object lives. The constructor clears desktop-session
 * variables, sets HOME, and writes a program folder holding the settings seed, the English
 * language file, a two-entry map list and an executable script. It then reloads CSetting from that
 * executable and adds two language names to the settings file. Every message box is routed to a
 * handler that records its text in m_boxes and answers OK. The destructor undoes these steps, so
 * the object is built at the start of a test and copying is deleted.
 */
#pragma once

// A home for the configuration dialogs' tests: XDG folders of the test's own, a program
// folder with an executable, the settings seed, the English language file, two languages and
// two map types (values 0 and 7), the skin beside the built executable, and the message box
// answered with OK and recorded.

#include <sys/stat.h>

#include <QString>
#include <string>
#include <vector>

#include "AppMessageBox.h"
#include "IniFile.h"
#include "Language.h"
#include "PathManager.h"
#include "ScopedXdgHome.h"
#include "Setting.h"
#include "TestSupport.h"

class ConfigTestHome {
public:
    ConfigTestHome() {
        // Unset so the dialogs do not see the host's desktop session.
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID"})
            m_home.Unset(name);
        m_home.Set("HOME", m_home.path());
        const std::string program = m_home.path() + "program/";
        mkdir(program.c_str(), 0755);
        mkdir((program + "language").c_str(), 0755);
        const std::string bin = testsupport::BinDir();
        // Seeded from the build's Player.ini and English file, so the defaults the tests read back
        // come from the built program.
        testsupport::WriteFileText(program + "Player.ini",
                                   testsupport::ReadFileText(bin + "Player.ini"));
        m_language = program + "language/english";
        testsupport::WriteFileText(m_language, testsupport::ReadFileText(bin + "language/english"));
        testsupport::WriteFileText(program + "MapType.ini",
                                   "[CONFIG]\nCOUNT=2\nSeekGraphs=1\n"
                                   "[MAP_0]\nVALUE=0\nCaption_0=Street map\n"
                                   "[MAP_1]\nVALUE=7\nCaption_0=Satellite\n");
        // A shell script that exits 0, made executable; CSetting is pointed at it, and Load then
        // derives the settings file path kept in m_settings.
        m_exe = program + "korvane";
        testsupport::WriteFileText(m_exe, "#!/bin/sh\nexit 0\n");
        chmod(m_exe.c_str(), 0755);

        // Released first so the next Instance starts fresh in this home rather than carrying state
        // an earlier test left.
        CSetting::Release();
        CSetting* setting = CSetting::Instance();
        setting->SetExecutablePath(QString::fromStdString(m_exe));
        setting->Load({QStringLiteral("korvane")});
        m_settings = setting->GetSettingsFilePath().toStdString();
        // Written after Load into the user's settings file, giving the language combo its two
        // entries.
        IniFile::WriteString(m_settings, "LANGUAGE", "COUNT", "2");
        IniFile::WriteString(m_settings, "LANGUAGE", "FILE2", "english");
        IniFile::WriteString(m_settings, "LANGUAGE", "NAME11", "English");
        IniFile::WriteString(m_settings, "LANGUAGE", "NAME12", "English (second)");
        CLanguage::Instance()->SetFile(QString::fromStdString(m_language));
        CPathManager::Instance().Load(QString::fromStdString(bin));
        // Every box is recorded and answered OK, so no test waits on a modal box.
        SetMessageBoxHandler([this](const QString& text, unsigned, QWidget*) {
            m_boxes.push_back(text);
            return static_cast<int>(IDOK);
        });
    }
    // Clears the handler, reloads the default data root and the build's language file, and
    // releases CSetting, leaving the singletons as the constructor found them.
    ~ConfigTestHome() {
        SetMessageBoxHandler({});
        CPathManager::Instance().Load(CPathManager::DefaultDataRoot());
        CLanguage::Instance()->SetFile(
            QString::fromStdString(testsupport::BinDir() + "language/english"));
        CSetting::Release();
    }
    ConfigTestHome(const ConfigTestHome&) = delete;
    ConfigTestHome& operator=(const ConfigTestHome&) = delete;

    // The user's settings file.
    const std::string& Settings() const { return m_settings; }
    std::string Value(const char* section, const char* key) const {
        return IniFile::ReadString(m_settings, section, key, "(none)");
    }
    // Replaces a language text in the program's language file and reads the file afresh.
    void SetText(int number, const std::string& text) {
        IniFile::WriteString(m_language, "STRING", std::to_string(number), text);
        // The language is first set to the build's file and then back to m_language, because
        // m_language is already the current file and must be loaded again after the edit.
        CLanguage::Instance()->SetFile(
            QString::fromStdString(testsupport::BinDir() + "language/english"));
        CLanguage::Instance()->SetFile(QString::fromStdString(m_language));
    }

    testsupport::ScopedXdgHome m_home;
    // Texts in the order the boxes were shown; tests check both how many there were and what they
    // said.
    std::vector<QString> m_boxes;

private:
    std::string m_language;
    std::string m_exe;
    std::string m_settings;
};
