/*
 * Plays a GREC recording. Open checks the header magic, then takes the data bounds, the optional
 * key-frame index, the first and last frame times, the start time, the terminal texts, the audio
 * format and the video codec from the header. ReadFrame searches the buffered stream for chunk
 * tags and returns info, audio and video frames in file order, reporting each chunk to m_walker.
 * Key-frame lookups use the index when there is one and fall back to m_scanner, including for a
 * tail the index does not cover. Public calls take m_lock, and PositionAt keeps the buffer, the
 * walker and the current time at one position.
 */
#include "FileH264.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "AutoLock.h"
#include "ByteReader.h"
#include "GrecFileName.h"
#include "GrecInfoRecord.h"
#include "LogWriter.h"

namespace {

// The log level of per-chunk and seek messages; Open's failure message uses 2.
constexpr int kLogDetail = 1;
// Within these bounds the header's audio values make a usable wave format.
constexpr uint32_t kMaxAudioChannels = 16;
constexpr uint32_t kMaxAudioRate = 384000;
constexpr uint32_t kMaxAudioBits = 64;

}  // namespace

CFileH264::CFileH264() : m_header{}, m_buffer(kBufferSize), m_infoBlock{} {}

CFileH264::~CFileH264() {
    Close();
}

// Reads a little-endian word from the cached header; offset + 4 must stay within m_header.
uint32_t CFileH264::HeaderWord(size_t offset) const {
    return LoadLE32(m_header + offset);
}

// Returns 0 on success and 1 on any failure, including a call while a file is already open.
int CFileH264::Open(const char* path, int, const PasswordEntry*, int, int) {
    CAutoLock lock(&m_lock);
    if (IsOpen() || !SetPath(path) || !m_file.Open(path))
        return 1;
    m_fileSize = m_file.Size();
    // Without a whole header carrying the GREC magic, the file is closed again.
    if (!m_file.ReadExactAt(0, m_header, sizeof(m_header)) || HeaderWord(0) != kGrecMagic) {
        m_file.Close();
        return 1;
    }
    m_gpsForm = HeaderWord(kGrecHdrGpsForm);
    // The header stores the data start relative to kGrecDataBase.
    m_dataStart = static_cast<int64_t>(HeaderWord(kGrecHdrDataStart)) + kGrecDataBase;
    const int64_t indexOffset = HeaderWord(kGrecHdrIndexOffset);
    // An index offset of 0 means there is no index. An offset past the file end is not trusted as
    // the data end. For example, in a 1000-byte file an index at 800 ends the data at 800, and one
    // at 5000 leaves the end at 1000.
    m_dataEnd = (indexOffset != 0 && indexOffset <= m_fileSize) ? indexOffset : m_fileSize;
    // Scanner and buffer both stop at m_dataEnd, so index bytes are never taken for chunks.
    m_scanner.Attach(&m_file, m_dataStart, m_dataEnd, m_buffer.Capacity());
    m_buffer.Attach(&m_file, m_dataEnd);
    if (indexOffset != 0)
        m_index.Load(m_file, indexOffset, m_dataStart, m_dataEnd);

    // Without any video, everything attached above is undone so the object can be opened again.
    if (!LoadTimes()) {
        CLogWriter::GetInstance()->Write(2, "no video in %s", path);
        m_index.Clear();
        m_scanner.Detach();
        m_buffer.Detach();
        m_file.Close();
        return 1;
    }
    // Chunk times divided by 1000 give milliseconds; for example, 90,000,000 gives 90000, and
    // longer spans clamp to INT32_MAX.
    const uint64_t duration = (m_lastTime - m_firstTime) / 1000;
    m_playInfo.durationMs = static_cast<int32_t>(std::min<uint64_t>(duration, INT32_MAX));
    m_playInfo.firstFrameTime = m_firstTime;
    m_playInfo.lastFrameTime = m_lastTime;
    m_playInfo.channel = 0;
    m_playInfo.eventFlags = 0;
    TakeStartTime();
    int digit = 0;
    // A frame rate of 0 would stop whoever divides by it; such names keep the default.
    if (GrecNameDigit(m_szPath, &digit) && digit > 0)
        m_playInfo.frameRate = digit;
    TakeTerminalTexts();
    TakeAudioFormat();
    // Only the HEVC code selects HEVC; any other value is read as H.264.
    m_nVideoCoding =
        HeaderWord(kGrecHdrVideoCoding) == kGrecVideoHevc ? AVVIDEO_HEVC : AVVIDEO_H264;

    PositionAt(m_dataStart, m_firstTime);
    return 0;
}

// The buffer, the walker and the current time must move together, so that the next ReadFrame and
// key-frame steps start from the same place.
void CFileH264::PositionAt(int64_t offset, uint64_t time) {
    m_buffer.Reset(offset);
    m_walker.Positioned(offset);
    m_currentTime = time;
}

bool CFileH264::LoadTimes() {
    // The last video chunk ends the recording, with or without an index: the index lists
    // key frames only, and the frames of the last second follow its last entry.
    GrecChunk last;
    const bool lastFound = m_scanner.FindBackward(m_dataEnd, GrecChunkScanner::AnyVideo,
                                                  GrecChunkScanner::kTailBlock, &last);
    // The index gives the first and last times. If its last entry is earlier than its first,
    // LatestTime is used, and a later tail video chunk extends the end.
    if (!m_index.empty()) {
        m_firstTime = m_index[0].key.time;
        m_lastTime = m_index[m_index.size() - 1].key.time;
        if (m_lastTime < m_firstTime)
            m_lastTime = m_index.LatestTime();
        if (lastFound && last.time > m_lastTime)
            m_lastTime = last.time;
        return true;
    }
    // Without an index the data need not start with video: the first video chunk counts.
    GrecChunk first;
    if (!m_scanner.FindForward(m_dataStart, GrecChunkScanner::AnyVideo,
                               GrecChunkScanner::kSeekBlock, &first) ||
        !lastFound)
        return false;
    m_firstTime = first.time;
    // A clock that ran backwards must not give a negative length.
    m_lastTime = std::max(first.time, last.time);
    return true;
}

// Computed once per open; Close resets it to kTailUnknown.
bool CFileH264::HasUnindexedTail() {
    if (m_unindexedFrom == kTailUnknown)
        FindUnindexedTail();
    return m_unindexedFrom >= 0;
}

void CFileH264::FindUnindexedTail() {
    // Set first, so an empty index or a tail with no later key frame leaves it at "covers all".
    m_unindexedFrom = kIndexCoversAll;
    if (m_index.empty())
        return;
    int64_t lastIndexed = 0;
    for (size_t i = 0; i < m_index.size(); ++i)
        lastIndexed = std::max<int64_t>(lastIndexed, m_index[i].key.offset);
    // The scan back from the end stops at the last key frame, indexed or not.
    GrecChunk last;
    if (m_scanner.FindBackward(m_dataEnd, GrecChunkScanner::IndexedKeyFrame,
                               GrecChunkScanner::kTailBlock, &last) &&
        last.offset > lastIndexed) {
        // For example, with the last indexed key frame at 5000 and one found at 9000, the tail
        // starts at 5001. A forward scan then begins just past the indexed frame's first byte.
        m_unindexedFrom = lastIndexed + 1;
        CLogWriter::GetInstance()->Write(2, "index ends at %lld, key frames follow to %lld",
                                         static_cast<long long>(lastIndexed),
                                         static_cast<long long>(last.offset));
    }
}

GrecChunkScanner::Filter CFileH264::KeyFilter() const {
    return m_index.empty() ? GrecChunkScanner::KeyFrame : GrecChunkScanner::IndexedKeyFrame;
}

// Six header bytes hold the year since 2000, then month, day, hour, minute and second; for
// example, 24, 5, 2 gives 2024-05-02. An hour above 23 is replaced by the time in the file name,
// or set to 0 when the name holds none.
void CFileH264::TakeStartTime() {
    const uint8_t* s = m_header + kGrecHdrStart;
    SYSTEMTIME start{};
    start.wYear = static_cast<uint16_t>(2000 + s[0]);
    start.wMonth = s[1];
    start.wDay = s[2];
    start.wHour = s[3];
    start.wMinute = s[4];
    start.wSecond = s[5];
    if (start.wHour > 23) {
        SYSTEMTIME named{};
        if (GrecNameTime(m_szPath, &named))
            start = named;
        else
            start.wHour = 0;
    }
    m_playInfo.start = start;
}

// Copies each text up to its first zero byte or kGrecTextMax bytes, whichever comes first. Each
// output therefore needs kGrecTextMax + 1 bytes for the terminator.
void CFileH264::TakeTerminalTexts() {
    struct Field {
        size_t offset;
        char* out;
    };
    const Field fields[] = {{kGrecHdrText1, m_terminalInfo.text1},
                            {kGrecHdrText2, m_terminalInfo.text2},
                            {kGrecHdrText3, m_terminalInfo.text3},
                            {kGrecHdrText4, m_terminalInfo.text4}};
    for (const Field& f : fields) {
        size_t n = 0;
        while (n < kGrecTextMax && m_header[f.offset + n] != 0)
            ++n;
        std::memcpy(f.out, m_header + f.offset, n);
        f.out[n] = '\0';
    }
}

void CFileH264::TakeAudioFormat() {
    uint32_t channels = HeaderWord(kGrecHdrAudioChannels);
    uint32_t rate = HeaderWord(kGrecHdrAudioRate);
    uint32_t bits = HeaderWord(kGrecHdrAudioBits);
    // Zero bits and zero rate mean unset; zero bits alone still passes the range check. For
    // example, 2 channels at 44100 Hz with 0 bits is kept.
    const bool unset = bits == 0 && rate == 0;
    const bool usable = channels >= 1 && channels <= kMaxAudioChannels && rate >= 1 &&
                        rate <= kMaxAudioRate && bits <= kMaxAudioBits;
    if (unset || !usable) {
        channels = 1;
        rate = 8000;
        bits = 16;
    }
    int type = 0;
    int subType = 0;
    GrecAudioTypeOf(HeaderWord(kGrecHdrAudioCode), &type, &subType);
    // Type 2 always gets mono, 8000 Hz, 16 bits; G.711 sets only the type and leaves the wave
    // format as it is.
    if (type == 2) {
        SetWaveFormat(2, 1, 8000, 16);
    } else if (type == AVAUDIO_G711U || type == AVAUDIO_G711A) {
        m_nAudioType = type;
    } else {
        SetWaveFormat(type, static_cast<int>(channels), static_cast<int>(rate),
                      static_cast<int>(bits));
    }
    m_nAudioSubType = subType;
}

// Always returns 0. It also runs when nothing is open, and it resets the tail state so the next
// file computes its own.
int CFileH264::Close() {
    CAutoLock lock(&m_lock);
    m_scanner.Detach();
    m_buffer.Detach();
    m_file.Close();
    m_index.Clear();
    m_unindexedFrom = kTailUnknown;
    m_buffer.Reset(0);
    m_reserved[0] = 0;
    return 0;
}

// The frame points into m_buffer's memory, so its data holds only until the buffer is next loaded.
void CFileH264::DeliverVideo(const GrecChunk& chunk, uint8_t* payload, AVFrameRecord* frame) {
    frame->time = chunk.time;
    frame->data = payload;
    frame->length = chunk.length;
    frame->type = chunk.kind == GrecChunkKind::kKeyFrame ? AVFRAME_VIDEO_KEY : AVFRAME_VIDEO;
    m_currentTime = chunk.time;
}

// Returns 0 with one frame filled in, or 1 when no further chunk can be loaded.
int CFileH264::ReadFrame(AVFrameRecord* frame, AVFrameRecord*) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame)
        return 1;
    for (;;) {
        // Eight bytes are the least needed for a chunk tag and its length word.
        if (m_buffer.Unread() < 8 && !m_buffer.Fill(8))
            return 1;
        const uint8_t* p = m_buffer.Cursor();
        const size_t unread = m_buffer.Unread();
        GrecChunkKind kind = GrecChunkKind::kNone;
        size_t at = 0;
        // Searches byte by byte for a known tag, keeping the last 8-byte window whole.
        for (; at + 8 <= unread; ++at) {
            kind = GrecChunkKindOf(LoadLE32(p + at));
            if (kind != GrecChunkKind::kNone)
                break;
        }
        if (kind == GrecChunkKind::kNone) {
            // Keep the last bytes: a tag may continue in the next load.
            m_buffer.Skip(unread - 7);
            if (!m_buffer.Fill(8))
                return 1;
            continue;
        }
        m_buffer.Skip(at);
        const int64_t offset = m_buffer.Position();
        const uint32_t headerSize = GrecChunkHeaderSize(kind);
        const uint32_t length = LoadLE32(m_buffer.Cursor() + 4);
        const uint64_t total = static_cast<uint64_t>(headerSize) + length;
        // A chunk reaching past the data end is taken as a false tag, and the search resumes one
        // byte later.
        if (!m_scanner.Fits(offset, total)) {
            CLogWriter::GetInstance()->Write(kLogDetail, "bad chunk at %lld, length %u",
                                             static_cast<long long>(offset), length);
            m_buffer.Skip(1);
            continue;
        }
        // After a refill, the loop searches again from the same position, which now holds the
        // whole chunk.
        if (m_buffer.Unread() < total) {
            if (!m_buffer.Fill(static_cast<size_t>(total)))
                return 1;
            continue;
        }
        uint8_t* c = m_buffer.Cursor();
        m_buffer.Skip(static_cast<size_t>(total));
        // The walker hears of every chunk read, video or not, with its start and end.
        m_walker.Read(offset, offset + static_cast<int64_t>(total), GrecIsVideo(kind));
        if (kind == GrecChunkKind::kInfo) {
            frame->time = m_currentTime;
            // Info frames carry the current time and point at m_infoBlock, which the next decode
            // overwrites.
            frame->length = DecodeGrecInfo(m_gpsForm, c + headerSize, length, &m_infoBlock);
            frame->data = reinterpret_cast<uint8_t*>(&m_infoBlock);
            frame->type = AVFRAME_INFO;
            return 0;
        }
        if (kind == GrecChunkKind::kAudio) {
            // An audio chunk's own time becomes the current time.
            frame->time = LoadLE64(c + kGrecAudioTimeOffset);
            frame->data = c + headerSize;
            frame->length = length;
            frame->type = AVFRAME_AUDIO;
            m_currentTime = frame->time;
            return 0;
        }
        GrecChunk chunk;
        chunk.offset = offset;
        chunk.tag = LoadLE32(c);
        chunk.kind = kind;
        chunk.headerSize = headerSize;
        chunk.length = length;
        chunk.time = LoadLE64(c + kGrecVideoTimeOffset);
        DeliverVideo(chunk, c + headerSize, frame);
        return 0;
    }
}

int CFileH264::SeekBegin() {
    CAutoLock lock(&m_lock);
    if (!IsOpen())
        return 1;
    PositionAt(m_dataStart, m_firstTime);
    return 0;
}

int CFileH264::SeekIFrame(uint32_t timeLow, uint32_t timeHigh, int) {
    CAutoLock lock(&m_lock);
    if (!IsOpen())
        return 1;
    // For example, timeHigh 1 and timeLow 2 give 0x100000002.
    const uint64_t time = (static_cast<uint64_t>(timeHigh) << 32) | timeLow;
    KeyChunkRef key;
    if (!m_walker.Seek(time, &key))
        return 1;
    PositionAt(key.offset, key.time);
    return 0;
}

int CFileH264::BackwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame)
        return 1;
    return m_walker.Next(frame, request);
}

int CFileH264::ForwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame)
        return 1;
    return m_walker.Previous(frame, request);
}

// The id is the index position; DeliverKey takes the index path only for an id of 0 or more.
KeyChunkRef CFileH264::EntryRef(size_t i) const {
    KeyChunkRef ref;
    ref.offset = m_index[i].key.offset;
    // A search for the next key frame may start just past this one's header.
    ref.end = ref.offset + 1;
    ref.time = m_index[i].key.time;
    ref.id = static_cast<int64_t>(i);
    return ref;
}

KeyChunkRef CFileH264::ChunkRef(const GrecChunk& chunk) {
    KeyChunkRef ref;
    ref.offset = chunk.offset;
    ref.end = chunk.End();
    ref.time = chunk.time;
    return ref;
}

// With an index, the first entry whose offset is at least from is used. Past all entries, the
// search continues in the unindexed tail, starting no earlier than m_unindexedFrom. Without an
// index, it scans forward from from.
bool CFileH264::KeyAtOrAfter(int64_t from, KeyChunkRef* key) {
    if (!m_index.empty()) {
        for (size_t i = 0; i < m_index.size(); ++i) {
            if (static_cast<int64_t>(m_index[i].key.offset) >= from) {
                *key = EntryRef(i);
                return true;
            }
        }
        if (!HasUnindexedTail())
            return false;
        from = std::max(from, m_unindexedFrom);
    }
    GrecChunk chunk;
    if (!m_scanner.FindForward(from, KeyFilter(), GrecChunkScanner::kSeekBlock, &chunk))
        return false;
    *key = ChunkRef(chunk);
    return true;
}

bool CFileH264::KeyBefore(int64_t before, KeyChunkRef* key) {
    GrecChunk chunk;
    if (!m_index.empty()) {
        // In the tail the scan finds the key frame; before it, the index lists it.
        if (HasUnindexedTail() && before > m_unindexedFrom &&
            m_scanner.FindBackward(before, KeyFilter(), GrecChunkScanner::kSeekBlock, &chunk) &&
            chunk.offset >= m_unindexedFrom) {
            *key = ChunkRef(chunk);
            return true;
        }
        // The last index entry that starts before the given offset is used.
        for (size_t i = m_index.size(); i-- > 0;) {
            if (static_cast<int64_t>(m_index[i].key.offset) < before) {
                *key = EntryRef(i);
                return true;
            }
        }
        return false;
    }
    if (!m_scanner.FindBackward(before, KeyFilter(), GrecChunkScanner::kSeekBlock, &chunk))
        return false;
    *key = ChunkRef(chunk);
    return true;
}

// With an index, the entry at or before time is used, clamped to entry 0. That holds unless it is
// the last entry, a tail follows and its time is earlier than the request. Otherwise a byte offset
// is estimated by spreading the time range evenly over the data. The nearest key frame at or after
// that offset is then used, or else the one before it.
bool CFileH264::KeyNear(uint64_t time, KeyChunkRef* key) {
    int64_t begin = m_dataStart;
    uint64_t first = m_firstTime;
    if (!m_index.empty()) {
        const auto at = static_cast<size_t>(std::max<std::ptrdiff_t>(0, m_index.AtOrBefore(time)));
        if (at + 1 < m_index.size() || !HasUnindexedTail() || m_index[at].key.time >= time) {
            *key = EntryRef(at);
            return true;
        }
        // Past the last indexed key frame of an index that lost its tail: the estimate
        // spreads the unindexed data over the times behind that key frame.
        begin = m_unindexedFrom;
        first = m_index[at].key.time;
    }
    const int64_t estimate = EvenByteEstimate(time, first, m_lastTime, begin, m_dataEnd);
    CLogWriter::GetInstance()->Write(kLogDetail, "CFileH264::SeekIFrame lpos:%lld, nTotalLen;%lld",
                                     static_cast<long long>(estimate),
                                     static_cast<long long>(m_dataEnd - begin));
    return KeyAtOrAfter(estimate, key) || KeyBefore(estimate, key);
}

// An indexed key is delivered with its info record. A scanned key is checked again at its offset
// and must still be a key frame.
bool CFileH264::DeliverKey(const KeyChunkRef& key, AVFrameRecord* frame, AVFrameRecord* request,
                           int64_t* resume) {
    if (key.id >= 0)
        return DeliverIndexed(static_cast<size_t>(key.id), frame, request, resume);
    GrecChunk chunk;
    if (!m_scanner.HeaderAt(key.offset, &chunk) || chunk.kind != GrecChunkKind::kKeyFrame)
        return false;
    return DeliverScanned(chunk, frame, resume);
}

// Reads the whole chunk into the buffer at byte at and returns its payload. The capacity test is
// written as a subtraction so that at + total cannot overflow.
uint8_t* CFileH264::LoadChunk(const GrecChunk& chunk, size_t at) {
    const auto total = static_cast<size_t>(chunk.Total());
    if (at > m_buffer.Capacity() || m_buffer.Capacity() - at < total)
        return nullptr;
    uint8_t* c = m_buffer.Data() + at;
    if (!m_file.ReadExactAt(chunk.offset, c, total))
        return nullptr;
    // The header read by the scan must still be what the file holds.
    if (LoadLE32(c) != chunk.tag || LoadLE32(c + 4) != chunk.length)
        return nullptr;
    return c + chunk.headerSize;
}

bool CFileH264::DeliverIndexed(size_t i, AVFrameRecord* frame, AVFrameRecord* request,
                               int64_t* resume) {
    const GrecIndexEntry& entry = m_index[i];
    GrecChunk key;
    if (!m_scanner.HeaderAt(entry.key.offset, &key) || key.kind != GrecChunkKind::kKeyFrame)
        return false;
    uint8_t* payload = LoadChunk(key, 0);
    if (!payload)
        return false;
    DeliverVideo(key, payload, frame);
    *resume = key.End();

    GrecChunk info;
    if (entry.info.tag != 0 && m_scanner.HeaderAt(entry.info.offset, &info) &&
        info.kind == GrecChunkKind::kInfo) {
        // The info record is loaded right behind the key frame in the buffer, so the key frame's
        // payload stays intact.
        const uint8_t* record = LoadChunk(info, static_cast<size_t>(key.Total()));
        if (record) {
            const uint32_t length = DecodeGrecInfo(m_gpsForm, record, info.length, &m_infoBlock);
            if (length > 0 && request) {
                request->time = key.time;
                request->data = reinterpret_cast<uint8_t*>(&m_infoBlock);
                request->length = length;
                request->type = AVFRAME_INFO;
            }
            // The record right behind the key frame has been delivered with it.
            if (info.offset == key.End())
                *resume = info.End();
        }
    }
    // The buffer resumes after the chunks already delivered, so the next ReadFrame continues from
    // there.
    m_buffer.Reset(*resume);
    return true;
}

// Delivers a key frame found by scanning, with no info record, and resumes right after it.
bool CFileH264::DeliverScanned(const GrecChunk& key, AVFrameRecord* frame, int64_t* resume) {
    uint8_t* payload = LoadChunk(key, 0);
    if (!payload)
        return false;
    DeliverVideo(key, payload, frame);
    *resume = key.End();
    m_buffer.Reset(*resume);
    return true;
}
