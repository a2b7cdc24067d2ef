/*
 * Finds and checks chunk headers inside the data area, from 0x10000 up to the data end, of the
 * attached file. A scan passes each candidate offset to Matches, which filters on the tag alone.
 * HeaderAt then rereads the header from the file, parses it and keeps it only when Fits accepts
 * its length. The found chunk comes out through the callback's pointer. Attach must come first,
 * and after Detach every search and header read fails.
 */
#include "MapleChunkScanner.h"

#include <algorithm>

#include "ByteReader.h"
#include "FileBlockScan.h"
#include "ReadOnlyFile.h"

void MapleChunkScanner::Attach(const ReadOnlyFile* file, int64_t dataEnd, size_t maxChunk) {
    m_file = file;
    // A data end before the data start leaves an empty area, where every offset test fails.
    m_dataEnd = std::max(kMapleDataStart, dataEnd);
    m_maxChunk = maxChunk;
}

bool MapleChunkScanner::Fits(const MapleChunk& chunk) const {
    if (chunk.offset < kMapleDataStart || chunk.offset >= m_dataEnd)
        return false;
    const uint64_t total = chunk.Total();
    // The sum is compared with the room left. With data end 0x20000, a bare 24-byte video header
    // at 0x1FFF0 has only 16 bytes and is refused.
    return total <= m_maxChunk && total <= static_cast<uint64_t>(m_dataEnd - chunk.offset);
}

bool MapleChunkScanner::HeaderAt(int64_t offset, MapleChunk* chunk) const {
    if (!m_file || offset < kMapleDataStart || offset >= m_dataEnd)
        return false;
    uint8_t header[kMapleVideoHeaderSize];
    // Near the data end fewer than 24 bytes are read. An 8-byte audio header still parses there,
    // but a cut video header does not.
    const auto avail = static_cast<size_t>(std::min<int64_t>(sizeof(header), m_dataEnd - offset));
    if (!m_file->ReadExactAt(offset, header, avail))
        return false;
    MapleChunk found;
    if (!ParseMapleChunk(header, avail, offset, &found) || !Fits(found))
        return false;
    *chunk = found;
    return true;
}

bool MapleChunkScanner::Matches(const uint8_t* p, int64_t offset, Want want,
                                MapleChunk* chunk) const {
    const MapleChunkKind kind = MapleChunkKindOf(LoadLE32(p));
    // kAnyVideo takes key frames and plain frames, and audio chunks never match.
    const bool wanted =
        want == Want::kKeyFrame ? kind == MapleChunkKind::kKeyFrame : MapleIsVideo(kind);
    return wanted && HeaderAt(offset, chunk);
}

bool MapleChunkScanner::FindForward(int64_t from, Want want, size_t block,
                                    MapleChunk* chunk) const {
    if (!m_file)
        return false;
    return ScanFileForward(*m_file, std::max(from, kMapleDataStart), m_dataEnd, block, 4,
                           [&](const uint8_t* p, int64_t offset) {
                               return Matches(p, offset, want, chunk);
                           }) >= 0;
}

bool MapleChunkScanner::FindBackward(int64_t before, Want want, size_t block,
                                     MapleChunk* chunk) const {
    if (!m_file)
        return false;
    return ScanFileBackward(*m_file, kMapleDataStart, before, m_dataEnd, block, 4,
                            [&](const uint8_t* p, int64_t offset) {
                                return Matches(p, offset, want, chunk);
                            }) >= 0;
}
