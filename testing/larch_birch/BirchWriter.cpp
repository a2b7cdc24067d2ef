/*
 * Builds test recordings in the birch container. A fixed header area is written at offset zero,
 * and packets follow it, each behind a 28-byte header, written with positioned writes. BirchWriter
 * holds the descriptor, the running file size and a record of each packet it wrote. Open writes
 * the header a recorder has at creation and the Write methods append. Close rewrites the whole
 * header area with file information and an index built from those records, while Abandon keeps the
 * creation header. WriteBirchRecording checks a plan, prepares voice, GPS and G-sensor data, then
 * writes each frame period channel by channel and stream by stream.
 */
#include "BirchWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "AudioEncoder.h"
#include "ByteReader.h"

namespace birchrec {

namespace {

constexpr uint8_t kSignature[16] = {'R', 'C', 'B', 0x01, 'M', 'D', 'V', 'R',
                                    '-', 'T', 'E', 'S',  'T', 0,   0,   0};
// Length of the "head" chunk's content; FillHead zeroes all of it but sets fields only up to byte
// 1188.
constexpr uint32_t kHeadSize = 2048;
// The header area is exactly kDataOffset bytes, so the first packet lands at the data start and
// the "data" chunk header fills the area's last 8 bytes.
constexpr size_t kHeaderAreaSize = static_cast<size_t>(kDataOffset);
// At the 8000 samples per second used below, one voice frame covers 20 ms.
constexpr int kVoiceFrameSamples = 160;

// Copies exactly four bytes and no terminator, so callers pass four-character tags.
void PutTag(uint8_t* p, const char* tag) {
    std::memcpy(p, tag, 4);
}

// Any type not listed here, kAudio included, gets the default tag.
const char* TagFor(uint8_t type) {
    switch (type) {
        case kKeyFrame:
            return "i..i";
        case kFrame:
            return "p..p";
        case kInfo:
            return "b..b";
        case kStatus:
            return "l..l";
        default:
            return "a..a";
    }
}

// Copies at most 16 bytes and adds no terminator. Shorter text is zero-padded only because
// FillHead cleared the head first.
void PutText(uint8_t* p, const std::string& text) {
    std::memcpy(p, text.data(), std::min<size_t>(text.size(), 16));
}

// The file information: what a recorder knows at creation, or at closing when `closed`.
void FillHead(uint8_t* head, const BirchWriterOptions& o, bool closed, bool anyStatus,
              uint32_t streamMask, uint64_t videoMask, uint64_t first, uint64_t last,
              uint32_t dataSize, uint32_t totalSize) {
    // Clearing first leaves every field not set below, and the tail of each text field, at zero.
    std::memset(head, 0, kHeadSize);
    StoreLE32(head + 0, 0x00010002);
    StoreLE32(head + 4, anyStatus ? 1 : 0);
    StoreLE32(head + 8, streamMask);
    StoreLE64(head + 12, videoMask);
    StoreLE32(head + 28, o.fixFileFlag);
    PutText(head + 32, o.terminal1);
    PutText(head + 64, o.terminal2);
    StoreLE32(head + 128, o.channelArrayLength);
    StoreLE32(head + 1156, 1);
    // 0 in the header Open writes and 1 after Close, so a reader can tell an abandoned file from a
    // closed one.
    StoreLE32(head + 1160, closed ? 1 : 0);
    StoreLE64(head + 1164, first);
    StoreLE64(head + 1172, last);
    StoreLE32(head + 1180, dataSize);
    // Close passes the file size for both this field and the one above; Open passes 0 for both.
    StoreLE32(head + 1184, totalSize);
}

// Signature and header chunks; `index` holds the 28-byte entries.
std::vector<uint8_t> HeaderArea(const uint8_t* head, const std::vector<uint8_t>& index,
                                uint32_t dataLength) {
    // Layout: signature at 0, "head" at 16 with content at 24, "idx1" at 2072 with entries from
    // 2080, then a "zero" chunk up to dataHeader. With an empty index the zero chunk starts at
    // 2080 and its length is 5242872 - 2080 - 8 = 5240784. The index must leave room for that
    // 8-byte header before dataHeader.
    std::vector<uint8_t> area(kHeaderAreaSize, 0);
    uint8_t* p = area.data();
    std::memcpy(p, kSignature, sizeof(kSignature));
    size_t pos = 16;
    PutTag(p + pos, "head");
    StoreLE32(p + pos + 4, kHeadSize);
    std::memcpy(p + pos + 8, head, kHeadSize);
    pos += 8 + kHeadSize;
    PutTag(p + pos, "idx1");
    StoreLE32(p + pos + 4, static_cast<uint32_t>(index.size()));
    if (!index.empty())
        std::memcpy(p + pos + 8, index.data(), index.size());
    pos += 8 + index.size();
    const size_t dataHeader = kHeaderAreaSize - 8;
    PutTag(p + pos, "zero");
    StoreLE32(p + pos + 4, static_cast<uint32_t>(dataHeader - pos - 8));
    PutTag(p + dataHeader, "data");
    // Close passes the sum of payload lengths, without the 28-byte packet headers; Open passes 0.
    StoreLE32(p + dataHeader + 4, dataLength);
    return area;
}

// One 28-byte form serves both as the packet header in the data chunk and as an index entry, so
// each index entry matches its packet's header byte for byte, including the packet's file offset.
void EncodeHeader(const BirchPacketRecord& r, uint32_t fixFlag, uint8_t* out) {
    PutTag(out, TagFor(r.type));
    StoreLE32(out + 4, fixFlag);
    out[8] = r.type;
    out[9] = r.channelByte;
    out[10] = r.stream;
    out[11] = 0;
    StoreLE64(out + 12, r.time);
    StoreLE32(out + 20, r.length);
    StoreLE32(out + 24, r.offset);
}

// Degrees as whole degrees, minutes and seconds x 10^7.
void SplitDegrees(double value, uint8_t* degrees, uint8_t* minutes, int32_t* fraction) {
    const double a = std::fabs(value);
    const double deg = std::floor(a);
    const double min = std::floor((a - deg) * 60.0);
    const double sec = ((a - deg) * 60.0 - min) * 60.0;
    *degrees = static_cast<uint8_t>(deg);
    *minutes = static_cast<uint8_t>(min);
    *fraction = static_cast<int32_t>(std::llround(sec * 1e7));
}

}  // namespace

// Without Close or Abandon the descriptor is closed here, and the header stays as Open wrote it.
BirchWriter::~BirchWriter() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// Positioned writes leave the file offset alone; the loop finishes short writes and retries writes
// interrupted by EINTR.
bool BirchWriter::WriteAt(int64_t offset, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(m_fd, p, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        offset += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Refuses a second Open while a file is open. m_size then equals kDataOffset, so packets start
// right after the header area.
bool BirchWriter::Open(const std::string& path, const BirchWriterOptions& options) {
    if (m_fd >= 0)
        return false;
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return false;
    m_options = options;
    m_packets.clear();
    uint8_t head[kHeadSize];
    FillHead(head, options, false, false, options.streamMask, options.videoMask, 0, 0, 0, 0);
    const std::vector<uint8_t> area = HeaderArea(head, {}, 0);
    m_size = static_cast<int64_t>(area.size());
    return WriteAt(0, area.data(), area.size());
}

// A record is kept only after both the header and the payload are written. After a failure m_size
// has not moved, so the next packet overwrites the partial bytes.
bool BirchWriter::WritePacket(uint8_t type, uint8_t channelByte, uint8_t stream, uint64_t time,
                              const void* payload, size_t size) {
    if (m_fd < 0 || size > UINT32_MAX)
        return false;
    BirchPacketRecord r;
    r.type = type;
    r.channelByte = channelByte;
    r.stream = stream;
    r.time = time;
    r.length = static_cast<uint32_t>(size);
    r.offset = static_cast<uint32_t>(m_size);
    uint8_t header[kPacketHeaderSize];
    EncodeHeader(r, m_options.fixFileFlag, header);
    if (!WriteAt(m_size, header, sizeof(header)) ||
        (size && !WriteAt(m_size + kPacketHeaderSize, payload, size)))
        return false;
    // With an empty payload only the 28-byte header is written and counted.
    m_size += kPacketHeaderSize + static_cast<int64_t>(size);
    m_packets.push_back(r);
    return true;
}

bool BirchWriter::WriteGps(uint8_t channelByte, uint8_t stream, uint64_t time,
                           const BirchGpsFix& fix) {
    const std::vector<uint8_t> record = MakeGpsRecord(fix);
    return WritePacket(kInfo, channelByte, stream, time, record.data(), record.size());
}

bool BirchWriter::WriteGSensor(uint8_t channelByte, uint8_t stream, uint64_t time, int16_t x,
                               int16_t y, int16_t z) {
    const std::vector<uint8_t> record = MakeGSensorRecord(x, y, z);
    return WritePacket(kInfo, channelByte, stream, time, record.data(), record.size());
}

// The code goes both into the first of 16 otherwise zero payload bytes and into the channel byte;
// the stream is always 0.
bool BirchWriter::WriteStatus(uint8_t code, uint64_t time) {
    uint8_t payload[16] = {code};
    return WritePacket(kStatus, code, 0, time, payload, sizeof(payload));
}

// Raw bytes are not recorded as packets, so Close neither indexes nor sums them. They still move
// m_size and so the size fields in the head.
bool BirchWriter::WriteRaw(const void* data, size_t size) {
    if (m_fd < 0 || !WriteAt(m_size, data, size))
        return false;
    m_size += static_cast<int64_t>(size);
    return true;
}

// Close needs all packet records, so it works in one pass after all writes; only key frames and
// status packets become index entries.
bool BirchWriter::Close() {
    if (m_fd < 0)
        return false;
    std::vector<uint8_t> index;
    uint64_t videoMask = 0, first = 0, last = 0;
    uint32_t streamMask = 0;
    uint64_t payloadSum = 0;
    bool anyStatus = false;
    for (const BirchPacketRecord& r : m_packets) {
        // A packet time of 0 keeps `first` unset, so the next packet's time is taken instead.
        if (first == 0)
            first = r.time;
        last = std::max(last, r.time);
        payloadSum += r.length;
        if (r.type == kStatus)
            anyStatus = true;
        if (r.type == kKeyFrame) {
            // Bit stream*16 + low nibble of the channel byte, e.g. channel 3 in stream 1 sets bit
            // 19.
            videoMask |= uint64_t{1} << (r.stream * 16 + (r.channelByte & 0x0F));
            streamMask |= 1u << r.stream;
        }
        if (r.type == kKeyFrame || r.type == kStatus) {
            uint8_t entry[kPacketHeaderSize];
            EncodeHeader(r, m_options.fixFileFlag, entry);
            index.insert(index.end(), entry, entry + sizeof(entry));
        }
    }
    uint8_t head[kHeadSize];
    // With no key frames written, the masks from the options given to Open are kept.
    FillHead(head, m_options, true, anyStatus, streamMask ? streamMask : m_options.streamMask,
             videoMask ? videoMask : m_options.videoMask, first, last,
             static_cast<uint32_t>(m_size), static_cast<uint32_t>(m_size));
    const std::vector<uint8_t> area = HeaderArea(head, index, static_cast<uint32_t>(payloadSum));
    const bool ok = WriteAt(0, area.data(), area.size());
    // The descriptor is closed even after a failed header write; exchange sets m_fd to -1 so the
    // destructor does not close it again.
    return (::close(std::exchange(m_fd, -1)) == 0) && ok;
}

// Closes without rewriting the header, as a recorder that lost power would leave the file.
bool BirchWriter::Abandon() {
    if (m_fd < 0)
        return false;
    return ::close(std::exchange(m_fd, -1)) == 0;
}

// 40 bytes: a 16-bit 1 and the length 40, then status, speed unit, speed, degree and minute bytes
// for latitude (8, 9) and longitude (10, 11), the two fractions, direction and hemisphere letters;
// the rest stay zero.
std::vector<uint8_t> MakeGpsRecord(const BirchGpsFix& fix) {
    std::vector<uint8_t> r(40, 0);
    StoreLE16(r.data(), 1);
    StoreLE16(r.data() + 2, 40);
    r[4] = fix.valid ? 'A' : 'V';
    r[5] = static_cast<uint8_t>(fix.speedUnit);
    StoreLE16(r.data() + 6, fix.speed);
    int32_t latFraction = 0, lonFraction = 0;
    SplitDegrees(fix.latitude, &r[8], &r[9], &latFraction);
    SplitDegrees(fix.longitude, &r[10], &r[11], &lonFraction);
    StoreLE32(r.data() + 12, static_cast<uint32_t>(latFraction));
    StoreLE32(r.data() + 16, static_cast<uint32_t>(lonFraction));
    StoreLE16(r.data() + 20, fix.direction);
    r[22] = fix.latitude < 0 ? 'S' : 'N';
    r[23] = fix.longitude < 0 ? 'W' : 'E';
    return r;
}

// 10 bytes: a 16-bit 2 and the length 10, then x, y, z as 16-bit two's-complement values.
std::vector<uint8_t> MakeGSensorRecord(int16_t x, int16_t y, int16_t z) {
    std::vector<uint8_t> r(10, 0);
    StoreLE16(r.data(), 2);
    StoreLE16(r.data() + 2, 10);
    StoreLE16(r.data() + 4, static_cast<uint16_t>(x));
    StoreLE16(r.data() + 6, static_cast<uint16_t>(y));
    StoreLE16(r.data() + 8, static_cast<uint16_t>(z));
    return r;
}

// Example: a start of 2024-03-15 10:30:00, unit 1 and channel 10 give "R20240315-103000-001A.264";
// unit is kept to three digits, channel to one hex digit.
std::string RecordingName(const SYSTEMTIME& start, int unit, int channel) {
    char name[64];
    snprintf(name, sizeof(name), "R%04d%02d%02d-%02d%02d%02d-%03d%X.264", start.wYear, start.wMonth,
             start.wDay, start.wHour, start.wMinute, start.wSecond, unit % 1000, channel & 0xF);
    return name;
}

// Whole seconds from SystemTimeToUnixUtc times a million, plus milliseconds in microseconds.
uint64_t MicrosFromSystemTime(const SYSTEMTIME& st) {
    return static_cast<uint64_t>(SystemTimeToUnixUtc(st)) * 1000000u + st.wMilliseconds * 1000u;
}

// Length is 200 + (frame % 7) * 13, plus 400 for key frames; frame 3 as a key frame gives 639
// bytes. The filler is then overwritten at the front by the 16 identifying bytes.
std::vector<uint8_t> OpaqueVideoPayload(int channel, int stream, int frame, bool key) {
    std::vector<uint8_t> p(200 + static_cast<size_t>(frame % 7) * 13 + (key ? 400 : 0));
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<uint8_t>(i * 31 + frame);
    StoreLE32(p.data(), 0x4B565044);  // "DPVK"
    StoreLE32(p.data() + 4, static_cast<uint32_t>(channel));
    StoreLE32(p.data() + 8, static_cast<uint32_t>(stream));
    StoreLE32(p.data() + 12, static_cast<uint32_t>(frame));
    return p;
}

// Asks the encoder for a G.726 clip in 160-sample frames and puts 4 bytes in front of each frame;
// on an encoder failure the result is empty and `error` holds the encoder's reason.
std::vector<std::vector<uint8_t>> VoiceFrames(int durationMs, std::string* error) {
    AudioSpec spec;
    spec.codec = AudioCodec::G726Le;
    spec.durationMs = durationMs;
    spec.frameSamples = kVoiceFrameSamples;
    spec.g726Kbps = 40;
    std::shared_ptr<const AudioClip> clip = AudioEncoder::Get(spec, error);
    std::vector<std::vector<uint8_t>> frames;
    if (!clip)
        return frames;
    for (const AudioFrame& a : clip->frames) {
        std::vector<uint8_t> frame = {0x00, 0x01, static_cast<uint8_t>(a.data.size() / 2), 0};
        frame.insert(frame.end(), a.data.begin(), a.data.end());
        frames.push_back(std::move(frame));
    }
    return frames;
}

bool WriteBirchRecording(const std::string& path, const BirchRecordingPlan& plan,
                         std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (plan.channels < 1 || plan.channels > 8 || plan.streams < 1 || plan.streams > 2 ||
        plan.fps < 1 || plan.gop < 1 || plan.frames < 1)
        return fail("a recording holds 1 to 8 channels in 1 or 2 streams, and at least a frame");
    // Microseconds per frame with integer division: 25 fps gives 40000, so 50 frames last 2000000
    // µs; 30 fps gives 33333.
    const int64_t period = 1000000 / plan.fps;
    const int64_t length = period * plan.frames;
    std::vector<std::vector<uint8_t>> voice;
    if (plan.audio) {
        // The clip runs 40 ms past the video, e.g. 2040 ms for 2 s, so the last periods' voice
        // frames exist. An empty result fails with the encoder's error already set.
        voice = VoiceFrames(static_cast<int>(length / 1000) + 40, error);
        if (voice.empty())
            return false;
    }
    // Generated lists are used only when the plan's own list is empty. There is one entry per
    // whole second before `length`, so 2000000 µs gives k = 0 and 1.
    std::vector<BirchTimedFix> fixes = plan.fixes;
    std::vector<BirchTimedSensor> sensors = plan.sensors;
    for (int64_t k = 0; k * 1000000 < length; ++k) {
        if (plan.gps && plan.fixes.empty()) {
            BirchTimedFix t{k * 1000000, plan.firstFix};
            t.fix.longitude += plan.longitudeStep * static_cast<double>(k);
            fixes.push_back(t);
        }
        if (plan.gsensor && plan.sensors.empty()) {
            const auto v = static_cast<int16_t>(k);
            sensors.push_back({k * 1000000, v, static_cast<int16_t>(-v), 981});
        }
    }

    BirchWriter writer;
    if (!writer.Open(path, plan.options))
        return fail("cannot create " + path);
    // Packet times are this absolute start plus each period's or record's offset.
    const uint64_t start = MicrosFromSystemTime(plan.start);
    size_t status = 0, fix = 0, sensor = 0;
    bool ok = true;
    for (int f = 0; f < plan.frames && ok; ++f) {
        const int64_t from = period * f, to = from + period;
        const uint64_t t = start + static_cast<uint64_t>(from);
        // A status packet goes out at frames 0, fps, 2*fps and so on, until the codes run out.
        if (f % plan.fps == 0 && status < plan.statusCodes.size())
            ok = writer.WriteStatus(plan.statusCodes[status++], t);
        // The voice frames whose first sample falls into this frame period.
        std::vector<uint8_t> audio;
        // Example at 25 fps: frame 0 takes voice frames [0, 2) and frame 1 takes [2, 4). At 30 fps
        // frame 0 takes [0, 1) and frame 1 takes [1, 3). Period bounds never overlap, so each
        // voice frame lands in exactly one period.
        const auto firstVoice =
            static_cast<size_t>(int64_t{8000} * f / plan.fps / kVoiceFrameSamples);
        const auto endVoice =
            static_cast<size_t>(int64_t{8000} * (f + 1) / plan.fps / kVoiceFrameSamples);
        for (size_t v = firstVoice; v < endVoice && v < voice.size(); ++v)
            audio.insert(audio.end(), voice[v].begin(), voice[v].end());
        // Fixes and samples with offsets before the period end are written now for every channel
        // and stream. The cursors move only after all channels, so each channel gets the same
        // records.
        size_t fixTo = fix, sensorTo = sensor;
        while (fixTo < fixes.size() && fixes[fixTo].offsetUs < to)
            ++fixTo;
        while (sensorTo < sensors.size() && sensors[sensorTo].offsetUs < to)
            ++sensorTo;
        for (int ch = 0; ch < plan.channels && ok; ++ch) {
            const int first = static_cast<size_t>(ch) < plan.channelFirstFrame.size()
                                  ? plan.channelFirstFrame[static_cast<size_t>(ch)]
                                  : 0;
            // Example: channelFirstFrame {0, 10} with channelFrames 20 makes channel 1 write at
            // frames 10 to 29 as its own frames 0 to 19.
            const int own = f - first;  // the channel's own frame number
            if (own < 0 || (plan.channelFrames > 0 && own >= plan.channelFrames))
                continue;
            for (int s = 0; s < plan.streams && ok; ++s) {
                const auto chb = static_cast<uint8_t>(ch);
                const auto stream = static_cast<uint8_t>(s);
                // The default is a key frame every gop frames; a supplied video source may change
                // it through the pointer.
                bool key = own % plan.gop == 0;
                const std::vector<uint8_t> video =
                    plan.video ? plan.video(ch, s, own, &key) : OpaqueVideoPayload(ch, s, own, key);
                ok = writer.WritePacket(key ? kKeyFrame : kFrame, chb, stream, t, video.data(),
                                        video.size());
                if (ok && !audio.empty())
                    ok = writer.WritePacket(kAudio, chb, stream, t, audio.data(), audio.size());
                for (size_t i = fix; ok && i < fixTo; ++i)
                    ok = writer.WriteGps(chb, stream,
                                         start + static_cast<uint64_t>(fixes[i].offsetUs),
                                         fixes[i].fix);
                for (size_t i = sensor; ok && i < sensorTo; ++i) {
                    const BirchTimedSensor& g = sensors[i];
                    ok = writer.WriteGSensor(chb, stream, start + static_cast<uint64_t>(g.offsetUs),
                                             g.x, g.y, g.z);
                }
            }
        }
        fix = fixTo;
        sensor = sensorTo;
    }
    // The file is closed or abandoned even after a failed write; either failure gives the same
    // message.
    const bool finished = plan.close ? writer.Close() : writer.Abandon();
    if (!ok || !finished)
        return fail("cannot write " + path);
    return true;
}

}  // namespace birchrec
