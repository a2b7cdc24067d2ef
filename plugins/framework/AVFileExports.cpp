// The AVFILE_* exports of a recording plug-in.
//
// This file is compiled into every plug-in module (korvane_add_plugin adds it), because the
// framework's static library is linked with its symbols kept private. To add a plug-in:
//   1. write its recording class, a CRecFile subclass (Open, Close, SeekBegin, ReadFrame,
//      SeekIFrame, BackwardIFrame, ForwardIFrame);
//   2. write its search class, a CRecSearch subclass whose OpenFile creates and opens the
//      recording class, and override the Export* operations where its searches differ;
//   3. define CreatePluginRecSearch() (PluginFactory.h) to return a new search object;
//   4. add `korvane_add_plugin(<fmt> SOURCES ...)` to its CMakeLists.txt, with the options
//      VIDEO_DECODE (exports AVFILE_FEGetVideoDecode), NO_COPY_FILE (no AVFILE_FECopyFile)
//      and NO_WATERMARK (AVFILE_CheckWaterMark always answers 1) as the format needs.
// Every export catches what its callee throws: nothing crosses the library boundary.

#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "AVFileApi.h"
#include "LogWriter.h"
#include "PluginFactory.h"
#include "RecFile.h"
#include "RecFileCopy.h"
#include "RecSearch.h"
#include "SearchCancel.h"
#include "WaterMark.h"

#ifndef KORVANE_PLUGIN_NAME
#error "KORVANE_PLUGIN_NAME must name the plug-in module"
#endif

// Default visibility puts each export's plain C name into the module's symbol table, where the
// engine finds it with dlsym even though the linked framework library keeps its own symbols
// private.
#define AVFILE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The search object is made by CreatePluginRecSearch on the first export that needs it, once per
// module even when first calls run concurrently, and it lives until the module's static objects
// are destroyed. If the factory returns null, every export that needs the object answers 1.
CRecSearch* Search() {
    static std::unique_ptr<CRecSearch> search(CreatePluginRecSearch());
    return search.get();
}

// A handle is the CRecFile pointer that AVFILE_FEOpenFile handed out, cast back without any check;
// the callers turn away only null.
CRecFile* FromHandle(AVFILE_HANDLE handle) {
    return static_cast<CRecFile*>(handle);
}

// Returns what the body returns. A thrown std::bad_alloc or any other exception is logged at level
// 2 under the module's name and becomes 1.
template <typename F>
int Guarded(F&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        CLogWriter::GetInstance()->Write(2, "%s: out of memory", KORVANE_PLUGIN_NAME);
    } catch (...) {
        CLogWriter::GetInstance()->Write(2, "%s: unexpected failure", KORVANE_PLUGIN_NAME);
    }
    return 1;
}

// A reader's code as the contract lets it out: 0, 1, or 2 where `passwordAllowed`.
int ContractResult(int result, bool passwordAllowed = false) {
    if (result == AVFILE_OK || (passwordAllowed && result == AVFILE_NEED_PASSWORD))
        return result;
    return AVFILE_FAIL;
}

// A read or step that failed delivers nothing.
int Delivered(int result, AVFrameRecord* frame, AVFrameRecord* request) {
    if (result == AVFILE_OK)
        return result;
    frame->length = 0;
    if (request)
        request->length = 0;
    return AVFILE_FAIL;
}

// Runs when the module is loaded, before any export, so every log line the plug-in writes carries
// its module name.
__attribute__((constructor)) void OnLibraryLoad() {
    CLogWriter::GetInstance()->SetModuleName(KORVANE_PLUGIN_NAME);
}

// Runs at unload and releases the log writer instance.
__attribute__((destructor)) void OnLibraryUnload() {
    CLogWriter::ReleaseInstance();
}

}  // namespace

AVFILE_EXPORT int AVFILE_Initialize() {
    return 0;
}

AVFILE_EXPORT int AVFILE_UnInitialize() {
    return 0;
}

AVFILE_EXPORT int AVFILE_CheckFileName(const char* path) {
    return Guarded([&] {
        CRecSearch* search = Search();
        // Answers 0 only when there is a search object and a path and the search accepts the path;
        // otherwise it answers 1.
        return search && path && search->CheckFileName(path) ? 0 : 1;
    });
}

AVFILE_EXPORT int AVFILE_CheckFolder(const char* folder, const PasswordEntry* passwords,
                                     int passwordCount, int flag, TerminalInfo* terminal,
                                     AVIOName* ioName) {
    return Guarded([&] {
        CRecSearch* search = Search();
        if (!search || !folder)
            return 1;
        // The search works on the folder as WithFinalSeparator returns it, held in base so the
        // pointer stays valid for the whole call.
        std::string base = WithFinalSeparator(folder);
        const int result = search->ExportCheckFolder(base.c_str(), passwords, passwordCount, flag,
                                                     terminal, ioName);
        // A 3 goes out as it is; everything else passes through ContractResult with 2 allowed, so
        // 0 and 2 stay and, for example, 4 becomes 1.
        return result == AVFILE_FOLDER_OLD ? result : ContractResult(result, true);
    });
}

AVFILE_EXPORT int AVFILE_SearchDay(const char* folder, void* user,
                                   AVFILE_SearchDayCallBack callback) {
    return Guarded([&] {
        CRecSearch* search = Search();
        if (!search || !folder)
            return 1;
        std::string base = WithFinalSeparator(folder);
        return search->ExportSearchDay(base.c_str(), user, callback);
    });
}

AVFILE_EXPORT int AVFILE_SearchFile(const char* folder, void* user,
                                    AVFILE_SearchFileCallBack callback) {
    return Guarded([&] {
        CRecSearch* search = Search();
        if (!search || !folder)
            return 1;
        std::string base = WithFinalSeparator(folder);
        return search->ExportSearchFile(base.c_str(), user, callback);
    });
}

AVFILE_EXPORT int AVFILE_SearchEvent(const char* folder, void* user,
                                     AVFILE_SearchEventCallBack callback) {
    return Guarded([&] {
        CRecSearch* search = Search();
        if (!search || !folder)
            return 1;
        std::string base = WithFinalSeparator(folder);
        return search->ExportSearchEvent(base.c_str(), user, callback);
    });
}

AVFILE_EXPORT int AVFILE_FEOpenFile(const char* path, int channel, const PasswordEntry* passwords,
                                    int passwordCount, int flag, AVFILE_HANDLE* handle) {
    return Guarded([&] {
        CRecSearch* search = Search();
        if (!search || !path || !handle)
            return 1;
        // Starts at 1 so that an OpenFile which returns null without setting the error still
        // reports failure.
        int error = 1;
        CRecFile* file = search->OpenFile(path, channel, passwords, passwordCount, flag, &error);
        if (!file)
            return error == AVFILE_NEED_PASSWORD ? error : AVFILE_FAIL;
        *handle = file;
        return 0;
    });
}

AVFILE_EXPORT int AVFILE_FECloseFile(AVFILE_HANDLE handle) {
    CRecFile* file = FromHandle(handle);
    if (!file)
        return 1;
    // Close's result and any exception it throws are set aside, so the object is deleted and 0
    // returned even when closing fails. The handle must not be used after this.
    Guarded([&] { return file->Close(); });
    delete file;
    return 0;
}

AVFILE_EXPORT int AVFILE_FEGetWaveFormat(AVFILE_HANDLE handle, AVWaveFormat* format,
                                         int* frameBytes, int* audioType, int* subType) {
    CRecFile* file = FromHandle(handle);
    if (!file)
        return 1;
    // The information getters' results go out as the reader returns them, not through
    // ContractResult.
    return Guarded([&] { return file->GetWaveFormat(format, frameBytes, audioType, subType); });
}

AVFILE_EXPORT int AVFILE_FEGetFileInfo(AVFILE_HANDLE handle, PlayInfo* info) {
    CRecFile* file = FromHandle(handle);
    if (!file)
        return 1;
    return Guarded([&] { return file->GetFileInfo(info); });
}

AVFILE_EXPORT int AVFILE_FEGetIOName(AVFILE_HANDLE handle, AVIOName* ioName) {
    CRecFile* file = FromHandle(handle);
    if (!file)
        return 1;
    return Guarded([&] { return file->GetIOName(ioName); });
}

AVFILE_EXPORT int AVFILE_FEGetTerminalInfo(AVFILE_HANDLE handle, TerminalInfo* terminal) {
    CRecFile* file = FromHandle(handle);
    if (!file)
        return 1;
    return Guarded([&] { return file->GetTerminalInfo(terminal); });
}

#ifdef AVFILE_WITH_VIDEO_DECODE
AVFILE_EXPORT int AVFILE_FEGetVideoDecode(AVFILE_HANDLE handle, int* videoCoding) {
    CRecFile* file = FromHandle(handle);
    if (!file)
        return 1;
    return Guarded([&] { return file->GetVideoDecode(videoCoding); });
}
#endif

AVFILE_EXPORT int AVFILE_FESeekBegin(AVFILE_HANDLE handle) {
    CRecFile* file = FromHandle(handle);
    if (!file)
        return 1;
    // SeekBegin's result is cut down to 0 or 1.
    return Guarded([&] { return ContractResult(file->SeekBegin()); });
}

AVFILE_EXPORT int AVFILE_FEReadFrame(AVFILE_HANDLE handle, AVFrameRecord* frame,
                                     AVFrameRecord* request) {
    CRecFile* file = FromHandle(handle);
    // Without a frame record nothing is called. The request record may be null and is passed on as
    // it is.
    if (!file || !frame)
        return 1;
    return Guarded([&] { return Delivered(file->ReadFrame(frame, request), frame, request); });
}

AVFILE_EXPORT int AVFILE_FESeekIFrame(AVFILE_HANDLE handle, uint32_t timeLow, uint32_t timeHigh) {
    CRecFile* file = FromHandle(handle);
    if (!file)
        return 1;
    // The two 32-bit halves of the time go to the reader unchanged, with a third argument of 0.
    return Guarded([&] { return ContractResult(file->SeekIFrame(timeLow, timeHigh, 0)); });
}

AVFILE_EXPORT int AVFILE_FEBackwardIFrame(AVFILE_HANDLE handle, AVFrameRecord* frame,
                                          AVFrameRecord* request) {
    CRecFile* file = FromHandle(handle);
    if (!file || !frame)
        return 1;
    // Under the contract in AVFileApi.h this step delivers the next key frame, and ForwardIFrame
    // the previous one. A failed step comes back as 1 with empty records.
    return Guarded([&] { return Delivered(file->BackwardIFrame(frame, request), frame, request); });
}

AVFILE_EXPORT int AVFILE_FEForwardIFrame(AVFILE_HANDLE handle, AVFrameRecord* frame,
                                         AVFrameRecord* request) {
    CRecFile* file = FromHandle(handle);
    if (!file || !frame)
        return 1;
    return Guarded([&] { return Delivered(file->ForwardIFrame(frame, request), frame, request); });
}

AVFILE_EXPORT int AVFILE_CheckWaterMark(const uint8_t* data, uint32_t length) {
#ifdef AVFILE_WATERMARK_NEVER
    (void)data;
    (void)length;
    return 1;
#else
    // Not wrapped in Guarded: the result is whatever CheckRecorderWaterMark returns.
    return CheckRecorderWaterMark(data, length);
#endif
}

#ifndef AVFILE_WITHOUT_COPY_FILE
AVFILE_EXPORT int AVFILE_FECopyFile(const char* source, const char* destination, int failIfExists) {
    // Only the low byte of failIfExists counts, so 0x100 reaches the copy as 0.
    return Guarded([&] { return CopyRecordingFile(source, destination, failIfExists & 0xFF); });
}
#endif

AVFILE_EXPORT int AVFILE_SetSearchCancel(AVFILE_SearchCancelCallBack check, void* user) {
    // Always answers 0. The check applies to searches on the calling thread, and a null check
    // clears it.
    SetSearchCancel(check, user);
    return 0;
}

// Each export must keep the exact type the engine binds it with.
#define AVFILE_CHECK_TYPE(name) static_assert(std::is_same_v<decltype(&name), PFN_##name>);
// AVFILE_SearchAlarmFile is not defined here and so is not checked. The two optional exports are
// checked under the same conditions that define them.
AVFILE_CHECK_TYPE(AVFILE_Initialize)
AVFILE_CHECK_TYPE(AVFILE_UnInitialize)
AVFILE_CHECK_TYPE(AVFILE_CheckFileName)
AVFILE_CHECK_TYPE(AVFILE_CheckFolder)
AVFILE_CHECK_TYPE(AVFILE_SearchDay)
AVFILE_CHECK_TYPE(AVFILE_SearchFile)
AVFILE_CHECK_TYPE(AVFILE_SearchEvent)
AVFILE_CHECK_TYPE(AVFILE_FEOpenFile)
AVFILE_CHECK_TYPE(AVFILE_FECloseFile)
AVFILE_CHECK_TYPE(AVFILE_FEGetWaveFormat)
AVFILE_CHECK_TYPE(AVFILE_FEGetFileInfo)
AVFILE_CHECK_TYPE(AVFILE_FEGetIOName)
AVFILE_CHECK_TYPE(AVFILE_FEGetTerminalInfo)
AVFILE_CHECK_TYPE(AVFILE_FESeekBegin)
AVFILE_CHECK_TYPE(AVFILE_FEReadFrame)
AVFILE_CHECK_TYPE(AVFILE_FESeekIFrame)
AVFILE_CHECK_TYPE(AVFILE_FEBackwardIFrame)
AVFILE_CHECK_TYPE(AVFILE_FEForwardIFrame)
AVFILE_CHECK_TYPE(AVFILE_CheckWaterMark)
AVFILE_CHECK_TYPE(AVFILE_SetSearchCancel)
#ifdef AVFILE_WITH_VIDEO_DECODE
AVFILE_CHECK_TYPE(AVFILE_FEGetVideoDecode)
#endif
#ifndef AVFILE_WITHOUT_COPY_FILE
AVFILE_CHECK_TYPE(AVFILE_FECopyFile)
#endif
