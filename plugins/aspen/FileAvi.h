#pragma once

#include <cstdint>
#include <vector>

#include "AviIndex.h"
#include "AviScanner.h"
#include "ReadOnlyFile.h"
#include "RecFile.h"

// One AVI-family recording: a RIFF "AVI " file of one camera channel with video chunks,
// audio chunks numbered from 1 and text chunks carrying an RMC sentence and G-sensor
// samples. Video frames are stamped frame period x table index.
class CFileAvi : public CRecFile {
public:
    static constexpr size_t kFrameBufferSize = 512000;
    // Larger chunks grow the buffer up to this size; beyond it they are skipped.
    static constexpr size_t kMaxFrameSize = 16 * 1024 * 1024;

    CFileAvi();
    ~CFileAvi() override;

    // A recording without an index (never closed) or whose data reaches past the end of the
    // file (cut short after closing) is indexed from its chunks at once; its duration counts
    // the whole video chunks, and without one the open fails (1). An index that lost its tail
    // is completed from the chunks behind its last video entry before the first read or
    // positioning.
    int Open(const char* path, int channel, const PasswordEntry* passwords, int passwordCount,
             int flag) override;
    int Close() override;
    int SeekBegin() override;
    int ReadFrame(AVFrameRecord* frame, AVFrameRecord* request) override;
    // To the last key frame at or before the time (the first before it, the last past the
    // end).
    int SeekIFrame(uint32_t timeLow, uint32_t timeHigh, int unused) override;
    // The next key frame: the first at or after the read position.
    int BackwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) override;
    // The previous key frame: the last before the last video frame delivered (before the
    // read position when none was since the last positioning).
    int ForwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) override;

private:
    bool IsOpen() const { return m_file.IsOpen(); }
    bool EnsureIndex();
    // True for an entry a seek may land on: a key frame inside the data.
    bool IsSeekable(const AviIndexEntry& entry) const;
    void SeekToEntry(size_t index);
    void TakeAudioFormat();
    void TakeStartTime();

    ReadOnlyFile m_file;
    AviIndex m_index;
    AviScanner m_scanner;
    std::vector<uint8_t> m_frameBuffer;
    FrameInfoBlock m_infoBlock;
    uint64_t m_currentTime = 0;
    // A video frame was delivered since the last positioning: the cursor then stands one
    // entry past it.
    bool m_videoDelivered = false;
};
