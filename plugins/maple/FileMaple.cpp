/*
 * Reads one maple recording for the player interface. A fixed header at offset 0 supplies the
 * model check, start fields and terminal texts on Open, followed by tagged chunks from
 * kMapleDataStart to a data end the header gives. Open binds m_scanner and m_buffer to the file
 * and bounds the recording by its first key frame and last video frame. ReadFrame then walks
 * m_buffer forward chunk by chunk, while seeks and key-frame steps go through m_walker and set the
 * buffer anew. Every public call takes m_lock, and PositionAt resets the read state together:
 * m_buffer, m_walker, m_lastKey and m_currentTime.
 */
#include "FileMaple.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "AutoLock.h"
#include "ByteReader.h"
#include "LogWriter.h"
#include "MapleConfig.h"
#include "MapleInfoRecord.h"

namespace {

// Log levels passed to CLogWriter; the detail level carries per-chunk events.
constexpr int kLogDetail = 1;
constexpr int kLogInfo = 2;
// Audio type of every recording when the settings file asks for it.
constexpr int32_t kConfiguredAudioType = 1;

using Want = MapleChunkScanner::Want;

// A terminal text of the header: at most kMapleTextMax characters, up to its zero.
void CopyText(char* out, const uint8_t* text) {
    // strnlen stops at kMapleTextMax when no zero comes first, so out needs room for kMapleTextMax
    // characters plus the terminator.
    const size_t n = strnlen(reinterpret_cast<const char*>(text), kMapleTextMax);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

}  // namespace

CFileMaple::CFileMaple() : m_header{}, m_buffer(kBufferSize), m_infoBlock{} {}

CFileMaple::~CFileMaple() {
    Close();
}

// Reads only the header to give a recording's day. It fails on a null argument, an unreadable
// header, a wrong model or an impossible date. On success it sets year, month and day, clears the
// week day and leaves the time fields of date as they were.
bool CFileMaple::ReadRecordingDate(const char* path, SYSTEMTIME* date) {
    ReadOnlyFile file;
    uint8_t header[kMapleHeaderSize];
    if (!path || !date || !file.Open(path) || !file.ReadExactAt(0, header, sizeof(header)) ||
        !IsMapleModel(header + kMapleHdrModel, kMapleHeaderSize - kMapleHdrModel))
        return false;
    SYSTEMTIME day{};
    // The year byte counts from 2000, so 24 gives 2024.
    day.wYear = static_cast<uint16_t>(2000 + header[kMapleHdrStart]);
    day.wMonth = header[kMapleHdrStart + 1];
    day.wDay = header[kMapleHdrStart + 2];
    if (!IsValidSystemTime(day))
        return false;
    date->wYear = day.wYear;
    date->wMonth = day.wMonth;
    date->wDay = day.wDay;
    date->wDayOfWeek = 0;
    return true;
}

// The other arguments are ignored; an open object refuses a second Open rather than replacing its
// file.
int CFileMaple::Open(const char* path, int, const PasswordEntry*, int, int) {
    CAutoLock lock(&m_lock);
    if (IsOpen() || !SetPath(path) || !m_file.Open(path))
        return 1;
    if (!m_file.ReadExactAt(0, m_header, sizeof(m_header)) ||
        !IsMapleModel(m_header + kMapleHdrModel, kMapleHeaderSize - kMapleHdrModel)) {
        FailOpen();
        return 1;
    }
    const int64_t fileSize = m_file.Size();
    int64_t dataEnd = LoadLE32(m_header + kMapleHdrDataEnd);
    // A data end of zero or past the file's size falls back to the size, so reads never go beyond
    // the file.
    if (dataEnd == 0 || dataEnd > fileSize)
        dataEnd = fileSize;
    // The scanner is attached first because the buffer takes its data end from it, so both stop at
    // the same place.
    m_scanner.Attach(&m_file, dataEnd, m_buffer.Capacity());
    m_buffer.Attach(&m_file, m_scanner.DataEnd());

    MapleChunk first;
    MapleChunk last;
    // Open needs a key frame scanning forward from the data start and any video frame scanning
    // back from the data end; the latter only sets the last time.
    if (!m_scanner.FindForward(kMapleDataStart, Want::kKeyFrame, MapleChunkScanner::kSeekBlock,
                               &first) ||
        !m_scanner.FindBackward(m_scanner.DataEnd(), Want::kAnyVideo, MapleChunkScanner::kTailBlock,
                                &last)) {
        CLogWriter::GetInstance()->Write(kLogInfo, "no key frame in %s", path);
        FailOpen();
        return 1;
    }
    m_firstTime = first.time;
    // A clock that ran backwards must not give a negative length.
    m_lastTime = std::max(first.time, last.time);
    m_playInfo.firstFrameTime = m_firstTime;
    m_playInfo.lastFrameTime = m_lastTime;
    // The time difference is divided by 1000 and capped at INT32_MAX: 1,160,000 between first and
    // last gives 1160.
    m_playInfo.durationMs =
        static_cast<int32_t>(std::min<uint64_t>((m_lastTime - m_firstTime) / 1000, INT32_MAX));
    TakeHeaderFields();
    // The configured audio type overrides whatever the header set, so it comes after
    // TakeHeaderFields.
    if (CMapleConfig::AudioFlag() != 0)
        m_nAudioType = kConfiguredAudioType;

    PositionAt(kMapleDataStart, m_firstTime);
    return 0;
}

void CFileMaple::PositionAt(int64_t offset, uint64_t time) {
    // Moves all read state together. Forgetting the last key keeps KeyBefore from using a back
    // distance from before the jump, and the time given here stamps audio frames until the next
    // video frame.
    m_buffer.Reset(offset);
    m_walker.Positioned(offset);
    m_lastKey = StepKey{};
    m_currentTime = time;
}

void CFileMaple::FailOpen() {
    // Undoes Open's attachments and closes the file without touching the header fields already
    // read.
    m_scanner.Detach();
    m_buffer.Detach();
    m_file.Close();
}

void CFileMaple::TakeHeaderFields() {
    // Six bytes: year after 2000, then month, day, hour, minute and second; week day and
    // milliseconds stay zero.
    const uint8_t* s = m_header + kMapleHdrStart;
    m_playInfo.start = SYSTEMTIME{};
    m_playInfo.start.wYear = static_cast<uint16_t>(2000 + s[0]);
    m_playInfo.start.wMonth = s[1];
    m_playInfo.start.wDay = s[2];
    m_playInfo.start.wHour = s[3];
    m_playInfo.start.wMinute = s[4];
    m_playInfo.start.wSecond = s[5];

    CopyText(m_terminalInfo.text1, m_header + kMapleHdrText1);
    CopyText(m_terminalInfo.text2, m_header + kMapleHdrText2);
    CopyText(m_terminalInfo.text3, m_header + kMapleHdrText3);
    CopyText(m_terminalInfo.text4, m_header + kMapleHdrText4);
    m_bTerminalValid = 1;
    m_ioName.count = 4;
    m_bIONameValid = 1;
}

// Does not check IsOpen, so the destructor can call it on an object that never opened; the buffer
// goes back to the data start.
int CFileMaple::Close() {
    CAutoLock lock(&m_lock);
    m_scanner.Detach();
    m_buffer.Detach();
    m_file.Close();
    m_buffer.Reset(kMapleDataStart);
    m_lastKey = StepKey{};
    m_reserved[0] = 0;
    return 0;
}

void CFileMaple::DeliverRecord(const uint8_t* record, uint32_t size, uint64_t time,
                               AVFrameRecord* request) {
    if (!request)
        return;
    // Fills request only when the record decodes to a nonzero length; request->data then points
    // into m_infoBlock, which the next decoded record overwrites.
    const uint32_t length = DecodeMapleRecord(record, size, &m_infoBlock);
    if (length == 0)
        return;
    request->time = time;
    request->data = reinterpret_cast<uint8_t*>(&m_infoBlock);
    request->length = length;
    request->type = AVFRAME_INFO;
}

// body holds recordLength bytes of record and then the frame, so with a 16-byte record the frame
// data starts at body + 16.
void CFileMaple::DeliverVideo(const MapleChunk& chunk, uint8_t* body, AVFrameRecord* frame,
                              AVFrameRecord* request) {
    frame->time = chunk.time;
    frame->data = body + chunk.recordLength;
    frame->length = chunk.frameLength;
    frame->type = chunk.kind == MapleChunkKind::kKeyFrame ? AVFRAME_VIDEO_KEY : AVFRAME_VIDEO;
    if (chunk.recordLength != 0)
        DeliverRecord(body, chunk.recordLength, chunk.time, request);
    m_currentTime = chunk.time;
    if (chunk.kind == MapleChunkKind::kKeyFrame) {
        // Its record tells a step back where the key frame before it lies.
        m_lastKey.chunk = chunk;
        m_lastKey.hasBackDistance =
            MapleRecordBackDistance(body, chunk.recordLength, &m_lastKey.backDistance);
    }
}

// Returns one video or audio frame per call with 0, while records come back only through request;
// returns 1 when the data runs out.
int CFileMaple::ReadFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame)
        return 1;
    for (;;) {
        if (m_buffer.Unread() < kMapleAudioHeaderSize && !m_buffer.Fill(kMapleAudioHeaderSize))
            return 1;
        const uint8_t* p = m_buffer.Cursor();
        const size_t unread = m_buffer.Unread();
        uint32_t need = 0;
        size_t at = 0;
        // Slides a 4-byte window one byte at a time; MapleHeaderBytes gives the header length a
        // tag needs, or 0 for no tag.
        for (; at + 4 <= unread; ++at) {
            need = MapleHeaderBytes(LoadLE32(p + at));
            if (need != 0)
                break;
        }
        if (need == 0) {
            // Keep the last bytes: a tag may continue in the next load.
            m_buffer.Skip(unread - 3);
            if (!m_buffer.Fill(kMapleAudioHeaderSize))
                return 1;
            continue;
        }
        m_buffer.Skip(at);
        if (m_buffer.Unread() < need && !m_buffer.Fill(need)) {
            // A header cut off by the end of the data: whatever follows the tag may still
            // hold a chunk.
            m_buffer.Skip(1);
            continue;
        }
        MapleChunk chunk;
        ParseMapleChunk(m_buffer.Cursor(), m_buffer.Unread(), m_buffer.Position(), &chunk);
        if (!m_scanner.Fits(chunk)) {
            // A length that leads past the data or beyond any frame: no chunk starts here.
            CLogWriter::GetInstance()->Write(kLogDetail, "bad chunk at %lld",
                                             static_cast<long long>(chunk.offset));
            m_buffer.Skip(1);
            continue;
        }
        const auto total = static_cast<size_t>(chunk.Total());
        // Loads the whole chunk; continue then parses it again from the same position.
        if (m_buffer.Unread() < total) {
            if (!m_buffer.Fill(total))
                return 1;
            continue;
        }
        // The chunk's start is taken before Skip moves past it.
        uint8_t* c = m_buffer.Cursor();
        m_buffer.Skip(total);
        // The walker learns every chunk read and whether it is video.
        m_walker.Read(chunk.offset, chunk.End(), MapleIsVideo(chunk.kind));
        if (MapleIsVideo(chunk.kind)) {
            DeliverVideo(chunk, c + kMapleVideoHeaderSize, frame, request);
        } else {
            // Audio carries the time of the last video frame delivered, or of the position a seek
            // set.
            frame->time = m_currentTime;
            frame->data = c + kMapleAudioHeaderSize;
            frame->length = chunk.frameLength;
            frame->reserved2 = 0;
            frame->type = AVFRAME_AUDIO;
        }
        return 0;
    }
}

int CFileMaple::SeekBegin() {
    CAutoLock lock(&m_lock);
    if (!IsOpen())
        return 1;
    PositionAt(kMapleDataStart, m_firstTime);
    return 0;
}

int CFileMaple::SeekIFrame(uint32_t timeLow, uint32_t timeHigh, int) {
    CAutoLock lock(&m_lock);
    if (!IsOpen())
        return 1;
    // High 1 and low 5 give 0x100000005.
    const uint64_t time = (static_cast<uint64_t>(timeHigh) << 32) | timeLow;
    KeyChunkRef key;
    if (!m_walker.Seek(time, &key))
        return 1;
    // Positions at the key chunk with its time, so the next ReadFrame delivers that key frame
    // first.
    PositionAt(key.offset, key.time);
    return 0;
}

int CFileMaple::BackwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame)
        return 1;
    // BackwardIFrame maps to the walker's Next, while ForwardIFrame below maps to Previous.
    return m_walker.Next(frame, request);
}

int CFileMaple::ForwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame)
        return 1;
    return m_walker.Previous(frame, request);
}

KeyChunkRef CFileMaple::ChunkRef(const MapleChunk& chunk) {
    KeyChunkRef ref;
    ref.offset = chunk.offset;
    ref.end = chunk.End();
    ref.time = chunk.time;
    return ref;
}

bool CFileMaple::KeyAtOrAfter(int64_t from, KeyChunkRef* key) {
    MapleChunk chunk;
    // Scans forward in kSeekBlock steps for the first key frame at or after from.
    if (!m_scanner.FindForward(from, Want::kKeyFrame, MapleChunkScanner::kSeekBlock, &chunk))
        return false;
    *key = ChunkRef(chunk);
    return true;
}

bool CFileMaple::KeyBefore(int64_t before, KeyChunkRef* key) {
    // Back from the key frame a step delivered, its record tells how far the one before lies.
    const MapleChunk& last = m_lastKey.chunk;
    // The shortcut holds only when before is exactly the offset of the key frame last delivered
    // and its record gave a distance.
    if (last.Found() && last.offset == before && m_lastKey.hasBackDistance) {
        if (m_lastKey.backDistance == 0)
            return false;  // the recorder marks its first key frame so
        // A key at 50000 with distance 20000 has its header checked at 30000; a target before the
        // data start or not a key frame falls back to the scan.
        const int64_t target = last.offset - static_cast<int64_t>(m_lastKey.backDistance);
        MapleChunk found;
        if (target >= kMapleDataStart && m_scanner.HeaderAt(target, &found) &&
            found.kind == MapleChunkKind::kKeyFrame) {
            *key = ChunkRef(found);
            return true;
        }
        CLogWriter::GetInstance()->Write(kLogDetail, "back distance %u at %lld leads to no key",
                                         m_lastKey.backDistance,
                                         static_cast<long long>(last.offset));
    }
    MapleChunk chunk;
    if (!m_scanner.FindBackward(before, Want::kKeyFrame, MapleChunkScanner::kSeekBlock, &chunk))
        return false;
    *key = ChunkRef(chunk);
    return true;
}

bool CFileMaple::KeyNear(uint64_t time, KeyChunkRef* key) {
    // The offset is estimated from where time lies between the first and last times, over the
    // range from the data start to the data end.
    const int64_t estimate =
        EvenByteEstimate(time, m_firstTime, m_lastTime, kMapleDataStart, m_scanner.DataEnd());
    CLogWriter::GetInstance()->Write(kLogDetail, "CFileMaple::SeekIFrame -> %lld",
                                     static_cast<long long>(estimate));
    // A key at or after the estimate comes first; one before it is used only when none follows, as
    // for an estimate past the last key.
    return KeyAtOrAfter(estimate, key) || KeyBefore(estimate, key);
}

bool CFileMaple::DeliverKey(const KeyChunkRef& ref, AVFrameRecord* frame, AVFrameRecord* request,
                            int64_t* resume) {
    MapleChunk key;
    // The header at ref.offset must still be a key frame.
    if (!m_scanner.HeaderAt(ref.offset, &key) || key.kind != MapleChunkKind::kKeyFrame)
        return false;
    const auto total = static_cast<size_t>(key.Total());
    MapleChunk again;
    // The chunk must still be what the scan found.
    if (!m_file.ReadExactAt(key.offset, m_buffer.Data(), total) ||
        !ParseMapleChunk(m_buffer.Data(), total, key.offset, &again) || again.kind != key.kind ||
        again.frameLength != key.frameLength || again.recordLength != key.recordLength)
        return false;
    DeliverVideo(key, m_buffer.Data() + kMapleVideoHeaderSize, frame, request);
    *resume = key.End();
    // The buffer restarts right after the key chunk, so the next ReadFrame resumes there.
    m_buffer.Reset(*resume);
    return true;
}
