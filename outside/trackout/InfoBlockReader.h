#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "AVFileRecords.h"

class CAVFile;

// One information block as a channel file delivered it.
struct InfoBlock {
    int channel = 0;
    uint64_t time = 0;  // the recording's own clock, microseconds
    std::vector<uint8_t> bytes;
};

// Reads the information blocks of one channel file in the order the file holds them,
// without decoding anything. A block can come in the frame record (type 3) or in the
// request record beside a video frame; both are taken, the request's first.
class CChannelBlockReader {
public:
    // How far past the end of the span the reader goes on, so that blocks stored a little
    // after later frames are still met.
    static constexpr uint64_t kReadPastUs = 2000000;
    // How far before the span a seek lands at the latest: key frames are that far apart
    // at most in the recorders' files, and a block stored just before its key frame is met.
    static constexpr uint64_t kSeekAheadUs = 2000000;

    // Takes an open file; `stop` is polled between frames.
    CChannelBlockReader(std::unique_ptr<CAVFile> file, int channel, const std::atomic<bool>* stop);
    ~CChannelBlockReader();
    CChannelBlockReader(const CChannelBlockReader&) = delete;
    CChannelBlockReader& operator=(const CChannelBlockReader&) = delete;

    int Channel() const { return m_channel; }
    // The plug-in's file information (first-frame time, calendar start); false when it has
    // none.
    bool GetFileInfo(PlayInfo* info);
    // Reads blocks from `from` to `to` (the file's clock, both included) from now on: seeks
    // to a key frame before `from` when `from` is later than `fileStart`, else (or when the
    // seek fails) goes back to the file's start.
    void SetSpan(uint64_t fileStart, uint64_t from, uint64_t to);
    // The next block of the span; false at the end of the file, once the frames are past
    // the span, or when a stop is asked.
    bool Next(InfoBlock* block);
    // Releases the plug-in's handle (also done on destruction).
    void Close();

private:
    void Take(const AVFrameRecord& record);

    std::unique_ptr<CAVFile> m_file;
    int m_channel;
    const std::atomic<bool>* m_stop;
    uint64_t m_from = 0;
    uint64_t m_to = UINT64_MAX;
    bool m_done = false;
    std::deque<InfoBlock> m_pending;
};

// Merges the blocks of several channel files into one sequence in time order. The same block
// in several files (each channel file of a recording carries the vehicle's data) is given
// once: a block whose time and bytes equal one given before at that time is left out.
class CInfoBlockMerger {
public:
    explicit CInfoBlockMerger(std::vector<CChannelBlockReader*> readers);
    bool Next(InfoBlock* block);

private:
    struct Head {
        CChannelBlockReader* reader;
        InfoBlock block;
        bool has = false;
        bool ended = false;
    };
    void Fill(Head* head);

    std::vector<Head> m_heads;
    bool m_anyGiven = false;
    uint64_t m_lastTime = 0;
    std::vector<std::vector<uint8_t>> m_givenAtLastTime;
};
