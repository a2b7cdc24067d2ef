#pragma once

// Writes ".grec" recordings, the container read by libsorvat_cedar: a 200-byte header, a
// data area of tagged chunks from (header word 72) + 512 on, and an optional index at the
// end. The layout is written here on its own, independently of the reader, so that tests
// meet two implementations of one format.

#include <cstdint>
#include <string>
#include <vector>

#include "SystemTime.h"

namespace grecrec {

constexpr uint32_t kFileMagic = 0x12345678;
constexpr uint32_t kIndexMagic = 0x08070621;
constexpr uint32_t kHeaderSize = 200;
constexpr uint32_t kDataBase = 512;
constexpr uint32_t kVideoHevc = 3;

// Chunk tags without their channel byte.
constexpr uint32_t kTagKeyFrame = 0x63643000;  // "\0" "0dc"
constexpr uint32_t kTagFrame = 0x63643100;
constexpr uint32_t kTagAudio = 0x63643200;
constexpr uint32_t kTagAudioWb = 0x62773100;
constexpr uint32_t kTagInfo = 0x63643900;
constexpr uint32_t kTagInfoAlt = 0x63643939;  // the information tag with '9' as channel byte

struct GrecHeaderSpec {
    SYSTEMTIME start{2024, 5, 4, 2, 14, 8, 30, 0};
    int headerHour = -1;  // >= 0: this hour byte instead of the start's (recorders write 25)
    std::string terminal1 = "MDVR-0042";
    std::string terminal2 = "PLATE-A123";
    std::string terminal3 = "DRIVER-7";
    std::string terminal4 = "FLEET-9";
    uint32_t videoCoding = 0;  // kVideoHevc for HEVC
    uint32_t audioCode = 0;
    uint32_t gpsForm = 14;
    uint32_t audioChannels = 1;
    uint32_t audioRate = 8000;
    uint32_t audioBits = 16;
    uint32_t dataStartWord = 0;  // the data area starts at this + 512
};

enum class ChunkType { KeyFrame, Frame, Audio, Info };

// A chunk as written.
struct ChunkRecord {
    ChunkType type = ChunkType::Frame;
    uint32_t tag = 0;  // with the channel byte
    uint64_t time = 0;
    int64_t offset = 0;  // of its header
    uint32_t headerSize = 0;
    uint32_t length = 0;  // payload
};

class GrecWriter {
public:
    explicit GrecWriter(const GrecHeaderSpec& header);

    void WriteVideo(bool key, uint64_t time, const std::vector<uint8_t>& payload,
                    uint8_t channelByte = 0);
    void WriteAudio(uint64_t time, const std::vector<uint8_t>& payload, bool wbTag = false,
                    uint8_t channelByte = 0);
    // Information chunks carry no time of their own; `time` goes only into the index.
    void WriteInfo(uint64_t time, const std::vector<uint8_t>& payload, bool altTag = false);
    // Bytes that are no chunk (damage, padding).
    void WriteRaw(const std::vector<uint8_t>& bytes);
    // Appends the index (one record per chunk written, in order) and points the header at
    // it. Records of the chunks in `skip` (indexes into chunks()) are left out.
    void WriteIndex(uint32_t magic = kIndexMagic, const std::vector<size_t>& skip = {});

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::vector<uint8_t>& bytes() { return m_bytes; }
    const std::vector<ChunkRecord>& chunks() const { return m_chunks; }
    int64_t dataStart() const { return m_dataStart; }
    int64_t indexOffset() const { return m_indexOffset; }
    bool Save(const std::string& path) const;

private:
    void Append(const ChunkRecord& record, const std::vector<uint8_t>& payload,
                uint32_t timeOffset);

    std::vector<uint8_t> m_bytes;
    std::vector<ChunkRecord> m_chunks;
    int64_t m_dataStart = 0;
    int64_t m_indexOffset = 0;
};

// Microseconds since 1970 (UTC) of a calendar time.
uint64_t MicrosFromSystemTime(const SYSTEMTIME& st);

// "MDVR01-YYMMDD-hhmmss-000000-<tail>.grec". The tail holds '0', '0', the frame-rate digit,
// the event mark ('0' normal, '2' event), '0' and the channel counted from 1, then "00"; a
// channel of 10 or more takes two digits, which moves the frame-rate position onto the event
// mark (the reader takes the name's 11th character from the end as the frame rate).
std::string GrecFileName(const SYSTEMTIME& start, int channel, bool event = false,
                         int frameRateDigit = 5, const std::string& unit = "MDVR01");

}  // namespace grecrec
