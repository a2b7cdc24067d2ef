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

constexpr int kLogDetail = 1;
constexpr int kLogInfo = 2;
// A seek settles on a key frame less than this far from the time asked for.
constexpr uint64_t kSeekTolerance = 1000000;
// Audio type of every recording when the settings file asks for it.
constexpr int32_t kConfiguredAudioType = 1;

using Want = MapleChunkScanner::Want;

// A terminal text of the header: at most kMapleTextMax characters, up to its zero.
void CopyText(char* out, const uint8_t* text) {
    const size_t n = strnlen(reinterpret_cast<const char*>(text), kMapleTextMax);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

}  // namespace

CFileMaple::CFileMaple() : m_header{}, m_buffer(kBufferSize), m_infoBlock{} {}

CFileMaple::~CFileMaple() {
    Close();
}

bool CFileMaple::ReadRecordingDate(const char* path, SYSTEMTIME* date) {
    ReadOnlyFile file;
    uint8_t header[kMapleHeaderSize];
    if (!path || !date || !file.Open(path) || !file.ReadExactAt(0, header, sizeof(header)) ||
        !IsMapleModel(header + kMapleHdrModel, kMapleHeaderSize - kMapleHdrModel))
        return false;
    SYSTEMTIME day{};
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
    if (dataEnd == 0 || dataEnd > fileSize)
        dataEnd = fileSize;
    m_scanner.Attach(&m_file, dataEnd, m_buffer.Capacity());
    m_buffer.Attach(&m_file, m_scanner.DataEnd());

    MapleChunk first;
    MapleChunk last;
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
    m_playInfo.durationMs =
        static_cast<int32_t>(std::min<uint64_t>((m_lastTime - m_firstTime) / 1000, INT32_MAX));
    TakeHeaderFields();
    if (CMapleConfig::AudioFlag() != 0)
        m_nAudioType = kConfiguredAudioType;

    m_currentTime = m_firstTime;
    m_currentChunkPos = kMapleDataStart;
    m_lastKey = StepKey{};
    m_forwardStep = m_backwardStep = false;
    m_buffer.Reset(kMapleDataStart);
    return 0;
}

void CFileMaple::FailOpen() {
    m_scanner.Detach();
    m_buffer.Detach();
    m_file.Close();
}

void CFileMaple::TakeHeaderFields() {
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

int CFileMaple::Close() {
    CAutoLock lock(&m_lock);
    m_scanner.Detach();
    m_buffer.Detach();
    m_file.Close();
    m_buffer.Reset(kMapleDataStart);
    m_lastKey = StepKey{};
    m_forwardStep = m_backwardStep = false;
    m_reserved[0] = 0;
    return 0;
}

void CFileMaple::DeliverRecord(const uint8_t* record, uint32_t size, uint64_t time,
                               AVFrameRecord* request) {
    if (!request)
        return;
    const uint32_t length = DecodeMapleRecord(record, size, &m_infoBlock);
    if (length == 0)
        return;
    request->time = time;
    request->data = reinterpret_cast<uint8_t*>(&m_infoBlock);
    request->length = length;
    request->type = AVFRAME_INFO;
}

void CFileMaple::DeliverVideo(const MapleChunk& chunk, uint8_t* body, AVFrameRecord* frame,
                              AVFrameRecord* request) {
    frame->time = chunk.time;
    frame->data = body + chunk.recordLength;
    frame->length = chunk.frameLength;
    frame->type = chunk.kind == MapleChunkKind::kKeyFrame ? AVFRAME_VIDEO_KEY : AVFRAME_VIDEO;
    if (chunk.recordLength != 0)
        DeliverRecord(body, chunk.recordLength, chunk.time, request);
    m_currentTime = chunk.time;
    m_currentChunkPos = chunk.offset;
}

int CFileMaple::ReadFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame)
        return 1;
    // A key-frame step has already emptied the buffer where reading goes on.
    m_forwardStep = m_backwardStep = false;
    for (;;) {
        if (m_buffer.Unread() < kMapleAudioHeaderSize && !m_buffer.Fill(kMapleAudioHeaderSize))
            return 1;
        const uint8_t* p = m_buffer.Cursor();
        const size_t unread = m_buffer.Unread();
        uint32_t need = 0;
        size_t at = 0;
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
        if (m_buffer.Unread() < total) {
            if (!m_buffer.Fill(total))
                return 1;
            continue;
        }
        uint8_t* c = m_buffer.Cursor();
        m_buffer.Skip(total);
        if (MapleIsVideo(chunk.kind)) {
            DeliverVideo(chunk, c + kMapleVideoHeaderSize, frame, request);
        } else {
            frame->time = m_currentTime;
            frame->data = c + kMapleAudioHeaderSize;
            frame->length = chunk.frameLength;
            frame->reserved2 = 0;
            frame->type = AVFRAME_AUDIO;
            m_currentChunkPos = chunk.offset;
        }
        return 0;
    }
}

int CFileMaple::SeekBegin() {
    CAutoLock lock(&m_lock);
    if (!IsOpen())
        return 1;
    m_forwardStep = m_backwardStep = false;
    m_lastKey = StepKey{};
    m_buffer.Reset(kMapleDataStart);
    m_currentTime = m_firstTime;
    m_currentChunkPos = kMapleDataStart;
    return 0;
}

void CFileMaple::WalkToTime(uint64_t time, MapleChunk* key) const {
    MapleChunk other;
    // Back while the key frame lies too far after the time...
    while (
        key->time > time && key->time - time >= kSeekTolerance &&
        m_scanner.FindBackward(key->offset, Want::kKeyFrame, MapleChunkScanner::kSeekBlock, &other))
        *key = other;
    // ...then forward while it lies too far before it and a later one is not too late. Each
    // walk moves one way only, so it ends, whatever order the times are in.
    while (
        key->time < time && time - key->time >= kSeekTolerance &&
        m_scanner.FindForward(key->End(), Want::kKeyFrame, MapleChunkScanner::kSeekBlock, &other) &&
        (other.time <= time || other.time - time < kSeekTolerance))
        *key = other;
}

int CFileMaple::SeekIFrame(uint32_t timeLow, uint32_t timeHigh, int) {
    CAutoLock lock(&m_lock);
    if (!IsOpen())
        return 1;
    const uint64_t time = (static_cast<uint64_t>(timeHigh) << 32) | timeLow;
    if (time < m_firstTime || time > m_lastTime)
        return 1;
    // A step after a seek starts again from the new position.
    m_forwardStep = m_backwardStep = false;
    m_lastKey = StepKey{};

    const double span = static_cast<double>(m_lastTime - m_firstTime);
    const double fraction = span > 0 ? static_cast<double>(time - m_firstTime) / span : 0.0;
    const int64_t total = m_scanner.DataEnd() - kMapleDataStart;
    const int64_t estimate =
        kMapleDataStart + std::clamp<int64_t>(static_cast<int64_t>(fraction * total), 0,
                                              std::max<int64_t>(0, total - 1));
    CLogWriter::GetInstance()->Write(kLogDetail, "CFileMaple::SeekIFrame %f -> %lld", fraction,
                                     static_cast<long long>(estimate));
    MapleChunk key;
    if (!m_scanner.FindForward(estimate, Want::kKeyFrame, MapleChunkScanner::kSeekBlock, &key) &&
        !m_scanner.FindBackward(estimate, Want::kKeyFrame, MapleChunkScanner::kSeekBlock, &key))
        return 1;
    WalkToTime(time, &key);
    m_currentChunkPos = key.offset;
    m_currentTime = key.time;
    m_buffer.Reset(key.offset);
    return 0;
}

bool CFileMaple::DeliverStep(const MapleChunk& key, AVFrameRecord* frame, AVFrameRecord* request) {
    const auto total = static_cast<size_t>(key.Total());
    MapleChunk again;
    // The chunk must still be what the scan found.
    if (!m_file.ReadExactAt(key.offset, m_buffer.Data(), total) ||
        !ParseMapleChunk(m_buffer.Data(), total, key.offset, &again) || again.kind != key.kind ||
        again.frameLength != key.frameLength || again.recordLength != key.recordLength)
        return false;
    m_buffer.Reset(key.offset);
    uint8_t* body = m_buffer.Data() + kMapleVideoHeaderSize;
    DeliverVideo(key, body, frame, request);
    m_lastKey.chunk = key;
    m_lastKey.hasBackDistance =
        MapleRecordBackDistance(body, key.recordLength, &m_lastKey.backDistance);
    return true;
}

bool CFileMaple::PreviousKey(MapleChunk* key) const {
    const MapleChunk& last = m_lastKey.chunk;
    if (m_lastKey.hasBackDistance) {
        if (m_lastKey.backDistance == 0)
            return false;  // the recorder marks its first key frame so
        const int64_t target = last.offset - static_cast<int64_t>(m_lastKey.backDistance);
        MapleChunk found;
        if (target >= kMapleDataStart && m_scanner.HeaderAt(target, &found) &&
            found.kind == MapleChunkKind::kKeyFrame) {
            *key = found;
            return true;
        }
        CLogWriter::GetInstance()->Write(kLogDetail, "back distance %u at %lld leads to no key",
                                         m_lastKey.backDistance,
                                         static_cast<long long>(last.offset));
    }
    return m_scanner.FindBackward(last.offset, Want::kKeyFrame, MapleChunkScanner::kSeekBlock, key);
}

int CFileMaple::BackwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame || m_forwardStep)
        return 1;
    m_buffer.Reset(m_buffer.Position());
    const bool first = !m_backwardStep || !m_lastKey.chunk.Found();
    m_backwardStep = true;
    int64_t from = first ? m_currentChunkPos : m_lastKey.chunk.End();
    MapleChunk key;
    while (m_scanner.FindForward(from, Want::kKeyFrame, MapleChunkScanner::kSeekBlock, &key)) {
        if (DeliverStep(key, frame, request))
            return 0;
        from = key.End();
    }
    return 1;
}

int CFileMaple::ForwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame)
        return 1;
    m_backwardStep = false;
    m_buffer.Reset(m_buffer.Position());
    const bool first = !m_forwardStep || !m_lastKey.chunk.Found();
    m_forwardStep = true;
    MapleChunk key;
    bool found;
    if (first) {
        // The key frame of the read position: at or before it, else the first after it.
        found = m_scanner.FindBackward(m_currentChunkPos + 1, Want::kKeyFrame,
                                       MapleChunkScanner::kSeekBlock, &key) ||
                m_scanner.FindForward(m_currentChunkPos, Want::kKeyFrame,
                                      MapleChunkScanner::kSeekBlock, &key);
    } else {
        found = PreviousKey(&key);
    }
    while (found) {
        if (DeliverStep(key, frame, request))
            return 0;
        found = m_scanner.FindBackward(key.offset, Want::kKeyFrame, MapleChunkScanner::kSeekBlock,
                                       &key);
    }
    return 1;
}
