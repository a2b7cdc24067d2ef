/*
 * Loads one recording plug-in with dlopen, binds each AVFILE_* entry point by name with dlsym, and
 * wraps each in a method that returns 1 when that entry point is absent. A per-thread cancel
 * check, set with SetThreadSearchCancel, is lent to the plug-in through AVFILE_SetSearchCancel by
 * a scope object for the duration of each folder check or search and withdrawn afterwards. Load
 * always unloads first, so reloading an entity replaces its whole table, and Unload resets every
 * pointer along with freeing the library.
 */
#include "AVFileEntity.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>

#include "FileUtil.h"
#include "LogWriter.h"
#include "RecFileCopy.h"

namespace {

// Per-thread, so each searching thread carries its own check and user pointer; the plug-in is only
// told of them during a wrapped call.
thread_local AVFILE_SearchCancelCallBack t_cancelCheck = nullptr;
thread_local void* t_cancelUser = nullptr;

// Hands this thread's cancel check to the plug-in for one call and takes it back after.
class PluginCancelScope {
public:
    explicit PluginCancelScope(PFN_AVFILE_SetSearchCancel set)
        : m_set(t_cancelCheck ? set : nullptr) {
        if (m_set)
            m_set(t_cancelCheck, t_cancelUser);
    }
    ~PluginCancelScope() {
        // Runs when the wrapped call's scope ends, so the check is withdrawn on every return path.
        if (m_set)
            m_set(nullptr, nullptr);
    }
    PluginCancelScope(const PluginCancelScope&) = delete;
    PluginCancelScope& operator=(const PluginCancelScope&) = delete;

private:
    PFN_AVFILE_SetSearchCancel m_set;
};

}  // namespace

void CAVFileEntity::SetThreadSearchCancel(AVFILE_SearchCancelCallBack check, void* user) {
    t_cancelCheck = check;
    // The user pointer is dropped together with the check, so clearing the check leaves no user
    // pointer behind.
    t_cancelUser = check ? user : nullptr;
}

bool CAVFileEntity::ThreadSearchCancelled() {
    // False when this thread has no check; otherwise any nonzero answer from the check means
    // cancel.
    return t_cancelCheck && t_cancelCheck(t_cancelUser) != 0;
}

CAVFileEntity::~CAVFileEntity() {
    Unload();
}

int CAVFileEntity::Load(const char* path) {
    // Any library loaded earlier is freed first, so a failed Load leaves the entity unloaded with
    // every entry point null.
    Unload();
    m_libraryPath[0] = '\0';
    // The length must leave room for the NUL within sizeof m_libraryPath; a null path is refused
    // the same way and logged with empty text and ENAMETOOLONG.
    if (!path || std::strlen(path) >= sizeof m_libraryPath) {
        KLOG(2, "%s Load Fail lError:%d (path too long)", path ? path : "", ENAMETOOLONG);
        return 1;
    }
    std::strcpy(m_libraryPath, path);
    // The plug-in finds libraries of its own beside it through its run path ($ORIGIN).
    errno = 0;
    // RTLD_NOW resolves every symbol at load, so a plug-in with an unresolved import fails here
    // rather than at its first call; RTLD_LOCAL keeps its symbols out of the global lookup for
    // libraries loaded later.
    m_module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!m_module) {
        const int error = errno;
        const char* text = dlerror();
        KLOG(2, "%s Load Fail lError:%d (%s)", path, error, text ? text : "");
        return 1;
    }
// Expands once per name in AVFILE_EXPORT_NAMES, storing dlsym of the symbol with that same name
// into the matching field; a symbol the library lacks gives null.
#define KORVANE_BIND_ENTRY_POINT(name) \
    m_api.name = reinterpret_cast<PFN_##name>(dlsym(m_module, #name));
    AVFILE_EXPORT_NAMES(KORVANE_BIND_ENTRY_POINT)
#undef KORVANE_BIND_ENTRY_POINT
    return 0;
}

int CAVFileEntity::Unload() {
    if (m_module) {
        dlclose(m_module);
        m_module = nullptr;
    }
    // Reset after dlclose so no pointer into the unmapped library stays callable.
    m_api = EntryPoints();
    return 0;
}

int CAVFileEntity::Initialize() {
    if (m_api.AVFILE_Initialize)
        m_api.AVFILE_Initialize();
    return 0;
}

int CAVFileEntity::UnInitialize() {
    if (m_api.AVFILE_UnInitialize)
        m_api.AVFILE_UnInitialize();
    return 0;
}

int CAVFileEntity::CheckFileName(const char* path) {
    return m_api.AVFILE_CheckFileName ? m_api.AVFILE_CheckFileName(path) : 1;
}

int CAVFileEntity::CheckFolder(const char* folder, const PasswordEntry* passwords,
                               int passwordCount, int flag, TerminalInfo* terminal,
                               AVIOName* ioName) {
    if (!m_api.AVFILE_CheckFolder)
        return 1;
    // Here the check is lent only once the entry point is known to exist.
    PluginCancelScope cancel(m_api.AVFILE_SetSearchCancel);
    return m_api.AVFILE_CheckFolder(folder, passwords, passwordCount, flag, terminal, ioName);
}

int CAVFileEntity::SearchDay(const char* folder, void* user, AVFILE_SearchDayCallBack callback) {
    PluginCancelScope cancel(m_api.AVFILE_SetSearchCancel);
    return m_api.AVFILE_SearchDay ? m_api.AVFILE_SearchDay(folder, user, callback) : 1;
}

int CAVFileEntity::SearchFile(const char* folder, void* user, AVFILE_SearchFileCallBack callback) {
    PluginCancelScope cancel(m_api.AVFILE_SetSearchCancel);
    return m_api.AVFILE_SearchFile ? m_api.AVFILE_SearchFile(folder, user, callback) : 1;
}

int CAVFileEntity::SearchAlarmFile(int alarmMask, const char* folder, void* user,
                                   AVFILE_SearchFileCallBack callback) {
    // Falls back through SearchFile, which sets up its own cancel scope, so the fall-back search
    // is cancellable as well.
    if (!m_api.AVFILE_SearchAlarmFile)
        return SearchFile(folder, user, callback);
    PluginCancelScope cancel(m_api.AVFILE_SetSearchCancel);
    return m_api.AVFILE_SearchAlarmFile(alarmMask, folder, user, callback);
}

int CAVFileEntity::SearchEvent(const char* folder, void* user,
                               AVFILE_SearchEventCallBack callback) {
    PluginCancelScope cancel(m_api.AVFILE_SetSearchCancel);
    return m_api.AVFILE_SearchEvent ? m_api.AVFILE_SearchEvent(folder, user, callback) : 1;
}

int CAVFileEntity::OpenFile(const char* path, int channel, const PasswordEntry* passwords,
                            int passwordCount, int flag, AVFILE_HANDLE* handle) {
    if (!m_api.AVFILE_FEOpenFile)
        return 1;
    return m_api.AVFILE_FEOpenFile(path, channel, passwords, passwordCount, flag, handle);
}

int CAVFileEntity::CloseFile(AVFILE_HANDLE handle) {
    return m_api.AVFILE_FECloseFile ? m_api.AVFILE_FECloseFile(handle) : 1;
}

int CAVFileEntity::GetWaveFormat(AVFILE_HANDLE handle, AVWaveFormat* format, int* frameBytes,
                                 int* audioType, int* subType) {
    // Stays 1 when the entry point is missing; the log still reads the audio outputs, printing
    // whatever the caller had put in them.
    int result = 1;
    if (m_api.AVFILE_FEGetWaveFormat)
        result = m_api.AVFILE_FEGetWaveFormat(handle, format, frameBytes, audioType, subType);
    KLOG(2, "%s Returen=%d AudioEn=%d,AudioRate=%d", "CAVFileEntity::GetWaveFormat", result,
         audioType ? *audioType : 0, subType ? *subType : 0);
    return result;
}

int CAVFileEntity::GetFileInfo(AVFILE_HANDLE handle, PlayInfo* info) {
    return m_api.AVFILE_FEGetFileInfo ? m_api.AVFILE_FEGetFileInfo(handle, info) : 1;
}

int CAVFileEntity::GetIOName(AVFILE_HANDLE handle, AVIOName* ioName) {
    return m_api.AVFILE_FEGetIOName ? m_api.AVFILE_FEGetIOName(handle, ioName) : 1;
}

int CAVFileEntity::GetTerminalInfo(AVFILE_HANDLE handle, TerminalInfo* terminal) {
    return m_api.AVFILE_FEGetTerminalInfo ? m_api.AVFILE_FEGetTerminalInfo(handle, terminal) : 1;
}

int CAVFileEntity::GetVideoDecode(AVFILE_HANDLE handle, int* videoCoding) {
    if (videoCoding)
        *videoCoding = AVVIDEO_H264;
    return m_api.AVFILE_FEGetVideoDecode ? m_api.AVFILE_FEGetVideoDecode(handle, videoCoding) : 1;
}

int CAVFileEntity::SeekBegin(AVFILE_HANDLE handle) {
    return m_api.AVFILE_FESeekBegin ? m_api.AVFILE_FESeekBegin(handle) : 1;
}

int CAVFileEntity::ReadFrame(AVFILE_HANDLE handle, AVFrameRecord* frame, AVFrameRecord* request) {
    return m_api.AVFILE_FEReadFrame ? m_api.AVFILE_FEReadFrame(handle, frame, request) : 1;
}

int CAVFileEntity::SeekIFrame(AVFILE_HANDLE handle, uint32_t timeLow, uint32_t timeHigh) {
    if (!m_api.AVFILE_FESeekIFrame)
        return 1;
    return m_api.AVFILE_FESeekIFrame(handle, timeLow, timeHigh);
}

int CAVFileEntity::BackwardIFrame(AVFILE_HANDLE handle, AVFrameRecord* frame,
                                  AVFrameRecord* request) {
    if (!m_api.AVFILE_FEBackwardIFrame)
        return 1;
    return m_api.AVFILE_FEBackwardIFrame(handle, frame, request);
}

int CAVFileEntity::ForwardIFrame(AVFILE_HANDLE handle, AVFrameRecord* frame,
                                 AVFrameRecord* request) {
    if (!m_api.AVFILE_FEForwardIFrame)
        return 1;
    return m_api.AVFILE_FEForwardIFrame(handle, frame, request);
}

int CAVFileEntity::CheckWaterMark(const uint8_t* data, uint32_t length) {
    return m_api.AVFILE_CheckWaterMark ? m_api.AVFILE_CheckWaterMark(data, length) : 1;
}

int CAVFileEntity::CopyFile(const char* source, const char* destination, int failIfExists) {
    // failIfExists is narrowed to 0 or 1 before it reaches the plug-in.
    if (m_api.AVFILE_FECopyFile)
        return m_api.AVFILE_FECopyFile(source, destination, failIfExists ? 1 : 0);
    // Without the plug-in's own copy, a null or missing source is refused before the plain file
    // copy runs.
    if (!source || !FileExists(source))
        return 1;
    return CopyRecordingFile(source, destination, failIfExists);
}
