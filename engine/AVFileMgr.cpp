/*
 * Keeps the process-wide registry of recording plug-ins: a lazily created singleton guarded by a
 * mutex, a one-time discovery that loads and initialises each plug-in found below the plugin
 * folder, and lookups that route checks, opens, searches and copies to a plug-in by key. Checks
 * and key-less opens try the plug-ins in map order and report the first that accepts, copying its
 * key out for later calls. Allocation failures become null or 1, so no exception reaches callers;
 * a plug-in that fails to load is skipped.
 */
#include "AVFileMgr.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "AVFile.h"
#include "AVFileEntity.h"
#include "DirList.h"
#include "LogWriter.h"
#include "PathUtil.h"

namespace {

// Guards only creation and release of g_instance; calls on the manager itself do not take it.
std::mutex g_instanceLock;
std::unique_ptr<CAVFileMgr> g_instance;

// An address inside the engine's own module, to find the folder it was loaded from.
const char kModuleAnchor = 0;

// A new object, or null when memory is short (nothing may throw towards the callers).
template <typename T, typename... Args>
std::unique_ptr<T> TryMake(Args&&... args) {
    try {
        return std::make_unique<T>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CopyKey(char* key, const std::string& name) {
    // Copies name.size()+1 bytes, NUL included; LoadFolder registers only names shorter than
    // kKeySize, so a 47-character name fills all 48 bytes.
    if (key)
        std::memcpy(key, name.c_str(), name.size() + 1);  // fits: checked at discovery
}

}  // namespace

CAVFileMgr* CAVFileMgr::GetInstance() {
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_instance)
        g_instance = TryMake<CAVFileMgr>();
    return g_instance.get();
}

void CAVFileMgr::ReleaseInstance() {
    std::unique_ptr<CAVFileMgr> old;
    {
        std::lock_guard<std::mutex> guard(g_instanceLock);
        // The manager is moved out under the lock and destroyed when old leaves scope, after the
        // lock is released, so plug-in uninitialisation runs without holding g_instanceLock.
        old = std::move(g_instance);
    }
}

CAVFileMgr::~CAVFileMgr() {
    for (auto& entry : m_plugins) {
        // Each plug-in is uninitialised before its library is unloaded, the reverse of Load then
        // Initialize in LoadFolder.
        entry.second->UnInitialize();
        entry.second->Unload();
    }
    m_plugins.clear();
}

int CAVFileMgr::LoadPlugins() {
    return LoadPlugins(GetModuleFolder(&kModuleAnchor));
}

int CAVFileMgr::LoadPlugins(const std::string& base) {
    std::lock_guard<std::mutex> guard(m_loadLock);
    if (m_loaded)
        return Count();
    // Set before scanning, so any later call, even after a discovery that found nothing or with
    // another base, only returns the count.
    m_loaded = true;
    const std::string pluginFolder = PathJoin(base, "plugin/");
    std::vector<DirEntry> folders;
    // Only entries matching avfile_* that are folders are searched, one level deep.
    ListDirectory(pluginFolder, "avfile_*", &folders);
    for (const DirEntry& folder : folders) {
        if (folder.isFolder)
            LoadFolder(pluginFolder + folder.name + "/");
    }
    return Count();
}

void CAVFileMgr::LoadFolder(const std::string& folder) {
    std::vector<DirEntry> files;
    ListDirectory(folder, "libsorvat_*.so", &files);
    for (const DirEntry& file : files) {
        if (file.isFolder)
            continue;
        const std::string path = folder + file.name;
        if (file.name.size() >= kKeySize) {
            KLOG(2, "%s skipped: its name is longer than %d characters", path.c_str(),
                 static_cast<int>(kKeySize) - 1);
            continue;
        }
        // A name already registered from another folder would never be reached: it is not
        // loaded at all.
        if (m_plugins.count(file.name)) {
            KLOG(2, "%s skipped: %s is already loaded", path.c_str(), file.name.c_str());
            continue;
        }
        auto entity = TryMake<CAVFileEntity>();
        // A plug-in whose library fails to open is skipped here; Load has already logged why.
        if (!entity || entity->Load(path.c_str()) != 0)
            continue;
        // Initialize always returns 0, so every plug-in that loaded is registered.
        entity->Initialize();
        m_plugins.emplace(file.name, std::move(entity));
    }
}

CAVFileEntity* CAVFileMgr::Find(const char* key) {
    if (!key)
        return nullptr;
    // std::map compares bytes, so the key must match the file name exactly, case included.
    auto it = m_plugins.find(key);
    return it == m_plugins.end() ? nullptr : it->second.get();
}

int CAVFileMgr::CheckFileName(const char* path, char* key) {
    for (auto& entry : m_plugins) {
        if (entry.second->CheckFileName(path) == AVFILE_OK) {
            CopyKey(key, entry.first);
            return 0;
        }
    }
    return 1;
}

int CAVFileMgr::CheckFolder(const char* folder, const PasswordEntry* passwords, int passwordCount,
                            int flag, char* key, TerminalInfo* terminal, AVIOName* ioName) {
    for (auto& entry : m_plugins) {
        // Cancellation is checked between plug-ins, on top of the check each plug-in receives
        // inside its CheckFolder call.
        if (CAVFileEntity::ThreadSearchCancelled())
            return 1;
        int result =
            entry.second->CheckFolder(folder, passwords, passwordCount, flag, terminal, ioName);
        // AVFILE_FOLDER_OLD counts as acceptance like AVFILE_OK and is returned unchanged; any
        // other code moves on to the next plug-in.
        if (result == AVFILE_OK || result == AVFILE_FOLDER_OLD) {
            CopyKey(key, entry.first);
            return result;
        }
    }
    return 1;
}

std::unique_ptr<CAVFile> CAVFileMgr::OpenFile(const char* key, const char* path, int channel,
                                              const PasswordEntry* passwords, int passwordCount,
                                              int flag, int* result) {
    // Lets the loop read each plug-in's code even when the caller passed no result.
    int ignored = 1;
    if (!result)
        result = &ignored;
    auto tryOpen = [&](CAVFileEntity* plugin) -> std::unique_ptr<CAVFile> {
        AVFILE_HANDLE handle = nullptr;
        *result = plugin->OpenFile(path, channel, passwords, passwordCount, flag, &handle);
        if (*result != AVFILE_OK)
            return nullptr;
        auto file = TryMake<CAVFile>(handle, plugin);
        if (!file) {
            // Nobody could close the handle later.
            plugin->CloseFile(handle);
            *result = 1;
        }
        return file;
    };
    if (key) {
        CAVFileEntity* plugin = Find(key);
        return plugin ? tryOpen(plugin) : nullptr;
    }
    for (auto& entry : m_plugins) {
        auto file = tryOpen(entry.second.get());
        // A password demand stops the trial at that plug-in, returning null with *result holding
        // the password code rather than a later plug-in's answer.
        if (file || *result == AVFILE_NEED_PASSWORD)
            return file;
    }
    // Every plug-in refused, so *result holds the last one's code; with no plug-ins registered it
    // keeps the caller's value.
    return nullptr;
}

int CAVFileMgr::SearchDay(const char* folder, const char* key, void* user,
                          AVFILE_SearchDayCallBack callback) {
    // Find gives null for a null or unknown key, so this and the following forwards return 1
    // without calling any plug-in.
    CAVFileEntity* plugin = Find(key);
    return plugin ? plugin->SearchDay(folder, user, callback) : 1;
}

int CAVFileMgr::SearchFile(const char* folder, const char* key, void* user,
                           AVFILE_SearchFileCallBack callback) {
    CAVFileEntity* plugin = Find(key);
    if (!plugin) {
        KLOG(2, "CAVFileMgr::SearchFile  ---- 2");
        return 1;
    }
    KLOG(2, "CAVFileMgr::SearchFile --- 1 %s", key);
    return plugin->SearchFile(folder, user, callback);
}

int CAVFileMgr::SearchAlarmFile(int alarmMask, const char* folder, const char* key, void* user,
                                AVFILE_SearchFileCallBack callback) {
    CAVFileEntity* plugin = Find(key);
    return plugin ? plugin->SearchAlarmFile(alarmMask, folder, user, callback) : 1;
}

int CAVFileMgr::SearchEvent(const char* folder, const char* key, void* user,
                            AVFILE_SearchEventCallBack callback) {
    CAVFileEntity* plugin = Find(key);
    return plugin ? plugin->SearchEvent(folder, user, callback) : 1;
}

int CAVFileMgr::CopyFile(const char* key, const char* source, const char* destination,
                         int failIfExists) {
    CAVFileEntity* plugin = Find(key);
    return plugin ? plugin->CopyFile(source, destination, failIfExists) : 1;
}
