/*
 * Keeps part of a file region in a fixed-capacity buffer. Attach binds the file and the region's
 * end, Fill loads until enough bytes are unread, and Cursor and Skip consume them. m_start, m_len
 * and m_pos together map buffer bytes to file offsets, so Position stays right after Fill shifts
 * bytes.
 */
#include "ChunkReadBuffer.h"

#include <algorithm>
#include <cstring>

#include "ReadOnlyFile.h"

void ChunkReadBuffer::Attach(const ReadOnlyFile* file, int64_t end) {
    m_file = file;
    m_end = end;
    Reset(0);
}

void ChunkReadBuffer::Reset(int64_t filePos) {
    m_start = filePos;
    m_len = 0;
    m_pos = 0;
}

void ChunkReadBuffer::Skip(size_t count) {
    m_pos += std::min(count, Unread());
}

bool ChunkReadBuffer::Fill(size_t need) {
    if (!m_file || need > m_bytes.size())
        return false;
    // Moves the unread tail to the front so the whole capacity can be loaded. For example, with
    // m_start 1000, m_pos 300 and m_len 500, 200 bytes move and m_start becomes 1300.
    if (m_pos > 0) {
        const size_t unread = Unread();
        std::memmove(m_bytes.data(), m_bytes.data() + m_pos, unread);
        m_start += static_cast<int64_t>(m_pos);
        m_len = unread;
        m_pos = 0;
    }
    while (m_len < need) {
        const int64_t loadAt = m_start + static_cast<int64_t>(m_len);
        // Reaching the region end before `need` bytes are unread is a failure, even with some
        // bytes loaded.
        if (loadAt >= m_end)
            return false;
        const auto want = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(m_bytes.size() - m_len), m_end - loadAt));
        const int64_t got = m_file->ReadAt(loadAt, m_bytes.data() + m_len, want);
        if (got <= 0)
            return false;
        m_len += static_cast<size_t>(got);
    }
    return true;
}
