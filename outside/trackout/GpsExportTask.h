#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Event.h"
#include "InfoBlockReader.h"
#include "Trackout.h"

class CExportWriter;

// One export: the channel files of a recording, an optional output file, the two callbacks
// and the thread that reads the span. Every call but the callbacks' comes from the owner;
// the calls are serialised. The thread keeps the object alive while it runs.
class CGpsExportTask : public std::enable_shared_from_this<CGpsExportTask> {
public:
    // How long a stop waits for the thread, and then for a running callback.
    static constexpr uint32_t kStopWaitMs = 5000;

    CGpsExportTask();
    ~CGpsExportTask();
    CGpsExportTask(const CGpsExportTask&) = delete;
    CGpsExportTask& operator=(const CGpsExportTask&) = delete;

    // 0, or the failing file's open code. `key` null or empty: every plug-in in turn.
    int Open(const char* key, const char (*paths)[GPSEXPORT_PATH_SIZE], const int32_t* channels,
             int count);
    int SetOutput(int type, const char* proposedPath);
    int GetOutputPath(char* buffer, int size);
    int GetErrorText(char* buffer, int size);
    int SetFrameCallBack(void* user, GpsDataExport_BFrameCallBack callBack);
    int SetEndCallBack(void* user, GpsDataExport_EndCallBack callBack);
    int Start(int32_t startMs, int32_t endMs);
    // 0 when no callback can run any more; 1 when one still ran after the waits.
    int Stop(uint32_t waitMs = kStopWaitMs);
    // Stops, then releases the files; an output of an export never started is deleted.
    void Close(uint32_t waitMs = kStopWaitMs);

    // Export threads that were left running after a stop (the plug-ins must stay loaded).
    static int DetachedThreads();

private:
    void Run();
    // Replaces the text GetErrorText gives.
    void SetError(const std::string& why);
    // Runs `call` unless the callbacks were cut off; false when they were.
    template <class F>
    bool Call(F&& call);

    std::mutex m_lock;  // the owner's calls
    std::vector<std::unique_ptr<CChannelBlockReader>> m_readers;
    std::unique_ptr<CExportWriter> m_writer;
    std::string m_documentName;
    GpsDataExport_BFrameCallBack m_frameCallBack = nullptr;
    void* m_frameUser = nullptr;
    GpsDataExport_EndCallBack m_endCallBack = nullptr;
    void* m_endUser = nullptr;
    bool m_started = false;
    bool m_outputRefused = false;  // the last output file asked for could not be made
    uint64_t m_from = 0;
    uint64_t m_to = 0;

    std::atomic<bool> m_stop{false};
    CEvent m_ended;
    std::thread m_thread;
    std::mutex m_callLock;  // held while a callback runs
    std::mutex m_errorLock;
    std::string m_error;  // why the output could not be written; empty while nothing failed
    std::atomic<bool> m_cutOff{false};
    // Whether the thread ended or was left running by a stop, whichever came first.
    static constexpr int kRunning = 0, kEnded = 1, kDetached = 2;
    std::atomic<int> m_state{kRunning};
};
