#pragma once

#include <cstdint>

#include "ChunkReadBuffer.h"
#include "GrecChunkScanner.h"
#include "GrecFormat.h"
#include "GrecIndex.h"
#include "KeyFrameWalker.h"
#include "ReadOnlyFile.h"
#include "RecFile.h"

// One ".grec" recording: a 200-byte header, tagged video, audio and information chunks, and
// an optional trailing index of key frames with the information record behind each. Frames
// are read from a buffer refilled from the data area; information records are decoded by the
// header's GPS record form. Positioning follows the contract of AVFileApi.h through the
// framework's key-frame walker, finding key frames in the index when there is one and by a
// byte estimate and a chunk scan otherwise, and behind the last entry of an index that lost
// its tail.
class CFileH264 : public CRecFile, private KeyFrameSource {
public:
    static constexpr size_t kBufferSize = 512000;

    CFileH264();
    ~CFileH264() override;

    int Open(const char* path, int channel, const PasswordEntry* passwords, int passwordCount,
             int flag) override;
    int Close() override;
    int SeekBegin() override;
    int ReadFrame(AVFrameRecord* frame, AVFrameRecord* request) override;
    // To the last key frame at or before the time (the first before it, the last past the
    // end).
    int SeekIFrame(uint32_t timeLow, uint32_t timeHigh, int unused) override;
    // The next key frame: the first at or after the read position. An indexed key frame
    // comes with its information record in the request record.
    int BackwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) override;
    // The previous key frame: the last before the last video frame delivered (before the
    // read position when none was since the last positioning).
    int ForwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) override;

    bool HasIndex() const { return !m_index.empty(); }
    int64_t DataStart() const { return m_dataStart; }
    int64_t DataEnd() const { return m_dataEnd; }

private:
    bool IsOpen() const { return m_file.IsOpen(); }
    bool LoadTimes();
    // Finds where the key frames the index does not list begin: behind its last key frame,
    // when the data holds a key frame after that one (an index that lost its tail).
    void FindUnindexedTail();
    // Looked for on the first positioning that needs it, not at open: a search opens every
    // recording it lists.
    bool HasUnindexedTail();
    // The key frames a scan stops at: behind an index those it would list, else any.
    GrecChunkScanner::Filter KeyFilter() const;
    void TakeStartTime();
    void TakeTerminalTexts();
    void TakeAudioFormat();
    uint32_t HeaderWord(size_t offset) const;

    // Reads a whole checked chunk into the buffer at `at`; the payload's address or null.
    uint8_t* LoadChunk(const GrecChunk& chunk, size_t at);
    void DeliverVideo(const GrecChunk& chunk, uint8_t* payload, AVFrameRecord* frame);
    // A key-frame step through index entry `i`: the key frame into `frame`, its information
    // record into `request`. False when the entry's chunk is not a key frame.
    bool DeliverIndexed(size_t i, AVFrameRecord* frame, AVFrameRecord* request, int64_t* resume);
    bool DeliverScanned(const GrecChunk& key, AVFrameRecord* frame, int64_t* resume);
    void PositionAt(int64_t offset, uint64_t time);

    // KeyFrameSource: index entries when there is an index, scanned chunks otherwise.
    bool KeyAtOrAfter(int64_t from, KeyChunkRef* key) override;
    bool KeyBefore(int64_t before, KeyChunkRef* key) override;
    bool KeyNear(uint64_t time, KeyChunkRef* key) override;
    bool DeliverKey(const KeyChunkRef& key, AVFrameRecord* frame, AVFrameRecord* request,
                    int64_t* resume) override;
    KeyChunkRef EntryRef(size_t i) const;
    static KeyChunkRef ChunkRef(const GrecChunk& chunk);

    ReadOnlyFile m_file;
    int64_t m_fileSize = 0;
    uint8_t m_header[kGrecHeaderSize];
    uint32_t m_gpsForm = 0;
    int64_t m_dataStart = 0;
    int64_t m_dataEnd = 0;
    GrecIndex m_index;
    // Key frames from this offset on are found by scanning the data, as in a file without an
    // index; kIndexCoversAll when the index lists them all, kTailUnknown before the first look.
    static constexpr int64_t kIndexCoversAll = -1;
    static constexpr int64_t kTailUnknown = -2;
    int64_t m_unindexedFrom = kTailUnknown;
    GrecChunkScanner m_scanner;
    KeyFrameWalker m_walker{this};

    ChunkReadBuffer m_buffer;

    uint64_t m_firstTime = 0;
    uint64_t m_lastTime = 0;
    uint64_t m_currentTime = 0;  // of the last video or audio chunk: information chunks get it
    FrameInfoBlock m_infoBlock;
};
