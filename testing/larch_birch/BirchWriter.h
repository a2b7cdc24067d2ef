#pragma once

// Writes recordings in the recorders' container read by libsorvat_larch_birch: a 16-byte
// signature, the "head", "idx1" and "zero" chunks in the first 5 MB and the packets of the
// "data" chunk from 0x500000 on. The layout is written here on its own, independently of the
// reader, so that tests meet two implementations of one format.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SystemTime.h"

namespace birchrec {

// Packet types and channel-byte flags of the container.
constexpr uint8_t kKeyFrame = 0;
constexpr uint8_t kFrame = 1;
constexpr uint8_t kAudio = 2;
constexpr uint8_t kInfo = 3;
constexpr uint8_t kStatus = 4;
constexpr uint8_t kChannelFlagBits = 0x30;
constexpr int64_t kDataOffset = 0x500000;
constexpr int kPacketHeaderSize = 28;
// Offsets of the file information inside the file (the "head" content starts at 24).
constexpr int64_t kHeadContentOffset = 24;
constexpr int kHeadCloseCount = 1160;
constexpr int kHeadTotalSize = 1184;

struct BirchWriterOptions {
    uint32_t fixFileFlag = 0x4B560001;
    std::string terminal1 = "MDVR-0042";   // at most 16 bytes are kept
    std::string terminal2 = "PLATE-A123";  // at most 16 bytes are kept
    uint32_t channelArrayLength = 8;
    // The masks a recorder writes when it creates the file; Close replaces them by what the
    // key frames written show.
    uint64_t videoMask = 1;
    uint32_t streamMask = 1;
};

// One packet as written, the form of an index entry.
struct BirchPacketRecord {
    uint8_t type = 0;
    uint8_t channelByte = 0;
    uint8_t stream = 0;
    uint64_t time = 0;
    uint32_t length = 0;
    uint32_t offset = 0;
};

struct BirchGpsFix {
    bool valid = true;       // status 'A', else 'V'
    int8_t speedUnit = 1;    // copied into the reader's GpsInfo
    uint16_t speed = 0;      // hundredths of the unit
    double latitude = 0;     // degrees, negative south
    double longitude = 0;    // degrees, negative west
    uint16_t direction = 0;  // degrees
};

class BirchWriter {
public:
    BirchWriter() = default;
    ~BirchWriter();
    BirchWriter(const BirchWriter&) = delete;
    BirchWriter& operator=(const BirchWriter&) = delete;

    // Creates the file with the header a recorder writes when it starts a recording.
    bool Open(const std::string& path, const BirchWriterOptions& options = {});

    // Appends one packet; false when the file is not open or the write failed.
    bool WritePacket(uint8_t type, uint8_t channelByte, uint8_t stream, uint64_t time,
                     const void* payload, size_t size);
    bool WriteGps(uint8_t channelByte, uint8_t stream, uint64_t time, const BirchGpsFix& fix);
    bool WriteGSensor(uint8_t channelByte, uint8_t stream, uint64_t time, int16_t x, int16_t y,
                      int16_t z);
    // A status packet: the status code goes into the channel byte.
    bool WriteStatus(uint8_t code, uint64_t time);
    // Raw bytes at the end of the file (damage, padding).
    bool WriteRaw(const void* data, size_t size);

    // Finishes as a recorder closing the file: file information, index, padding and the
    // data chunk's length.
    bool Close();
    // Stops as a recorder that lost power: the header stays as written at Open.
    bool Abandon();

    const std::vector<BirchPacketRecord>& Packets() const { return m_packets; }
    int64_t Size() const { return m_size; }

private:
    bool WriteAt(int64_t offset, const void* data, size_t size);

    int m_fd = -1;
    BirchWriterOptions m_options;
    std::vector<BirchPacketRecord> m_packets;
    int64_t m_size = 0;
};

// The GPS and G-sensor records of type-3 packets.
std::vector<uint8_t> MakeGpsRecord(const BirchGpsFix& fix);
std::vector<uint8_t> MakeGSensorRecord(int16_t x, int16_t y, int16_t z);

// "R%04d%02d%02d-%02d%02d%02d-%03d%X.264": the recorder's file name for a recording that
// starts at `start`; `unit` is the 3-digit number, `channel` the hexadecimal digit at 21.
std::string RecordingName(const SYSTEMTIME& start, int unit, int channel);

// Microseconds since 1970 (UTC) of a calendar time.
uint64_t MicrosFromSystemTime(const SYSTEMTIME& st);

// A video access unit for (channel, stream, frame index); `key` is set for key frames.
using BirchVideoSource =
    std::function<std::vector<uint8_t>(int channel, int stream, int frame, bool* key)>;

// A position fix or G-sensor sample at an offset from the start of a recording.
struct BirchTimedFix {
    int64_t offsetUs = 0;
    BirchGpsFix fix;
};
struct BirchTimedSensor {
    int64_t offsetUs = 0;
    int16_t x = 0, y = 0, z = 0;
};

// A whole recording made the way a recorder interleaves it: per frame period, for each
// channel and stream, the video packet, the audio packet and the GPS and G-sensor records
// that fall into the period; status packets once per second.
struct BirchRecordingPlan {
    SYSTEMTIME start{2024, 3, 0, 15, 10, 30, 0, 0};
    int channels = 1;  // 1 to 8
    int streams = 1;   // 1 (main) or 2 (main and sub)
    int frames = 50;
    int fps = 25;
    int gop = 25;  // frames per key frame for the default source
    // Channel c's video begins at frame channelFirstFrame[c] (missing entries: 0) and
    // lasts `channelFrames` frames (0: to the end); its pictures count from the first.
    std::vector<int> channelFirstFrame;
    int channelFrames = 0;
    // Voice frames of a 440 Hz tone in G.726 at 40 kbit/s (first codeword in the low bits),
    // 160 samples each.
    bool audio = true;
    // Empty lists: one fix and one sample per second, the fix moving east by
    // `longitudeStep` each time.
    bool gps = true;
    bool gsensor = true;
    std::vector<BirchTimedFix> fixes;
    std::vector<BirchTimedSensor> sensors;
    BirchGpsFix firstFix{true, 1, 4200, 22.5, 114.0, 90};
    double longitudeStep = 0.0001;
    std::vector<uint8_t> statusCodes;  // one status packet per second while codes remain
    bool close = true;                 // false: never closed
    BirchWriterOptions options;
    BirchVideoSource video;  // empty: recognisable opaque payloads
};

// Writes the planned recording; false (with the reason in `error`) on a failure.
bool WriteBirchRecording(const std::string& path, const BirchRecordingPlan& plan,
                         std::string* error = nullptr);

// The voice frames the writer stores for a recording of `durationMs`: each is 0x00 0x01,
// the payload length in 16-bit words (50), a spare byte and 100 bytes of G.726.
std::vector<std::vector<uint8_t>> VoiceFrames(int durationMs, std::string* error = nullptr);

// The opaque payload the default source gives: 16 bytes naming channel, stream and frame,
// then filler up to a length that varies with the frame.
std::vector<uint8_t> OpaqueVideoPayload(int channel, int stream, int frame, bool key);

}  // namespace birchrec
