/*
 * Implements the frame queue as two rings under one lock: a byte ring (m_bytes with read and write
 * offsets and a free count) and a circle of header nodes running from m_head to m_tail, with
 * m_count frames held. Each public method takes the lock and then works through WriteBytes,
 * ReadBytes, PopLocked and Clear, which expect the lock to be held already. A push writes the
 * frame's bytes at m_write and its header at m_tail. A pop reads the header at m_head and copies
 * or skips that many bytes from m_read, so both rings advance in step and the order of the headers
 * matches the order of the bytes.
 */
#include "FrameBuffer.h"

#include <cstring>
#include <new>

#include "AutoLock.h"

bool CFrameBuffer::Allocate(std::vector<uint8_t>* bytes, std::vector<Node>* nodes, int frames,
                            int bytesSize) {
    // With frames 0 there is still one node. The full test (m_count + 1 >= size) then holds at
    // once, so every push is refused.
    if (frames < 0 || bytesSize <= 0)
        return false;
    try {
        std::vector<uint8_t> area(static_cast<size_t>(bytesSize));
        // There is one node more than the frame count. The queue counts as full at m_count + 1 ==
        // size, so m_tail never catches up with m_head.
        std::vector<Node> slots(static_cast<size_t>(frames) + 1);
        // The nodes form a circle in array order.
        for (size_t i = 0; i < slots.size(); ++i)
            slots[i].next = static_cast<uint32_t>((i + 1) % slots.size());
        // The outputs are swapped in only after both allocations succeed, so a failure leaves the
        // caller's vectors as they were; Resize relies on this.
        bytes->swap(area);
        nodes->swap(slots);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void CFrameBuffer::Clear() {
    m_read = m_write = 0;
    m_free = m_capacity;
    m_count = 0;
    m_head = m_tail = 0;
    m_lastTime = 0;
}

int CFrameBuffer::Create(int frames, int bytes) {
    CAutoLock lock(&m_lock);
    // The old areas are released before the new ones are allocated, so the two never exist at
    // once; after a failed Allocate both stay empty and m_capacity stays 0.
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_capacity = 0;
    if (Allocate(&m_bytes, &m_slots, frames, bytes))
        m_capacity = static_cast<uint32_t>(bytes);
    // Clear sets m_free from m_capacity, so it must run after m_capacity is settled.
    Clear();
    return 1;
}

void CFrameBuffer::Free() {
    CAutoLock lock(&m_lock);
    std::vector<uint8_t>().swap(m_bytes);
    std::vector<Node>().swap(m_slots);
    m_capacity = 0;
    Clear();
}

void CFrameBuffer::Reset() {
    CAutoLock lock(&m_lock);
    Clear();
}

int CFrameBuffer::WriteBytes(const void* data, uint32_t length) {
    if (length > m_free)
        return 0;
    if (length == 0)
        return 1;
    const auto* src = static_cast<const uint8_t*>(data);
    // Wrap example: with capacity 100, m_write 90 and length 20, ten bytes go to 90..99, ten go to
    // 0..9, and m_write becomes 10.
    uint32_t toEnd = m_capacity - m_write;
    if (toEnd < length) {
        std::memcpy(&m_bytes[m_write], src, toEnd);
        std::memcpy(&m_bytes[0], src + toEnd, length - toEnd);
        m_write = length - toEnd;
    } else {
        std::memcpy(&m_bytes[m_write], src, length);
        m_write += length;
        // A write that ends exactly at the end of the area puts the offset back to 0, which keeps
        // m_write below m_capacity.
        if (m_write == m_capacity)
            m_write = 0;
    }
    m_free -= length;
    return 1;
}

int CFrameBuffer::ReadBytes(void* data, uint32_t length) {
    // m_capacity - m_free is the number of bytes held.
    if (length > m_capacity - m_free)
        return 0;
    if (length == 0)
        return 1;
    auto* dst = static_cast<uint8_t*>(data);
    uint32_t toEnd = m_capacity - m_read;
    uint32_t first = toEnd < length ? toEnd : length;
    // A null destination still advances m_read and m_free; this is how dropped frames skip their
    // bytes.
    if (dst) {
        std::memcpy(dst, &m_bytes[m_read], first);
        if (first < length)
            std::memcpy(dst + first, &m_bytes[0], length - first);
    }
    // m_capacity is non-zero here, because length is positive and no larger than the bytes held.
    m_read = (m_read + length) % m_capacity;
    m_free += length;
    return 1;
}

int CFrameBuffer::Push(const FrameHeader& header, const void* data) {
    return Push(header, data, header.length, nullptr, 0);
}

int CFrameBuffer::Push(const FrameHeader& header, const void* first, uint32_t firstLength,
                       const void* second, uint32_t secondLength) {
    CAutoLock lock(&m_lock);
    // This is the same full test as IsFull; an empty node array (before Create or after Free) is
    // refused as well.
    if (m_slots.empty() || m_count + 1 >= m_slots.size())
        return 0;
    // Every length is checked before a byte moves: the pieces must be exactly the frame.
    if (firstLength > header.length || header.length - firstLength != secondLength)
        return 0;
    // Since firstLength + secondLength == header.length <= m_free, neither WriteBytes call below
    // can be refused.
    if (header.length > m_free)
        return 0;
    if ((firstLength && !first) || (secondLength && !second))
        return 0;
    WriteBytes(first, firstLength);
    WriteBytes(second, secondLength);
    // m_lastTime follows the newest push; SpanMs measures from the oldest held frame to it.
    m_lastTime = header.time;
    m_slots[m_tail].header = header;
    m_tail = m_slots[m_tail].next;
    ++m_count;
    return 1;
}

int CFrameBuffer::PopLocked(FrameHeader* header, void* data) {
    if (m_count == 0)
        return 0;
    const FrameHeader& h = m_slots[m_head].header;
    if (header)
        *header = h;
    // The byte ring holds exactly the lengths of the queued headers, so this read is never
    // refused.
    ReadBytes(data, h.length);
    m_head = m_slots[m_head].next;
    --m_count;
    return 1;
}

int CFrameBuffer::Pop(FrameHeader* header, void* data) {
    CAutoLock lock(&m_lock);
    return PopLocked(header, data);
}

int CFrameBuffer::Pop(FrameHeader* header, void* data, uint32_t* size) {
    CAutoLock lock(&m_lock);
    if (!size)
        return 0;
    if (m_count == 0) {
        *size = 0;
        return 0;
    }
    uint32_t needed = m_slots[m_head].header.length;
    // Nothing is removed when the room is too small; the caller can call again with *size bytes.
    if (*size < needed) {
        *size = needed;
        return 0;
    }
    *size = needed;
    return PopLocked(header, data);
}

void CFrameBuffer::DropTo(int n) {
    CAutoLock lock(&m_lock);
    // A negative n drops every frame.
    uint32_t keep = n < 0 ? 0 : static_cast<uint32_t>(n);
    while (m_count > keep)
        PopLocked(nullptr, nullptr);
}

void CFrameBuffer::DropUntil(uint64_t time) {
    CAutoLock lock(&m_lock);
    // The frame at or after the clock is kept, so switching the sound on leaves no gap.
    while (m_count > 0 && m_slots[m_head].header.time < time)
        PopLocked(nullptr, nullptr);
}

int CFrameBuffer::Resize(int frames, int bytes) {
    CAutoLock lock(&m_lock);
    uint32_t held = m_capacity - m_free;
    if (bytes <= 0 || static_cast<uint32_t>(bytes) < held || frames < 0 ||
        static_cast<uint32_t>(frames) < m_count)
        return 0;
    std::vector<uint8_t> area;
    std::vector<Node> slots;
    if (!Allocate(&area, &slots, frames, bytes))
        return 0;
    uint32_t moved = 0;
    uint64_t lastTime = 0;
    uint32_t node = m_head;
    for (uint32_t i = 0; i < m_count; ++i) {
        const FrameHeader& h = m_slots[node].header;
        // Each frame's bytes start where the previous frame's ended, so frame i starts at (m_read
        // + moved) modulo the old capacity. For example, with old capacity 100, m_read 95 and a
        // 10-byte frame, bytes 95..99 and 0..4 land next to each other at the start of the new
        // area.
        uint32_t at = (m_read + moved) % m_capacity;
        uint32_t toEnd = m_capacity - at;
        uint32_t first = toEnd < h.length ? toEnd : h.length;
        // first is 0 only for an empty frame; the guard means &area[moved] is never taken at the
        // end of the area.
        if (first)
            std::memcpy(&area[moved], &m_bytes[at], first);
        if (first < h.length)
            std::memcpy(&area[moved + first], &m_bytes[0], h.length - first);
        moved += h.length;
        // The copied frames fill the new nodes in order from 0, so the head becomes node 0 and the
        // tail becomes node m_count.
        slots[i].header = h;
        lastTime = h.time;
        node = m_slots[node].next;
    }
    m_bytes.swap(area);
    m_slots.swap(slots);
    m_capacity = static_cast<uint32_t>(bytes);
    m_read = 0;
    // When the held bytes fill the new area exactly, moved % m_capacity puts the write offset back
    // to 0.
    m_write = moved % m_capacity;
    m_free = m_capacity - moved;
    m_head = 0;
    m_tail = m_count;
    // This is the newest held frame's time, or 0 when no frames are held.
    m_lastTime = lastTime;
    return 1;
}

int CFrameBuffer::KeepType(int32_t type, int count) {
    CAutoLock lock(&m_lock);
    uint32_t n = m_count;
    // n is fixed at the start, so each original frame is visited once; a kept frame goes back in
    // at the tail and is not visited again.
    for (uint32_t i = 0; i < n; ++i) {
        FrameHeader h = m_slots[m_head].header;
        if (h.type != type) {
            PopLocked(nullptr, nullptr);
            continue;
        }
        if (m_scratch.size() < h.length) {
            try {
                // The scratch area grows to 1.5 times the frame (667 bytes become 667 + 333 =
                // 1000) and is reused by later calls.
                m_scratch.resize(static_cast<size_t>(h.length) + h.length / 2);
            } catch (const std::bad_alloc&) {
                return 0;
            }
        }
        PopLocked(nullptr, m_scratch.data());
        // The frame just taken out always fits again.
        WriteBytes(m_scratch.data(), h.length);
        // No full test is needed here, because the pop just above freed the node this frame takes.
        m_slots[m_tail].header = h;
        m_tail = m_slots[m_tail].next;
        ++m_count;
    }
    uint32_t keep = count < 0 ? 0 : static_cast<uint32_t>(count);
    while (m_count > keep)
        PopLocked(nullptr, nullptr);
    return 1;
}

int CFrameBuffer::Count() {
    CAutoLock lock(&m_lock);
    return static_cast<int>(m_count);
}

int CFrameBuffer::FreeBytes() {
    CAutoLock lock(&m_lock);
    return static_cast<int>(m_free);
}

int CFrameBuffer::UsedBytes() {
    CAutoLock lock(&m_lock);
    return static_cast<int>(m_capacity - m_free);
}

int CFrameBuffer::SlotCount() {
    CAutoLock lock(&m_lock);
    return static_cast<int>(m_slots.size());
}

int CFrameBuffer::IsFull() {
    CAutoLock lock(&m_lock);
    return (m_slots.empty() || m_count + 1 >= m_slots.size()) ? 1 : 0;
}

int CFrameBuffer::PeekType(int32_t* type) {
    return PeekHead(type, nullptr);
}

int CFrameBuffer::PeekTime(uint64_t* time) {
    return PeekHead(nullptr, time);
}

int CFrameBuffer::PeekHead(int32_t* type, uint64_t* time) {
    CAutoLock lock(&m_lock);
    if (m_count == 0)
        return 0;
    if (type)
        *type = m_slots[m_head].header.type;
    if (time)
        *time = m_slots[m_head].header.time;
    return 1;
}

int CFrameBuffer::FindTime(uint64_t* time, const int32_t* types, int n) {
    CAutoLock lock(&m_lock);
    if (!types || n <= 0)
        return 0;
    uint32_t node = m_head;
    for (uint32_t i = 0; i < m_count; ++i, node = m_slots[node].next) {
        const FrameHeader& h = m_slots[node].header;
        for (int k = 0; k < n; ++k) {
            if (h.type == types[k]) {
                if (time)
                    *time = h.time;
                return 1;
            }
        }
    }
    return 0;
}

uint32_t CFrameBuffer::SpanMs() {
    CAutoLock lock(&m_lock);
    if (m_count == 0)
        return 0;
    // Times are in microseconds, so dividing by 1000 gives milliseconds: a head at 2,000,000 and a
    // last push at 2,500,000 give 500.
    return static_cast<uint32_t>((m_lastTime - m_slots[m_head].header.time) / 1000);
}

int64_t CFrameBuffer::SpanMsSigned() {
    CAutoLock lock(&m_lock);
    if (m_count == 0)
        return 0;
    uint64_t head = m_slots[m_head].header.time;
    if (m_lastTime < head)
        return -1;
    return static_cast<int64_t>((m_lastTime - head) / 1000);
}

int64_t CFrameBuffer::FirstGapMs() {
    CAutoLock lock(&m_lock);
    if (m_count < 2)
        return 0;
    uint64_t first = m_slots[m_head].header.time;
    uint64_t second = m_slots[m_slots[m_head].next].header.time;
    // The difference is signed, so a second frame older than the first gives a negative gap.
    return (static_cast<int64_t>(second) - static_cast<int64_t>(first)) / 1000;
}
