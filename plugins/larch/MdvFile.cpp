/*
 * Reads MDV recordings at a low level. MdvOpen checks the signature, then reads the information
 * block and the key-frame index; later calls move MdvFile::position and cursor over the frames. A
 * frame is a fixed-size header, with its tag at 0, channel at 4, time at 8 and payload length at
 * 20, followed by its payload. MdvReadFrame reads one frame and advances, MdvResync looks for the
 * next plausible header after a bad one, and MdvRebuildIndex rebuilds the key-frame entries by
 * walking the headers. Index entries are followed only after the header they point to is found to
 * match them.
 */
#include "MdvFile.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "ByteReader.h"

namespace {

// Blocks read while looking for the next frame header after a bad one.
constexpr size_t kResyncBlock = 65536;

// An entry holds its tag at 0, channel at 4, time at 8 and a 32-bit frame offset at 16.
MdvIndexEntry ParseIndexEntry(const uint8_t* p) {
    MdvIndexEntry e;
    e.type = MdvTagType(p);
    e.channel = LoadLE32(p + 4);
    e.time = LoadLE64(p + 8);
    e.offset = LoadLE32(p + 16);
    return e;
}

struct FrameHeader {
    int type = -1;
    uint32_t channel = 0;
    uint64_t time = 0;
    uint32_t length = 0;
};

bool ReadHeaderAt(const MdvFile* s, int64_t at, FrameHeader* h) {
    uint8_t raw[kMdvFrameHeaderSize];
    // A negative offset or a short read fails. An unknown tag still succeeds with type -1, which
    // callers test for.
    if (at < 0 || !s->file.ReadExactAt(at, raw, sizeof raw))
        return false;
    h->type = MdvTagType(raw);
    h->channel = LoadLE32(raw + 4);
    h->time = LoadLE64(raw + 8);
    h->length = LoadLE32(raw + 20);
    return true;
}

// A header a resync may stop at: a known tag, a channel the recorders use and a payload
// that fits both the buffer and the file.
bool PlausibleHeaderAt(const MdvFile* s, int64_t at, uint32_t bufferSize, int64_t fileSize) {
    FrameHeader h;
    if (!ReadHeaderAt(s, at, &h) || h.type < 0 || h.channel > kMdvMaxChannel)
        return false;
    // Example: a 600-byte payload whose header lies 500 bytes before the end of the file is
    // rejected.
    return h.length <= bufferSize &&
           at + static_cast<int64_t>(kMdvFrameHeaderSize) + h.length <= fileSize;
}

// A key-frame entry of the channel, followed only when it leads to the key frame it names.
bool IsUsableKeyEntry(const MdvFile* s, const MdvIndexEntry& e, int channel) {
    // Offsets below kMdvFrameOffset would point before the first frame.
    if (e.type != kMdvKeyFrame || e.channel != static_cast<uint32_t>(channel) ||
        e.offset < kMdvFrameOffset)
        return false;
    FrameHeader h;
    return ReadHeaderAt(s, e.offset, &h) && h.type == e.type && h.channel == e.channel;
}

// Resetting the context leaves the caller holding null.
void Fail(std::unique_ptr<MdvFile>* context, const char* path, const char* what) {
    std::printf("%s, %s\n", path, what);
    context->reset();
}

}  // namespace

int MdvTagType(const uint8_t* tag) {
    // A tag repeats one letter around two dots: "p..p" is a video frame, while "p..i" or "x..x"
    // gives -1.
    if (tag[1] != '.' || tag[2] != '.' || tag[0] != tag[3])
        return -1;
    switch (tag[0]) {
        case 'i':
            return kMdvKeyFrame;
        case 'p':
            return kMdvVideoFrame;
        case 'a':
            return kMdvAudioFrame;
        case 'b':
            return kMdvInfoFrame;
        default:
            return -1;
    }
}

bool MdvHasSignature(const char* path) {
    ReadOnlyFile file;
    uint8_t head[kMdvSignatureSize];
    return path && file.Open(path) && file.ReadExactAt(0, head, sizeof head) &&
           std::memcmp(head, kMdvSignature, kMdvSignatureLength) == 0;
}

// Returns 0 with a context on success, including for a file without the signature, where hasInfo
// stays false. Returns -1 with the context reset on any failure.
int MdvOpen(std::unique_ptr<MdvFile>* context, const char* path, int mode) {
    if (!context || !path)
        return -1;
    context->reset();
    if (mode != 0) {
        std::printf("%s, open mode %d is not supported\n", path, mode);
        return -1;
    }
    *context = std::make_unique<MdvFile>();
    MdvFile* s = context->get();
    s->mode = mode;
    if (!s->file.Open(path)) {
        Fail(context, path, "err while open file");
        return -1;
    }
    uint8_t head[kMdvSignatureSize];
    if (!s->file.ReadExactAt(0, head, sizeof head)) {
        Fail(context, path, "err while read signature");
        return -1;
    }
    // Without the signature the file opens as it is: no information block, no index.
    if (std::memcmp(head, kMdvSignature, kMdvSignatureLength) != 0)
        return 0;
    s->position = kMdvFrameOffset;
    uint8_t marker[8];
    if (!s->file.ReadExactAt(kMdvInfoMarkerOffset, marker, sizeof marker) ||
        LoadLE32(marker) != kMdvInfoMarker ||
        !s->file.ReadExactAt(kMdvInfoOffset, s->info, sizeof s->info)) {
        Fail(context, path, "err while read info");
        return -1;
    }
    s->totalSize = LoadLE32(s->info + kMdvInfoTotalSize);
    s->cursor = 0;
    // Read as signed: zero or a negative count reads no index and leaves count as constructed.
    const auto declared = static_cast<int32_t>(LoadLE32(s->info + kMdvInfoIndexCount));
    if (declared > 0) {
        // The entries cannot reach into the frames, whatever the count says.
        const int64_t count = std::min<int64_t>(declared, kMdvIndexRoom);
        if (count < declared)
            std::printf("%s, index count %d exceeds the room for %" PRId64 " entries\n", path,
                        declared, count);
        // Nothing is set aside for entries the file does not hold (a file cut short).
        const int64_t indexBytes = count * static_cast<int64_t>(kMdvIndexEntrySize);
        std::vector<uint8_t> raw;
        // raw stays empty when the entries would run past the end of the file, which fails the
        // open.
        if (kMdvIndexOffset + indexBytes <= s->file.Size())
            raw.resize(static_cast<size_t>(indexBytes));
        if (raw.empty() || !s->file.ReadExactAt(kMdvIndexOffset, raw.data(), raw.size())) {
            Fail(context, path, "err while read index");
            return -1;
        }
        s->index.reserve(static_cast<size_t>(count));
        for (size_t i = 0; i < raw.size(); i += kMdvIndexEntrySize)
            s->index.push_back(ParseIndexEntry(&raw[i]));
        s->count = count;
    }
    s->hasInfo = true;
    return 0;
}

int MdvClose(std::unique_ptr<MdvFile>* context) {
    if (!context || !*context)
        return -1;
    context->reset();
    return 0;
}

// *length carries the buffer's capacity in and the payload length out. On kMdvReadBadFrame or
// kMdvReadEnd the position does not move. Checks run in order: tag, fit in the buffer, then fit in
// the file.
int MdvReadFrame(MdvFile* s, uint8_t* buffer, uint32_t* length, int* channel, int* type,
                 uint64_t* time) {
    if (!s || !buffer || !length)
        return kMdvReadEnd;
    FrameHeader h;
    if (!ReadHeaderAt(s, s->position, &h)) {
        MdvPrintContext(s, "read frame");
        return kMdvReadEnd;
    }
    if (h.type < 0) {
        std::printf("invalid frame type\n");
        return kMdvReadBadFrame;
    }
    // An oversized frame is only logged; the buffer and file checks below decide.
    if (h.length > kMdvBigFrame)
        std::printf("frame is too big, frm.len= %u\n", h.length);
    const int64_t payloadAt = s->position + static_cast<int64_t>(kMdvFrameHeaderSize);
    if (h.length > *length) {
        std::printf("frame larger than the buffer, frm.len= %u, buffer= %u\n", h.length, *length);
        return kMdvReadBadFrame;
    }
    if (payloadAt + h.length > s->file.Size()) {
        std::printf("frame runs past the end of the file, frm.len= %u\n", h.length);
        return kMdvReadBadFrame;
    }
    if (h.length > 0 && !s->file.ReadExactAt(payloadAt, buffer, h.length)) {
        MdvPrintContext(s, "read payload");
        return kMdvReadEnd;
    }
    *length = h.length;
    if (channel)
        *channel = static_cast<int>(h.channel);
    if (type)
        *type = h.type;
    if (time)
        *time = h.time;
    s->position = payloadAt + h.length;
    // cursor counts key frames of any channel as they are read, and stops at count.
    if (s->count > 0 && h.type == kMdvKeyFrame && s->cursor < s->count)
        ++s->cursor;
    return kMdvReadOk;
}

// Starts one byte past the bad header and reads kResyncBlock-sized blocks. Each candidate must
// have a known tag and pass PlausibleHeaderAt. When nothing is found, position is pushed to at
// least the file size, so later reads end.
int MdvResync(MdvFile* s, uint32_t bufferSize) {
    if (!s)
        return -1;
    const int64_t size = s->file.Size();
    std::vector<uint8_t> block(kResyncBlock);
    int64_t from = s->position + 1;
    while (from + static_cast<int64_t>(kMdvFrameHeaderSize) <= size) {
        const int64_t got = s->file.ReadAt(from, block.data(), block.size());
        // Fewer than 4 bytes cannot hold a tag.
        if (got < 4)
            break;
        for (int64_t i = 0; i + 4 <= got; ++i) {
            if (MdvTagType(&block[static_cast<size_t>(i)]) >= 0 &&
                PlausibleHeaderAt(s, from + i, bufferSize, size)) {
                std::printf("resync at %" PRId64 " after a bad frame at %" PRId64 "\n", from + i,
                            s->position);
                s->position = from + i;
                return 0;
            }
        }
        // The last three bytes may start a tag that continues in the next block.
        from += got - 3;
    }
    s->position = std::max(s->position, size);
    return -1;
}

// Walks every plausible header from kMdvFrameOffset and keeps only key frames, resyncing past bad
// ones. Afterwards position is restored and cursor reset, and the return value is the new count.
// lastVideoTime becomes the largest key or video time over all channels, or 0 when there is none.
int64_t MdvRebuildIndex(MdvFile* s, uint32_t bufferSize, uint64_t* lastVideoTime) {
    if (lastVideoTime)
        *lastVideoTime = 0;
    if (!s || !s->hasInfo)
        return 0;
    s->index.clear();
    const int64_t size = s->file.Size();
    const int64_t saved = s->position;
    s->position = kMdvFrameOffset;
    while (s->position + static_cast<int64_t>(kMdvFrameHeaderSize) <= size) {
        FrameHeader h;
        if (!ReadHeaderAt(s, s->position, &h))
            break;
        if (!PlausibleHeaderAt(s, s->position, bufferSize, size)) {
            if (MdvResync(s, bufferSize) != 0)
                break;
            continue;
        }
        // Offsets beyond 32 bits cannot be stored, so indexing stops there and the later frames
        // stay unindexed.
        if (s->position > static_cast<int64_t>(UINT32_MAX))
            break;  // entries hold 32-bit offsets
        if (h.type == kMdvKeyFrame) {
            MdvIndexEntry e;
            e.type = h.type;
            e.channel = h.channel;
            e.time = h.time;
            e.offset = static_cast<uint32_t>(s->position);
            s->index.push_back(e);
        }
        if ((h.type == kMdvKeyFrame || h.type == kMdvVideoFrame) && lastVideoTime)
            *lastVideoTime = std::max(*lastVideoTime, h.time);
        s->position += static_cast<int64_t>(kMdvFrameHeaderSize) + h.length;
    }
    std::printf("index rebuilt from the frames: %zu key frames\n", s->index.size());
    s->count = static_cast<int64_t>(s->index.size());
    s->cursor = 0;
    s->position = saved;
    return s->count;
}

// True when the declared total size exceeds the file size, or when the last index entry does not
// lead to a matching header whose payload ends within the file. A file without an index is judged
// only by its size.
bool MdvTailMissing(const MdvFile* s) {
    if (!s || !s->hasInfo)
        return false;
    const int64_t size = s->file.Size();
    if (s->totalSize > 0 && static_cast<int64_t>(s->totalSize) > size)
        return true;
    if (s->count <= 0)
        return false;
    const MdvIndexEntry& last = s->index[static_cast<size_t>(s->count - 1)];
    FrameHeader h;
    return !ReadHeaderAt(s, last.offset, &h) || h.type != last.type || h.channel != last.channel ||
           static_cast<int64_t>(last.offset) + static_cast<int64_t>(kMdvFrameHeaderSize) +
                   h.length >
               size;
}

bool MdvIsKeyEntry(const MdvFile* s, int64_t i, int channel) {
    return s && i >= 0 && i < s->count &&
           IsUsableKeyEntry(s, s->index[static_cast<size_t>(i)], channel);
}

// Returns -1 for a negative channel or when no entry is usable; otherwise the lowest index.
int64_t MdvFirstKeyEntry(const MdvFile* s, int channel) {
    if (!s || channel < 0)
        return -1;
    for (int64_t i = 0; i < s->count; ++i) {
        if (IsUsableKeyEntry(s, s->index[static_cast<size_t>(i)], channel))
            return i;
    }
    return -1;
}

// On failure neither cursor nor position changes.
int MdvSeekChannelStart(MdvFile* s, int channel) {
    const int64_t at = MdvFirstKeyEntry(s, channel);
    if (at < 0) {
        std::printf("s->cur_idx >= s->total_idx\n");
        return -1;
    }
    s->cursor = at;
    s->position = s->index[static_cast<size_t>(at)].offset;
    return 0;
}

int MdvSeek(MdvFile* s, int channel, uint64_t time) {
    if (!s || channel < 0 || channel > kMdvMaxChannel || s->count <= 0)
        return -1;
    std::printf("seek pts=%lld\n", static_cast<long long>(time));
    // The index is in time order: find the last entry not later than the time.
    int64_t lo = 0, hi = s->count;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (s->index[static_cast<size_t>(mid)].time <= time)
            lo = mid + 1;
        else
            hi = mid;
    }
    int64_t at = lo - 1;
    std::printf("s->total_idx=%d, s->cur_idx=%d\n", static_cast<int>(s->count),
                static_cast<int>(at));
    // Back to the latest key frame of the channel; the time is checked again, so an index
    // out of order still never gives a later key frame.
    for (; at >= 0; --at) {
        const MdvIndexEntry& e = s->index[static_cast<size_t>(at)];
        if (e.time <= time && IsUsableKeyEntry(s, e, channel))
            break;
    }
    if (at < 0) {
        std::printf("s->cur_idx < 0\n");
        return -1;
    }
    s->cursor = at;
    s->position = s->index[static_cast<size_t>(at)].offset;
    return 0;
}

// Rewinds to the first frame; files opened without the signature are refused with -1.
int MdvSeekDataStart(MdvFile* s) {
    if (!s || !s->hasInfo)
        return -1;
    s->position = kMdvFrameOffset;
    s->cursor = 0;
    return 0;
}

void MdvPrintContext(const MdvFile* s, const char* what) {
    std::printf("<<<%s>>>>\n", what ? what : "");
    if (!s)
        return;
    std::printf("s->flags = %d\n", s->mode);
    std::printf("s->cur_pos = %" PRId64 ", s->total_size = %u\n", s->position, s->totalSize);
    std::printf("s->cur_idx = %" PRId64 ", s->total_idx = %" PRId64 "\n", s->cursor, s->count);
}
