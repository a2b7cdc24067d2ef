// The exported GpsDataExport_* functions: a table of non-zero 32-bit handles over the export
// tasks. No failure crosses the library boundary other than as a result code.

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "AVFileMgr.h"
#include "GpsExportTask.h"
#include "LogWriter.h"
#include "Trackout.h"

namespace {

// g_tableLock guards g_tasks and g_lastHandle. It is held only to look up or change the table,
// never while a task's own method runs.
std::mutex g_tableLock;
std::map<uint32_t, std::shared_ptr<CGpsExportTask>> g_tasks;
uint32_t g_lastHandle = 0;

// Returns a shared owner, so the task stays alive for the whole call even if CloseFile takes it
// out of the table meanwhile.
std::shared_ptr<CGpsExportTask> Find(GPSEXPORT_HANDLE handle) {
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto it = g_tasks.find(handle);
    return it == g_tasks.end() ? nullptr : it->second;
}

// The task is taken out of the table under the lock, so later lookups of this handle fail while
// the caller closes it outside the lock.
std::shared_ptr<CGpsExportTask> Remove(GPSEXPORT_HANDLE handle) {
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto it = g_tasks.find(handle);
    if (it == g_tasks.end())
        return nullptr;
    auto task = std::move(it->second);
    g_tasks.erase(it);
    return task;
}

uint32_t Add(std::shared_ptr<CGpsExportTask> task) {
    std::lock_guard<std::mutex> guard(g_tableLock);
    // Handles count up and wrap around, skipping 0 and any value still in the table. For example,
    // after 0xFFFFFFFF comes 1, or 2 when handle 1 is still open.
    do {
        ++g_lastHandle;
    } while (g_lastHandle == 0 || g_tasks.count(g_lastHandle));
    g_tasks.emplace(g_lastHandle, std::move(task));
    return g_lastHandle;
}

// Turns any exception from the body into GPSEXPORT_FAIL, so only result codes leave the C
// interface.
template <class F>
int32_t Guarded(F&& body) {
    try {
        return body();
    } catch (...) {
        return GPSEXPORT_FAIL;
    }
}

// Runs the body on the task of `handle`. Handle 0, a closed handle or an unknown handle gives
// GPSEXPORT_FAIL without running the body.
template <class F>
int32_t WithTask(GPSEXPORT_HANDLE handle, F&& body) {
    return Guarded([&]() -> int32_t {
        std::shared_ptr<CGpsExportTask> task = Find(handle);
        return task ? body(*task) : GPSEXPORT_FAIL;
    });
}

}  // namespace

GPSEXPORT_API int32_t GpsDataExport_Initialize(void) {
    return Guarded([] {
        CAVFileMgr* manager = CAVFileMgr::GetInstance();
        return manager && manager->LoadPlugins() >= 0 ? GPSEXPORT_OK : GPSEXPORT_FAIL;
    });
}

GPSEXPORT_API int32_t GpsDataExport_UnInitialize(void) {
    return Guarded([] {
        std::map<uint32_t, std::shared_ptr<CGpsExportTask>> tasks;
        {
            std::lock_guard<std::mutex> guard(g_tableLock);
            // The table is emptied under the lock and the tasks are closed outside it. Closing can
            // stop a running export, and other calls on the table are not held up by that.
            tasks.swap(g_tasks);
        }
        for (auto& entry : tasks)
            entry.second->Close();
        tasks.clear();
        // An export thread counted as detached is left running. The plug-in manager is then kept
        // loaded and FAIL is returned.
        if (CGpsExportTask::DetachedThreads() > 0) {
            KLOG(2, "GPS export: the plug-ins stay loaded, an export thread still reads");
            return GPSEXPORT_FAIL;
        }
        CAVFileMgr::ReleaseInstance();
        return GPSEXPORT_OK;
    });
}

GPSEXPORT_API int32_t GpsDataExport_OpenFile(const char* key,
                                             const char (*paths)[GPSEXPORT_PATH_SIZE],
                                             const int32_t* channels, int32_t count,
                                             GPSEXPORT_HANDLE* handle) {
    return Guarded([&]() -> int32_t {
        if (!handle)
            return GPSEXPORT_FAIL;
        *handle = 0;
        auto task = std::make_shared<CGpsExportTask>();
        const int result = task->Open(key, paths, channels, count);
        // FAIL and NEED_PASSWORD from Open are passed through unchanged. The task was never added
        // to the table and is dropped here.
        if (result != GPSEXPORT_OK)
            return result;
        *handle = Add(std::move(task));
        return GPSEXPORT_OK;
    });
}

GPSEXPORT_API int32_t GpsDataExport_ExportFile(GPSEXPORT_HANDLE handle, int32_t type,
                                               const char* path) {
    return WithTask(handle, [&](CGpsExportTask& task) { return task.SetOutput(type, path); });
}

GPSEXPORT_API int32_t GpsDataExport_GetFilePath(GPSEXPORT_HANDLE handle, char* buffer,
                                                int32_t size) {
    return WithTask(handle, [&](CGpsExportTask& task) { return task.GetOutputPath(buffer, size); });
}

GPSEXPORT_API int32_t GpsDataExport_GetErrorText(GPSEXPORT_HANDLE handle, char* buffer,
                                                 int32_t size) {
    return WithTask(handle, [&](CGpsExportTask& task) { return task.GetErrorText(buffer, size); });
}

GPSEXPORT_API int32_t GpsDataExport_SetBFrameCallBack(GPSEXPORT_HANDLE handle, void* user,
                                                      GpsDataExport_BFrameCallBack callback) {
    return WithTask(handle,
                    [&](CGpsExportTask& task) { return task.SetFrameCallBack(user, callback); });
}

GPSEXPORT_API int32_t GpsDataExport_SetEndCallBack(GPSEXPORT_HANDLE handle, void* user,
                                                   GpsDataExport_EndCallBack callback) {
    return WithTask(handle,
                    [&](CGpsExportTask& task) { return task.SetEndCallBack(user, callback); });
}

GPSEXPORT_API int32_t GpsDataExport_Start(GPSEXPORT_HANDLE handle, int32_t startMs, int32_t endMs) {
    return WithTask(handle, [&](CGpsExportTask& task) { return task.Start(startMs, endMs); });
}

GPSEXPORT_API int32_t GpsDataExport_Stop(GPSEXPORT_HANDLE handle) {
    return WithTask(handle, [&](CGpsExportTask& task) { return task.Stop(); });
}

GPSEXPORT_API int32_t GpsDataExport_CloseFile(GPSEXPORT_HANDLE handle) {
    return Guarded([&]() -> int32_t {
        // The task is removed before Close, so other calls with this handle already fail while it
        // closes, and a second CloseFile gives FAIL.
        std::shared_ptr<CGpsExportTask> task = Remove(handle);
        if (!task)
            return GPSEXPORT_FAIL;
        task->Close();
        return GPSEXPORT_OK;
    });
}
