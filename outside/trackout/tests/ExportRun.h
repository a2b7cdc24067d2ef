#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "TrackoutLibrary.h"

namespace trackouttest {

// One block as the frame callback received it.
struct ReceivedBlock {
    int channel = 0;
    std::vector<uint8_t> bytes;  // the `length` bytes handed over
    uint64_t time = 0;           // microseconds from the recording's start
};

// One export through the library's exports, recording what the callbacks deliver.
class ExportRun {
public:
    explicit ExportRun(TrackoutLibrary& library = TrackoutLibrary::Get()) : m_lib(library) {}
    ~ExportRun();
    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;

    // GpsDataExport_OpenFile with the paths and channel numbers (channel i: i when empty).
    int Open(const std::vector<std::string>& paths, std::vector<int> channels = {},
             const std::string& key = "");
    // GpsDataExport_ExportFile, then GpsDataExport_GetFilePath into Output().
    int Export(int type, const std::string& proposed);
    // Sets both callbacks and starts.
    int Start(int32_t startMs, int32_t endMs);
    bool WaitForEnd(int seconds = 60);
    // Waits until at least `count` blocks came.
    bool WaitForBlocks(size_t count, int seconds = 60);
    int Stop();
    int Close();

    // The next frame callback waits inside until Release.
    void Hold();
    bool WaitHolding(int seconds = 60);
    void Release();

    GPSEXPORT_HANDLE Handle() const { return m_handle; }
    const std::string& Output() const { return m_output; }
    std::vector<ReceivedBlock> Blocks();
    std::vector<int> Ends();

private:
    static void OnFrame(int32_t channel, const FrameInfoBlock* block, int32_t length, uint64_t time,
                        void* user);
    static void OnEnd(int32_t result, void* user);

    TrackoutLibrary& m_lib;
    GPSEXPORT_HANDLE m_handle = 0;
    std::string m_output;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ReceivedBlock> m_blocks;
    std::vector<int> m_ends;
    bool m_hold = false;
    bool m_holding = false;
};

// A whole export: open, output file (type 0: none), start, wait for the end, close.
struct ExportResult {
    int open = -1;
    int exportFile = -1;
    int start = -1;
    bool ended = false;
    std::string output;
    std::vector<ReceivedBlock> blocks;
    std::vector<int> ends;
};
ExportResult RunExport(const std::vector<std::string>& paths, int type, const std::string& proposed,
                       int32_t startMs = 0, int32_t endMs = 24 * 3600 * 1000,
                       std::vector<int> channels = {});

}  // namespace trackouttest
