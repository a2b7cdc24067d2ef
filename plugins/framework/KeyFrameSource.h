#pragma once

#include <cstdint>

#include "AVFileRecords.h"

// A key frame of a chunked recording as the key-frame walker sees it: where its chunk
// starts and ends in the file, its time, and a number of the reader's own (an index entry,
// say).
struct KeyChunkRef {
    int64_t offset = -1;
    int64_t end = -1;
    uint64_t time = 0;
    int64_t id = -1;

    bool Found() const { return offset >= 0; }
};

// Where `time` would lie in the data [begin, end) if the recording's bytes were spread evenly
// over its times [first, last] (clamped to them): the start of a seek's walk for a reader
// without an index.
int64_t EvenByteEstimate(uint64_t time, uint64_t first, uint64_t last, int64_t begin, int64_t end);

// What a reader of a file of tagged chunks offers KeyFrameWalker: finding key-frame chunks by
// file offset, a first guess for a time, and delivering one. Key frames lie in the file in
// time order.
class KeyFrameSource {
public:
    virtual ~KeyFrameSource() = default;
    // The first key chunk whose header starts at or after `from`.
    virtual bool KeyAtOrAfter(int64_t from, KeyChunkRef* key) = 0;
    // The last key chunk whose header starts before `before`.
    virtual bool KeyBefore(int64_t before, KeyChunkRef* key) = 0;
    // A key chunk near `time` to start a seek from (an index lookup, a byte estimate).
    virtual bool KeyNear(uint64_t time, KeyChunkRef* key) = 0;
    // Reads the key chunk and delivers it into `frame`, with the information block that
    // belongs to it into `request` where the format has one; `*resume` receives where reading
    // goes on after it. False when the chunk proves unreadable.
    virtual bool DeliverKey(const KeyChunkRef& key, AVFrameRecord* frame, AVFrameRecord* request,
                            int64_t* resume) = 0;
};
