#pragma once

#include <cstdint>
#include <vector>

#include "MutexLock.h"

// One queued frame: its type (as in AVFrameRecord: 0 key frame, 1 video, 2 audio, 3
// information block), its byte count and its time in microseconds.
struct FrameHeader {
    int32_t type = 0;
    uint32_t length = 0;
    uint64_t time = 0;
};

// A queue of compressed frames between a channel's reader and its presenter: a ring of
// frame headers over a ring of bytes, both allocated once, guarded by one lock. Frames are
// copied in on push and out on pop, so the reader's buffer can be reused at once.
//
// Results are 1 for success and 0 for refused unless stated. A push that does not fit is
// refused and changes nothing; nothing is ever dropped to make room.
class CFrameBuffer {
public:
    CFrameBuffer() = default;
    ~CFrameBuffer() = default;
    CFrameBuffer(const CFrameBuffer&) = delete;
    CFrameBuffer& operator=(const CFrameBuffer&) = delete;

    // Room for `frames` frames and `bytes` bytes; whatever was held is dropped. When the
    // memory cannot be had (or a size is not positive) the ring stays empty with capacity
    // 0 and refuses every push. Returns 1 either way.
    int Create(int frames, int bytes);
    // Releases both areas; the ring refuses every push until the next Create.
    void Free();
    // Drops every frame without touching the memory.
    void Reset();

    // Refused when the frame capacity is reached, when the length exceeds the free bytes or
    // when data is missing for a non-empty frame.
    int Push(const FrameHeader& header, const void* data);
    // A frame given in two pieces; the pieces must add up to the header's length.
    int Push(const FrameHeader& header, const void* first, uint32_t firstLength, const void* second,
             uint32_t secondLength);
    // Takes the oldest frame; `data` (null: the bytes are only skipped) must hold its length.
    int Pop(FrameHeader* header, void* data);
    // As Pop, but refused when *size (the room at `data`) is smaller than the frame, which
    // then reports the size needed in *size (0 when the ring is empty).
    int Pop(FrameHeader* header, void* data, uint32_t* size);

    // Drops the oldest frames until at most `n` are held.
    void DropTo(int n);
    // Drops the frames older than `time`; the first frame at or after it stays.
    void DropUntil(uint64_t time);
    // New areas for `frames` frames and `bytes` bytes keeping every held frame in order.
    // 0 (and nothing changed) when they would not hold what is held or memory is short.
    int Resize(int frames, int bytes);
    // Keeps only the frames of `type` (order kept), then drops to `count` frames.
    int KeepType(int32_t type, int count);

    int Count();
    int FreeBytes();
    int UsedBytes();
    int SlotCount();
    int IsFull();
    // 1 and the oldest frame's type / time, 0 when empty.
    int PeekType(int32_t* type);
    int PeekTime(uint64_t* time);
    int PeekHead(int32_t* type, uint64_t* time);
    // 1 and the time of the oldest frame whose type is one of the `n` listed, 0 when none.
    int FindTime(uint64_t* time, const int32_t* types, int n);
    // Milliseconds from the oldest frame to the last one pushed (0 when empty); the signed
    // form reports -1 when the last push is older than the oldest frame.
    uint32_t SpanMs();
    int64_t SpanMsSigned();
    // Milliseconds between the two oldest frames; 0 with fewer than two.
    int64_t FirstGapMs();

private:
    struct Node {
        FrameHeader header;
        uint32_t next = 0;
    };

    // Byte copies; called only under the lock.
    int WriteBytes(const void* data, uint32_t length);
    int ReadBytes(void* data, uint32_t length);
    void Clear();
    int PopLocked(FrameHeader* header, void* data);
    static bool Allocate(std::vector<uint8_t>* bytes, std::vector<Node>* nodes, int frames,
                         int bytesSize);

    std::vector<uint8_t> m_bytes;
    uint32_t m_capacity = 0;
    uint32_t m_read = 0;
    uint32_t m_write = 0;
    uint32_t m_free = 0;
    uint64_t m_lastTime = 0;
    std::vector<Node> m_slots;  // frame capacity + 1; one always stays empty
    uint32_t m_count = 0;
    uint32_t m_head = 0;
    uint32_t m_tail = 0;
    CMutexLock m_lock;
    std::vector<uint8_t> m_scratch;
};
