#include "FileAvi.h"

#include <climits>
#include <cstring>

#include "AutoLock.h"
#include "ByteReader.h"
#include "FileUtil.h"
#include "LogWriter.h"
#include "NmeaRmc.h"
#include "SystemTime.h"

namespace {

// Recorder clocks before this are unset (2000-01-01 00:00:00 UTC).
constexpr uint32_t kPlausibleStart = 946684800;
constexpr uint16_t kTagAac = 0x00FF;
constexpr uint16_t kTagALaw = 6;
constexpr uint16_t kTagMuLaw = 7;

}  // namespace

CFileAvi::CFileAvi() : m_frameBuffer(kFrameBufferSize), m_infoBlock{} {
    m_nAudioType = AVAUDIO_PCM;
    m_nAudioFrameBytes = 2560;
    m_nAudioSubType = 0;
}

CFileAvi::~CFileAvi() {
    Close();
}

int CFileAvi::Open(const char* path, int, const PasswordEntry*, int, int) {
    CAutoLock lock(&m_lock);
    if (IsOpen() || !SetPath(path))
        return 1;
    if (!m_file.Open(path))
        return 1;
    if (!m_index.Walk(m_file)) {
        m_file.Close();
        return 1;
    }
    m_scanner.Open(&m_file, m_index.DataStart(), m_index.DataEnd());
    m_currentTime = 0;
    m_videoDelivered = false;

    uint32_t period = m_index.FramePeriod();
    uint64_t frames = m_index.TotalFrames();
    if (!m_index.HasIdx1() || m_index.DataCutShort()) {
        // Never closed, or cut short after closing: the header's frame count is not what the
        // file holds. The video chunks are counted up to the last whole one.
        if (!EnsureIndex() || m_index.WholeVideoEntries() == 0) {
            Close();
            return 1;
        }
        frames = m_index.WholeVideoEntries();
    }
    uint64_t duration = frames * period / 1000;
    if (duration > INT32_MAX)
        duration = INT32_MAX;
    TakeStartTime();
    m_playInfo.durationMs = static_cast<int32_t>(duration);
    m_playInfo.channel = 0;
    m_playInfo.eventFlags = 0;
    m_playInfo.firstFrameTime = 0;
    m_playInfo.lastFrameTime = duration * 1000;
    m_playInfo.frameRate = period ? static_cast<int32_t>(1000000 / period) : 25;
    TakeAudioFormat();
    return 0;
}

void CFileAvi::TakeStartTime() {
    // The recorder's own start time when its clock was set, else the file's time.
    uint32_t start = m_index.RecordStartTime();
    SYSTEMTIME st{};
    if (start >= kPlausibleStart && UnixUtcToSystemTime(start, &st)) {
        m_playInfo.start = st;
    } else if (GetFileLocalTime(m_szPath, &st)) {
        m_playInfo.start = st;
    } else {
        m_playInfo.start = SYSTEMTIME{};
    }
}

void CFileAvi::TakeAudioFormat() {
    uint16_t tag = m_index.AudioFormatTag();
    uint16_t channels = m_index.AudioChannels();
    uint32_t rate = m_index.AudioSamplesPerSec();
    uint32_t third = m_index.AudioThirdWord();
    if (tag == kTagAac) {
        m_waveFormat.formatTag = tag;
        m_waveFormat.channels = 2;
        m_waveFormat.samplesPerSec = third;
        m_waveFormat.bitsPerSample = 16;
        m_waveFormat.blockAlign = 4;
        m_waveFormat.avgBytesPerSec = 4 * third;
        m_nAudioType = AVAUDIO_AAC;
        m_nAudioSubType = 2;
        m_nAudioFrameBytes = 8192;
    } else if (tag == AVWAVE_FORMAT_PCM && channels && rate) {
        uint32_t align = third / rate;
        uint32_t bits = align / channels * 8;
        SetWaveFormat(AVAUDIO_PCM, channels, static_cast<int>(rate), static_cast<int>(bits));
        if (bits == 8 || bits == 16) {
            m_waveFormat.avgBytesPerSec = third;
            m_waveFormat.blockAlign = static_cast<uint16_t>(align);
        }
        m_nAudioFrameBytes = 1280;
    } else if ((tag == kTagALaw || tag == kTagMuLaw) && channels && rate) {
        // G.711 plays as 16-bit samples after expansion.
        SetWaveFormat(tag == kTagALaw ? AVAUDIO_G711A : AVAUDIO_G711U, channels,
                      static_cast<int>(rate), 16);
    } else {
        m_nAudioType = AVAUDIO_NONE;
    }
}

int CFileAvi::Close() {
    CAutoLock lock(&m_lock);
    m_scanner.Close();
    m_index.Reset();
    m_file.Close();
    m_reserved[0] = 0;
    return 0;
}

bool CFileAvi::EnsureIndex() {
    // Callers hold the lock: the engine may seek from one thread while it reads on another.
    if (m_index.m_video.empty()) {
        if (!m_index.Rebuild(m_file))
            return false;
        m_nVideoCoding = m_index.VideoCoding();
    }
    // An "idx1" that lost its tail leaves the frames behind its last entry unlisted: they are
    // found in the data, as in a recording that was never closed.
    m_index.ScanUnindexedTail(m_file);
    return true;
}

bool CFileAvi::IsSeekable(const AviIndexEntry& e) const {
    return e.flags != 0 && e.offset > 256 &&
           static_cast<int64_t>(e.offset) + 8 <= m_index.DataEnd();
}

void CFileAvi::SeekToEntry(size_t index) {
    m_index.m_cursor = index;
    m_scanner.Seek(m_index.m_video[index].offset);
}

int CFileAvi::ReadFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame || !EnsureIndex())
        return 1;
    uint32_t wanted = static_cast<uint32_t>(m_playInfo.channel) + 1;
    if (request && request->type == AVFRAME_REQ_CHANNEL)
        wanted = static_cast<uint32_t>(request->time) + 1;
    uint32_t started = GetTickCount32();

    for (;;) {
        AviScanner::Packet packet;
        AviScanner::Result r = m_scanner.Step(m_frameBuffer.data(), m_frameBuffer.size(), &packet);
        if (r == AviScanner::Result::kTooLarge) {
            // A buffer is only grown for a payload the file holds.
            if (packet.length <= kMaxFrameSize && m_scanner.PayloadInFile()) {
                m_frameBuffer.resize(packet.length);
                continue;
            }
            CLogWriter::GetInstance()->Write(2, "chunk of %u bytes skipped", packet.length);
            m_scanner.SkipPayload();
            if (packet.kind == AviScanner::Kind::kVideo)
                ++m_index.m_cursor;
            continue;
        }
        if (r != AviScanner::Result::kPacket)
            return 1;

        if (packet.kind == AviScanner::Kind::kAudio) {
            if (m_nAudioType == AVAUDIO_NONE || static_cast<uint32_t>(packet.stream) != wanted ||
                packet.length == 0)
                continue;
            frame->type = AVFRAME_AUDIO;
            frame->time = m_currentTime;
            frame->data = m_frameBuffer.data();
            frame->length = packet.length;
            frame->reserved1 = packet.length;
            frame->reserved2 = packet.length;
        } else if (packet.kind == AviScanner::Kind::kVideo) {
            size_t index = m_index.m_cursor++;
            if (packet.length == 0)
                continue;  // a dropped frame keeps its place in the table
            bool key = index < m_index.m_video.size() && m_index.m_video[index].flags != 0;
            frame->type = key ? AVFRAME_VIDEO_KEY : AVFRAME_VIDEO;
            frame->time = static_cast<uint64_t>(m_index.FramePeriod()) * index;
            m_currentTime = frame->time;
            m_videoDelivered = true;
            frame->data = m_frameBuffer.data();
            frame->length = packet.length;
        } else {
            int length = TextChunkToInfoBlock(m_frameBuffer.data(), packet.length, &m_infoBlock);
            frame->type = AVFRAME_INFO;
            frame->time = m_currentTime;
            frame->data = reinterpret_cast<uint8_t*>(&m_infoBlock);
            frame->length = static_cast<uint32_t>(length);
        }
        CLogWriter::GetInstance()->Write(1, "Diff:%u,Type:%d,Pts:%lld", GetTickCount32() - started,
                                         frame->type, static_cast<long long>(frame->time));
        return 0;
    }
}

int CFileAvi::SeekBegin() {
    return SeekIFrame(static_cast<uint32_t>(m_playInfo.firstFrameTime),
                      static_cast<uint32_t>(m_playInfo.firstFrameTime >> 32), 0);
}

int CFileAvi::SeekIFrame(uint32_t timeLow, uint32_t timeHigh, int) {
    CAutoLock lock(&m_lock);
    if (!IsOpen())
        return 1;
    uint64_t time = (static_cast<uint64_t>(timeHigh) << 32) | timeLow;
    EnsureIndex();
    // The last key frame at or before the time, so that play from there reaches the time;
    // a time before every key frame takes the first one.
    const std::vector<AviIndexEntry>& table = m_index.m_video;
    uint64_t period = m_index.FramePeriod();
    size_t chosen = table.size();
    for (size_t i = 0; i < table.size(); ++i) {
        if (!IsSeekable(table[i]))
            continue;
        if (chosen == table.size() || period * i <= time)
            chosen = i;
        if (period * i > time)
            break;
    }
    if (chosen < table.size()) {
        SeekToEntry(chosen);
    } else {
        m_scanner.Seek(m_index.DataStart());
    }
    m_currentTime = time;
    m_videoDelivered = false;
    return 0;
}

int CFileAvi::BackwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame || !EnsureIndex())
        return 1;
    const std::vector<AviIndexEntry>& table = m_index.m_video;
    for (size_t i = m_index.m_cursor; i < table.size(); ++i) {
        if (!IsSeekable(table[i]))
            continue;
        SeekToEntry(i);
        int result = ReadFrame(frame, request);
        // An index entry that points at no video chunk must not be found again.
        if (m_index.m_cursor <= i)
            m_index.m_cursor = i + 1;
        return result;
    }
    return 1;
}

int CFileAvi::ForwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame || !EnsureIndex())
        return 1;
    const std::vector<AviIndexEntry>& table = m_index.m_video;
    // The cursor stands on the entry after the last video frame delivered, or on the entry
    // a seek put it on.
    const int64_t before = static_cast<int64_t>(m_index.m_cursor) - (m_videoDelivered ? 1 : 0);
    for (int64_t i = before - 1; i >= 0; --i) {
        if (i >= static_cast<int64_t>(table.size()) || !IsSeekable(table[i]))
            continue;
        SeekToEntry(static_cast<size_t>(i));
        return ReadFrame(frame, request);
    }
    return 1;
}
