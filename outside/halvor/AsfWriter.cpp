/*
 * Writes an ASF file in one pass. Create opens the output and draws a random 16-byte file id, and
 * the Add calls register up to 127 streams with their format bytes. Begin writes a provisional
 * header, and WriteFrame splits frames into payloads packed into fixed-size packets. End flushes
 * the last packet, appends a key-frame index when there is a video stream, and rewrites the header
 * in place. BuildHeader reads the same counters both times, and only stream data fixed before
 * Begin sets its length, so the header's size stays the same. After an I/O failure, Fail marks the
 * writer failed, and later frames return the same error.
 */
#include "AsfWriter.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

// Out::guid writes d1, d2 and d3 little-endian, then d4 as eight raw bytes, which gives the
// 16-byte form stored in the file.
struct Guid {
    uint32_t d1;
    uint16_t d2;
    uint16_t d3;
    uint8_t d4[8];
};

constexpr Guid kHeaderObject{
    0x75B22630, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}};
constexpr Guid kDataObject{
    0x75B22636, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}};
constexpr Guid kFileProperties{
    0x8CABDCA1, 0xA947, 0x11CF, {0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
constexpr Guid kStreamProperties{
    0xB7DC0791, 0xA9B7, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
constexpr Guid kHeaderExtension{
    0x5FBF03B5, 0xA92E, 0x11CF, {0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
constexpr Guid kReserved1{
    0xABD3D211, 0xA9BA, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
constexpr Guid kAudioMedia{
    0xF8699E40, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
constexpr Guid kVideoMedia{
    0xBC19EFC0, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
// Command media: FFmpeg and other readers refuse the binary-media stream type, but deliver
// command-media payloads as a data stream.
constexpr Guid kCommandMedia{
    0x59DACFC0, 0x59E6, 0x11D0, {0xA3, 0xAC, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6}};
constexpr Guid kSimpleIndex{
    0x33000890, 0xE5B1, 0x11CF, {0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB}};
constexpr Guid kNoErrorCorrection{
    0x20FB5700, 0x5B55, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDelta = 11644473600LL;

// Packet layout: error correction (3), length type flags, property flags, padding length
// (u16), send time (u32), duration (u16), payload flags.
constexpr uint32_t kPacketHeader = 14;
// Payload: stream number, media object number, offset (u32), replicated length (8),
// replicated data (object size, presentation time), payload length (u16).
constexpr uint32_t kPayloadHeader = 17;
// The payload count shares the payload-flags byte with 0x80 (see FlushPacket), so it must fit in
// the low six bits, which allows at most 63.
constexpr int kMaxPayloads = 63;
constexpr uint8_t kLengthTypeFlags = 0x01 | 0x10;  // multiple payloads, padding length u16
constexpr uint8_t kPropertyFlags = 0x5D;  // replicated u8, offset u32, object u8, stream u8
constexpr uint8_t kPayloadFlags = 0x80;   // payload lengths are u16

// Appends little-endian integers and raw bytes to b. Each object below is built in one Out and
// then copied out whole.
class Out {
public:
    void u8(uint8_t v) { b.push_back(v); }
    void u16(uint16_t v) {
        for (int i = 0; i < 2; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void guid(const Guid& g) {
        u32(g.d1);
        u16(g.d2);
        u16(g.d3);
        bytes(g.d4, 8);
    }
    void bytes(const void* p, size_t n) {
        const auto* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
    }
    void fourcc(const char* s) { bytes(s, 4); }
    std::vector<uint8_t> b;
};

}  // namespace

// The message is kept for every error. Only HALVOR_E_IO marks the writer failed and passes the
// error on to the file, so argument or stream errors leave the writer usable.
int CAsfWriter::Fail(int result, const std::string& error) {
    m_error = error;
    if (result == HALVOR_E_IO) {
        m_failed = true;
        m_file.Fail(error);
    }
    return result;
}

// Refuses an empty path, a file that is already open, or a writer that has begun. An existing
// target maps to HALVOR_E_EXISTS and any other create failure to HALVOR_E_IO. The file id comes
// from four 32-bit random_device draws.
int CAsfWriter::Create(const std::string& path, int64_t creationSeconds) {
    if (path.empty() || m_file.IsOpen() || m_begun)
        return HALVOR_E_ARGUMENT;
    if (!m_file.Create(path)) {
        m_error = m_file.Error();
        return m_file.ErrorCode() == EEXIST ? HALVOR_E_EXISTS : HALVOR_E_IO;
    }
    m_creationSeconds = creationSeconds;
    std::random_device rd;
    for (int i = 0; i < 16; i += 4) {
        uint32_t r = rd();
        std::memcpy(m_fileId + i, &r, 4);
    }
    return HALVOR_OK;
}

// Streams are numbered from 1 in the order they are added, and that number is the returned id. The
// cap of 127 keeps the number within the seven bits left beside the key flag that AddPayload sets
// in the stream byte.
int CAsfWriter::AddStream(Kind kind, std::vector<uint8_t> typeSpecific, uint32_t bitRate,
                          uint32_t* streamId) {
    if (!m_file.IsOpen() || m_begun)
        return HALVOR_E_STATE;
    if (m_streams.size() >= 127)
        return HALVOR_E_STREAM;
    Stream s{kind, std::move(typeSpecific)};
    s.bitRate = bitRate;
    m_streams.push_back(std::move(s));
    *streamId = static_cast<uint32_t>(m_streams.size());
    return HALVOR_OK;
}

// Only codec 0 is accepted, and the FourCC written is always H264. Width and height must be 1 to
// 8192, and bitCount at most 64.
int CAsfWriter::AddVideo(const AsfVideoParams& p, uint32_t* streamId) {
    if (p.codec != 0 || p.width == 0 || p.height == 0 || p.width > 8192 || p.height > 8192 ||
        p.bitCount > 64)
        return HALVOR_E_ARGUMENT;
    Out o;
    o.u32(p.width);
    o.u32(p.height);
    o.u8(2);    // reserved flags
    o.u16(40);  // format data size: the bitmap header
    o.u32(40);
    o.u32(p.width);
    o.u32(p.height);
    o.u16(static_cast<uint16_t>(p.planes ? p.planes : 1));
    o.u16(static_cast<uint16_t>(p.bitCount));
    o.fourcc("H264");
    // The image size is computed in 64 bits before narrowing. For example, 1920 x 1080 x 24 / 8
    // gives 6220800.
    o.u32(static_cast<uint32_t>(uint64_t{p.width} * p.height * p.bitCount / 8));
    o.u32(0);
    o.u32(0);
    o.u32(0);
    o.u32(0);
    return AddStream(Kind::Video, std::move(o.b), p.bitRate, streamId);
}

// Accepts one or two channels at 1000 to 96000 Hz and builds an 18-byte wave-format block (seven
// fields).
int CAsfWriter::AddAudio(const AsfAudioParams& p, uint32_t* streamId) {
    if (p.channels < 1 || p.channels > 2 || p.sampleRate < 1000 || p.sampleRate > 96000)
        return HALVOR_E_ARGUMENT;
    uint16_t tag = 0;
    uint16_t bits = 0;
    uint32_t perSecond = p.bytesPerSecond;
    // A zero block align becomes 1. The caller's value is kept only for G.726.
    uint16_t align = p.blockAlign ? p.blockAlign : 1;
    switch (p.codec) {
        case HALVOR_AUDIO_G726: {
            tag = 0x0064;
            // Bits per sample come from the caller's byte rate. For example, 4000 bytes/s at 8000
            // Hz mono gives 4000 x 8 / 8000 = 4, and any result outside 2 to 5 is refused.
            uint64_t b = uint64_t{p.bytesPerSecond} * 8 / (uint64_t{p.sampleRate} * p.channels);
            if (b < 2 || b > 5)
                return HALVOR_E_ARGUMENT;
            bits = static_cast<uint16_t>(b);
            break;
        }
        case HALVOR_AUDIO_ALAW:
        case HALVOR_AUDIO_MULAW:
            tag = p.codec == HALVOR_AUDIO_ALAW ? 0x0006 : 0x0007;
            bits = 8;
            // The caller's byte rate is ignored here and derived from the sample rate and channel
            // count.
            perSecond = p.sampleRate * p.channels;
            align = static_cast<uint16_t>(p.channels);
            break;
        case HALVOR_AUDIO_PCM16:
            tag = 0x0001;
            bits = 16;
            // For example, stereo at 48000 Hz gives 192000 bytes/s and a block align of 4.
            perSecond = p.sampleRate * p.channels * 2;
            align = static_cast<uint16_t>(p.channels * 2);
            break;
        default:
            return HALVOR_E_ARGUMENT;
    }
    Out o;
    o.u16(tag);
    o.u16(static_cast<uint16_t>(p.channels));
    o.u32(p.sampleRate);
    o.u32(perSecond);
    o.u16(align);
    o.u16(bits);
    o.u16(0);  // no extra format bytes
    // The byte rate times eight becomes the stream's bit rate, which BuildHeader sums into the
    // file's maximum bit rate.
    return AddStream(Kind::Audio, std::move(o.b), perSecond * 8, streamId);
}

// The block becomes the command stream's format data in the header. A zero size with a null
// pointer gives an empty block, and the zero bit rate adds nothing to the summed maximum.
int CAsfWriter::AddBinary(const void* block, uint32_t size, uint32_t* streamId) {
    if (size > kHalvorMaxBinaryBlock || (size && !block))
        return HALVOR_E_ARGUMENT;
    std::vector<uint8_t> data;
    if (size)
        data.assign(static_cast<const uint8_t*>(block), static_cast<const uint8_t*>(block) + size);
    return AddStream(Kind::Command, std::move(data), 0, streamId);
}

// Lays out the header object (file properties, one stream properties object per stream, and an
// empty header extension), followed by the data object's 50-byte header.
std::vector<uint8_t> CAsfWriter::BuildHeader() const {
    Out objects;
    // File properties.
    uint64_t dataSize = 50 + m_packets * kPacketSize;
    // The last frame's own millisecond is counted, so a last frame at 9999 ms gives 10000. The
    // duration is 0 when no packet was written.
    uint64_t durationMs = m_packets ? m_maxTimeMs + 1 : 0;
    uint32_t maxBitRate = 0;
    for (const Stream& s : m_streams)
        maxBitRate += s.bitRate;
    objects.guid(kFileProperties);
    objects.u64(104);
    objects.bytes(m_fileId, 16);
    objects.u64(0);  // file size, patched below
    // Unix seconds plus kEpochDelta, times 10^7, gives 100 ns units since 1601.
    objects.u64(static_cast<uint64_t>((m_creationSeconds + kEpochDelta) * 10000000LL));
    objects.u64(m_packets);
    objects.u64((durationMs + kPrerollMs) * 10000);  // play duration, 100 ns
    objects.u64(durationMs * 10000);                 // send duration
    objects.u64(kPrerollMs);
    objects.u32(0x02);  // seekable
    objects.u32(kPacketSize);
    objects.u32(kPacketSize);
    objects.u32(maxBitRate);
    // Streams.
    for (size_t i = 0; i < m_streams.size(); ++i) {
        const Stream& s = m_streams[i];
        objects.guid(kStreamProperties);
        // 78 bytes of fixed fields (24-byte object header, two GUIDs, time offset, two lengths,
        // flags, reserved) plus the stream's format block.
        objects.u64(78 + s.typeSpecific.size());
        objects.guid(s.kind == Kind::Video   ? kVideoMedia
                     : s.kind == Kind::Audio ? kAudioMedia
                                             : kCommandMedia);
        objects.guid(kNoErrorCorrection);
        objects.u64(0);  // time offset
        objects.u32(static_cast<uint32_t>(s.typeSpecific.size()));
        objects.u32(0);  // error correction data
        // The stream number is its index plus one, the same id AddStream returned.
        objects.u16(static_cast<uint16_t>(i + 1));
        objects.u32(0);
        objects.bytes(s.typeSpecific.data(), s.typeSpecific.size());
    }
    // The header extension every file carries, empty.
    objects.guid(kHeaderExtension);
    // 46 = 24-byte object header + 16-byte GUID + u16 + a u32 data size of 0.
    objects.u64(46);
    objects.guid(kReserved1);
    objects.u16(6);
    objects.u32(0);

    Out h;
    h.guid(kHeaderObject);
    // 30 bytes of its own fields: GUID 16, size 8, object count 4 and two single bytes.
    h.u64(30 + objects.b.size());
    // The object count covers file properties, the header extension and one object per stream.
    h.u32(static_cast<uint32_t>(2 + m_streams.size()));
    h.u8(1);
    h.u8(2);
    h.bytes(objects.b.data(), objects.b.size());
    // Data object header.
    h.guid(kDataObject);
    h.u64(dataSize);
    h.bytes(m_fileId, 16);
    h.u64(m_packets);
    h.u16(0x0101);
    // File size in the file properties (30 bytes of header object, 16 + 8 + 16 into it).
    uint64_t fileSize = h.b.size() + m_packets * kPacketSize + m_indexSize;
    for (int i = 0; i < 8; ++i)
        h.b[30 + 40 + i] = static_cast<uint8_t>(fileSize >> (8 * i));
    return h.b;
}

// Walks m_keyFrames (presentation ms, packet) in step with the one-second entries, so k only moves
// forward. Each entry holds a key frame's packet and the number of packets up to the next key
// frame's packet, at least 1 and at most 0xFFFF. Times before the first key frame use the first
// key frame's packet.
std::vector<uint8_t> CAsfWriter::BuildIndex() const {
    // One entry a second of presentation time (the preroll included, as readers count it):
    // the packet holding the start of the last key frame at or before that time.
    constexpr uint64_t kIntervalMs = 1000;
    uint64_t endMs = m_maxTimeMs + kPrerollMs;
    // For example, with key frames (3000, 0) and (5000, 4), 6 packets and an end of 5500 ms, there
    // are 6 entries. t=0 to 4000 give packet 0 with span 4, and t=5000 gives packet 4 with span 2.
    uint32_t count = static_cast<uint32_t>(endMs / kIntervalMs + 1);
    Out entries;
    uint32_t maxPackets = 1;
    size_t k = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t t = i * kIntervalMs;
        while (k + 1 < m_keyFrames.size() && m_keyFrames[k + 1].first <= t)
            ++k;
        uint32_t packet = m_keyFrames.empty() ? 0 : m_keyFrames[k].second;
        uint32_t next = k + 1 < m_keyFrames.size() ? m_keyFrames[k + 1].second
                                                   : static_cast<uint32_t>(m_packets);
        uint32_t span = next > packet ? std::min<uint32_t>(next - packet, 0xFFFF) : 1;
        maxPackets = std::max(maxPackets, span);
        entries.u32(packet);
        entries.u16(static_cast<uint16_t>(span));
    }
    Out o;
    o.guid(kSimpleIndex);
    // 56 = 24-byte object header + file id 16 + interval 8 + two u32 fields.
    o.u64(56 + entries.b.size());
    o.bytes(m_fileId, 16);
    o.u64(kIntervalMs * 10000);
    o.u32(maxPackets);
    o.u32(count);
    o.bytes(entries.b.data(), entries.b.size());
    return o.b;
}

// Needs an open file that has not begun and at least one stream. m_begun is set before the write,
// so a failed write cannot be retried through Begin. The header's size is kept so End can compare
// against it.
int CAsfWriter::Begin() {
    if (!m_file.IsOpen() || m_begun)
        return HALVOR_E_STATE;
    if (m_streams.empty())
        return HALVOR_E_STREAM;
    std::vector<uint8_t> header = BuildHeader();
    m_headerSize = header.size();
    m_begun = true;
    if (!WriteAll(header.data(), header.size()))
        return Fail(HALVOR_E_IO, m_file.Error());
    return HALVOR_OK;
}

bool CAsfWriter::WriteAll(const void* data, size_t size) {
    return m_file.Write(data, size);
}

// Serializes one 17-byte payload header plus its data into the open packet. The first payload sets
// the packet's send time, and bit 7 of the stream byte marks a key frame. The replicated data
// holds the whole frame's size and presentation time, and the uint8_t parameter keeps the object
// number modulo 256.
void CAsfWriter::AddPayload(uint32_t streamNumber, bool key, uint8_t objectNumber,
                            uint32_t objectSize, uint32_t offset, uint32_t presentationMs,
                            const uint8_t* data, uint32_t length) {
    if (m_payloadCount == 0)
        m_packetSendMs = presentationMs;
    Out o;
    o.u8(static_cast<uint8_t>(streamNumber | (key ? 0x80 : 0)));
    o.u8(objectNumber);
    o.u32(offset);
    o.u8(8);
    o.u32(objectSize);
    o.u32(presentationMs);
    o.u16(static_cast<uint16_t>(length));
    o.bytes(data, length);
    m_payloads.insert(m_payloads.end(), o.b.begin(), o.b.end());
    ++m_payloadCount;
}

// Does nothing for an empty packet. Otherwise it writes the 14-byte header, the payloads and zero
// padding up to exactly kPacketSize. The buffer is cleared even if the write fails, but m_packets
// grows only on success.
bool CAsfWriter::FlushPacket() {
    if (m_payloadCount == 0)
        return true;
    uint32_t padding = kPacketSize - kPacketHeader - static_cast<uint32_t>(m_payloads.size());
    Out o;
    o.u8(0x82);  // error correction data present, 2 bytes
    o.u8(0);
    o.u8(0);
    o.u8(kLengthTypeFlags);
    o.u8(kPropertyFlags);
    o.u16(static_cast<uint16_t>(padding));
    o.u32(m_packetSendMs);
    o.u16(0);
    // The low six bits hold the payload count, which is at most 63.
    o.u8(static_cast<uint8_t>(kPayloadFlags | m_payloadCount));
    o.bytes(m_payloads.data(), m_payloads.size());
    o.b.resize(kPacketSize, 0);
    m_payloads.clear();
    m_payloadCount = 0;
    if (!WriteAll(o.b.data(), o.b.size()))
        return false;
    ++m_packets;
    return true;
}

// Rejects calls before Begin or after End, calls after an I/O failure, unknown stream ids,
// oversized or null data, and times past the 32-bit limit. Within a stream, times must not
// decrease, though equal times are accepted.
int CAsfWriter::WriteFrame(uint32_t streamId, uint64_t timeMs, const void* data, uint32_t length,
                           bool key) {
    if (!m_begun || m_ended)
        return HALVOR_E_STATE;
    if (m_failed)
        return Fail(HALVOR_E_IO, m_file.Error());
    if (streamId < 1 || streamId > m_streams.size())
        return HALVOR_E_STREAM;
    if ((length && !data) || length > kHalvorMaxFrame)
        return HALVOR_E_ARGUMENT;
    // Presentation times are 32-bit milliseconds after the preroll.
    if (timeMs > 0xFFFFFFFFull - kPrerollMs)
        return HALVOR_E_TIME;
    Stream& s = m_streams[streamId - 1];
    if (s.written && timeMs < s.lastTimeMs)
        return HALVOR_E_TIME;
    // Only key frames of the first video stream are recorded for the index. The packet number is
    // predicted with the same full-packet test the loop below uses, so it names the packet that
    // gets the frame's first payload. Recording stops once m_packets reaches 0xFFFFFFFF.
    if (key && s.kind == Kind::Video && m_packets < 0xFFFFFFFFu) {
        bool firstVideo = true;
        for (uint32_t i = 1; i < streamId; ++i)
            firstVideo = firstVideo && m_streams[i - 1].kind != Kind::Video;
        // The frame's first payload goes into the open packet, or the next when it is full.
        uint32_t used = kPacketHeader + static_cast<uint32_t>(m_payloads.size());
        bool full = m_payloadCount == kMaxPayloads || used + kPayloadHeader + 1 > kPacketSize;
        if (firstVideo)
            m_keyFrames.emplace_back(static_cast<uint32_t>(timeMs + kPrerollMs),
                                     static_cast<uint32_t>(m_packets + (full ? 1 : 0)));
    }
    s.written = true;
    s.lastTimeMs = timeMs;
    if (timeMs > m_maxTimeMs)
        m_maxTimeMs = timeMs;
    // Cannot overflow, because the earlier check keeps timeMs plus the preroll within 32 bits.
    uint32_t presentation = static_cast<uint32_t>(timeMs + kPrerollMs);
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t offset = 0;
    // An empty frame still becomes one (empty) payload.
    do {
        // The packet is flushed when it holds 63 payloads or has no room for a payload header plus
        // one byte. In a fresh packet, room is kPacketSize - 14 - 17, so a frame larger than that
        // spans packets, and each piece carries its offset into the frame.
        uint32_t used = kPacketHeader + static_cast<uint32_t>(m_payloads.size());
        if (m_payloadCount == kMaxPayloads || used + kPayloadHeader + 1 > kPacketSize) {
            if (!FlushPacket())
                return Fail(HALVOR_E_IO, m_file.Error());
            used = kPacketHeader;
        }
        uint32_t room = kPacketSize - used - kPayloadHeader;
        uint32_t part = std::min(room, length - offset);
        AddPayload(streamId, key, s.objectNumber, length, offset, presentation, bytes + offset,
                   part);
        offset += part;
    } while (offset < length);
    // The number advances once per frame, not per payload, so all pieces of a frame share it.
    ++s.objectNumber;
    return HALVOR_OK;
}

// The writer is marked ended first, so End runs only once whatever follows. The index is written
// before the header is rebuilt, so its size is counted in the file size field.
int CAsfWriter::End() {
    if (!m_begun || m_ended)
        return HALVOR_E_STATE;
    m_ended = true;
    if (m_failed || !FlushPacket())
        return Fail(HALVOR_E_IO, m_file.Error());
    bool video = false;
    for (const Stream& st : m_streams)
        video = video || st.kind == Kind::Video;
    if (video && m_packets) {
        std::vector<uint8_t> index = BuildIndex();
        if (!WriteAll(index.data(), index.size()))
            return Fail(HALVOR_E_IO, m_file.Error());
        m_indexSize = index.size();
    }
    std::vector<uint8_t> header = BuildHeader();
    // The rebuilt header must exactly overwrite the bytes Begin reserved, or it would run into the
    // packets.
    if (header.size() != m_headerSize)
        return Fail(HALVOR_E_IO, m_file.FinalPath() + ": the header changed its size");
    // Written at offset 0 with pwrite over the provisional header. A short write that sets no
    // errno is reported as ENOSPC.
    const ssize_t put = ::pwrite(m_file.Descriptor(), header.data(), header.size(), 0);
    if (put != static_cast<ssize_t>(header.size()))
        return Fail(HALVOR_E_IO,
                    m_file.FinalPath() + ": " + std::strerror(put < 0 ? errno : ENOSPC));
    // EEXIST from Commit maps to HALVOR_E_EXISTS, and any other failure to HALVOR_E_IO; both mark
    // the writer failed.
    if (!m_file.Commit()) {
        const bool taken = m_file.ErrorCode() == EEXIST;
        m_failed = true;
        m_error = m_file.Error();
        return taken ? HALVOR_E_EXISTS : HALVOR_E_IO;
    }
    return HALVOR_OK;
}
