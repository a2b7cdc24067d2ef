/*
 * Finds and checks chunk headers inside the data range set by Attach. Both search directions hand
 * each 4-byte position to Candidate, which first tests the tag in the scanned block and only then
 * lets HeaderAt read and check the full header from the file. Attach must come before any search.
 * After Detach, both searches and HeaderAt return false.
 */
#include "GrecChunkScanner.h"

#include <algorithm>

#include "ByteReader.h"
#include "FileBlockScan.h"
#include "ReadOnlyFile.h"

void GrecChunkScanner::Attach(const ReadOnlyFile* file, int64_t dataStart, int64_t dataEnd,
                              size_t maxChunk) {
    m_file = file;
    m_dataStart = dataStart;
    // Clamping makes the range empty rather than negative when the end lies before the start, so
    // every offset check then fails.
    m_dataEnd = std::max(dataStart, dataEnd);
    m_maxChunk = maxChunk;
}

bool GrecChunkScanner::Fits(int64_t offset, uint64_t total) const {
    if (offset < m_dataStart || offset >= m_dataEnd)
        return false;
    // Comparing against the remaining bytes avoids overflow in offset + total; e.g. with the data
    // end at 1000 and the offset at 990, even a bare 32-byte video header fails.
    return total <= m_maxChunk && total <= static_cast<uint64_t>(m_dataEnd - offset);
}

bool GrecChunkScanner::HeaderAt(int64_t offset, GrecChunk* chunk) const {
    if (!m_file || offset < m_dataStart || offset >= m_dataEnd)
        return false;
    uint8_t header[kGrecMaxHeaderSize];
    // Near the data end fewer than 32 bytes may remain, and only those are read. The size is
    // checked again once the kind gives the real header size.
    const auto avail = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(sizeof(header)), m_dataEnd - offset));
    // Eight bytes cover the tag and the length word that every kind starts with.
    if (avail < 8 || !m_file->ReadExactAt(offset, header, avail))
        return false;
    const GrecChunkKind kind = GrecChunkKindOf(LoadLE32(header));
    if (kind == GrecChunkKind::kNone)
        return false;
    const uint32_t headerSize = GrecChunkHeaderSize(kind);
    const uint32_t length = LoadLE32(header + 4);
    // The sum is widened to 64 bits, so a length near 4 GiB cannot wrap before it is compared.
    if (avail < headerSize || !Fits(offset, static_cast<uint64_t>(headerSize) + length))
        return false;
    chunk->offset = offset;
    chunk->tag = LoadLE32(header);
    chunk->kind = kind;
    chunk->headerSize = headerSize;
    chunk->length = length;
    // Video and audio headers keep their 64-bit time at different offsets; information chunks
    // carry none and get 0.
    if (GrecIsVideo(kind))
        chunk->time = LoadLE64(header + kGrecVideoTimeOffset);
    else if (kind == GrecChunkKind::kAudio)
        chunk->time = LoadLE64(header + kGrecAudioTimeOffset);
    else
        chunk->time = 0;
    return true;
}

bool GrecChunkScanner::Candidate(const uint8_t* p, int64_t offset, Filter filter,
                                 GrecChunk* chunk) const {
    const uint32_t tag = LoadLE32(p);
    // The filter decides on the tag alone, so the file is read again only at positions whose tag
    // already matches; `chunk` is written only when HeaderAt succeeds.
    return GrecChunkKindOf(tag) != GrecChunkKind::kNone && filter(tag) && HeaderAt(offset, chunk);
}

bool GrecChunkScanner::FindForward(int64_t from, Filter filter, size_t block,
                                   GrecChunk* chunk) const {
    if (!m_file)
        return false;
    // A start before the data area moves up to the data start; a negative result from the scan
    // helper means no match.
    return ScanFileForward(*m_file, std::max(from, m_dataStart), m_dataEnd, block, kTagBytes,
                           [&](const uint8_t* p, int64_t offset) {
                               return Candidate(p, offset, filter, chunk);
                           }) >= 0;
}

bool GrecChunkScanner::FindBackward(int64_t before, Filter filter, size_t block,
                                    GrecChunk* chunk) const {
    if (!m_file)
        return false;
    return ScanFileBackward(*m_file, m_dataStart, before, m_dataEnd, block, kTagBytes,
                            [&](const uint8_t* p, int64_t offset) {
                                return Candidate(p, offset, filter, chunk);
                            }) >= 0;
}
