#pragma once

#include <cstdint>

#include "ChunkReadBuffer.h"
#include "KeyFrameWalker.h"
#include "MapleChunkScanner.h"
#include "MapleLayout.h"
#include "ReadOnlyFile.h"
#include "RecFile.h"

// One ".h264" recording: the 592-byte header with the model, start and recorder texts, then
// video chunks (each with its GPS and G-sensor record in front of the frame) and audio chunks
// from 0x10000 to the end of the data. Frames are read from a buffer refilled from the file;
// the record of a video frame comes back as an information block in the request record.
// Positioning follows the contract of AVFileApi.h through the framework's key-frame walker:
// seeks estimate by bytes and walk key-frame chunks; a step back follows the record's
// distance to the previous key frame when that distance leads to one.
class CFileMaple : public CRecFile, private KeyFrameSource {
public:
    static constexpr size_t kBufferSize = 512000;

    CFileMaple();
    ~CFileMaple() override;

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

    // The recording's date from the header of the file at `path` (hour, minute and second
    // left as they were); false when the file is no readable recording or the date no date.
    static bool ReadRecordingDate(const char* path, SYSTEMTIME* date);

    int64_t DataEnd() const { return m_scanner.DataEnd(); }

private:
    // A key chunk a read or a step delivered.
    struct StepKey {
        MapleChunk chunk;
        bool hasBackDistance = false;
        uint32_t backDistance = 0;
    };

    bool IsOpen() const { return m_file.IsOpen(); }
    void FailOpen();
    void TakeHeaderFields();

    // Puts the record's information block into `request`, when the record holds one.
    void DeliverRecord(const uint8_t* record, uint32_t size, uint64_t time, AVFrameRecord* request);
    void DeliverVideo(const MapleChunk& chunk, uint8_t* body, AVFrameRecord* frame,
                      AVFrameRecord* request);
    void PositionAt(int64_t offset, uint64_t time);

    // KeyFrameSource: key-frame chunks found by scanning.
    bool KeyAtOrAfter(int64_t from, KeyChunkRef* key) override;
    bool KeyBefore(int64_t before, KeyChunkRef* key) override;
    bool KeyNear(uint64_t time, KeyChunkRef* key) override;
    bool DeliverKey(const KeyChunkRef& key, AVFrameRecord* frame, AVFrameRecord* request,
                    int64_t* resume) override;
    static KeyChunkRef ChunkRef(const MapleChunk& chunk);

    ReadOnlyFile m_file;
    uint8_t m_header[kMapleHeaderSize];
    MapleChunkScanner m_scanner;

    ChunkReadBuffer m_buffer;
    FrameInfoBlock m_infoBlock;

    uint64_t m_firstTime = 0;
    uint64_t m_lastTime = 0;
    uint64_t m_currentTime = 0;  // of the last video chunk: audio chunks get it
    StepKey m_lastKey;           // the key chunk delivered last
    KeyFrameWalker m_walker{this};
};
