// A recording plug-in for the plug-in manager's tests, built in two variants: the full one
// exports every AVFILE_* function, the partial one (TEST_PLUGIN_PARTIAL) lacks several.
//
// Each copy takes its results from "<its own path>.script" (or the file named by
// KORVANE_TEST_PLUGIN_SCRIPT), lines "AVFILE_Name=value", read on every call, and appends
// every call to the file named by KORVANE_TEST_PLUGIN_LOG, one line each: "<its own path>
// <function> <arguments>".
//
// A script line "password=<text>" makes its recordings want that password: the open logs
// the password table it got ("AVFILE_FEOpenFile.table <count> <entry>|<entry>|...") and
// succeeds when an entry holds the text, else answers 2.
//
// A script line "reader=<path of a real plug-in>" makes the copy a guard in front of that
// plug-in: every call it has not answered itself goes on to the reader (loaded and initialised
// at its first use), so its recordings play as the reader's do, behind the password above. A
// line "folder=<path>" makes the copy own only the folders and files under that path: it
// answers 1 for every other one without asking anybody.

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "AVFileApi.h"

#define TEST_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const char kAnchor = 0;

std::string OwnPath() {
    Dl_info info{};
    if (dladdr(&kAnchor, &info) && info.dli_fname)
        return info.dli_fname;
    return std::string();
}

std::string ScriptPath() {
    const char* path = std::getenv("KORVANE_TEST_PLUGIN_SCRIPT");
    if (path && *path)
        return path;
    return OwnPath() + ".script";
}

// The last value of `name` in the script, without its line end; false when it has none.
bool ScriptValue(const char* name, std::string* value) {
    FILE* f = std::fopen(ScriptPath().c_str(), "r");
    if (!f)
        return false;
    char line[256];
    bool found = false;
    const size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, name, length) == 0 && line[length] == '=') {
            *value = line + length + 1;
            while (!value->empty() && (value->back() == '\n' || value->back() == '\r'))
                value->pop_back();
            found = true;
        }
    }
    std::fclose(f);
    return found;
}

int Result(const char* name, int fallback) {
    std::string value;
    return ScriptValue(name, &value) ? std::atoi(value.c_str()) : fallback;
}

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
    const char* path = std::getenv("KORVANE_TEST_PLUGIN_LOG");
    if (!path || !*path)
        return;
    FILE* f = std::fopen(path, "a");
    if (!f)
        return;
    std::fprintf(f, "%s ", OwnPath().c_str());
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    std::fputc('\n', f);
    std::fclose(f);
}

// The readers loaded so far, by path (a null module: it could not be loaded).
std::mutex g_readerLock;
std::map<std::string, void*> g_readers;

// The reader the script names, loaded and initialised at its first use; null for none.
void* Reader() {
    std::string path;
    if (!ScriptValue("reader", &path) || path.empty())
        return nullptr;
    std::lock_guard<std::mutex> guard(g_readerLock);
    auto it = g_readers.find(path);
    if (it != g_readers.end())
        return it->second;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    g_readers[path] = module;
    if (module) {
        if (auto* start = reinterpret_cast<int (*)()>(dlsym(module, "AVFILE_Initialize")))
            start();
    }
    return module;
}

// The reader's function of the same name and type as `own`; null without a reader or when
// the reader lacks it.
template <typename F>
F* ReaderFunction(F*, const char* name) {
    void* module = Reader();
    return module ? reinterpret_cast<F*>(dlsym(module, name)) : nullptr;
}

// The reader answers the call when there is one.
#define FORWARD_TO_READER(function, ...)                                 \
    do {                                                                 \
        if (auto* readerFunction = ReaderFunction(&function, #function)) \
            return readerFunction(__VA_ARGS__);                          \
    } while (0)

// False when the script limits the copy to a folder that `path` does not lie in.
bool Owns(const char* path) {
    std::string folder;
    if (!ScriptValue("folder", &folder) || folder.empty())
        return true;
    return path && std::strncmp(path, folder.c_str(), folder.size()) == 0;
}

int g_recording = 0;  // the one recording this plug-in hands out
uint8_t g_frameData[4] = {0x00, 0x00, 0x01, 0x65};

int FillFrame(const char* name, AVFrameRecord* frame, AVFrameRecord* request) {
    Log("%s %u %u %d", name, frame->length, request->length, request->type);
    int result = Result(name, 0);
    if (result == 0) {
        frame->time = 1234;
        frame->data = g_frameData;
        frame->length = sizeof g_frameData;
        frame->type = AVFRAME_VIDEO_KEY;
    }
    return result;
}

}  // namespace

#ifndef TEST_PLUGIN_PARTIAL
TEST_PLUGIN_EXPORT int AVFILE_Initialize() {
    Log("AVFILE_Initialize");
    return 0;
}

TEST_PLUGIN_EXPORT int AVFILE_UnInitialize() {
    Log("AVFILE_UnInitialize");
    std::lock_guard<std::mutex> guard(g_readerLock);
    for (auto& reader : g_readers) {
        if (!reader.second)
            continue;
        if (auto* end = reinterpret_cast<int (*)()>(dlsym(reader.second, "AVFILE_UnInitialize")))
            end();
        dlclose(reader.second);
    }
    g_readers.clear();
    return 0;
}
#endif

TEST_PLUGIN_EXPORT int AVFILE_CheckFileName(const char* path) {
    Log("AVFILE_CheckFileName %s", path);
    if (!Owns(path))
        return 1;
    FORWARD_TO_READER(AVFILE_CheckFileName, path);
    return Result("AVFILE_CheckFileName", 1);
}

TEST_PLUGIN_EXPORT int AVFILE_CheckFolder(const char* folder, const PasswordEntry* passwords,
                                          int passwordCount, int flag, TerminalInfo* terminal,
                                          AVIOName* ioName) {
    Log("AVFILE_CheckFolder %s %d %d", folder, passwordCount, flag);
    if (!Owns(folder))
        return 1;
    FORWARD_TO_READER(AVFILE_CheckFolder, folder, passwords, passwordCount, flag, terminal, ioName);
    if (terminal)
        std::snprintf(terminal->text1, sizeof terminal->text1, "%s", "probe");
    return Result("AVFILE_CheckFolder", 1);
}

TEST_PLUGIN_EXPORT int AVFILE_SearchDay(const char* folder, void* user,
                                        AVFILE_SearchDayCallBack callback) {
    Log("AVFILE_SearchDay %s %p %d", folder, user, callback != nullptr);
    FORWARD_TO_READER(AVFILE_SearchDay, folder, user, callback);
    return Result("AVFILE_SearchDay", 0);
}

TEST_PLUGIN_EXPORT int AVFILE_SearchFile(const char* folder, void* user,
                                         AVFILE_SearchFileCallBack callback) {
    Log("AVFILE_SearchFile %s %p %d", folder, user, callback != nullptr);
    FORWARD_TO_READER(AVFILE_SearchFile, folder, user, callback);
    if (callback) {
        FileGroupRecord group{};
        group.count = 1;
        callback(&group, user);
    }
    return Result("AVFILE_SearchFile", 0);
}

#ifndef TEST_PLUGIN_PARTIAL
TEST_PLUGIN_EXPORT int AVFILE_SearchAlarmFile(int mask, const char* folder, void* user,
                                              AVFILE_SearchFileCallBack callback) {
    Log("AVFILE_SearchAlarmFile %d %s %p %d", mask, folder, user, callback != nullptr);
    FORWARD_TO_READER(AVFILE_SearchAlarmFile, mask, folder, user, callback);
    return Result("AVFILE_SearchAlarmFile", 0);
}

TEST_PLUGIN_EXPORT int AVFILE_SearchEvent(const char* folder, void* user,
                                          AVFILE_SearchEventCallBack callback) {
    Log("AVFILE_SearchEvent %s %p", folder, user);
    FORWARD_TO_READER(AVFILE_SearchEvent, folder, user, callback);
    return Result("AVFILE_SearchEvent", 0);
}
#endif

// With a wanted password: 0 when an entry of the table holds it, else 2.
static int CheckPassword(const PasswordEntry* passwords, int passwordCount, int fallback) {
    std::string wanted;
    if (!ScriptValue("password", &wanted))
        return fallback;
    std::string table;
    bool match = false;
    for (int i = 0; passwords && i < passwordCount; ++i) {
        const std::string entry(passwords[i].password,
                                strnlen(passwords[i].password, sizeof passwords[i].password));
        table += (i ? "|" : "") + entry;
        match = match || entry == wanted;
    }
    Log("AVFILE_FEOpenFile.table %d %s", passwordCount, table.c_str());
    return match ? 0 : 2;
}

TEST_PLUGIN_EXPORT int AVFILE_FEOpenFile(const char* path, int channel,
                                         const PasswordEntry* passwords, int passwordCount,
                                         int flag, AVFILE_HANDLE* handle) {
    Log("AVFILE_FEOpenFile %s %d %d %d", path, channel, passwordCount, flag);
    int result = CheckPassword(passwords, passwordCount, Result("AVFILE_FEOpenFile", 1));
    std::string wanted;
    if (result == 0 || !ScriptValue("password", &wanted))
        FORWARD_TO_READER(AVFILE_FEOpenFile, path, channel, passwords, passwordCount, flag, handle);
    if (result == 0)
        *handle = &g_recording;
    return result;
}

TEST_PLUGIN_EXPORT int AVFILE_FECloseFile(AVFILE_HANDLE handle) {
    Log("AVFILE_FECloseFile %d", handle == &g_recording);
    if (handle != &g_recording)
        FORWARD_TO_READER(AVFILE_FECloseFile, handle);
    return 0;
}

#ifndef TEST_PLUGIN_PARTIAL
TEST_PLUGIN_EXPORT int AVFILE_FEGetWaveFormat(AVFILE_HANDLE handle, AVWaveFormat* format,
                                              int* frameBytes, int* audioType, int* subType) {
    Log("AVFILE_FEGetWaveFormat");
    if (handle != &g_recording)
        FORWARD_TO_READER(AVFILE_FEGetWaveFormat, handle, format, frameBytes, audioType, subType);
    std::memset(format, 0, sizeof *format);
    format->samplesPerSec = 8000;
    *frameBytes = 1280;
    *audioType = Result("audioType", 0);
    *subType = 1;
    return 0;
}
#endif

TEST_PLUGIN_EXPORT int AVFILE_FEGetFileInfo(AVFILE_HANDLE handle, PlayInfo* info) {
    Log("AVFILE_FEGetFileInfo");
    if (handle != &g_recording)
        FORWARD_TO_READER(AVFILE_FEGetFileInfo, handle, info);
    std::memset(info, 0, sizeof *info);
    info->durationMs = 60000;
    info->firstFrameTime = 5000000;
    info->lastFrameTime = 65000000;
    info->frameRate = 25;
    return 0;
}

TEST_PLUGIN_EXPORT int AVFILE_FEGetIOName(AVFILE_HANDLE handle, AVIOName* ioName) {
    if (handle != &g_recording)
        FORWARD_TO_READER(AVFILE_FEGetIOName, handle, ioName);
    std::memset(ioName, 0, sizeof *ioName);
    return 1;
}

TEST_PLUGIN_EXPORT int AVFILE_FEGetTerminalInfo(AVFILE_HANDLE handle, TerminalInfo* terminal) {
    if (handle != &g_recording)
        FORWARD_TO_READER(AVFILE_FEGetTerminalInfo, handle, terminal);
    std::memset(terminal, 0, sizeof *terminal);
    terminal->waterMark = static_cast<uint8_t>(Result("waterMark", 1));
    return 1;  // not marked valid: the flag still counts
}

#ifndef TEST_PLUGIN_PARTIAL
TEST_PLUGIN_EXPORT int AVFILE_FEGetVideoDecode(AVFILE_HANDLE handle, int* coding) {
    if (handle != &g_recording)
        FORWARD_TO_READER(AVFILE_FEGetVideoDecode, handle, coding);
    *coding = Result("videoCoding", AVVIDEO_HEVC);
    return 0;
}

TEST_PLUGIN_EXPORT int AVFILE_FESeekBegin(AVFILE_HANDLE handle) {
    Log("AVFILE_FESeekBegin");
    if (handle != &g_recording)
        FORWARD_TO_READER(AVFILE_FESeekBegin, handle);
    return 0;
}
#endif

TEST_PLUGIN_EXPORT int AVFILE_FEReadFrame(AVFILE_HANDLE handle, AVFrameRecord* frame,
                                          AVFrameRecord* request) {
    if (handle != &g_recording)
        FORWARD_TO_READER(AVFILE_FEReadFrame, handle, frame, request);
    return FillFrame("AVFILE_FEReadFrame", frame, request);
}

TEST_PLUGIN_EXPORT int AVFILE_FESeekIFrame(AVFILE_HANDLE handle, uint32_t timeLow,
                                           uint32_t timeHigh) {
    Log("AVFILE_FESeekIFrame %u %u", timeLow, timeHigh);
    if (handle != &g_recording)
        FORWARD_TO_READER(AVFILE_FESeekIFrame, handle, timeLow, timeHigh);
    return Result("AVFILE_FESeekIFrame", 0);
}

TEST_PLUGIN_EXPORT int AVFILE_FEBackwardIFrame(AVFILE_HANDLE handle, AVFrameRecord* frame,
                                               AVFrameRecord* request) {
    if (handle != &g_recording)
        FORWARD_TO_READER(AVFILE_FEBackwardIFrame, handle, frame, request);
    return FillFrame("AVFILE_FEBackwardIFrame", frame, request);
}

TEST_PLUGIN_EXPORT int AVFILE_FEForwardIFrame(AVFILE_HANDLE handle, AVFrameRecord* frame,
                                              AVFrameRecord* request) {
    if (handle != &g_recording)
        FORWARD_TO_READER(AVFILE_FEForwardIFrame, handle, frame, request);
    return FillFrame("AVFILE_FEForwardIFrame", frame, request);
}

#ifndef TEST_PLUGIN_PARTIAL
TEST_PLUGIN_EXPORT int AVFILE_CheckWaterMark(const uint8_t* data, uint32_t length) {
    Log("AVFILE_CheckWaterMark %u", length);
    FORWARD_TO_READER(AVFILE_CheckWaterMark, data, length);
    return Result("AVFILE_CheckWaterMark", 1);
}

TEST_PLUGIN_EXPORT int AVFILE_FECopyFile(const char* source, const char* destination,
                                         int failIfExists) {
    Log("AVFILE_FECopyFile %s %s %d", source, destination, failIfExists);
    FORWARD_TO_READER(AVFILE_FECopyFile, source, destination, failIfExists);
    return Result("AVFILE_FECopyFile", 0);
}
#endif
