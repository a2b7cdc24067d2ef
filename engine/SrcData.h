#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "AVFileRecords.h"
#include "ReadCrew.h"
#include "SrcFile.h"
#include "WriteQueue.h"
#include "XvidEncore.h"

struct AviFile;
class CEvent;

// The channel files of one conversion, read in step. The master reader (the earliest file
// with the highest frame rate) sets the pace; the others follow it within 200 ms. Each step
// writes video to the AVI output: in copy mode the master's compressed frame as it is; in
// re-encode mode the channels' pictures are tiled into one mosaic, which is encoded to
// MPEG-4 for every 40 ms frame of the output until the master's next picture, so the file
// keeps real time at its 25 frames per second whatever the source's rate.
class CSrcData {
public:
    static constexpr int kMaxReaders = 10;
    // Re-encoded files are written at 25 frames per second.
    static constexpr int kReencodeFrameRate = 25;
    static constexpr uint64_t kReencodeIntervalUs = 1000000 / kReencodeFrameRate;

    CSrcData();
    virtual ~CSrcData();
    CSrcData(const CSrcData&) = delete;
    CSrcData& operator=(const CSrcData&) = delete;

    // 0 or the failing reader's code; 1 for a channel count outside 1 to 10, more than one
    // channel in copy mode, or a picture size that differs from channel 0's in both
    // dimensions. `widths` and `heights` (count entries, may be null) receive each
    // channel's picture size. The reader at `audioIndex` (channel 0 when outside the
    // readers) hands its audio and information blocks to `callBack`.
    int Open(const char* key, const char (*paths)[AV_PATH_SIZE], const int* channels, int count,
             int reencode, int audioIndex, SrcFrameCallBack callBack,
             const PasswordEntry* passwords, int passwordCount, void* user, int* widths,
             int* heights);
    void Close();
    bool IsOpen() const { return !m_readers.empty(); }

    // Positions the master at `startMs` after its start, reading up to `endMs`, and every
    // other reader at the master's time.
    void SetRange(int startMs, int endMs);
    void SetOutput(AviFile* output);
    // Where the re-encoded frames are encoded and written, in order with the conversion's
    // other writes; without one they are encoded on the caller's thread. Not owned.
    void SetWriteQueue(CWriteQueue* writes) { m_writes = writes; }
    // Once `stop` is set, a step encodes no further frames: a clock that leaps ahead can ask
    // one step for millions of them.
    void SetStopEvent(const CEvent* stop) { m_stop = stop; }
    // Step's result when a reader met the end of its file's data before the asked end and
    // before the end the file held when the range was set (a file cut short or unreadable
    // while it was converted): what was read is written, and the conversion ends there.
    static constexpr int kSourceEndedEarly = -2;
    // 1 when a step was written, 0 at the master's end, -1 when the output refused a write,
    // kSourceEndedEarly. *elapsedMs: the master's time since its start.
    int Step(int64_t* elapsedMs);
    // Ends the threads that read the channels side by side; later steps read them in turn.
    void FinishSteps() { m_crew.Finish(); }

    // The audio channel's format.
    int GetWaveFormat(AVWaveFormat* format, int* frameBytes, int* audioType, int* subType);
    // Channel 0's time since its start, microseconds.
    uint64_t GetElapsed() const;
    const char* GetPluginName();
    // The master's recording start as seconds since 1970 (0 when unknown).
    int64_t GetMasterStartSeconds();

    int IsReencode() const { return m_reencode; }
    int GetMosaicWidth() const { return m_mosaicWidth; }
    int GetMosaicHeight() const { return m_mosaicHeight; }
    int GetHighestFrameRate() const { return m_highestFrameRate; }
    uint64_t GetMasterStart() const { return m_masterStart; }
    int GetMasterIndex() const { return m_masterIndex; }
    int GetAudioIndex() const { return m_audioIndex; }
    int GetRows() const { return m_rows; }
    int GetColumns() const { return m_columns; }
    int IsMasterHevc() const;
    CSrcFile* GetReader(int index) const;
    // Video frames written, encoder results that were dropped, and the span from the first
    // to the last step (microseconds of the master's time).
    int GetFramesWritten() const { return m_framesWritten; }
    int GetEncoderErrors() const { return m_encoderErrors; }
    uint64_t GetSteppedSpan() const;

    // How many frames of a re-encoded file lie in the first `spanUs` after its first picture
    // (frame k shows the time k x 40 ms).
    static int64_t OutputFramesBefore(uint64_t spanUs);

    // Copy mode: writes the frames still held back (at a stop or the end). -1 when the
    // output refused a write.
    int FlushCopies() { return WriteQueuedCopies(0); }
    // Copy mode: the output's frame rate as a fraction, found from the source's finest frame
    // interval at the range's start (numerator 0 when it could not be found).
    void GetCopyRate(uint32_t* num, uint32_t* den) const {
        *num = m_copyRateNum;
        *den = m_copyRateDen;
    }
    // The finest interval between frames at these times (in any order), as a frame rate
    // fraction; common broadcast rates (30000/1001 and the like) are taken exactly. False
    // when the times give no interval.
    static bool FinestRate(std::vector<uint64_t> times, uint32_t* num, uint32_t* den);

private:
    // True when a reader ended before the range's end and the end its file held.
    bool AnyEndedEarly() const;
    // Reads each reader but the master up to the master's time `now`; a re-encode reads them
    // side by side.
    void ReadFollowers(uint64_t now);
    int WriteCopy();
    // Writes queued copy frames, keeping at least `keep` back (to learn their decode times);
    // each goes at the slot its time gives, empty frames filling the gaps. -1 when the
    // output refused a write.
    int WriteQueuedCopies(size_t keep);
    void ComposeMosaic();
    // Queues the mosaic as the frames up to `time`; -1 when the output refused one.
    int EncodeUntil(uint64_t time);
    // Encodes `picture` as `frames` frames of the output; -1 when the output refused one.
    int EncodeFrames(const std::vector<uint8_t>& picture, int64_t frames);
    // A copy of the mosaic as it stands, in a buffer a finished encode gave back when there
    // is one.
    std::shared_ptr<std::vector<uint8_t>> MosaicCopy();
    // At the master's end: the last mosaic for one more frame interval. 0 or -1.
    int FinishMosaic();

    std::vector<std::unique_ptr<CSrcFile>> m_readers;
    std::vector<CSrcFile*> m_followers;  // the readers but the master
    CReadCrew m_crew;
    int m_masterIndex = -1;
    int m_audioIndex = 0;
    uint64_t m_masterStart = 0;
    int m_highestFrameRate = 0;
    int m_mosaicWidth = 0;
    int m_mosaicHeight = 0;
    int m_tileWidth = 0;
    int m_tileHeight = 0;
    int m_rows = 0;
    int m_columns = 0;
    int m_firstChannel = 0;
    std::vector<uint8_t> m_mosaic;
    uint8_t* m_mosaicY = nullptr;
    uint8_t* m_mosaicU = nullptr;
    uint8_t* m_mosaicV = nullptr;
    std::vector<uint8_t> m_encoded;
    CXvidEncore m_encoder;
    int m_reencode = 0;
    bool m_firstStep = true;
    uint64_t m_firstStepTime = 0;
    uint64_t m_lastStepTime = 0;
    uint64_t m_lastIntervalUs = 0;
    uint64_t m_askedEnd = UINT64_MAX;  // the range's end on the readers' clock
    int64_t m_outputSlots = 0;         // frames of the re-encoded range, written or dropped
    AviFile* m_output = nullptr;       // not owned
    const CEvent* m_stop = nullptr;    // not owned
    CWriteQueue* m_writes = nullptr;   // not owned
    // Mosaic copies whose frames were encoded, for the next copies.
    std::mutex m_spareLock;
    std::vector<std::shared_ptr<std::vector<uint8_t>>> m_spareMosaics;
    // Counted where the frames are encoded.
    std::atomic<int> m_framesWritten{0};
    std::atomic<int> m_encoderErrors{0};

    // Copy mode: frames read but not yet written (their decode times are the smallest
    // presentation times still to come), the output's rate and the slot of the next frame.
    struct CopyFrame {
        std::vector<uint8_t> data;
        int key = 0;
        uint64_t time = 0;
    };
    std::deque<CopyFrame> m_copyQueue;
    uint32_t m_copyRateNum = 0;
    uint32_t m_copyRateDen = 0;
    bool m_copyStarted = false;
    uint64_t m_copyFirstTime = 0;
    uint64_t m_copyLastTime = 0;
    int64_t m_copyNextSlot = 0;
};
