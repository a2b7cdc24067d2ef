/*
 * Integer loads and stores over raw bytes, plus ByteReader, a cursor that reads through those
 * loads with a bounds check on every read. A failed read sets ok() to false and it stays false.
 * Later reads that still fit keep advancing, so callers can make a series of reads and test ok()
 * once at the end.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Little-endian loads from memory the caller has already bounds-checked.
inline uint16_t LoadLE16(const uint8_t* p) {
    // Each byte is promoted to int before the shift, so bytes {0x34, 0x12} give 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t LoadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t LoadLE64(const uint8_t* p) {
    // The low word comes first: bytes 0 to 3 form bits 0 to 31 and bytes 4 to 7 form bits 32 to
    // 63.
    return static_cast<uint64_t>(LoadLE32(p)) | (static_cast<uint64_t>(LoadLE32(p + 4)) << 32);
}
inline uint16_t LoadBE16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t LoadBE32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline void StoreLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreLE64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A cursor over a block of bytes. Every read is checked against what is left; a read past
// the end returns 0, leaves the cursor where it was and clears ok().
class ByteReader {
public:
    ByteReader(const void* data, size_t size)
        : m_data(static_cast<const uint8_t*>(data)), m_size(data ? size : 0) {}

    bool ok() const { return m_ok; }
    size_t pos() const { return m_pos; }
    size_t size() const { return m_size; }
    // Cannot underflow, since every method that moves m_pos keeps it at or below m_size.
    size_t remaining() const { return m_size - m_pos; }
    // Compares n with what is left rather than adding n to m_pos, so a huge n cannot overflow the
    // test.
    bool has(size_t n) const { return n <= remaining(); }
    const uint8_t* cur() const { return m_data + m_pos; }

    bool seek(size_t pos) {
        // pos equal to m_size is allowed and leaves the cursor at the end with nothing remaining.
        if (pos > m_size)
            return fail();
        m_pos = pos;
        return true;
    }
    bool skip(size_t n) {
        if (!has(n))
            return fail();
        m_pos += n;
        return true;
    }
    // The comma expression calls fail() and then yields 0.
    uint8_t u8() { return has(1) ? m_data[m_pos++] : (fail(), 0); }
    uint16_t u16() { return take<uint16_t>(2, LoadLE16); }
    uint32_t u32() { return take<uint32_t>(4, LoadLE32); }
    uint64_t u64() { return take<uint64_t>(8, LoadLE64); }
    uint16_t be16() { return take<uint16_t>(2, LoadBE16); }
    uint32_t be32() { return take<uint32_t>(4, LoadBE32); }
    bool bytes(void* out, size_t n) {
        if (!has(n))
            return fail();
        // Skipping memcpy for a zero count lets out be null when n is 0.
        if (n)
            std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return true;
    }

private:
    template <typename T, typename F>
    T take(size_t n, F load) {
        if (!has(n)) {
            fail();
            return 0;
        }
        T v = load(m_data + m_pos);
        m_pos += n;
        return v;
    }
    bool fail() {
        m_ok = false;
        return false;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    // Nothing sets this back to true, so one failure marks the whole reader.
    bool m_ok = true;
};
