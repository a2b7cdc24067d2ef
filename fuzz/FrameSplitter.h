#pragma once

#include <cstddef>
#include <cstdint>

// Cuts the rest of an input into frames, each behind a 16-bit little-endian length (cut
// short at the end of the input), so the fuzzer chooses the frame boundaries too.
class FrameSplitter {
public:
    FrameSplitter(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Next(const uint8_t** frame, uint32_t* length) {
        if (m_pos + 2 > m_size)
            return false;
        size_t want = static_cast<size_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        m_pos += 2;
        size_t take = want < m_size - m_pos ? want : m_size - m_pos;
        *frame = m_data + m_pos;
        *length = static_cast<uint32_t>(take);
        m_pos += take;
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
