/*
 * Reads one channel out of an interleaved MDV recording through the MdvFile functions. Open loads
 * the file, rebuilds the index from the frames when it is missing or reaches past the end, finds
 * the reference channel, fills m_playInfo and leaves the read position at the first frame.
 * ReadFrame pulls frames in file order, skips those that IsOwnFrame rejects, and reports every
 * frame it reads to m_walker. m_walker is given this object as its KeyFrameSource, and the
 * overrides at the end of the file find index entries and deliver key frames for it. Every public
 * method that touches the file takes m_lock.
 */
#include "FileMdv.h"

#include <cstdio>
#include <cstring>

#include "AutoLock.h"
#include "ByteReader.h"
#include "MdvConfig.h"
#include "MdvFileName.h"
#include "MdvInfoRecord.h"
#include "PathUtil.h"
#include "SystemTime.h"

namespace {

// 9999-12-31 23:59:59: later start times are not dates.
constexpr uint64_t kLastCalendarSecond = 253402300799ull;
constexpr uint64_t kMicrosPerSecond = 1000000;
// The recorders' voice coding.
constexpr int32_t kMdvAudioType = 3;

}  // namespace

// Both buffers are sized once here. FillFrame and FillInfoFrame hand out pointers into them, so a
// delivered payload is overwritten by the next read.
CFileMdv::CFileMdv() : m_frameBuffer(kFrameBufferSize, 0), m_infoBuffer(kInfoBufferSize, 0) {
    m_nAudioType = kMdvAudioType;
}

CFileMdv::~CFileMdv() {
    Close();
}

// Close runs first, so reopening drops the previous file. Passwords and flag are not used. Every
// failure returns 1 and clears m_szPath once SetPath has set it.
int CFileMdv::Open(const char* path, int channel, const PasswordEntry*, int, int) {
    CAutoLock lock(&m_lock);
    Close();
    if (!path || !SetPath(path))
        return 1;
    // MdvOpen also returns 0 for a file without the signature but leaves hasInfo false, so that
    // case is rejected here.
    if (MdvOpen(&m_file, path, 0) != 0 || !m_file->hasInfo) {
        MdvClose(&m_file);
        m_szPath[0] = '\0';
        return 1;
    }
    m_nChannel = channel;
    m_bNotMdvName = !HasExtension(path, "mdv");

    const uint8_t* info = m_file->info;
    // The information block holds seconds and frames carry microseconds: a start of 1700000000
    // becomes 1700000000000000.
    m_playInfo.firstFrameTime = LoadLE64(info + kMdvInfoStartSeconds) * kMicrosPerSecond;
    m_playInfo.lastFrameTime = LoadLE64(info + kMdvInfoEndSeconds) * kMicrosPerSecond;
    if (m_file->count <= 0 || MdvTailMissing(m_file.get())) {
        // Never closed (no index, and the end time of the information block is the start's)
        // or cut short after closing (index and end time reach past the end of the file):
        // indexed from the frames up to the last whole one and timed by it.
        uint64_t lastVideo = 0;
        MdvRebuildIndex(m_file.get(), kFrameBufferSize, &lastVideo);
        // The rebuilt index must still hold a key frame of this channel whose header matches it,
        // or the file is refused.
        if (MdvFirstKeyEntry(m_file.get(), channel) < 0) {
            std::printf("%s, no whole key frame of channel %d\n", path, channel);
            MdvClose(&m_file);
            m_szPath[0] = '\0';
            return 1;
        }
        // lastVideo is the latest video time over all channels, already in frame units.
        m_playInfo.lastFrameTime = lastVideo;
    }
    // This moves the file position, may lower firstFrameTime, and returns to the data start, so it
    // must run before the duration and the walker's position are set.
    FindReferenceChannel();
    // The clamp keeps the duration from going negative; equal times give 0 ms.
    if (m_playInfo.lastFrameTime < m_playInfo.firstFrameTime)
        m_playInfo.lastFrameTime = m_playInfo.firstFrameTime;
    // Microseconds to milliseconds: a first frame at 10000000 and a last at 70500000 give 60500.
    m_playInfo.durationMs = static_cast<int32_t>(
        static_cast<int64_t>(m_playInfo.lastFrameTime - m_playInfo.firstFrameTime) / 1000);
    // A channel with no usable key entry, such as one carrying only sound, positions by the
    // reference channel's key frames.
    m_nSeekChannel = MdvFirstKeyEntry(m_file.get(), channel) >= 0 ? channel : m_nRefChannel;
    m_walker.Positioned(m_file->position);

    // The start stays all zero when the seconds lie past kLastCalendarSecond.
    m_playInfo.start = SYSTEMTIME{};
    const uint64_t seconds = m_playInfo.firstFrameTime / kMicrosPerSecond;
    if (seconds <= kLastCalendarSecond)
        UnixUtcToSystemTime(static_cast<int64_t>(seconds), &m_playInfo.start);
    m_playInfo.start.wMilliseconds = 0;
    m_playInfo.channel = channel;
    int rate = 0;
    // The frame rate changes only when the name yields one.
    if (MdvNameFrameRate(path, &rate))
        m_playInfo.frameRate = rate;
    return 0;
}

// frame->offset is taken before the read so that it names the header. A bad frame triggers a
// resync and another try. Anything else, such as the end of the file, a failed read or a resync
// that finds nothing, returns false.
bool CFileMdv::NextFrame(Frame* frame) {
    for (;;) {
        uint32_t length = kFrameBufferSize;
        frame->offset = m_file->position;
        const int rc = MdvReadFrame(m_file.get(), m_frameBuffer.data(), &length, &frame->channel,
                                    &frame->type, &frame->time);
        if (rc == kMdvReadOk) {
            frame->length = length;
            m_nFrameSize = length;
            return true;
        }
        if (rc != kMdvReadBadFrame || MdvResync(m_file.get(), kFrameBufferSize) != 0)
            return false;
    }
}

// Consumes frames of every channel up to and including the first key or video frame.
bool CFileMdv::NextVideoTime(uint64_t* time) {
    Frame frame;
    while (NextFrame(&frame)) {
        if (frame.type == kMdvKeyFrame || frame.type == kMdvVideoFrame) {
            *time = frame.time;
            return true;
        }
    }
    return false;
}

// Scans from the data start for the first video time in file order. Then, for each channel with a
// usable key entry, it takes the first video time from that entry. The smallest wins, and on a tie
// the lower channel wins because the test is strict. Example: with an information start of
// 100000000 and channel 2 first at 99800000, firstFrameTime becomes 99800000.
void CFileMdv::FindReferenceChannel() {
    MdvFile* s = m_file.get();
    uint64_t earliest = 0;
    MdvSeekDataStart(s);
    const bool anyVideo = NextVideoTime(&earliest);
    m_nRefChannel = 0;
    bool found = false;
    uint64_t refTime = 0;
    for (int channel = 0; channel <= kMdvMaxChannel; ++channel) {
        uint64_t time = 0;
        if (MdvFirstKeyEntry(s, channel) < 0 || MdvSeekChannelStart(s, channel) != 0 ||
            !NextVideoTime(&time))
            continue;
        if (!found || time < refTime) {
            found = true;
            refTime = time;
            m_nRefChannel = channel;
        }
    }
    if (found && (!anyVideo || refTime < earliest))
        earliest = refTime;
    // A value of 0 means no video was found and leaves the start from the information block.
    if (earliest != 0 && earliest < m_playInfo.firstFrameTime)
        m_playInfo.firstFrameTime = earliest;
    MdvSeekDataStart(s);
}

// Works whether or not a file is open, and always returns 0.
int CFileMdv::Close() {
    CAutoLock lock(&m_lock);
    MdvClose(&m_file);
    m_reserved[0] = 0;
    return 0;
}

int CFileMdv::SeekBegin() {
    CAutoLock lock(&m_lock);
    if (!IsOpen())
        return 1;
    MdvSeekDataStart(m_file.get());
    m_walker.Positioned(m_file->position);
    return 0;
}

bool CFileMdv::IsOwnFrame(const Frame& frame) const {
    // Information frames pass on every channel.
    if (frame.type == kMdvInfoFrame || frame.channel == m_nChannel)
        return true;
    return frame.type == kMdvAudioFrame && frame.channel == 0 &&
           m_nChannel == kMappedAudioChannel && MdvConfig::AudioMapValue() != 0;
}

// data points into m_frameBuffer, which holds the payload NextFrame just read.
void CFileMdv::FillFrame(const Frame& frame, AVFrameRecord* out) {
    out->time = frame.time;
    out->data = m_frameBuffer.data();
    out->length = frame.length;
    out->type = frame.type;
    out->reserved1 = 0;
    out->reserved2 = 0;
}

// Only data, length and type are replaced; the time set by FillFrame stays.
void CFileMdv::FillInfoFrame(const Frame& frame, AVFrameRecord* out) {
    FrameInfoBlock block;
    m_nInfoSize = BuildMdvInfoBlock(m_frameBuffer.data(), frame.length, &block);
    std::memcpy(m_infoBuffer.data(), &block, m_nInfoSize);
    out->data = m_infoBuffer.data();
    out->length = m_nInfoSize;
    out->type = AVFRAME_INFO;
}

// Every frame read, own or not, goes to the walker with false; own key and video frames are
// reported a second time with true. It returns 1 at the end of the file.
int CFileMdv::ReadFrame(AVFrameRecord* frame, AVFrameRecord*) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame)
        return 1;
    Frame f;
    do {
        if (!NextFrame(&f))
            return 1;
        m_walker.Read(f.offset, m_file->position, false);
    } while (!IsOwnFrame(f));
    if (f.type == kMdvKeyFrame || f.type == kMdvVideoFrame)
        m_walker.Read(f.offset, m_file->position, true);
    FillFrame(f, frame);
    if (f.type == kMdvInfoFrame)
        FillInfoFrame(f, frame);
    return 0;
}

int CFileMdv::SeekIFrame(uint32_t timeLow, uint32_t timeHigh, int) {
    CAutoLock lock(&m_lock);
    if (!IsOpen())
        return 1;
    // High word first: a high of 1 and a low of 5 give 4294967301.
    const uint64_t time = (static_cast<uint64_t>(timeHigh) << 32) | timeLow;
    KeyChunkRef key;
    if (!m_walker.Seek(time, &key))
        return 1;
    // The next ReadFrame starts at the key frame's header, and cursor is set to its index
    // position.
    m_file->position = key.offset;
    m_file->cursor = key.id;
    return 0;
}

int CFileMdv::BackwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    CAutoLock lock(&m_lock);
    // A channel without key frames of its own has none to step to.
    if (!IsOpen() || !frame || m_nSeekChannel != m_nChannel)
        return 1;
    return m_walker.Next(frame, request);
}

int CFileMdv::ForwardIFrame(AVFrameRecord*, AVFrameRecord*) {
    return 1;
}

// id is the entry's index position, which SeekIFrame stores as the file cursor.
KeyChunkRef CFileMdv::EntryRef(int64_t i) const {
    const MdvIndexEntry& e = m_file->index[static_cast<size_t>(i)];
    KeyChunkRef ref;
    ref.offset = e.offset;
    ref.end = static_cast<int64_t>(e.offset) + 1;
    ref.time = e.time;
    ref.id = i;
    return ref;
}

// A linear scan that returns the first matching entry in index order.
bool CFileMdv::KeyAtOrAfter(int64_t from, KeyChunkRef* key) {
    // The index is in time order, which is the file's order.
    for (int64_t i = 0; i < m_file->count; ++i) {
        if (m_file->index[static_cast<size_t>(i)].offset >= from &&
            MdvIsKeyEntry(m_file.get(), i, m_nSeekChannel)) {
            *key = EntryRef(i);
            return true;
        }
    }
    return false;
}

bool CFileMdv::KeyBefore(int64_t before, KeyChunkRef* key) {
    // Scans from the last entry down, so it returns the latest matching entry that starts before
    // `before`.
    for (int64_t i = m_file->count; i-- > 0;) {
        if (m_file->index[static_cast<size_t>(i)].offset < before &&
            MdvIsKeyEntry(m_file.get(), i, m_nSeekChannel)) {
            *key = EntryRef(i);
            return true;
        }
    }
    return false;
}

bool CFileMdv::KeyNear(uint64_t time, KeyChunkRef* key) {
    // The channel's latest key frame at or before the time, else its first.
    for (int64_t i = m_file->count; i-- > 0;) {
        if (m_file->index[static_cast<size_t>(i)].time <= time &&
            MdvIsKeyEntry(m_file.get(), i, m_nSeekChannel)) {
            *key = EntryRef(i);
            return true;
        }
    }
    const int64_t first = MdvFirstKeyEntry(m_file.get(), m_nSeekChannel);
    if (first < 0)
        return false;
    *key = EntryRef(first);
    return true;
}

// The header at key.offset is read again and must be a key frame of m_nSeekChannel starting
// exactly there. On a mismatch the position is restored. On success the position stays just past
// the frame, which is also what resume receives; cursor is not changed.
bool CFileMdv::DeliverKey(const KeyChunkRef& key, AVFrameRecord* frame, AVFrameRecord*,
                          int64_t* resume) {
    const int64_t position = m_file->position;
    m_file->position = key.offset;
    Frame f;
    if (!NextFrame(&f) || f.offset != key.offset || f.type != kMdvKeyFrame ||
        f.channel != m_nSeekChannel) {
        m_file->position = position;
        return false;
    }
    FillFrame(f, frame);
    *resume = m_file->position;
    return true;
}
