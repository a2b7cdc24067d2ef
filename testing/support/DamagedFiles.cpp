/*
 * Makes damaged copies of a recording for reader tests, and finds where the trailing index of a
 * closed file starts. MakeDamagedFiles copies the original once per variant: truncated at each
 * cut, or with one 32-bit little-endian field overwritten by each of three values.
 * TrailingIndexStart walks the RIFF chunks, or reads the index offset from the other format's
 * header.
 */
#include "DamagedFiles.h"

#include <cstdio>
#include <cstring>

namespace testsupport {

namespace {

// A little-endian read of four bytes; callers keep at + 4 within the vector.
uint32_t Le32(const std::vector<uint8_t>& bytes, uint64_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | bytes[at + static_cast<uint64_t>(i)];
    return v;
}

constexpr uint32_t kGrecMagic = 0x12345678;
constexpr uint64_t kGrecIndexOffsetField = 68;

}  // namespace

int64_t TrailingIndexStart(const std::vector<uint8_t>& bytes) {
    const uint64_t size = bytes.size();
    if (size >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        for (uint64_t at = 12; at + 8 <= size;) {
            if (std::memcmp(bytes.data() + at, "idx1", 4) == 0)
                return static_cast<int64_t>(at);
            const uint32_t length = Le32(bytes, at + 4);
            // Chunks are padded to even length: a chunk of length 5 at 12 puts the next one at 12
            // + 8 + 5 + 1 = 26.
            at += 8 + static_cast<uint64_t>(length) + (length & 1);
        }
        return -1;
    }
    if (size >= kGrecIndexOffsetField + 4 && Le32(bytes, 0) == kGrecMagic) {
        const uint32_t index = Le32(bytes, kGrecIndexOffsetField);
        // Zero, or an offset outside the file, means there is no index.
        return index != 0 && index < size ? static_cast<int64_t>(index) : -1;
    }
    return -1;
}

std::vector<DamagedFile> MakeDamagedFiles(const std::vector<uint8_t>& original,
                                          const std::vector<FileSite>& cuts,
                                          const std::vector<FileSite>& fields) {
    std::vector<DamagedFile> out;
    for (const FileSite& cut : cuts) {
        // A cut at or past the end would leave the file whole, so it is skipped; a cut at 0 gives
        // an empty file.
        if (cut.offset >= original.size())
            continue;
        out.push_back(
            {"cut at " + cut.name,
             std::vector<uint8_t>(original.begin(),
                                  original.begin() + static_cast<std::ptrdiff_t>(cut.offset))});
    }
    for (const FileSite& field : fields) {
        if (field.offset + 4 > original.size())
            continue;
        for (uint32_t value : {0u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            DamagedFile d{field.name, original};
            // Least significant byte first: 0x7FFFFFFF is written as FF FF FF 7F.
            for (int i = 0; i < 4; ++i)
                d.bytes[field.offset + i] = static_cast<uint8_t>(value >> (8 * i));
            char text[24];
            // The value is added to the name, as in " = 0xFFFFFFFF".
            std::snprintf(text, sizeof text, " = 0x%X", value);
            d.name += text;
            out.push_back(std::move(d));
        }
    }
    return out;
}

}  // namespace testsupport
