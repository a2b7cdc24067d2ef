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

uint32_t CFileH264::HeaderWord(size_t offset) const {
    return LoadLE32(m_header + offset);
}

int CFileH264::Open(const char* path, int, const PasswordEntry*, int, int) {
    CAutoLock lock(&m_lock);
    if (IsOpen() || !SetPath(path) || !m_file.Open(path))
        return 1;
    m_fileSize = m_file.Size();
    if (!m_file.ReadExactAt(0, m_header, sizeof(m_header)) || HeaderWord(0) != kGrecMagic) {
        m_file.Close();
        return 1;
    }
    m_gpsForm = HeaderWord(kGrecHdrGpsForm);
    m_dataStart = static_cast<int64_t>(HeaderWord(kGrecHdrDataStart)) + kGrecDataBase;
    const int64_t indexOffset = HeaderWord(kGrecHdrIndexOffset);
    m_dataEnd = (indexOffset != 0 && indexOffset <= m_fileSize) ? indexOffset : m_fileSize;
    m_scanner.Attach(&m_file, m_dataStart, m_dataEnd, m_buffer.Capacity());
    m_buffer.Attach(&m_file, m_dataEnd);
    if (indexOffset != 0)
        m_index.Load(m_file, indexOffset, m_dataStart, m_dataEnd);

    if (!LoadTimes()) {
        CLogWriter::GetInstance()->Write(2, "no video in %s", path);
        m_index.Clear();
        m_scanner.Detach();
        m_buffer.Detach();
        m_file.Close();
        return 1;
    }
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
    m_nVideoCoding =
        HeaderWord(kGrecHdrVideoCoding) == kGrecVideoHevc ? AVVIDEO_HEVC : AVVIDEO_H264;

    m_currentTime = m_firstTime;
    m_currentChunkPos = m_dataStart;
    m_indexCursor = -1;
    m_lastKey = GrecChunk{};
    m_forwardStep = m_backwardStep = false;
    m_buffer.Reset(m_dataStart);
    return 0;
}

bool CFileH264::LoadTimes() {
    if (!m_index.empty()) {
        m_firstTime = m_index[0].key.time;
        m_lastTime = m_index[m_index.size() - 1].key.time;
        if (m_lastTime < m_firstTime)
            m_lastTime = m_index.LatestTime();
        return true;
    }
    // Without an index the data need not start with video: the first video chunk counts.
    GrecChunk first;
    GrecChunk last;
    if (!m_scanner.FindForward(m_dataStart, GrecChunkScanner::AnyVideo,
                               GrecChunkScanner::kSeekBlock, &first) ||
        !m_scanner.FindBackward(m_dataEnd, GrecChunkScanner::AnyVideo, GrecChunkScanner::kTailBlock,
                                &last))
        return false;
    m_firstTime = first.time;
    // A clock that ran backwards must not give a negative length.
    m_lastTime = std::max(first.time, last.time);
    return true;
}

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

int CFileH264::Close() {
    CAutoLock lock(&m_lock);
    m_scanner.Detach();
    m_buffer.Detach();
    m_file.Close();
    m_index.Clear();
    m_buffer.Reset(0);
    m_reserved[0] = 0;
    return 0;
}

void CFileH264::DeliverVideo(const GrecChunk& chunk, uint8_t* payload, AVFrameRecord* frame) {
    frame->time = chunk.time;
    frame->data = payload;
    frame->length = chunk.length;
    frame->type = chunk.kind == GrecChunkKind::kKeyFrame ? AVFRAME_VIDEO_KEY : AVFRAME_VIDEO;
    m_currentTime = chunk.time;
    m_currentChunkPos = chunk.offset;
}

int CFileH264::ReadFrame(AVFrameRecord* frame, AVFrameRecord*) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame)
        return 1;
    if (m_forwardStep || m_backwardStep) {
        // A key-frame step left the file position behind the chunk it delivered.
        m_forwardStep = m_backwardStep = false;
        m_buffer.Reset(m_buffer.Position() + static_cast<int64_t>(m_buffer.Unread()));
    }
    for (;;) {
        if (m_buffer.Unread() < 8 && !m_buffer.Fill(8))
            return 1;
        const uint8_t* p = m_buffer.Cursor();
        const size_t unread = m_buffer.Unread();
        GrecChunkKind kind = GrecChunkKind::kNone;
        size_t at = 0;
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
        if (!m_scanner.Fits(offset, total)) {
            CLogWriter::GetInstance()->Write(kLogDetail, "bad chunk at %lld, length %u",
                                             static_cast<long long>(offset), length);
            m_buffer.Skip(1);
            continue;
        }
        if (m_buffer.Unread() < total) {
            if (!m_buffer.Fill(static_cast<size_t>(total)))
                return 1;
            continue;
        }
        uint8_t* c = m_buffer.Cursor();
        m_buffer.Skip(static_cast<size_t>(total));
        if (kind == GrecChunkKind::kInfo) {
            frame->time = m_currentTime;
            frame->length = DecodeGrecInfo(m_gpsForm, c + headerSize, length, &m_infoBlock);
            frame->data = reinterpret_cast<uint8_t*>(&m_infoBlock);
            frame->type = AVFRAME_INFO;
            return 0;
        }
        if (kind == GrecChunkKind::kAudio) {
            frame->time = LoadLE64(c + kGrecAudioTimeOffset);
            frame->data = c + headerSize;
            frame->length = length;
            frame->type = AVFRAME_AUDIO;
            m_currentTime = frame->time;
            m_currentChunkPos = offset;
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
    m_forwardStep = m_backwardStep = false;
    m_buffer.Reset(m_dataStart);
    m_currentTime = m_firstTime;
    m_currentChunkPos = m_dataStart;
    m_indexCursor = -1;
    return 0;
}

int CFileH264::SeekIFrame(uint32_t timeLow, uint32_t timeHigh, int) {
    CAutoLock lock(&m_lock);
    if (!IsOpen())
        return 1;
    const uint64_t time = (static_cast<uint64_t>(timeHigh) << 32) | timeLow;
    if (time < m_firstTime || time > m_lastTime)
        return 1;
    // A step after a seek starts again from the new position.
    m_forwardStep = m_backwardStep = false;

    int64_t position = 0;
    if (!m_index.empty()) {
        const std::ptrdiff_t i = std::max<std::ptrdiff_t>(0, m_index.AtOrBefore(time));
        m_indexCursor = i;
        position = m_index[static_cast<size_t>(i)].key.offset;
        m_currentTime = m_index[static_cast<size_t>(i)].key.time;
    } else {
        const double span = static_cast<double>(m_lastTime - m_firstTime);
        const double fraction = span > 0 ? static_cast<double>(time - m_firstTime) / span : 0.0;
        const int64_t total = m_dataEnd - m_dataStart;
        const int64_t estimate =
            m_dataStart + std::clamp<int64_t>(static_cast<int64_t>(fraction * total), 0,
                                              std::max<int64_t>(0, total - 1));
        CLogWriter::GetInstance()->Write(
            kLogDetail, "CFileH264::SeekIFrame dPos:%f, lpos:%lld, nTotalLen;%lld", fraction,
            static_cast<long long>(estimate), static_cast<long long>(total));
        GrecChunk key;
        if (!m_scanner.FindForward(estimate, GrecChunkScanner::KeyFrame,
                                   GrecChunkScanner::kSeekBlock, &key) &&
            !m_scanner.FindBackward(estimate, GrecChunkScanner::KeyFrame,
                                    GrecChunkScanner::kSeekBlock, &key))
            return 1;
        // Settle on the last key frame at or before the time (the earliest one there is
        // when the time lies before every key frame).
        GrecChunk other;
        while (key.time > time && m_scanner.FindBackward(key.offset, GrecChunkScanner::KeyFrame,
                                                         GrecChunkScanner::kSeekBlock, &other))
            key = other;
        while (key.time <= time &&
               m_scanner.FindForward(key.End(), GrecChunkScanner::KeyFrame,
                                     GrecChunkScanner::kSeekBlock, &other) &&
               other.time <= time)
            key = other;
        m_lastKey = key;
        position = key.offset;
        m_currentTime = key.time;
    }
    m_currentChunkPos = position;
    m_buffer.Reset(position);
    return 0;
}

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

bool CFileH264::DeliverIndexed(std::ptrdiff_t i, AVFrameRecord* frame, AVFrameRecord* request) {
    const GrecIndexEntry& entry = m_index[static_cast<size_t>(i)];
    GrecChunk key;
    if (!m_scanner.HeaderAt(entry.key.offset, &key) || key.kind != GrecChunkKind::kKeyFrame)
        return false;
    uint8_t* payload = LoadChunk(key, 0);
    if (!payload)
        return false;
    DeliverVideo(key, payload, frame);
    int64_t resume = key.End();

    GrecChunk info;
    if (entry.info.tag != 0 && m_scanner.HeaderAt(entry.info.offset, &info) &&
        info.kind == GrecChunkKind::kInfo) {
        const uint8_t* record = LoadChunk(info, static_cast<size_t>(key.Total()));
        if (record) {
            const uint32_t length = DecodeGrecInfo(m_gpsForm, record, info.length, &m_infoBlock);
            if (length > 0 && request) {
                request->time = key.time;
                request->data = reinterpret_cast<uint8_t*>(&m_infoBlock);
                request->length = length;
                request->type = AVFRAME_INFO;
            }
            if (info.offset == key.End())
                resume = info.End();
        }
    }
    m_indexCursor = i;
    m_buffer.Reset(resume);
    return true;
}

bool CFileH264::DeliverScanned(const GrecChunk& key, AVFrameRecord* frame) {
    uint8_t* payload = LoadChunk(key, 0);
    if (!payload)
        return false;
    DeliverVideo(key, payload, frame);
    m_lastKey = key;
    m_buffer.Reset(key.End());
    return true;
}

int CFileH264::BackwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame)
        return 1;
    m_forwardStep = false;
    const bool first = !m_backwardStep;
    m_backwardStep = true;
    if (!m_index.empty()) {
        std::ptrdiff_t i = first ? m_index.AtOrAfter(m_currentTime) : m_indexCursor + 1;
        if (i < 0)
            return 1;
        // An entry whose chunk is damaged is passed over.
        for (; static_cast<size_t>(i) < m_index.size(); ++i) {
            if (DeliverIndexed(i, frame, request))
                return 0;
        }
        return 1;
    }
    const int64_t from = first || !m_lastKey.Found() ? m_currentChunkPos : m_lastKey.End();
    GrecChunk key;
    for (int64_t at = from;
         m_scanner.FindForward(at, GrecChunkScanner::KeyFrame, GrecChunkScanner::kSeekBlock, &key);
         at = key.End()) {
        if (DeliverScanned(key, frame))
            return 0;
    }
    return 1;
}

int CFileH264::ForwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame)
        return 1;
    m_backwardStep = false;
    const bool first = !m_forwardStep;
    m_forwardStep = true;
    if (!m_index.empty()) {
        std::ptrdiff_t i = first ? m_index.AtOrBefore(m_currentTime) : m_indexCursor - 1;
        for (; i >= 0; --i) {
            if (DeliverIndexed(i, frame, request))
                return 0;
        }
        return 1;
    }
    GrecChunk key;
    bool found;
    if (first) {
        // The key frame of the read position: at or before it, else the first after it.
        found = m_scanner.FindBackward(m_currentChunkPos + 1, GrecChunkScanner::KeyFrame,
                                       GrecChunkScanner::kSeekBlock, &key) ||
                m_scanner.FindForward(m_currentChunkPos, GrecChunkScanner::KeyFrame,
                                      GrecChunkScanner::kSeekBlock, &key);
    } else {
        found = m_lastKey.Found() &&
                m_scanner.FindBackward(m_lastKey.offset, GrecChunkScanner::KeyFrame,
                                       GrecChunkScanner::kSeekBlock, &key);
    }
    while (found) {
        if (DeliverScanned(key, frame))
            return 0;
        found = m_scanner.FindBackward(key.offset, GrecChunkScanner::KeyFrame,
                                       GrecChunkScanner::kSeekBlock, &key);
    }
    return 1;
}
