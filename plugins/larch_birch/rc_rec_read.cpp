/*
 * Reads the container read-only. OpenHandle checks the signature, then walks the header chunks
 * (head, index, padding, data) to the fixed data offset. When the recording was not properly
 * closed or lost its tail, the index and file information are rebuilt in memory by scanning the
 * packets. Reads share the handle's position and cursor: rc_birch_read_frame reads packet by
 * packet from the position and resynchronises past damaged headers. The indexed reads and seeks
 * check each entry against the packet it names and set both fields. rc_birch_file_fix writes a
 * repaired copy: a rebuilt header area followed by the source's data bytes, written through a
 * temporary file that is renamed into place.
 */
#include "rc_rec_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "ByteReader.h"

namespace {

constexpr const char* kSourceName = "rc_rec_read";
// Bytes read per step of the resync scan.
constexpr size_t kScanWindow = 64 * 1024;

bool IsNullArgument(const void* p, const char* function) {
    if (p)
        return false;
    printf("%s: %s, invalid argument\n", kSourceName, function);
    return true;
}

// The handle, header and buffer every read and step needs.
bool FrameArgumentsMissing(const void* hand, const void* header, const void* buffer,
                           const char* function) {
    // Short-circuits, so only the first missing argument is reported.
    return IsNullArgument(hand, function) || IsNullArgument(header, function) ||
           IsNullArgument(buffer, function);
}

bool TagIs(const uint8_t* bytes, const char (&tag)[4]) {
    return std::memcmp(bytes, tag, 4) == 0;
}

bool IsKeyOrStatus(uint8_t type) {
    return type == kBirchVideoKey || type == kBirchStatus;
}

// The checks every packet header must pass before its payload is trusted. `at` is where the
// header was read; the payload must end inside the file as well as inside the stored size.
bool CheckPacketHeader(const BirchHandle& hand, const BirchPacketHeader& header, int64_t at,
                       bool quiet) {
    const uint8_t* tag = header.tag;
    // The tag must be the one for the packet's type. A type whose tag differs is treated like
    // damaged data.
    if (std::memcmp(tag, BirchTagForType(header.type), 4) != 0) {
        if (!quiet)
            printf(
                "rc_birch_check_packet_header err 1! header->frameType[%d], "
                "header->tag[%d,%d,%d,%d]\n",
                header.type, tag[0], tag[1], tag[2], tag[3]);
        return false;
    }
    // Every packet must carry the same fixFileFlag as the file information. A packet with another
    // value fails the check even if its tag is right.
    if (header.fixFileFlag != hand.info.fixFileFlag) {
        if (!quiet)
            printf("rc_birch_check_packet_header err 2! header->fix_file_flag[%u]\n",
                   header.fixFileFlag);
        return false;
    }
    // end is computed in 64 bits, so a length near UINT32_MAX cannot wrap. The payload must end no
    // later than limit, the smaller of the real size and a closed file's stored total.
    const int64_t end = at + kBirchPacketHeaderSize + static_cast<int64_t>(header.length);
    if (header.length == 0 || static_cast<int64_t>(header.length) >= hand.limit ||
        end > hand.limit) {
        if (!quiet)
            printf(
                "rc_birch_check_packet_header err 3! header->frame_len[%u] "
                "hand->file_info.total_size[%" PRId64 "]\n",
                header.length, hand.limit);
        return false;
    }
    // The offset field must point into the data area. Its equality with the read position is
    // required only by FindNextPacket and, through SameEntry, by the index checks.
    if (header.offset < kBirchDataOffset || static_cast<int64_t>(header.offset) >= hand.limit) {
        if (!quiet)
            printf(
                "rc_birch_check_packet_header err 4! header->offset[%u] "
                "hand->file_info.total_size[%" PRId64 "]\n",
                header.offset, hand.limit);
        return false;
    }
    return true;
}

bool ReadPacketHeaderAt(const BirchHandle& hand, int64_t at, BirchPacketHeader* header) {
    uint8_t raw[kBirchPacketHeaderSize];
    // The whole header must lie before limit. The read must also succeed in full.
    if (at + kBirchPacketHeaderSize > hand.limit || !hand.file.ReadExactAt(at, raw, sizeof(raw)))
        return false;
    ParseBirchPacketHeader(raw, header);
    return true;
}

// The next offset after `from` holding a packet header that passes the checks and names its
// own offset; -1 when there is none before the end of the file.
int64_t FindNextPacket(const BirchHandle& hand, int64_t from) {
    std::vector<uint8_t> window(kScanWindow);
    // Never scans before the data area.
    int64_t pos = std::max<int64_t>(from, kBirchDataOffset);
    while (pos + kBirchPacketHeaderSize <= hand.limit) {
        const size_t want = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(window.size()), hand.limit - pos));
        const int64_t got = hand.file.ReadAt(pos, window.data(), want);
        if (got < static_cast<int64_t>(kBirchPacketHeaderSize))
            return -1;
        const size_t n = static_cast<size_t>(got);
        for (size_t i = 0; i + kBirchPacketHeaderSize <= n; ++i) {
            const uint8_t* p = window.data() + i;
            // Only positions passing this byte test are parsed, which keeps a byte-by-byte scan
            // cheap.
            if (p[1] != '.' || p[2] != '.' || p[0] != p[3])
                continue;
            BirchPacketHeader header;
            ParseBirchPacketHeader(p, &header);
            const int64_t at = pos + static_cast<int64_t>(i);
            // Requiring the stored offset to equal the position rejects payload bytes that merely
            // look like a valid header.
            if (header.offset == at && CheckPacketHeader(hand, header, at, true))
                return at;
        }
        // The next window overlaps the last kBirchPacketHeaderSize − 1 bytes, so a header that
        // straddles two windows is still found. Because got is at least one header size, pos
        // always advances by at least 1.
        pos += static_cast<int64_t>(n - kBirchPacketHeaderSize + 1);
    }
    return -1;
}

// Index entries are kept sorted by offset, so the cursor after a packet is the number of
// entries at or before it.
size_t CursorAfter(const BirchHandle& hand, int64_t offset) {
    // Counts the entries whose offset is at or before `offset`. For example, with entries at 100,
    // 200 and 300, a packet at 200 gives a cursor of 2.
    auto it = std::upper_bound(
        hand.index.begin(), hand.index.end(), offset,
        [](int64_t at, const BirchPacketHeader& e) { return at < static_cast<int64_t>(e.offset); });
    return static_cast<size_t>(it - hand.index.begin());
}

bool SameEntry(const BirchPacketHeader& a, const BirchPacketHeader& b) {
    // Every field is compared, so an index entry that no longer describes the bytes on disk is
    // rejected.
    return std::memcmp(a.tag, b.tag, 4) == 0 && a.fixFileFlag == b.fixFileFlag &&
           a.type == b.type && a.channelByte == b.channelByte && a.stream == b.stream &&
           a.time == b.time && a.length == b.length && a.offset == b.offset;
}

// True when the packet that the index entry names is there, intact and fits the buffer.
bool EntryMatchesPacket(const BirchHandle& hand, const BirchPacketHeader& entry,
                        uint32_t bufferSize) {
    BirchPacketHeader header;
    if (!ReadPacketHeaderAt(hand, entry.offset, &header))
        return false;
    if (!SameEntry(header, entry) || !CheckPacketHeader(hand, header, entry.offset, true))
        return false;
    // A bufferSize of 0 skips the size test. Seeks use this because they read no payload.
    return bufferSize == 0 || header.length <= bufferSize;
}

bool ReadIndexedPacket(BirchHandle* hand, size_t i, BirchPacketHeader* header, uint8_t* buffer,
                       uint32_t bufferSize) {
    const BirchPacketHeader& entry = hand->index[i];
    // Callers pass over an entry that fails here. The forward and backward reads then try the next
    // entry.
    if (!EntryMatchesPacket(*hand, entry, bufferSize)) {
        printf("%s, index entry %zu does not match the packet at %u, passed over\n",
               hand->path.c_str(), i, entry.offset);
        return false;
    }
    const int64_t payload = static_cast<int64_t>(entry.offset) + kBirchPacketHeaderSize;
    if (!hand->file.ReadExactAt(payload, buffer, entry.length)) {
        printf("read_frame_buffer, rc=%d header->frame_len=%u\n", -1, entry.length);
        return false;
    }
    *header = entry;
    // The position moves past the packet, so sequential reading continues after it.
    hand->position = payload + entry.length;
    return true;
}

void SortIndex(BirchHandle* hand) {
    // Stable, so entries sharing an offset keep their file order. The binary searches in
    // CursorAfter and CFileAsf rely on this offset order.
    std::stable_sort(
        hand->index.begin(), hand->index.end(),
        [](const BirchPacketHeader& a, const BirchPacketHeader& b) { return a.offset < b.offset; });
}

bool HeadFieldsPresent(const BirchFileInfo& info) {
    return info.videoMask != 0 && info.channelArrayLength != 0 && info.fixFileFlag != 0;
}

bool ClosedProperly(const BirchFileInfo& info) {
    // A closed recording has a nonzero close count and a nonzero data size. It also has a nonzero
    // last time, unless statusFlag is negative.
    return info.closeCount != 0 && (info.lastTime != 0 || info.statusFlag < 0) &&
           info.dataSize != 0;
}

// Reads the header chunks. 0, -1, or -2 when the recording needs repair. *headUsable tells
// whether the file information was read and carries what a rebuild needs.
int ReadBeginInfo(BirchHandle* hand, bool* headUsable) {
    const char* path = hand->path.c_str();
    bool haveIndex = false;
    // Chunks follow one another: each one is a 4-byte tag and a little-endian 32-bit length, then
    // its content. At most kBirchMaxChunks chunks are read.
    int64_t pos = kBirchFirstChunkOffset;
    for (int n = 0; n < kBirchMaxChunks; ++n) {
        uint8_t chunk[kBirchChunkHeaderSize];
        if (!hand->file.ReadExactAt(pos, chunk, sizeof(chunk))) {
            printf("%s, err while read tag\n", path);
            return RC_BIRCH_ERR;
        }
        const uint32_t length = LoadLE32(chunk + 4);
        const int64_t content = pos + kBirchChunkHeaderSize;
        // pos moves past the content before the tag is examined. A bad length can therefore put
        // the next tag read past the file end, which then fails.
        pos = content + length;
        if (TagIs(chunk, kBirchTagHead)) {
            hand->headOffset = content;
            hand->headLength = length;
            // The head chunk must be exactly kBirchHeadSize bytes.
            if (length != kBirchHeadSize ||
                !hand->file.ReadExactAt(content, hand->head, kBirchHeadSize)) {
                printf("%s, err while get header, tag len=%u, except=%u\n", path, length,
                       kBirchHeadSize);
                return RC_BIRCH_ERR;
            }
            ParseBirchFileInfo(hand->head, &hand->info);
            const BirchFileInfo& info = hand->info;
            if (!HeadFieldsPresent(info)) {
                printf("%s, err while get file info, vmask=0x%" PRIx64
                       ", chn_arrlen=%u, fix_file_flag=0x%x\n",
                       path, info.videoMask, info.channelArrayLength, info.fixFileFlag);
                return RC_BIRCH_ERR;
            }
            *headUsable = true;
            if (!ClosedProperly(info)) {
                printf("%s, err while get stat info, need fix, open/close=%u/%u, pts=%" PRId64
                       "/%" PRId64 ", sz=%u/%u\n",
                       path, info.openCount, info.closeCount, static_cast<int64_t>(info.firstTime),
                       static_cast<int64_t>(info.lastTime), info.dataSize, info.totalSize);
                return RC_BIRCH_ERR_NEED_FIX;
            }
        } else if (TagIs(chunk, kBirchTagIndex)) {
            hand->indexOffset = content;
            hand->indexLength = length;
            // An oversized or empty index ends the walk with haveIndex false, which reports that
            // the file needs repair.
            if (length > kBirchMaxIndexBytes) {
                printf("%s, tag_len=%u sizeof(hand->idx_arr)=%u\n", path, length,
                       kBirchMaxIndexBytes);
                break;
            }
            if (length == 0)
                break;
            // A trailing partial entry is ignored. For example, a length of two and a half entries
            // gives 2.
            const size_t count = length / kBirchPacketHeaderSize;
            // Nothing is set aside for entries the file does not hold (a file cut short).
            std::vector<uint8_t> raw;
            if (content + static_cast<int64_t>(count * kBirchPacketHeaderSize) <= hand->file.Size())
                raw.resize(count * kBirchPacketHeaderSize);
            // A cut-off index returns RC_BIRCH_ERR rather than NEED_FIX. rc_birch_open then
            // refuses the file; only the forced rebuild of rc_birch_file_fix gets past it.
            if (raw.size() != count * kBirchPacketHeaderSize ||
                !hand->file.ReadExactAt(content, raw.data(), raw.size())) {
                printf("%s, err while get idx content\n", path);
                return RC_BIRCH_ERR;
            }
            hand->index.resize(count);
            for (size_t i = 0; i < count; ++i)
                ParseBirchPacketHeader(raw.data() + i * kBirchPacketHeaderSize, &hand->index[i]);
            haveIndex = true;
        } else if (TagIs(chunk, kBirchTagZero)) {
            // Padding up to the data chunk.
        } else if (TagIs(chunk, kBirchTagData)) {
            hand->dataOffset = content;
            hand->dataLength = length;
            // The data content must start exactly at kBirchDataOffset, because sequential reads
            // and rebuilds start there.
            if (content != kBirchDataOffset) {
                printf("%s, err while get data offset, off=%" PRId64 ", except=%" PRId64 "\n", path,
                       content, kBirchDataOffset);
                return RC_BIRCH_ERR;
            }
            break;
        } else {
            printf("%s, while while read err tag=0x%02x%02x%02x%02x\n", path, chunk[0], chunk[1],
                   chunk[2], chunk[3]);
            return RC_BIRCH_ERR;
        }
    }
    // A missing head is an error and a missing index needs repair; these take precedence. Only
    // then is a missing or empty data chunk an error.
    if (hand->headOffset < 0) {
        printf("%s, err find no header/idx1/data\n", path);
        return RC_BIRCH_ERR;
    }
    if (!haveIndex) {
        printf("%s, err idx1, need fix\n", path);
        return RC_BIRCH_ERR_NEED_FIX;
    }
    if (hand->dataOffset < 0 || hand->dataLength == 0) {
        printf("%s, err find no header/idx1/data\n", path);
        return RC_BIRCH_ERR;
    }
    return RC_BIRCH_OK;
}

// True when a recording that reads as properly closed ends before its header says: its
// stored total size lies past the end of the file, or its last index entry does not lead to
// an intact packet. A closed recording that lost its tail.
bool TailMissing(const BirchHandle& hand) {
    // The stored total size lies past the real end of the file.
    if (static_cast<int64_t>(hand.info.totalSize) > hand.realSize)
        return true;
    // Only the last entry is checked. An empty index counts as no missing tail here.
    return !hand.index.empty() && !EntryMatchesPacket(hand, hand.index.back(), 0);
}

// What a scan of the packets found besides the index.
struct PacketScan {
    size_t videoPackets = 0;     // whole video packets
    uint64_t lastVideoTime = 0;  // of the last of them
};

// Rebuilds the index and the file information from the packets themselves, as the recorder
// would have written them on closing. Only memory is changed.
void RebuildFromPackets(BirchHandle* hand, uint32_t* payloadTotal, PacketScan* scan) {
    printf("rc_birch_file_fix--0--\n");
    BirchFileInfo& info = hand->info;
    // The old index is dropped, and limit falls back to the real size because the stored total may
    // be wrong.
    hand->index.clear();
    hand->dataOffset = kBirchDataOffset;
    hand->limit = hand->realSize;
    uint64_t payloadSum = 0;
    int64_t pos = kBirchDataOffset;
    int64_t stop = pos;
    BirchPacketHeader header;
    // The scan ends at the first header that cannot be read before the end of the file.
    while (ReadPacketHeaderAt(*hand, pos, &header)) {
        if (!CheckPacketHeader(*hand, header, pos, true)) {
            // After a bad header the scan jumps to the next plausible packet. stop stays at the
            // end of the last good packet.
            pos = FindNextPacket(*hand, pos + 1);
            if (pos < 0)
                break;
            continue;
        }
        // Only key frames and status packets are indexed. The cap of kBirchMaxIndexEntries keeps
        // the index inside the header area BuildHeaderArea writes.
        if (IsKeyOrStatus(header.type) && hand->index.size() < kBirchMaxIndexEntries)
            hand->index.push_back(header);
        // statusFlag is raised to 1 only from 0. A negative or other value from the header is
        // kept.
        if (header.type == kBirchStatus && info.statusFlag == 0)
            info.statusFlag = 1;
        // The header's first time is kept when it is nonzero. The last time is only ever raised.
        if (info.firstTime == 0)
            info.firstTime = header.time;
        if (header.time > info.lastTime)
            info.lastTime = header.time;
        if (header.type == kBirchVideoKey || header.type == kBirchVideo) {
            ++scan->videoPackets;
            scan->lastVideoTime = std::max(scan->lastVideoTime, header.time);
        }
        payloadSum += header.length;
        pos += kBirchPacketHeaderSize + header.length;
        stop = pos;
    }
    // dataSize becomes the file offset just past the last good packet, truncated to 32 bits. It is
    // not a payload total.
    info.dataSize = static_cast<uint32_t>(stop);
    // The last time in whole seconds. It is nonzero whenever lastTime is at least 1000000, which
    // satisfies the close-count test of ClosedProperly.
    info.closeCount = static_cast<uint32_t>(info.lastTime / 1000000);
    printf("rc_birch_file_fix--1--\n");

    uint64_t videoMask = 0;
    uint32_t streamMask = 0;
    bool anyStatus = false;
    for (const BirchPacketHeader& e : hand->index) {
        if (e.type == kBirchStatus)
            anyStatus = true;
        if (e.type != kBirchVideoKey)
            continue;
        // One bit per stream and channel: stream × 16 + channel. For example, stream 1 channel 3
        // gives bit 19. Bits of 64 and above are dropped.
        const unsigned bit = e.stream * 16u + (e.channelByte & kBirchChannelMask);
        if (bit < 64)
            videoMask |= uint64_t{1} << bit;
        if (e.stream < 32)
            streamMask |= 1u << e.stream;
    }
    // The header's masks are replaced only when the scan found key frames.
    if (streamMask)
        info.streamMask = streamMask;
    if (videoMask)
        info.videoMask = videoMask;
    if (anyStatus && info.statusFlag == 0)
        info.statusFlag = 1;
    printf("rc_birch_file_fix--2--\n");

    // The raw head bytes are rewritten so they agree with the rebuilt fields. rc_birch_file_fix
    // copies these bytes.
    StoreBirchFileInfo(info, hand->head);
    // The sum of payload lengths, without packet headers. It becomes the data chunk length of a
    // repaired copy.
    hand->dataLength = static_cast<uint32_t>(payloadSum);
    hand->rebuilt = true;
    if (payloadTotal)
        *payloadTotal = static_cast<uint32_t>(payloadSum);
}

// Opens and reads the header chunks; with `rebuild` the index always comes from the packets.
int OpenHandle(std::unique_ptr<BirchHandle>* out, const char* path, int mode, bool rebuild,
               uint32_t* payloadTotal) {
    // nothrow, so an allocation failure becomes an error return instead of an exception.
    std::unique_ptr<BirchHandle> hand(new (std::nothrow) BirchHandle);
    if (!hand) {
        printf("%s, err while malloc\n", path);
        return RC_BIRCH_ERR;
    }
    hand->path = path;
    if (!hand->file.Open(path)) {
        printf("%s, err while open file\n", path);
        return RC_BIRCH_ERR;
    }
    hand->realSize = hand->file.Size();
    hand->limit = hand->realSize;
    if (!hand->file.ReadExactAt(0, hand->signature, kBirchSignatureSize) ||
        std::memcmp(hand->signature, kBirchSignature, sizeof(kBirchSignature)) != 0)
        return RC_BIRCH_ERR;

    bool headUsable = false;
    int rc = ReadBeginInfo(hand.get(), &headUsable);
    // Packets may not reach past the stored total of a header that was read successfully, nor past
    // the real end.
    if (rc == RC_BIRCH_OK && hand->info.totalSize != 0)
        hand->limit = std::min<int64_t>(hand->realSize, hand->info.totalSize);
    const bool repair = mode == RC_BIRCH_MODE_REPAIR;
    const bool tailMissing = rc == RC_BIRCH_OK && repair && TailMissing(*hand);
    if (tailMissing)
        printf("%s, the file ends before its header says, indexed from its packets\n", path);
    // A rebuild needs the file information. It runs when forced, when the tail is missing, or when
    // repair mode meets a recording that needs repair. Outside repair mode a need-fix code is
    // returned to the caller.
    if (headUsable && (rebuild || tailMissing || (rc == RC_BIRCH_ERR_NEED_FIX && repair))) {
        PacketScan scan;
        RebuildFromPackets(hand.get(), payloadTotal, &scan);
        rc = RC_BIRCH_OK;
        // For playback, the last time becomes that of the last whole video packet, and the first
        // time is unchanged. The forced rebuild of rc_birch_file_fix keeps the scanned last time
        // and accepts files without video.
        if (!rebuild) {
            // Played as it is: timed by its last whole video packet, and refused without one.
            hand->info.lastTime = scan.lastVideoTime;
            if (scan.videoPackets == 0) {
                printf("%s, err no whole video packet\n", path);
                rc = RC_BIRCH_ERR;
            }
        }
    }
    if (rc < 0) {
        printf("%s, err while read begin info\n", path);
        return rc;
    }
    // Sorted by offset, which the binary searches and the cursor counting need. A stored index is
    // not assumed to be in order.
    SortIndex(hand.get());
    hand->cursor = 0;
    // Reading starts at the data area. The handle is handed out only on success, so *out is
    // untouched on every error.
    hand->position = kBirchDataOffset;
    *out = std::move(hand);
    return RC_BIRCH_OK;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        // Repeats after partial writes, and retries when a signal interrupts the call.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void PutChunkHeader(std::vector<uint8_t>* out, size_t at, const char (&tag)[4], uint32_t length) {
    std::memcpy(out->data() + at, tag, 4);
    StoreLE32(out->data() + at + 4, length);
}

// The first 0x500000 bytes of a repaired copy: signature and rebuilt header chunks.
std::vector<uint8_t> BuildHeaderArea(const BirchHandle& hand, uint32_t payloadTotal) {
    // The whole header area starts zeroed, so any gap between chunks is zero-filled.
    std::vector<uint8_t> area(static_cast<size_t>(kBirchDataOffset), 0);
    size_t pos = 0;
    std::memcpy(area.data(), hand.signature, kBirchSignatureSize);
    pos += kBirchSignatureSize;
    PutChunkHeader(&area, pos, kBirchTagHead, kBirchHeadSize);
    std::memcpy(area.data() + pos + kBirchChunkHeaderSize, hand.head, kBirchHeadSize);
    pos += kBirchChunkHeaderSize + kBirchHeadSize;
    printf("rc_birch_file_fix--3--\n");

    const uint32_t indexBytes = static_cast<uint32_t>(hand.index.size()) * kBirchPacketHeaderSize;
    PutChunkHeader(&area, pos, kBirchTagIndex, indexBytes);
    pos += kBirchChunkHeaderSize;
    for (const BirchPacketHeader& e : hand.index) {
        StoreBirchPacketHeader(e, area.data() + pos);
        pos += kBirchPacketHeaderSize;
    }
    printf("rc_birch_file_fix--4--\n");

    // The full index still leaves room for the "zero" chunk header.
    static_assert(kBirchFirstChunkOffset + 3 * kBirchChunkHeaderSize + kBirchHeadSize +
                      kBirchMaxIndexBytes <=
                  kBirchDataOffset - kBirchChunkHeaderSize);
    // The padding chunk fills the area so that the data chunk's header ends exactly at
    // kBirchDataOffset, where ReadBeginInfo requires the data content to begin. The assert
    // guarantees the subtraction stays positive.
    const uint32_t zeroLength =
        static_cast<uint32_t>(kBirchDataOffset - 2 * kBirchChunkHeaderSize - pos);
    PutChunkHeader(&area, pos, kBirchTagZero, zeroLength);
    pos += kBirchChunkHeaderSize + zeroLength;
    printf("rc_birch_file_fix--5--\n");

    // Its length is the payload total from the rebuild, not the number of bytes copied after the
    // area.
    PutChunkHeader(&area, pos, kBirchTagData, payloadTotal);
    printf("rc_birch_file_fix--6--\n");
    return area;
}

bool SameFile(const char* a, const char* b) {
    struct stat sa {
    }, sb{};
    if (::stat(a, &sa) != 0 || ::stat(b, &sb) != 0)
        return false;
    // Compares device and inode, so two paths to the same file are caught. If either stat fails,
    // for example when the copy does not exist yet, the answer is false.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

int rc_birch_open(std::unique_ptr<BirchHandle>* hand, const char* path, const BirchFileInfo** info,
                  int mode) {
    if (IsNullArgument(hand, "rc_birch_open") || IsNullArgument(path, "rc_birch_open") ||
        IsNullArgument(info, "rc_birch_open"))
        return RC_BIRCH_ERR;
    // Never a forced rebuild. The info pointer is set only on success and points into the handle,
    // so it is valid only until the handle is closed.
    const int rc = OpenHandle(hand, path, mode, false, nullptr);
    if (rc == RC_BIRCH_OK)
        *info = &(*hand)->info;
    return rc;
}

int rc_birch_close(std::unique_ptr<BirchHandle>* hand) {
    if (IsNullArgument(hand, "rc_birch_close"))
        return RC_BIRCH_ERR;
    // Destroys the handle, which also closes its file. An already empty handle is accepted.
    hand->reset();
    return RC_BIRCH_OK;
}

int rc_birch_read_frame(BirchHandle* hand, BirchPacketHeader* header, uint8_t* buffer,
                        uint32_t bufferSize) {
    if (FrameArgumentsMissing(hand, header, buffer, "rc_birch_read_frame"))
        return RC_BIRCH_ERR;
    // Loops until a packet is delivered. A bad header resynchronises, an oversized packet is
    // skipped, and a failed payload read or a missing next packet ends the reading.
    for (;;) {
        BirchPacketHeader h;
        if (!ReadPacketHeaderAt(*hand, hand->position, &h)) {
            printf("rc_birch_read_frame err 1\n");
            return RC_BIRCH_ERR;
        }
        if (!CheckPacketHeader(*hand, h, hand->position, false)) {
            printf("rc_birch_read_frame err 2\n");
            const int64_t next = FindNextPacket(*hand, hand->position + 1);
            if (next < 0) {
                // With nothing left to find, the position moves to limit so later reads fail at
                // once.
                hand->position = hand->limit;
                return RC_BIRCH_ERR_HEADER;
            }
            printf("%s, resync from %" PRId64 " to %" PRId64 "\n", hand->path.c_str(),
                   hand->position, next);
            hand->position = next;
            continue;
        }
        const int64_t payload = hand->position + kBirchPacketHeaderSize;
        if (h.length > bufferSize) {
            printf("%s, packet at %" PRId64 " of %u bytes exceeds the buffer of %u, skipped\n",
                   hand->path.c_str(), hand->position, h.length, bufferSize);
            // An oversized packet is skipped whole, never truncated into the buffer.
            hand->position = payload + h.length;
            continue;
        }
        if (!hand->file.ReadExactAt(payload, buffer, h.length)) {
            printf("read_frame_buffer, rc=%d header->frame_len=%u\n", -1, h.length);
            printf("rc_birch_read_frame err 3\n");
            hand->position = hand->limit;
            return RC_BIRCH_ERR_PAYLOAD;
        }
        *header = h;
        // The cursor is computed from the packet's own offset before the position moves. It counts
        // the entries up to and including this packet.
        if (IsKeyOrStatus(h.type))
            hand->cursor = CursorAfter(*hand, hand->position);
        hand->position = payload + h.length;
        return RC_BIRCH_OK;
    }
}

int rc_birch_seek(BirchHandle* hand, uint32_t timeLow, uint32_t timeHigh,
                  const BirchEntryFilter& accept) {
    if (IsNullArgument(hand, "rc_birch_seek"))
        return RC_BIRCH_ERR;
    const int64_t time = static_cast<int64_t>((uint64_t{timeHigh} << 32) | timeLow);
    // Scans from the last entry back, taking the first entry at or before the time that the filter
    // accepts and whose packet is intact. Times are compared as signed values.
    for (size_t i = hand->index.size(); i-- > 0;) {
        const BirchPacketHeader& e = hand->index[i];
        if (static_cast<int64_t>(e.time) > time || (accept && !accept(e)))
            continue;
        if (!EntryMatchesPacket(*hand, e, 0))
            continue;
        // The position is set to the packet's start, so the next sequential read delivers this
        // entry.
        hand->position = e.offset;
        hand->cursor = i;
        printf("%s, seek ok, pts=%" PRId64 "\n", hand->path.c_str(), time / 1000000);
        return RC_BIRCH_OK;
    }
    printf("%s, no index entry at or before the time\n", hand->path.c_str());
    printf("%s, seek err, pts=%" PRId64 "\n", hand->path.c_str(), time / 1000000);
    return RC_BIRCH_ERR;
}

int rc_birch_seek_start(BirchHandle* hand) {
    if (IsNullArgument(hand, "rc_birch_seek_start"))
        return RC_BIRCH_ERR;
    hand->position = kBirchDataOffset;
    hand->cursor = 0;
    return RC_BIRCH_OK;
}

int rc_birch_seek_entry(BirchHandle* hand, size_t i) {
    // The entry is checked against its packet before the handle moves, so a failure leaves
    // position and cursor unchanged.
    if (IsNullArgument(hand, "rc_birch_seek_entry") || i >= hand->index.size() ||
        !EntryMatchesPacket(*hand, hand->index[i], 0))
        return RC_BIRCH_ERR;
    hand->position = hand->index[i].offset;
    hand->cursor = i;
    printf("%s, seek ok, pts=%" PRId64 "\n", hand->path.c_str(),
           static_cast<int64_t>(hand->index[i].time / 1000000));
    return RC_BIRCH_OK;
}

int rc_birch_entry_intact(const BirchHandle* hand, size_t i, uint32_t bufferSize) {
    if (IsNullArgument(hand, "rc_birch_entry_intact") || i >= hand->index.size())
        return RC_BIRCH_ERR;
    return EntryMatchesPacket(*hand, hand->index[i], bufferSize) ? RC_BIRCH_OK : RC_BIRCH_ERR;
}

int rc_birch_read_indexed(BirchHandle* hand, size_t i, BirchPacketHeader* header, uint8_t* buffer,
                          uint32_t bufferSize) {
    if (FrameArgumentsMissing(hand, header, buffer, "rc_birch_read_indexed") ||
        i >= hand->index.size() || !ReadIndexedPacket(hand, i, header, buffer, bufferSize))
        return RC_BIRCH_ERR;
    // The cursor moves past the entry, so a forward read continues after it.
    hand->cursor = i + 1;
    return RC_BIRCH_OK;
}

int rc_birch_read_forward_iframe(BirchHandle* hand, BirchPacketHeader* header, uint8_t* buffer,
                                 uint32_t bufferSize, const BirchEntryFilter& accept) {
    if (FrameArgumentsMissing(hand, header, buffer, "rc_birch_read_forward_iframe"))
        return RC_BIRCH_ERR;
    // Searches forward from the cursor. Entries the filter rejects, or whose packet fails to read,
    // are passed over.
    for (size_t i = hand->cursor; i < hand->index.size(); ++i) {
        if (accept && !accept(hand->index[i]))
            continue;
        if (!ReadIndexedPacket(hand, i, header, buffer, bufferSize))
            continue;
        hand->cursor = i + 1;
        return RC_BIRCH_OK;
    }
    printf("rc_birch_read_forward_iframe %s err, next_idx_offset=%zu\n", hand->path.c_str(),
           hand->cursor);
    return RC_BIRCH_ERR;
}

int rc_birch_read_backward_iframe(BirchHandle* hand, BirchPacketHeader* header, uint8_t* buffer,
                                  uint32_t bufferSize, const BirchEntryFilter& accept) {
    if (FrameArgumentsMissing(hand, header, buffer, "rc_birch_read_backward_iframe"))
        return RC_BIRCH_ERR;
    // min guards a cursor past the end. The cursor ends on the entry delivered, so the next call
    // starts just before it. For example, with cursor 5 and entries 4 and 3 rejected, entry 2 is
    // read and the cursor becomes 2.
    for (size_t i = std::min(hand->cursor, hand->index.size()); i-- > 0;) {
        if (accept && !accept(hand->index[i]))
            continue;
        if (!ReadIndexedPacket(hand, i, header, buffer, bufferSize))
            continue;
        hand->cursor = i;
        return RC_BIRCH_OK;
    }
    printf("rc_birch_read_backward_iframe %s err, next_idx_offset=%zu\n", hand->path.c_str(),
           hand->cursor);
    return RC_BIRCH_ERR;
}

int rc_birch_file_fix(const char* sourcePath, const char* repairedPath) {
    if (IsNullArgument(sourcePath, "rc_birch_file_fix") ||
        IsNullArgument(repairedPath, "rc_birch_file_fix"))
        return RC_BIRCH_ERR;
    // The source is open while the copy is written, so writing over it is refused by name and by
    // identity.
    if (!*repairedPath || std::strcmp(sourcePath, repairedPath) == 0 ||
        SameFile(sourcePath, repairedPath)) {
        printf("%s, the repaired copy must be another file\n", sourcePath);
        return RC_BIRCH_ERR;
    }
    std::unique_ptr<BirchHandle> hand;
    uint32_t payloadTotal = 0;
    // A forced rebuild, so the copy's index always comes from the packets, even for a properly
    // closed source.
    if (OpenHandle(&hand, sourcePath, RC_BIRCH_MODE_REPAIR, true, &payloadTotal) != RC_BIRCH_OK)
        return RC_BIRCH_ERR;
    // Without an entry the copy would need repair again.
    if (hand->index.empty()) {
        printf("%s, no key frame or status packet to index\n", sourcePath);
        return RC_BIRCH_ERR;
    }
    // The copy is exactly as long as the source.
    hand->info.totalSize = static_cast<uint32_t>(std::min<int64_t>(hand->realSize, UINT32_MAX));
    StoreBirchFileInfo(hand->info, hand->head);
    const std::vector<uint8_t> headerArea = BuildHeaderArea(*hand, payloadTotal);

    std::string temp = std::string(repairedPath) + ".XXXXXX";
    // mkstemp creates a unique file next to the target. The target appears only by the rename
    // below, so a failure never leaves a partial copy under that name.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        printf("%s, err while create %s\n", sourcePath, repairedPath);
        return RC_BIRCH_ERR;
    }
    bool ok = WriteAll(fd, headerArea.data(), headerArea.size());
    std::vector<uint8_t> block(1 << 20);
    // Everything from the data offset to the real end is copied unchanged, damaged packets
    // included.
    for (int64_t at = kBirchDataOffset; ok && at < hand->realSize;) {
        const size_t want = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(block.size()), hand->realSize - at));
        const int64_t got = hand->file.ReadAt(at, block.data(), want);
        // A read returning 0 or less stops the copy and fails it.
        ok = got > 0 && WriteAll(fd, block.data(), static_cast<size_t>(got));
        at += got;
    }
    // The permissions are set and the data synced before the rename makes the copy visible.
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // close runs even after an earlier failure, and its result also counts toward ok.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.c_str(), repairedPath) != 0) {
        ::unlink(temp.c_str());
        printf("%s, err while write %s\n", sourcePath, repairedPath);
        return RC_BIRCH_ERR;
    }
    return RC_BIRCH_OK;
}
