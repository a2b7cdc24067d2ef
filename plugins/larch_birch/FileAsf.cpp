/*
 * Plays one channel of a container recording through the rc_birch reader. Open loads a read-only
 * handle in repair mode, then fills the play information and terminal text from the file
 * information. ReadFrame pulls packets in file order and drops those of other channels, other
 * types or the stream not delivered; it reports each position to the key-frame walker. Seeks and
 * steps go through the walker, which calls back into the KeyFrameSource methods; these search the
 * handle's offset-sorted index. m_nStreamSel is the delivered stream and m_nWalkSel the stream a
 * seek or step searches. Every public entry point takes m_lock.
 */
#include "FileAsf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AutoLock.h"
#include "BirchInfoRecord.h"
#include "SystemTime.h"

namespace {

// 9999-12-31 23:59:59: later start times are not dates.
constexpr uint64_t kLastCalendarSecond = 253402300799ull;

}  // namespace

// Every payload is read into this fixed buffer. A packet longer than kFrameBufferSize is skipped
// by sequential reads, and its index entry fails the Usable test.
CFileAsf::CFileAsf() : m_frameBuffer(kFrameBufferSize, 0) {}

CFileAsf::~CFileAsf() {
    Close();
}

int CFileAsf::Open(const char* path, int channel, const PasswordEntry*, int, int) {
    CAutoLock lock(&m_lock);
    Close();
    if (!path || !SetPath(path))
        return RC_BIRCH_ERR;
    // Always repair mode, so a recording that was never closed, or that lost its tail, is indexed
    // from its packets instead of being refused.
    const int rc = rc_birch_open(&m_hand, path, &m_info, RC_BIRCH_MODE_REPAIR);
    if (rc != RC_BIRCH_OK) {
        m_szPath[0] = '\0';
        return rc;
    }
    m_nChannel = channel;
    const bool ownKeys = channel >= 0 && channel <= kBirchChannelMask &&
                         (GetKeyFrameChannels() & (1u << channel)) != 0;
    // Only a rebuilt file is refused for lacking this channel's key frames. A properly closed file
    // opens anyway, and SeekIFrame on it then returns 1.
    if (m_hand->rebuilt && !ownKeys) {
        // Indexed from its packets (never closed, or cut short): nothing of this channel to
        // play.
        printf("%s, no whole key frame of channel %d\n", path, channel);
        Close();
        m_szPath[0] = '\0';
        return RC_BIRCH_ERR;
    }
    FillPlayInfo(channel);
    m_nStreamSel = -1;
    m_nStreamMask = static_cast<int>(m_info->streamMask);
    // The walker is told the starting position (the data offset) before the first read, so Next
    // and Previous have a reference point.
    m_walker.Positioned(m_hand->position);
    std::memset(&m_terminalInfo, 0, sizeof(m_terminalInfo));
    // terminal1 goes to text1 and terminal2 to text3. text2 stays zero from the memset.
    std::memcpy(m_terminalInfo.text1, m_info->terminal1, sizeof(m_info->terminal1));
    std::memcpy(m_terminalInfo.text3, m_info->terminal2, sizeof(m_info->terminal2));
    return 0;
}

void CFileAsf::FillPlayInfo(int channel) {
    const BirchFileInfo& info = *m_info;
    m_playInfo.start = SYSTEMTIME{};
    // Times are in microseconds, so dividing by 1000000 gives Unix seconds. For example,
    // 5000000123 gives 5000.
    const uint64_t seconds = info.firstTime / 1000000;
    // A larger value leaves start all-zero. ProbeGroup then falls back to the time in the file
    // name, because wYear is 0.
    if (seconds <= kLastCalendarSecond)
        UnixUtcToSystemTime(static_cast<int64_t>(seconds), &m_playInfo.start);
    m_playInfo.start.wMilliseconds = 0;
    m_playInfo.firstFrameTime = info.firstTime;
    m_playInfo.lastFrameTime = info.lastTime;
    // The microsecond difference divided by 1000 gives milliseconds. For example, times 90000000
    // apart give 90000. The result is truncated to 32 bits.
    m_playInfo.durationMs =
        static_cast<int32_t>(static_cast<int64_t>(info.lastTime - info.firstTime) / 1000);
    int32_t events = 0;
    // Event flags are gathered only when statusFlag is exactly 1. They are the OR of the bits of
    // every indexed status packet, whose code sits in channelByte.
    if (info.statusFlag == 1) {
        for (const BirchPacketHeader& e : m_hand->index)
            if (e.type == kBirchStatus)
                events |= BirchStatusEventBits(e.channelByte);
    }
    m_playInfo.eventFlags = events;
    m_playInfo.channel = channel;
}

int CFileAsf::Close() {
    CAutoLock lock(&m_lock);
    rc_birch_close(&m_hand);
    m_info = nullptr;
    m_reserved[0] = 0;
    return 0;
}

bool CFileAsf::InSelection(const BirchPacketHeader& header, int selector) {
    // Any channel flag bit puts a packet outside the main selection. For stream bytes 0 and 1, the
    // main and sub selections accept opposite packets.
    const bool flagged = (header.channelByte & kBirchChannelFlags) != 0;
    if (selector == kMainStream)
        return header.stream != 1 && !flagged;
    return header.stream != 0 || flagged;
}

bool CFileAsf::IsOwnKeyFrame(const BirchPacketHeader& header, int selector) const {
    // Only key frames of the opened channel qualify. With one stream, or before any selector is
    // set (negative), any such key frame counts.
    if (header.type != kBirchVideoKey || (header.channelByte & kBirchChannelMask) != m_nChannel)
        return false;
    return !HasTwoStreams() || selector < 0 || InSelection(header, selector);
}

void CFileAsf::UpdateSelector(const BirchPacketHeader& header, bool mainRequested) {
    const int wanted = mainRequested ? kMainStream : kSubStream;
    // The first delivered packet fixes the selector to what the request asks for. After that, a
    // change waits for a key frame of the wanted stream.
    if (m_nStreamSel < 0) {
        m_nStreamSel = wanted;
    } else if (m_nStreamSel != wanted && header.type == kBirchVideoKey &&
               (!HasTwoStreams() || InSelection(header, wanted))) {
        // Only a key frame of the stream switched to can start it.
        m_nStreamSel = wanted;
    }
}

int CFileAsf::StepSelector(const AVFrameRecord* request) const {
    // Sound requests step on the main stream. Otherwise the step uses the delivered stream, or the
    // sub-stream before any packet was delivered.
    if (request && request->type == AVFRAME_REQ_SOUND)
        return kMainStream;
    return m_nStreamSel >= 0 ? m_nStreamSel : kSubStream;
}

void CFileAsf::FillFrame(const BirchPacketHeader& header, AVFrameRecord* frame) {
    frame->time = header.time;
    frame->data = m_frameBuffer.data();
    frame->length = header.length;
    frame->type = header.type;
}

int CFileAsf::ReadFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame)
        return 1;
    const bool mainRequested = request && request->type == AVFRAME_REQ_SOUND;
    BirchPacketHeader header;
    for (;;) {
        if (rc_birch_read_frame(m_hand.get(), &header, m_frameBuffer.data(),
                                static_cast<uint32_t>(m_frameBuffer.size())) != RC_BIRCH_OK)
            return 1;
        // Each packet is reported to the walker as read but not video. Delivered video frames are
        // reported again below with true, so the walker's last video frame only covers frames the
        // engine actually got.
        m_walker.Read(header.offset, m_hand->position, false);
        if ((header.channelByte & kBirchChannelMask) != m_nChannel)
            continue;
        // Status packets only feed the event flags; no other type is a frame.
        if (header.type > kBirchInfo)
            continue;
        // The selector is updated before the stream test, so the key frame that switches streams
        // is itself delivered.
        UpdateSelector(header, mainRequested);
        if (HasTwoStreams() && !InSelection(header, m_nStreamSel))
            continue;
        FillFrame(header, frame);
        if (header.type == kBirchVideoKey || header.type == kBirchVideo)
            m_walker.Read(header.offset, m_hand->position, true);
        // The info payload is replaced in place by the built block, and frame->length becomes the
        // block's length. For example, a GPS record gives 4 plus sizeof(GpsInfo).
        if (header.type == kBirchInfo) {
            FrameInfoBlock block;
            const uint32_t size = BuildBirchInfoBlock(m_frameBuffer.data(), header.length, &block);
            std::memcpy(m_frameBuffer.data(), &block, size);
            frame->length = size;
        }
        return 0;
    }
}

int CFileAsf::SeekIFrame(uint32_t timeLow, uint32_t timeHigh, int) {
    CAutoLock lock(&m_lock);
    if (!IsOpen())
        return 1;
    const uint64_t time = (uint64_t{timeHigh} << 32) | timeLow;
    // The seek searches key frames of the stream being delivered. While that selector is still -1,
    // IsOwnKeyFrame accepts key frames of either stream.
    m_nWalkSel = m_nStreamSel;
    KeyChunkRef key;
    // The walker chooses the entry through KeyNear. The handle is then moved to that entry's
    // packet, so the next ReadFrame starts with it.
    if (!m_walker.Seek(time, &key) ||
        rc_birch_seek_entry(m_hand.get(), static_cast<size_t>(key.id)) != RC_BIRCH_OK)
        return 1;
    // Before any packet has been delivered, the stream is taken from the key frame that was
    // sought.
    if (m_nStreamSel < 0 && HasTwoStreams())
        m_nStreamSel = InSelection(m_hand->index[static_cast<size_t>(key.id)], kMainStream)
                           ? kMainStream
                           : kSubStream;
    return 0;
}

int CFileAsf::SeekBegin() {
    CAutoLock lock(&m_lock);
    if (!IsOpen())
        return 1;
    rc_birch_seek_start(m_hand.get());
    // The walker must learn of the rewind, or its next step would search from a stale position.
    m_walker.Positioned(m_hand->position);
    return 0;
}

int CFileAsf::Step(AVFrameRecord* frame, AVFrameRecord* request, bool next) {
    CAutoLock lock(&m_lock);
    if (!IsOpen() || !frame)
        return 1;
    // m_nWalkSel is set before the walker calls back into Usable. It is committed to m_nStreamSel
    // only when the step succeeds, so a failed step leaves the delivered stream unchanged.
    m_nWalkSel = StepSelector(request);
    const int rc = next ? m_walker.Next(frame, request) : m_walker.Previous(frame, request);
    if (rc == 0)
        m_nStreamSel = m_nWalkSel;
    return rc;
}

int CFileAsf::BackwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    // Steps to the next key frame, as its declaration describes. ForwardIFrame below steps to the
    // previous one.
    return Step(frame, request, true);
}

int CFileAsf::ForwardIFrame(AVFrameRecord* frame, AVFrameRecord* request) {
    return Step(frame, request, false);
}

bool CFileAsf::Usable(size_t i) const {
    // An entry qualifies when it is a key frame of this channel in the walk stream, and its packet
    // still matches the entry, passes the header checks and fits the frame buffer.
    return IsOwnKeyFrame(m_hand->index[i], m_nWalkSel) &&
           rc_birch_entry_intact(m_hand.get(), i, static_cast<uint32_t>(m_frameBuffer.size())) ==
               RC_BIRCH_OK;
}

KeyChunkRef CFileAsf::EntryRef(size_t i) const {
    const BirchPacketHeader& e = m_hand->index[i];
    KeyChunkRef ref;
    ref.offset = e.offset;
    // end lies just past the packet: offset plus header size plus payload length.
    ref.end = static_cast<int64_t>(e.offset) + kBirchPacketHeaderSize + e.length;
    ref.time = e.time;
    // The id is the entry's index position. SeekIFrame and DeliverKey use it to address the entry
    // again.
    ref.id = static_cast<int64_t>(i);
    return ref;
}

bool CFileAsf::KeyAtOrAfter(int64_t from, KeyChunkRef* key) {
    const std::vector<BirchPacketHeader>& index = m_hand->index;
    // The index is in file order.
    auto it = std::lower_bound(index.begin(), index.end(), from,
                               [](const BirchPacketHeader& e, int64_t offset) {
                                   // lower_bound finds the first entry whose offset is not below
                                   // from. The loop below then scans forward for the first usable
                                   // entry.
                                   return static_cast<int64_t>(e.offset) < offset;
                               });
    for (auto i = static_cast<size_t>(it - index.begin()); i < index.size(); ++i) {
        if (Usable(i)) {
            *key = EntryRef(i);
            return true;
        }
    }
    return false;
}

bool CFileAsf::KeyBefore(int64_t before, KeyChunkRef* key) {
    const std::vector<BirchPacketHeader>& index = m_hand->index;
    auto it = std::lower_bound(index.begin(), index.end(), before,
                               [](const BirchPacketHeader& e, int64_t offset) {
                                   return static_cast<int64_t>(e.offset) < offset;
                               });
    // Scans entries before the first one at or after `before`, moving backward. i-- > 0 stops
    // after entry 0 without wrapping.
    for (auto i = static_cast<size_t>(it - index.begin()); i-- > 0;) {
        if (Usable(i)) {
            *key = EntryRef(i);
            return true;
        }
    }
    return false;
}

bool CFileAsf::KeyNear(uint64_t time, KeyChunkRef* key) {
    // The last of the channel's key frames at or before the time, else its first.
    const std::vector<BirchPacketHeader>& index = m_hand->index;
    // The scan runs backward over the offset-sorted index, checking times one by one. With usable
    // key frames at times 10, 20 and 30, a time of 25 picks 20. A time of 5 matches nothing, so
    // the first usable entry (10) is used.
    for (size_t i = index.size(); i-- > 0;) {
        if (index[i].time <= time && Usable(i)) {
            *key = EntryRef(i);
            return true;
        }
    }
    return KeyAtOrAfter(0, key);
}

bool CFileAsf::DeliverKey(const KeyChunkRef& key, AVFrameRecord* frame, AVFrameRecord*,
                          int64_t* resume) {
    BirchPacketHeader header;
    // read_indexed checks the entry against its packet again, reads the payload, moves the
    // position past the packet and sets the cursor past the entry.
    if (rc_birch_read_indexed(m_hand.get(), static_cast<size_t>(key.id), &header,
                              m_frameBuffer.data(),
                              static_cast<uint32_t>(m_frameBuffer.size())) != RC_BIRCH_OK)
        return false;
    FillFrame(header, frame);
    *resume = m_hand->position;
    return true;
}

uint32_t CFileAsf::GetKeyFrameChannels() {
    CAutoLock lock(&m_lock);
    uint32_t mask = 0;
    if (!IsOpen())
        return 0;
    for (const BirchPacketHeader& e : m_hand->index)
        if (e.type == kBirchVideoKey)
            mask |= 1u << (e.channelByte & kBirchChannelMask);
    return mask;
}
