#include "GpsExportTask.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "AVFile.h"
#include "AVFileMgr.h"
#include "ExportText.h"
#include "ExportWriter.h"
#include "FrameInfoParts.h"
#include "LogWriter.h"
#include "PathUtil.h"

namespace {

std::atomic<int> g_detachedThreads{0};

// A NUL within `size` bytes.
bool Terminated(const char* text, size_t size) {
    return text && std::memchr(text, 0, size) != nullptr;
}

}  // namespace

CGpsExportTask::CGpsExportTask() = default;

CGpsExportTask::~CGpsExportTask() {
    // A thread still held here is this one (the owner stopped and let go while it ran on):
    // it cannot wait for itself.
    if (m_thread.joinable())
        m_thread.detach();
}

int CGpsExportTask::DetachedThreads() {
    return g_detachedThreads.load();
}

int CGpsExportTask::Open(const char* key, const char (*paths)[GPSEXPORT_PATH_SIZE],
                         const int32_t* channels, int count) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_readers.empty() || !paths || !channels || count < 1 || count > GPSEXPORT_MAX_FILES)
        return GPSEXPORT_FAIL;
    if (key && !Terminated(key, GPSEXPORT_KEY_SIZE))
        return GPSEXPORT_FAIL;
    const char* plugin = key && key[0] ? key : nullptr;
    CAVFileMgr* manager = CAVFileMgr::GetInstance();
    if (!manager)
        return GPSEXPORT_FAIL;
    manager->LoadPlugins();
    std::vector<std::unique_ptr<CChannelBlockReader>> readers;
    for (int i = 0; i < count; ++i) {
        if (!Terminated(paths[i], GPSEXPORT_PATH_SIZE))
            return GPSEXPORT_FAIL;
        int result = GPSEXPORT_FAIL;
        std::unique_ptr<CAVFile> file =
            manager->OpenFile(plugin, paths[i], channels[i], nullptr, 0, 0, &result);
        if (!file) {
            KLOG(2, "GPS export: %s cannot be opened (%d)", paths[i], result);
            return result == GPSEXPORT_NEED_PASSWORD ? GPSEXPORT_NEED_PASSWORD : GPSEXPORT_FAIL;
        }
        readers.push_back(
            std::make_unique<CChannelBlockReader>(std::move(file), channels[i], &m_stop));
    }
    m_readers = std::move(readers);
    m_documentName = PathFileName(paths[0]);
    return GPSEXPORT_OK;
}

int CGpsExportTask::SetOutput(int type, const char* proposedPath) {
    std::lock_guard<std::mutex> guard(m_lock);
    // The path as far as it can be shown: a path that does not fit is shown cut, never read
    // past its room.
    const std::string shown =
        proposedPath ? std::string(proposedPath, strnlen(proposedPath, GPSEXPORT_PATH_SIZE))
                     : std::string();
    if (m_started || m_writer) {
        // The export keeps the output it has; this call only failed. A reason the export
        // already gave (its writer's failure) is kept for the caller to read.
        std::lock_guard<std::mutex> error(m_errorLock);
        if (m_error.empty())
            m_error = shown + ": the output file was chosen already";
        return GPSEXPORT_FAIL;
    }
    if (m_readers.empty())
        return GPSEXPORT_FAIL;
    // Every other failure leaves the export with no output it can write, so it must not start:
    // an end reporting success would claim a file that was never made.
    const auto refuse = [&](const std::string& why) {
        const std::string text = why.empty() ? shown + ": no free output name of it fits in " +
                                                   std::to_string(GPSEXPORT_PATH_SIZE) + " bytes"
                                             : why;
        SetError(text);
        m_outputRefused = true;
        KLOG(2, "GPS export: output refused: %s", text.c_str());
        return GPSEXPORT_FAIL;
    };
    if (!Terminated(proposedPath, GPSEXPORT_PATH_SIZE))
        return refuse(shown + "...: " + std::strerror(ENAMETOOLONG));
    std::unique_ptr<CExportWriter> writer = CExportWriter::Make(type);
    if (!writer)
        return refuse(shown + ": no output type " + std::to_string(type));
    if (!writer->Create(proposedPath, GPSEXPORT_PATH_SIZE))
        return refuse(writer->Error());
    m_writer = std::move(writer);
    m_outputRefused = false;
    SetError(std::string());
    return GPSEXPORT_OK;
}

void CGpsExportTask::SetError(const std::string& why) {
    std::lock_guard<std::mutex> error(m_errorLock);
    m_error = why;
}

int CGpsExportTask::GetOutputPath(char* buffer, int size) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_writer || !buffer || size <= 0)
        return GPSEXPORT_FAIL;
    const std::string& path = m_writer->Path();
    if (path.size() >= static_cast<size_t>(size))
        return GPSEXPORT_FAIL;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return GPSEXPORT_OK;
}

int CGpsExportTask::GetErrorText(char* buffer, int size) {
    if (!buffer || size <= 0)
        return GPSEXPORT_FAIL;
    std::lock_guard<std::mutex> guard(m_errorLock);
    const size_t n = std::min(m_error.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, m_error.data(), n);
    buffer[n] = 0;
    return GPSEXPORT_OK;
}

int CGpsExportTask::SetFrameCallBack(void* user, GpsDataExport_BFrameCallBack callBack) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_started)
        return GPSEXPORT_FAIL;
    m_frameUser = user;
    m_frameCallBack = callBack;
    return GPSEXPORT_OK;
}

int CGpsExportTask::SetEndCallBack(void* user, GpsDataExport_EndCallBack callBack) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_started)
        return GPSEXPORT_FAIL;
    m_endUser = user;
    m_endCallBack = callBack;
    return GPSEXPORT_OK;
}

int CGpsExportTask::Start(int32_t startMs, int32_t endMs) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_started || m_readers.empty() || startMs < 0 || endMs < startMs)
        return GPSEXPORT_FAIL;
    // An export whose output file could not be made has nowhere to write: it is not started,
    // so that no end can report it as done.
    if (m_outputRefused) {
        KLOG(2, "GPS export: not started, its output file could not be made");
        return GPSEXPORT_FAIL;
    }
    m_from = static_cast<uint64_t>(startMs) * 1000;
    m_to = static_cast<uint64_t>(endMs) * 1000 + 999;
    try {
        m_thread = std::thread([self = shared_from_this()] { self->Run(); });
    } catch (const std::system_error&) {
        KLOG(2, "GPS export: the reading thread cannot start");
        return GPSEXPORT_FAIL;
    }
    m_started = true;
    return GPSEXPORT_OK;
}

template <class F>
bool CGpsExportTask::Call(F&& call) {
    std::lock_guard<std::mutex> guard(m_callLock);
    if (m_cutOff.load())
        return false;
    call();
    return true;
}

void CGpsExportTask::Run() {
    // The recording's start: the earliest first frame of its files, and the calendar time
    // of the file that has it.
    uint64_t base = UINT64_MAX;
    SYSTEMTIME calendar{};
    for (auto& reader : m_readers) {
        PlayInfo info{};
        if (reader->GetFileInfo(&info) && info.firstFrameTime < base) {
            base = info.firstFrameTime;
            calendar = info.start;
        }
    }
    if (base == UINT64_MAX)
        base = 0;
    const bool haveCalendar = IsValidSystemTime(calendar) && calendar.wYear >= 1601;
    const uint64_t from = base + std::min(m_from, UINT64_MAX - base);
    const uint64_t to = base + std::min(m_to, UINT64_MAX - base);
    std::vector<CChannelBlockReader*> readers;
    for (auto& reader : m_readers) {
        reader->SetSpan(base, from, to);
        readers.push_back(reader.get());
    }

    if (m_writer)
        m_writer->Begin(m_documentName);
    int result = GPSEXPORT_OK;
    CInfoBlockMerger merger(readers);
    InfoBlock block;
    while (!m_stop.load() && merger.Next(&block)) {
        const uint64_t offset = block.time > base ? block.time - base : 0;
        const uint32_t length = static_cast<uint32_t>(block.bytes.size());
        if (m_writer) {
            const FrameInfoParts parts = DecodeFrameInfoParts(block.bytes.data(), length);
            SYSTEMTIME wall{};
            const bool haveWall = haveCalendar && AddMicroseconds(calendar, offset, &wall);
            m_writer->Add(ExportBlock{&parts, offset, haveWall ? &wall : nullptr});
            if (m_writer->Failed()) {
                result = GPSEXPORT_FAIL;
                break;
            }
        }
        if (m_frameCallBack && length <= INT32_MAX) {
            // The block as its writer delivered it, in a buffer of at least a whole record
            // so that a reader of the callback's type never reads past it.
            if (block.bytes.size() < sizeof(FrameInfoBlock))
                block.bytes.resize(sizeof(FrameInfoBlock), 0);
            const auto* info = reinterpret_cast<const FrameInfoBlock*>(block.bytes.data());
            if (!Call([&] {
                    m_frameCallBack(block.channel, info, static_cast<int32_t>(length), offset,
                                    m_frameUser);
                }))
                break;
        }
    }
    // A stopped export holds less than the span asked for, and is named so.
    if (m_writer && !m_writer->Finish(m_stop.load()))
        result = GPSEXPORT_FAIL;
    if (m_writer && result != GPSEXPORT_OK) {
        std::lock_guard<std::mutex> guard(m_errorLock);
        m_error = m_writer->Error();
    }
    for (auto& reader : m_readers)
        reader->Close();
    if (!m_stop.load() && m_endCallBack)
        Call([&] { m_endCallBack(result, m_endUser); });
    m_ended.Set();
    int running = kRunning;
    if (!m_state.compare_exchange_strong(running, kEnded))
        g_detachedThreads.fetch_sub(1);  // left running by a stop, and now done with the plug-ins
}

int CGpsExportTask::Stop(uint32_t waitMs) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stop.store(true);
    if (!m_thread.joinable())
        return GPSEXPORT_OK;
    if (m_ended.Wait(waitMs)) {
        m_thread.join();
        return GPSEXPORT_OK;
    }
    // The thread is stuck in a plug-in or a callback: it is left to finish on its own, and no
    // callback may start from now on.
    std::unique_lock<std::mutex> call(m_callLock, std::defer_lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!call.try_lock() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool idle = call.owns_lock();
    m_cutOff.store(true);
    if (idle)
        call.unlock();
    // Counted before the thread can see it was left, so that its end always finds the count.
    g_detachedThreads.fetch_add(1);
    int running = kRunning;
    if (!m_state.compare_exchange_strong(running, kDetached)) {
        // It ended in the meantime after all.
        g_detachedThreads.fetch_sub(1);
        m_thread.join();
        return GPSEXPORT_OK;
    }
    m_thread.detach();
    KLOG(2, "GPS export: the reading thread did not end within %u ms and was left running%s",
         waitMs, idle ? "" : "; a callback was still running");
    return idle ? GPSEXPORT_OK : GPSEXPORT_FAIL;
}

void CGpsExportTask::Close(uint32_t waitMs) {
    Stop(waitMs);
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_started) {
        if (m_writer)
            m_writer->Discard();
        m_readers.clear();
    }
    // A started export's files are closed by its thread, which owns them until it ends.
}
