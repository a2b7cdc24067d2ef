#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Builds a file image in memory: little-endian appends, later patches of fields whose
// value is known only at the end (sizes, counts), and a record of where each named field
// sits, so tests can find and damage them.
class ByteBuilder {
public:
    struct Field {
        std::string name;
        size_t offset = 0;
        int width = 4;
    };

    size_t size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::vector<uint8_t>& bytes() { return m_bytes; }
    const std::vector<Field>& fields() const { return m_fields; }

    void u8(uint8_t v) { m_bytes.push_back(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    // Exactly four characters (shorter ids are padded with spaces).
    void fourcc(const std::string& id);
    void append(const void* data, size_t size);
    void append(const std::vector<uint8_t>& data) { append(data.data(), data.size()); }
    void zeros(size_t count) { m_bytes.resize(m_bytes.size() + count, 0); }
    // Text in a fixed-size field, NUL-filled; cut to size - 1 characters.
    void text(const std::string& value, size_t fieldSize);

    // Appends a u32 and records it under `name`; returns its offset.
    size_t u32Field(const std::string& name, uint32_t v);
    // Records a field written earlier.
    void markField(const std::string& name, size_t offset, int width = 4);
    void patch32(size_t offset, uint32_t v);
    void patch16(size_t offset, uint16_t v);

private:
    std::vector<uint8_t> m_bytes;
    std::vector<Field> m_fields;
};
