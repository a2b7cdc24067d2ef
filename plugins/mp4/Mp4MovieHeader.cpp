/*
 * Walks MP4 box headers inside a byte range of a file and reads the movie header's creation time.
 * ReadMp4BoxHeader parses one header, taking 32-bit, 64-bit and to-the-end sizes and holding each
 * box inside its parent. ForEachMp4Box and FindMp4Box step from one box's end to the next, and
 * ReadMovieCreationTime uses FindMp4Box twice, to reach moov and then its mvhd.
 */
#include "Mp4MovieHeader.h"

#include <cstring>

#include "ByteReader.h"
#include "ReadOnlyFile.h"

bool ReadMp4BoxHeader(const ReadOnlyFile& file, int64_t at, int64_t limit, Mp4Box* box) {
    uint8_t head[16];
    if (limit - at < 8 || !file.ReadExactAt(at, head, 8))
        return false;
    uint64_t size = LoadBE32(head);
    std::memcpy(box->type, head + 4, 4);
    int64_t headerSize = 8;
    if (size == 1) {
        if (limit - at < 16 || !file.ReadExactAt(at + 8, head + 8, 8))
            return false;
        size = (static_cast<uint64_t>(LoadBE32(head + 8)) << 32) | LoadBE32(head + 12);
        headerSize = 16;
    } else if (size == 0) {
        size = static_cast<uint64_t>(limit - at);  // runs to the end of its parent
    }
    // A size smaller than its header is refused, which also ends a walk over this level instead of
    // letting it stand still or step back.
    if (size < static_cast<uint64_t>(headerSize))
        return false;
    box->body = at + headerSize;
    // Example: a box at 100 that claims 500 bytes inside a limit of 400 ends at 400.
    box->end = size > static_cast<uint64_t>(limit - at) ? limit : at + static_cast<int64_t>(size);
    return true;
}

bool FindMp4Box(const ReadOnlyFile& file, int64_t from, int64_t limit, const char* type,
                Mp4Box* found) {
    bool met = false;
    ForEachMp4Box(file, from, limit, [&](const Mp4Box& box) {
        if (std::memcmp(box.type, type, 4) != 0)
            return true;
        *found = box;
        met = true;
        return false;
    });
    return met;
}

bool ReadMovieCreationTime(const ReadOnlyFile& file, uint64_t* creationTime) {
    if (!creationTime)
        return false;
    *creationTime = 0;
    const int64_t size = file.Size();
    Mp4Box moov;
    Mp4Box mvhd;
    if (!FindMp4Box(file, 0, size, "moov", &moov) ||
        !FindMp4Box(file, moov.body, moov.end, "mvhd", &mvhd))
        return false;
    uint8_t content[12];
    int64_t available = mvhd.end - mvhd.body;
    if (available < 8 || !file.ReadExactAt(mvhd.body, content, 8))
        return false;
    ByteReader reader(content, sizeof content);
    uint8_t version = reader.u8();
    // Version 1 stores the creation time in 64 bits after the 4 bytes of version and flags; any
    // other version is read as version 0, with 32 bits.
    if (version == 1) {
        if (available < 12 || !file.ReadExactAt(mvhd.body + 8, content + 8, 4))
            return false;
        reader.skip(3);
        uint64_t high = reader.be32();
        *creationTime = (high << 32) | reader.be32();
        return true;
    }
    reader.skip(3);
    *creationTime = reader.be32();
    return true;
}
