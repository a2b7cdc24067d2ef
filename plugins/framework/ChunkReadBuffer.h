#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ReadOnlyFile;

// The read buffer of a chunked recording: loaded from the file on demand, never past the end
// of the region it reads, keeping the unread bytes when it loads more. A reader scans the
// unread bytes for its chunk headers and takes whole chunks from them.
class ChunkReadBuffer {
public:
    explicit ChunkReadBuffer(size_t capacity) : m_bytes(capacity) {}

    void Attach(const ReadOnlyFile* file, int64_t end);
    void Detach() { m_file = nullptr; }
    size_t Capacity() const { return m_bytes.size(); }
    int64_t End() const { return m_end; }

    // Empties the buffer; the next load starts at `filePos`.
    void Reset(int64_t filePos);
    // Loads until `need` bytes are unread; false when the region or the file ends first, or
    // `need` exceeds the capacity.
    bool Fill(size_t need);
    size_t Unread() const { return m_len - m_pos; }
    // The first unread byte and its offset in the file.
    uint8_t* Cursor() { return m_bytes.data() + m_pos; }
    int64_t Position() const { return m_start + static_cast<int64_t>(m_pos); }
    // Passes over `count` unread bytes (at most what is unread).
    void Skip(size_t count);
    // The whole buffer, for a chunk loaded by other means; Reset before reading on.
    uint8_t* Data() { return m_bytes.data(); }

private:
    const ReadOnlyFile* m_file = nullptr;
    int64_t m_end = 0;
    std::vector<uint8_t> m_bytes;
    size_t m_len = 0;
    size_t m_pos = 0;
    int64_t m_start = 0;  // file offset of m_bytes[0]
};
