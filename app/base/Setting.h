#pragma once

// The player's settings. CSetting owns "Player.ini" ($XDG_CONFIG_HOME/korvane/player/, seeded
// on first use from the "Player.ini" beside the executable or under ../share/korvane/), loads
// the start-up values into members once, passes the video values to the engine, and writes
// every change back to the file at once. Getters without a member read the file on each
// call. It also answers "MapType.ini", the language list, the hidden status items, and holds
// the saved recording password ($XDG_CONFIG_HOME/korvane/authz.dat).
//
// Folders this class makes end with '/'. A value holding a line break is never written (it
// would add keys to the file): such a setter returns false, changes nothing and logs.
// Used on the UI thread; there is no lock.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "AVFileRecords.h"

class QComboBox;

class CSetting {
public:
    // One on-screen text item of the video view.
    struct OsdItem {
        int shown = 0;
        int position = 0;  // 1: the top offset counts from the bottom edge
        int top = 70;
        int left = 60;
    };
    enum OsdIndex { kOsdIoAlarm = 0, kOsdAcc = 1, kOsdDriver = 2, kOsdLicenseNum = 3 };

    // The single settings object, made on first use; Release deletes it.
    static CSetting* Instance();
    static void Release();

    CSetting();
    virtual ~CSetting();
    CSetting(const CSetting&) = delete;
    CSetting& operator=(const CSetting&) = delete;

    // The executable whose folder holds the program's read-only files; the process's own
    // executable unless set before Load (tests).
    void SetExecutablePath(const QString& exePath);

    // Start-up: seeds the settings file, sets the language file, reads the members, passes
    // the video values to the engine, takes the start folder or file from the command line
    // (argv; a relative piece is taken from the working folder), runs the association check
    // when nothing is to be opened, reads the saved password and the hidden status items.
    void Load(const QStringList& arguments);
    // The association check Load runs (the program sets the prompt; none by default, so a
    // settings object loaded on its own asks nothing).
    void SetStartupCheck(std::function<void()> check) { m_startupCheck = std::move(check); }

    // Files and folders.
    QString GetSettingsFilePath() const;  // creates its folder
    QString GetMapTypeIniPath() const;
    QString GetExePath() const { return m_exePath; }
    QString GetAppPath() const { return m_appFolder; }  // the read-only data folder
    QString GetThemePath() const { return m_appFolder + QStringLiteral("Theme/"); }
    QString GetPasswordFilePath() const;

    // [MAP]
    int GetMapInterval() const { return m_mapInterval; }
    int GetMapType() const { return m_mapType; }
    int IsFixGps() const { return m_fixGps; }
    int IsTrackGps() const { return m_trackGps; }
    bool SetMapParam(int type, int trackGps, int fixGps);
    void GetMapParam(int* type, QString* page, QString* longitude, QString* latitude,
                     int* zoom) const;
    bool SaveMapCenter(const QString& longitude, const QString& latitude);
    // The centre written as "%.07f" with a decimal point whatever the locale.
    bool SaveMapCenter(double longitude, double latitude);

    // [VIDEO] members
    int IsRgb16() const { return m_rgb16; }
    int IsWatermark() const { return m_watermark; }
    bool SetWatermark(int on);
    const OsdItem& GetOsdItem(int index) const;
    bool SetIoAlarmOsd(int shown);
    bool SetAccOsd(int shown);
    bool SetDriverOsd(int shown);
    bool SetLicenseNumOsd(int shown);
    bool SetIoAlarmOsdPos(int left, int top, int position);
    bool SetAccOsdPos(int left, int top, int position);
    bool SetDriverOsdPos(int left, int top, int position);
    bool SetLicenseNumOsdPos(int left, int top, int position);
    int GetFilmMode() const { return m_filmMode; }
    bool SetFilmMode(int mode);
    int GetWndNum() const { return m_wndNum; }
    bool SetWndNum(int count);
    // [VIDEO] read on each call
    int IsShowMap() const;
    bool SetShowMap(int on);
    int IsShowCurve() const;
    bool SetShowCurve(int on);
    int IsShowBar() const;
    bool SetShowBar(int on);
    int IsShowAlarmType() const;
    int IsLoopPlay() const;
    bool SetLoopPlay(int on);
    int GetMinPlayRate() const;
    bool SetMinPlayRate(int rate);
    int IsShowTimeChannel() const;
    int IsShowParamSetting() const;
    int IsShowMenuParamSetting() const;
    // The engine's copies of the two video values (results ignored).
    void ApplyDDrawParam() const;
    void ApplyVideoParam() const;

    // [CONFIG]
    // The folder; with `create` it is made when missing, and when it cannot be made the
    // default folder is used (kept in memory only).
    QString GetOutputPath(bool create);
    QString GetGpsDataPath(bool create);
    bool SetOutputPath(const QString& folder);
    bool SetGpsDataPath(const QString& folder);
    bool SetLastFolder(const QString& folder);
    QString GetLastFolder() const { return m_lastFolder; }
    QString GetStartFolder() const { return m_startFolder; }
    QString GetStartFile() const { return m_startFile; }
    int IsMultiInstance() const;  // 0 or 1
    bool SetMultiInstance(int on);
    int IsShowDisk() const;  // 0 or 1

    // [LANGUAGE]
    int GetLanguageIndex() const;
    // 1 when it wrote (the number differs from the stored one), else 0.
    int SetLanguageIndex(int language);
    QString GetLanguageFilePath(int language) const;
    QString GetLanguageName() const;
    bool IsEnglish() const;
    void SelectLanguageFile(QString* path) const;
    void FillLanguageCombo(QComboBox* combo) const;

    // [SYSTEM]
    int GetAutoCheck() const { return m_autoCheck; }
    bool SetAutoCheck(int on);
    // The desktop's association of a recording extension (".grec") with this executable
    // (FileAssociation.h). SetAssociation on makes it, off takes out our own entries when the
    // extension is associated with this program; false when a file could not be written (what
    // was changed is put back).
    bool IsAssociated(const QString& extension) const;
    bool SetAssociation(const QString& extension, bool on);
    // The charset of recorder texts that are not UTF-8 (an iconv name; "GB18030" by default).
    QByteArray GetRecorderCharset() const { return m_recorderCharset; }

    // [CHEAKSTAT], [CONVERT], [PASSWORD], [Picker], [WNDOFFEST], [APP]
    int GetCheckState(int n) const;
    bool SetCheckState(int n, int value);
    int GetTwoFrameDiffTime() const;
    int IsSavePassword() const;
    bool SetSavePassword(int on);
    int IsShowPicker() const;
    bool SetShowPicker(int on);
    int IsHidePicker() const;
    int GetWndOffset(int index) const;  // 0 left, 1 right, 2 top, 3 bottom
    QString GetAppTitle() const;

    // MapType.ini
    int GetMapTypeCount() const;
    int GetMapTypeValue(int n) const;
    QString GetMapTypeCaption(int n, int language) const;
    int IsSeekGraphs() const;

    // Hidden status items ([STATUS] SHIELD): read at Load, written at shut-down.
    bool IsStatusItemHidden(int id) const;
    void HideStatusItem(int id);
    void ShowStatusItem(int id);
    const std::set<int>& GetHiddenStatusItems() const { return m_hiddenStatusItems; }
    void LoadHiddenStatusItems();
    bool WriteHiddenStatusItems();

    // The saved recording password: one entry at most, kept obscured in authz.dat with the
    // key of [PASSWORD] KEY. Not a protection: anyone who can read both files has it.
    void ReadPasswordFile();
    bool WritePasswordFile();
    // The entry becomes the one saved password. An entry without a terminator in its first
    // 40 bytes is refused; byte 39 is always 0 in what is kept. `order` is kept for callers
    // (the list is replaced before or after the file is written; the result is the same).
    bool AddPassword(const PasswordEntry& entry, int order = 0);
    bool ClearSavedPasswords();
    bool HasSavedPassword() const { return m_hasSavedPassword != 0; }
    const PasswordEntry* GetSavedPasswords() const;
    int GetSavedPasswordCount() const { return static_cast<int>(m_savedPasswords.size()); }

    // Set when the language or the map type changed: the program starts again at exit.
    bool IsRestartRequested() const { return m_restart; }
    void SetRestartRequested(bool on) { m_restart = on; }
    // Set when the program closes to hand a folder to the older player.
    bool IsClosingForOldPlayer() const { return m_closingForOldPlayer; }
    void SetClosingForOldPlayer(bool on) { m_closingForOldPlayer = on; }

private:
    int ReadInt(const char* section, const char* key, int defaultValue) const;
    QString ReadString(const char* section, const char* key, const QString& defaultValue) const;
    bool WriteInt(const char* section, const char* key, int value);
    bool WriteString(const char* section, const char* key, const QString& value);
    bool SetOsdShown(int index, const char* key, int shown);
    bool SetOsdPos(int index, const char* leftKey, const char* topKey, const char* posKey, int left,
                   int top, int position);
    QString EnsureFolder(QString* member, const QString& fallback, bool create);
    void TakeCommandLine(const QStringList& arguments);
    QByteArray PasswordKey() const;

    QString m_settingsPath;
    QString m_appFolder;
    int m_mapInterval = 1000;
    int m_mapType = 0;
    int m_fixGps = 0;
    int m_trackGps = 0;
    int m_rgb16 = 0;
    int m_watermark = 0;
    QString m_outputPath;
    QString m_gpsDataPath;
    OsdItem m_osd[4];
    QString m_lastFolder;
    QString m_startFolder;
    QString m_startFile;
    std::function<void()> m_startupCheck;
    int m_autoCheck = 0;
    QString m_exePath;
    QString m_passwordFilePath;
    int m_hasSavedPassword = 0;
    PasswordEntry m_savedPassword{};
    std::vector<PasswordEntry> m_savedPasswords;
    int m_filmMode = 1;
    int m_wndNum = 2;
    bool m_restart = false;
    bool m_closingForOldPlayer = false;
    std::set<int> m_hiddenStatusItems;
    QByteArray m_recorderCharset = "GB18030";
};
