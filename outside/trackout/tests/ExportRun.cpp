/*
 * Drives one export through the library's call table and records what its callbacks deliver. The
 * callbacks run on the export's reading thread. They store what they get under m_mutex and notify
 * m_changed, which every Wait method waits on with a timeout. Hold and Release keep a frame
 * callback blocked inside the library, so a test can act while a callback runs. RunExport makes
 * the calls in the order the interface asks: open, output file, start, wait, stop, close.
 */
#include "ExportRun.h"

#include <chrono>
#include <cstring>

namespace trackouttest {

ExportRun::~ExportRun() {
    // Release comes before Close. Otherwise a frame callback held inside would keep waiting while
    // Close stops the export.
    Release();
    Close();
}

int ExportRun::Open(const std::vector<std::string>& paths, std::vector<int> channels,
                    const std::string& key) {
    std::vector<std::array<char, GPSEXPORT_PATH_SIZE>> slots(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        slots[i].fill(0);
        // Each path is copied into a zeroed GPSEXPORT_PATH_SIZE slot. A path of that length or
        // longer fills the slot with no NUL terminator.
        std::memcpy(slots[i].data(), paths[i].data(), std::min(paths[i].size(), slots[i].size()));
    }
    if (channels.empty()) {
        for (size_t i = 0; i < paths.size(); ++i)
            channels.push_back(static_cast<int>(i));
    }
    std::vector<int32_t> numbers(channels.begin(), channels.end());
    char block[GPSEXPORT_KEY_SIZE] = {};
    // At most GPSEXPORT_KEY_SIZE - 1 bytes are copied, so the last byte of the block stays NUL.
    std::strncpy(block, key.c_str(), sizeof block - 1);
    return m_lib.Calls().OpenFile(
        block, reinterpret_cast<const char(*)[GPSEXPORT_PATH_SIZE]>(slots.data()), numbers.data(),
        static_cast<int32_t>(paths.size()), &m_handle);
}

int ExportRun::Export(int type, const std::string& proposed) {
    const int result = m_lib.Calls().ExportFile(m_handle, type, proposed.c_str());
    char path[GPSEXPORT_PATH_SIZE] = {};
    // Output() changes only when both calls succeed; otherwise it keeps its earlier value.
    if (result == 0 && m_lib.Calls().GetFilePath(m_handle, path, sizeof path) == 0)
        m_output = path;
    return result;
}

int ExportRun::Start(int32_t startMs, int32_t endMs) {
    // The setters' results are not checked. A bad handle shows up in Start's result, which gives
    // FAIL for it as well.
    m_lib.Calls().SetBFrameCallBack(m_handle, this, &ExportRun::OnFrame);
    m_lib.Calls().SetEndCallBack(m_handle, this, &ExportRun::OnEnd);
    return m_lib.Calls().Start(m_handle, startMs, endMs);
}

bool ExportRun::WaitForEnd(int seconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(seconds),
                              [this] { return !m_ends.empty(); });
}

bool ExportRun::WaitForBlocks(size_t count, int seconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(seconds),
                              [&] { return m_blocks.size() >= count; });
}

int ExportRun::Stop() {
    return m_lib.Calls().Stop(m_handle);
}

int ExportRun::Close() {
    if (!m_handle)
        return 1;
    const int result = m_lib.Calls().CloseFile(m_handle);
    m_handle = 0;
    return result;
}

void ExportRun::Hold() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = true;
}

bool ExportRun::WaitHolding(int seconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_holding; });
}

void ExportRun::Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = false;
    m_changed.notify_all();
}

std::vector<ReceivedBlock> ExportRun::Blocks() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blocks;
}

std::vector<int> ExportRun::Ends() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ends;
}

void ExportRun::OnFrame(int32_t channel, const FrameInfoBlock* block, int32_t length, uint64_t time,
                        void* user) {
    auto* self = static_cast<ExportRun*>(user);
    std::unique_lock<std::mutex> lock(self->m_mutex);
    const auto* bytes = reinterpret_cast<const uint8_t*>(block);
    self->m_blocks.push_back(
        ReceivedBlock{channel, std::vector<uint8_t>(bytes, bytes + length), time});
    self->m_changed.notify_all();
    // A held callback waits with the mutex released, so the test thread can still read Blocks, see
    // m_holding and call Release.
    if (self->m_hold) {
        self->m_holding = true;
        self->m_changed.notify_all();
        self->m_changed.wait(lock, [self] { return !self->m_hold; });
    }
}

void ExportRun::OnEnd(int32_t result, void* user) {
    auto* self = static_cast<ExportRun*>(user);
    std::lock_guard<std::mutex> lock(self->m_mutex);
    self->m_ends.push_back(result);
    self->m_changed.notify_all();
}

ExportResult RunExport(const std::vector<std::string>& paths, int type, const std::string& proposed,
                       int32_t startMs, int32_t endMs, std::vector<int> channels) {
    ExportResult r;
    ExportRun run;
    r.open = run.Open(paths, std::move(channels));
    if (r.open != 0)
        return r;
    if (type != 0) {
        r.exportFile = run.Export(type, proposed);
        r.output = run.Output();
        if (r.exportFile != 0)
            return r;
    }
    r.start = run.Start(startMs, endMs);
    // The end is waited for only when Start succeeded. Stop and Close run either way, and Stop's
    // result is ignored.
    if (r.start == 0)
        r.ended = run.WaitForEnd();
    run.Stop();
    run.Close();
    // Blocks and ends are read after Close, so they hold everything delivered while the export
    // ran.
    r.blocks = run.Blocks();
    r.ends = run.Ends();
    return r;
}

}  // namespace trackouttest
