#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "AVFileApi.h"
#include "AVFileRecords.h"

class CAVFile;
class CAVFileEntity;

// The engine's recording plug-ins, keyed by their file name ("libsorvat_mp4.so"). The key
// is the plug-in name handed back from the checks and taken by every later search, open
// and copy. Checks walk the plug-ins in ascending key order (bytes compared, so case
// matters) and take the first that accepts.
//
// Discovery and unloading run while nothing else uses the engine; in between the map is
// only read, so checks, searches and opens may come from several threads.
class CAVFileMgr {
public:
    // Room for a key, NUL included: the callers' plug-in name block. A plug-in whose file
    // name does not fit is not registered.
    static constexpr size_t kKeySize = 48;

    // The engine's manager, created empty on first use.
    static CAVFileMgr* GetInstance();
    // Destroys the manager (every plug-in uninitialised and unloaded); the next use makes
    // a fresh one.
    static void ReleaseInstance();

    CAVFileMgr() = default;
    virtual ~CAVFileMgr();
    CAVFileMgr(const CAVFileMgr&) = delete;
    CAVFileMgr& operator=(const CAVFileMgr&) = delete;

    // Loads the plug-ins of "plugin/avfile_*/libsorvat_*.so" beside the engine's own
    // module. Only the first call does anything; returns the number registered.
    int LoadPlugins();
    // The same below `base` (a folder holding "plugin/").
    int LoadPlugins(const std::string& base);

    // 0 and the accepting plug-in's key copied into `key` (kKeySize bytes); 1 none.
    int CheckFileName(const char* path, char* key);
    // 0 or 3 from the first plug-in that gives either (key copied), else 1.
    int CheckFolder(const char* folder, const PasswordEntry* passwords, int passwordCount, int flag,
                    char* key, TerminalInfo* terminal, AVIOName* ioName);
    // With a key: that plug-in's open; a key that names none returns null and leaves
    // *result alone. Without: every plug-in in key order until one opens the file (*result
    // its code); a 2 (password needed) ends the trial. *result receives the last code.
    std::unique_ptr<CAVFile> OpenFile(const char* key, const char* path, int channel,
                                      const PasswordEntry* passwords, int passwordCount, int flag,
                                      int* result);

    // 1 when no plug-in has the key, else the plug-in's result.
    int SearchDay(const char* folder, const char* key, void* user,
                  AVFILE_SearchDayCallBack callback);
    int SearchFile(const char* folder, const char* key, void* user,
                   AVFILE_SearchFileCallBack callback);
    int SearchAlarmFile(int alarmMask, const char* folder, const char* key, void* user,
                        AVFILE_SearchFileCallBack callback);
    int SearchEvent(const char* folder, const char* key, void* user,
                    AVFILE_SearchEventCallBack callback);
    int CopyFile(const char* key, const char* source, const char* destination, int failIfExists);

    // The plug-in of a key, null when none.
    CAVFileEntity* Find(const char* key);
    int Count() const { return static_cast<int>(m_plugins.size()); }

private:
    void LoadFolder(const std::string& folder);

    std::map<std::string, std::unique_ptr<CAVFileEntity>> m_plugins;
    std::mutex m_loadLock;
    bool m_loaded = false;
};
