#pragma once

#include <cstdint>

#include "KeyFrameSource.h"

// Seeks and key-frame steps over a file of tagged chunks, as the contract in AVFileApi.h
// lays them down, for readers that find their key frames by file offset (with an index or
// by scanning). The reader tells the walker where each read left it; the walker answers
// where a seek or a step puts it:
//   Seek      the last key frame at or before a time (the first before it, the last past
//             the end);
//   Next      the first key frame at or after the read position;
//   Previous  the last key frame before the last video frame delivered since the reader was
//             positioned, or before the read position when none was.
// A step that finds nothing changes nothing.
class KeyFrameWalker {
public:
    explicit KeyFrameWalker(KeyFrameSource* source) : m_source(source) {}

    // The reader was put at `position` with nothing delivered (open, SeekBegin).
    void Positioned(int64_t position);
    // A read delivered the chunk [offset, end): a video frame when `video`.
    void Read(int64_t offset, int64_t end, bool video);
    // Where the reader reads on.
    int64_t Position() const { return m_position; }

    // The key frame for `time`; false when there is none (the state is then unchanged).
    // On success the reader is positioned at its chunk.
    bool Seek(uint64_t time, KeyChunkRef* key);
    // The steps: 0 delivered (the reader reads on from Position()), 1 none.
    int Next(AVFrameRecord* frame, AVFrameRecord* request);
    int Previous(AVFrameRecord* frame, AVFrameRecord* request);

private:
    bool Deliver(const KeyChunkRef& key, AVFrameRecord* frame, AVFrameRecord* request);

    KeyFrameSource* m_source;
    int64_t m_position = 0;
    int64_t m_lastVideo = -1;  // offset of the last video chunk delivered since positioning
};
