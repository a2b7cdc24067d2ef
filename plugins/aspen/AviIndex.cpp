/*
 * Walks the top-level RIFF chunks of an AVI file and records where the header list, the "movi"
 * data and the "idx1" index lie. It copies header fields from fixed offsets in the first read
 * block and splits "idx1" entries into a video table and a text table. Walk fills the state the
 * other steps read. Rebuild scans the chunks of a recording without a video table, and
 * ScanUnindexedTail scans past the last entry of a cut-short index. Key flags of scanned chunks
 * come from NAL types, using the video coding guessed from a payload probe.
 */
#include "AviIndex.h"

#include <algorithm>
#include <cstring>

#include "AVFileRecords.h"
#include "ByteReader.h"
#include "DebugTrace.h"
#include "NalKeyFrame.h"
#include "ReadOnlyFile.h"

namespace {

bool IdIs(const uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

// Bytes outside printable ASCII become '.', so trace output stays readable.
std::string IdText(const uint8_t* p) {
    std::string s(reinterpret_cast<const char*>(p), 4);
    for (char& c : s) {
        if (c < 0x20 || c > 0x7E)
            c = '.';
    }
    return s;
}

// The offset after a chunk of `size` payload bytes at `offset`, RIFF padding included.
int64_t NextChunk(int64_t offset, uint32_t size) {
    // Example: a 5-byte chunk at offset 12 ends at 12 + 8 + 5 + 1 = 26, where the pad byte keeps
    // chunks on even offsets.
    return offset + 8 + static_cast<int64_t>(size) + (size & 1);
}

// Payload bytes the rebuild reads to find the NAL types of a chunk.
constexpr size_t kNalProbeBytes = 256;

}  // namespace

void AviIndex::Reset() {
    *this = AviIndex();
}

uint32_t AviIndex::FramePeriod() const {
    // Little-endian fields at fixed offsets in the copied headers. They read as 0 when the header
    // was not found, because the arrays start zeroed.
    return LoadLE32(m_mainHeader);
}
uint32_t AviIndex::TotalFrames() const {
    return LoadLE32(m_mainHeader + 16);
}
uint32_t AviIndex::RecordStartTime() const {
    return LoadLE32(m_recordHeader + 8);
}
uint16_t AviIndex::AudioFormatTag() const {
    return LoadLE16(m_streamFormat);
}
uint16_t AviIndex::AudioChannels() const {
    return LoadLE16(m_streamFormat + 2);
}
uint32_t AviIndex::AudioSamplesPerSec() const {
    return LoadLE32(m_streamFormat + 4);
}
uint32_t AviIndex::AudioThirdWord() const {
    return LoadLE32(m_streamFormat + 8);
}

bool AviIndex::Walk(const ReadOnlyFile& file) {
    // Reset comes first, so a failed walk leaves nothing from an earlier file.
    Reset();
    uint8_t buf[kReadSize];
    m_fileSize = file.Size();
    if (m_fileSize < static_cast<int64_t>(kReadSize) || !file.ReadExactAt(0, buf, kReadSize)) {
        DebugTrace("file read failed");
        return false;
    }
    // Only the first three bytes of the form type at offset 8 are compared.
    if (!IdIs(buf, "RIFF") || std::memcmp(buf + 8, "AVI", 3) != 0) {
        DebugTrace("No RIFF chunck found!");
        return false;
    }
    // 12 skips the RIFF id, its size and the form type.
    int64_t offset = 12;
    while (offset + 8 <= m_fileSize) {
        // Each chunk is seen through one read of at most kReadSize bytes. List contents beyond
        // that are not passed to the Take methods.
        int64_t got = file.ReadAt(offset, buf, kReadSize);
        if (got < 8)
            break;
        uint32_t size = LoadLE32(buf + 4);
        // A chunk that claims more than the file holds is cut at the end of the file.
        int64_t left = m_fileSize - offset - 8;
        bool truncated = static_cast<int64_t>(size) > left;
        // available counts the bytes in buf that lie inside both the claimed chunk and the file.
        // For example, got = 2048 and size = 100 gives 108.
        size_t available =
            static_cast<size_t>(std::min<int64_t>(got, 8 + std::min<int64_t>(size, left)));
        // At least 12 bytes are needed to read the list type.
        if (IdIs(buf, "LIST") && got >= 12) {
            const uint8_t* type = buf + 8;
            if (IdIs(type, "hdrl")) {
                DebugTrace("chunk hdrl found, chunk size:%u", size);
                m_hdrlPos = offset;
                m_hdrlSize = size;
                TakeHeaderList(buf, available);
            } else if (IdIs(type, "INFO")) {
                DebugTrace("chunk INFO found, chunk size:%u", size);
                TakeInfoList(buf, available, size);
            } else if (IdIs(type, "movi")) {
                DebugTrace("chunk movi found, chunk size:%u", size);
                m_moviPos = offset;
                m_moviSize = size;
            } else {
                DebugTrace("unknown chunk, type:%s, size:%u", IdText(type).c_str(), size);
            }
        } else if (IdIs(buf, "idx1")) {
            DebugTrace("chunk idx1 found, chunksize:%u", size);
            m_idx1CutShort = truncated;
            // The size passed on is clipped to what the file still holds.
            TakeIdx1(file, offset, static_cast<uint32_t>(std::min<int64_t>(size, left)));
        } else if (IdIs(buf, "JUNK")) {
            DebugTrace("chunk JUNK found, chunksize:%u", size);
        } else {
            DebugTrace("unknown chunk id: %s, size:%u", IdText(buf).c_str(), size);
        }
        // A truncated chunk runs to the end of the file, so no chunk can follow it.
        if (truncated)
            break;
        offset = NextChunk(offset, size);
    }

    if (HasMovi()) {
        // 12 skips the "LIST" id, its size and the "movi" type.
        m_dataStart = m_moviPos + 12;
        m_dataEnd = std::min<int64_t>(NextChunk(m_moviPos, m_moviSize), m_fileSize);
        // A recording that was never closed leaves the list size unset.
        if (m_moviSize <= 4)
            m_dataEnd = m_fileSize;
        // Keeps start <= end when the list header itself lies at the very end of the file.
        if (m_dataStart > m_dataEnd)
            m_dataStart = m_dataEnd;
    } else {
        // Without "movi", data starts after the header list, or at 12 when there is no header list
        // either.
        m_dataStart = HasHeaderList() ? std::min(NextChunk(m_hdrlPos, m_hdrlSize), m_fileSize) : 12;
        m_dataEnd = m_fileSize;
    }
    return true;
}

void AviIndex::TakeHeaderList(const uint8_t* chunk, size_t available) {
    // Layout: the list header takes bytes 0 to 11, "avih" sits at 12, its size at 16 and its 40
    // copied bytes at 20 to 59.
    if (available < 20 || !IdIs(chunk + 12, "avih")) {
        DebugTrace("main avi header id error: %s",
                   available >= 16 ? IdText(chunk + 12).c_str() : "");
        return;
    }
    uint32_t avihSize = LoadLE32(chunk + 16);
    if (avihSize < 40 || available < 60) {
        DebugTrace("main avi header size error: %u", avihSize);
        return;
    }
    std::memcpy(m_mainHeader, chunk + 20, 40);
    // An avih payload of 56 bytes or more reaches offset 76, which covers the 16 record-header
    // bytes at 60 to 75.
    if (avihSize >= 56 && available >= 76)
        std::memcpy(m_recordHeader, chunk + 60, 16);
    // "strh" and "strf" are looked for only at these fixed positions, not searched for.
    if (available >= 236 && IdIs(chunk + 212, "strh")) {
        for (int i = 0; i < 3; ++i)
            m_streamWords[i] = LoadLE32(chunk + 224 + 4 * i);
    }
    if (available >= 296 && IdIs(chunk + 276, "strf"))
        std::memcpy(m_streamFormat, chunk + 284, 12);
}

void AviIndex::TakeInfoList(const uint8_t* chunk, size_t available, uint32_t size) {
    // For example, a size of 200 takes 187 bytes, which needs 207 bytes available. Sizes below 188
    // copy nothing.
    size_t take = size >= 244 ? 244 : (size >= 188 ? 187 : 0);
    if (take && available >= 20 + take)
        std::memcpy(m_info, chunk + 20, take);
}

void AviIndex::TakeIdx1(const ReadOnlyFile& file, int64_t offset, uint32_t size) {
    m_idx1Pos = offset;
    m_idx1Size = size;
    // Each entry is 16 bytes, and a remainder is ignored. For example, a size of 100 gives 6
    // entries from 96 bytes.
    size_t capacity = size / 16;
    std::vector<uint8_t> raw(capacity * 16);
    // On an empty or failed read the tables stay empty, though HasIdx1 is already true.
    if (raw.empty() || !file.ReadExactAt(offset + 8, raw.data(), raw.size()))
        return;
    m_video.reserve(capacity);
    uint32_t videoSeen = 0;
    for (size_t i = 0; i < capacity; ++i) {
        const uint8_t* p = raw.data() + i * 16;
        AviIndexEntry e;
        std::memcpy(e.id, p, 4);
        e.flags = LoadLE32(p + 4);
        e.offset = LoadLE32(p + 8);
        e.size = LoadLE32(p + 12);
        // Only stream-0 video ids count as video. Entries of other kinds are dropped.
        if (IdIs(p, "00dc") || IdIs(p, "00db")) {
            m_video.push_back(e);
            ++videoSeen;
        } else if (p[2] == 't') {
            e.flags = videoSeen;
            m_text.push_back(e);
        }
    }
}

bool AviIndex::DataCutShort() const {
    // A size of 4 or less marks a recording that was never closed, which is not counted as cut
    // short.
    return HasMovi() && m_moviSize > 4 && NextChunk(m_moviPos, m_moviSize) > m_fileSize;
}

size_t AviIndex::WholeVideoEntries() const {
    return static_cast<size_t>(
        std::count_if(m_video.begin(), m_video.end(), [this](const AviIndexEntry& e) {
            // The pad byte is left out. For example, offset 1000 and size 101 need 1000 + 8 + 101
            // = 1109 <= file size.
            return NextChunk(e.offset, e.size) - (e.size & 1) <= m_fileSize;
        }));
}

bool AviIndex::Rebuild(const ReadOnlyFile& file) {
    // A table taken from "idx1" needs no rebuild. After one empty scan, m_rebuilt makes later
    // calls return false without rescanning.
    if (!m_video.empty())
        return true;
    if (m_rebuilt)
        return false;
    m_rebuilt = true;
    // This also keeps ScanUnindexedTail from scanning the same data again.
    m_tailScanned = true;  // the whole data is scanned
    m_fileSize = file.Size();
    // Without "movi", the scan starts after the first read block and runs to the end of the file.
    int64_t offset = HasMovi() ? m_dataStart : static_cast<int64_t>(kReadSize);
    int64_t end = HasMovi() ? m_dataEnd : m_fileSize;
    ScanChunks(file, offset, end, false);
    DebugTrace("index rebuilt: %zu video chunks", m_video.size());
    return !m_video.empty();
}

void AviIndex::ScanUnindexedTail(const ReadOnlyFile& file) {
    // Runs only when "idx1" was cut short and still gave at least one video entry.
    if (m_tailScanned || !m_idx1CutShort || m_video.empty())
        return;
    m_tailScanned = true;
    const AviIndexEntry last = m_video.back();
    const int64_t from = NextChunk(last.offset, last.size);
    if (last.offset < m_dataStart || from > m_dataEnd)
        return;  // the last entry points outside the data: nothing to go on from
    const size_t before = m_video.size();
    // The coding comes from the first indexed chunk. If that probe fails, ScanChunks guesses it
    // from the first chunk it reads.
    ScanChunks(file, from, m_dataEnd, ProbeCoding(file, m_video.front()));
    DebugTrace("index tail scanned: %zu video chunks added", m_video.size() - before);
}

bool AviIndex::ProbeCoding(const ReadOnlyFile& file, const AviIndexEntry& entry) {
    uint8_t probe[kNalProbeBytes];
    const int64_t payload = static_cast<int64_t>(entry.offset) + 8;
    // The probe is clipped to the chunk size and to the end of the data.
    const int64_t left = std::min<int64_t>(entry.size, m_dataEnd - payload);
    if (left <= 0)
        return false;
    const int64_t got =
        file.ReadAt(payload, probe, std::min(sizeof(probe), static_cast<size_t>(left)));
    if (got <= 0)
        return false;
    m_videoCoding = GuessVideoCoding(probe, static_cast<size_t>(got));
    return true;
}

void AviIndex::ScanChunks(const ReadOnlyFile& file, int64_t offset, int64_t end, bool codingKnown) {
    uint8_t buf[8 + kNalProbeBytes];
    while (offset + 8 <= end) {
        int64_t got = file.ReadAt(offset, buf, sizeof(buf));
        if (got < 8)
            break;
        uint32_t size = LoadLE32(buf + 4);
        if (IdIs(buf, "LIST")) {  // a "rec " list or similar: its chunks follow its type
            // Steps over only the 12 bytes of id, size and type, so the list's own chunks are
            // scanned next.
            offset += 12;
            continue;
        }
        if (static_cast<int64_t>(size) > end - offset - 8)
            break;  // cut short
        // Any chunk whose third id byte is 'd' is taken as video.
        if (buf[2] == 'd') {
            // The probe is the payload bytes read, at most the chunk size. For example, a 100-byte
            // chunk gives 100, and a 5000-byte chunk read in full gives 256.
            size_t probe = static_cast<size_t>(std::min<int64_t>(got - 8, size));
            if (!codingKnown && probe > 0) {
                m_videoCoding = GuessVideoCoding(buf + 8, probe);
                codingKnown = true;
            }
            AviIndexEntry e;
            std::memcpy(e.id, buf, 4);
            e.flags = HasKeyNal(buf + 8, probe, m_videoCoding) ? 1 : 0;
            e.offset = static_cast<uint32_t>(offset);
            e.size = size;
            // Entries hold 32-bit offsets, so a value that does not survive the round trip lies at
            // or past 4 GiB.
            if (static_cast<int64_t>(e.offset) != offset)
                break;  // beyond 4 GiB: not indexable
            m_video.push_back(e);
        }
        offset = NextChunk(offset, size);
    }
}
