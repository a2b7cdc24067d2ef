/*
 * ByteBuilder's little-endian writes use the Store helpers from ByteReader and go through append
 * into one growing byte vector; field records are kept beside it for later patching.
 */
#include "ByteBuilder.h"

#include <algorithm>
#include <cstring>

#include "ByteReader.h"

void ByteBuilder::u16(uint16_t v) {
    uint8_t b[2];
    StoreLE16(b, v);
    append(b, 2);
}

void ByteBuilder::u32(uint32_t v) {
    uint8_t b[4];
    StoreLE32(b, v);
    append(b, 4);
}

void ByteBuilder::fourcc(const std::string& id) {
    char b[4] = {' ', ' ', ' ', ' '};
    // At most four characters go over the space fill: "ab" becomes "ab  " and "abcdef" becomes
    // "abcd".
    std::memcpy(b, id.data(), std::min<size_t>(4, id.size()));
    append(b, 4);
}

void ByteBuilder::append(const void* data, size_t size) {
    if (size == 0)
        return;
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
}

void ByteBuilder::text(const std::string& value, size_t fieldSize) {
    if (fieldSize == 0)
        return;
    // Leaves room for at least one NUL: a 5-byte field takes "abcd" plus one zero from "abcdefg",
    // or 2 characters plus 3 zeros from "ab".
    size_t n = std::min(value.size(), fieldSize - 1);
    append(value.data(), n);
    zeros(fieldSize - n);
}

size_t ByteBuilder::u32Field(const std::string& name, uint32_t v) {
    size_t at = m_bytes.size();
    u32(v);
    markField(name, at);
    return at;
}

void ByteBuilder::markField(const std::string& name, size_t offset, int width) {
    m_fields.push_back(Field{name, offset, width});
}

void ByteBuilder::patch32(size_t offset, uint32_t v) {
    // An offset whose four bytes would pass the end is ignored without notice; patch16 does the
    // same for two bytes.
    if (offset + 4 <= m_bytes.size())
        StoreLE32(m_bytes.data() + offset, v);
}

void ByteBuilder::patch16(size_t offset, uint16_t v) {
    if (offset + 2 <= m_bytes.size())
        StoreLE16(m_bytes.data() + offset, v);
}
