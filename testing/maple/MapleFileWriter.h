#pragma once

// Writes ".h264" recordings, the container read by libsorvat_maple: a 592-byte header
// naming the recorder model, then from 0x10000 tagged video chunks (a GPS and G-sensor record
// in front of each frame) and audio chunks. The layout is written here on its own,
// independently of the reader, so that tests meet two implementations of one format.

#include <cstdint>
#include <string>
#include <vector>

#include "SystemTime.h"

namespace maplerec {

constexpr size_t kHeaderSize = 592;
constexpr size_t kDataStart = 0x10000;
constexpr size_t kVideoHeaderSize = 24;
constexpr size_t kAudioHeaderSize = 8;
constexpr size_t kRecordSize = 44;

// Header offsets.
constexpr size_t kHdrStart = 37;
constexpr size_t kHdrDataEnd = 68;
constexpr size_t kHdrModel = 80;
constexpr size_t kHdrText1 = 372;
constexpr size_t kHdrText4 = 388;
constexpr size_t kHdrText3 = 512;
constexpr size_t kHdrText2 = 532;

enum class Model { Recorder, Camera };
// "PLV_RDR_41ZZ" and "PLV_CAM_58ZZ".
const char* ModelName(Model model);

struct HeaderSpec {
    Model model = Model::Recorder;
    std::string modelText;  // written instead of the model's name when not empty
    SYSTEMTIME start{2024, 5, 4, 2, 14, 8, 30, 0};
    std::string text1 = "RDR-7731";
    std::string text2 = "PLATE-B456";
    std::string text3 = "DRIVER-3";
    std::string text4 = "FLEET-12";
};

// The record in front of a video frame, as values.
struct RecordValues {
    bool fix = true;  // status 'A', else 'V'
    int8_t speedUnit = 1;
    uint16_t speed = 0;  // hundredths of the unit
    uint8_t latDegrees = 0;
    uint8_t latMinutes = 0;
    uint32_t latFraction = 0;  // fraction of a minute as decimal digits
    uint8_t lonDegrees = 0;
    uint8_t lonMinutes = 0;
    uint32_t lonFraction = 0;
    uint8_t fractionDigits = 6;
    bool south = false;
    bool west = false;
    uint16_t direction = 0;  // degrees x 100
    bool gsensor = false;
    int8_t gx = 0;
    int8_t gy = 0;
    int8_t gz = 0;
};

// The record bytes (at least kRecordSize; bytes past the fields are the recorder's own and
// written as a counting pattern). The back distance at 32 is left 0 for the writer to fill.
std::vector<uint8_t> EncodeRecord(const RecordValues& values, size_t size = kRecordSize);
// A coordinate in degrees as degrees, whole minutes and `digits` decimal digits of a minute.
void SplitCoordinate(double degrees, int digits, uint8_t* whole, uint8_t* minutes,
                     uint32_t* fraction);

enum class ChunkKind { KeyFrame, Frame, Audio };

// A chunk as written.
struct ChunkInfo {
    ChunkKind kind = ChunkKind::Frame;
    int channel = 0;
    int64_t offset = 0;
    uint32_t frameLength = 0;  // audio: the audio bytes
    uint32_t recordLength = 0;
    uint64_t time = 0;
    uint32_t backDistance = 0;

    size_t HeaderSize() const {
        return kind == ChunkKind::Audio ? kAudioHeaderSize : kVideoHeaderSize;
    }
    int64_t End() const {
        return offset + static_cast<int64_t>(HeaderSize()) + recordLength + frameLength;
    }
};

// A place in the file that tests cut at or overwrite.
struct FieldSite {
    std::string name;
    uint64_t offset = 0;
};

class MapleFileWriter {
public:
    explicit MapleFileWriter(const HeaderSpec& header);

    // A video chunk of channel `channel` (0 to 15). When the record holds a back distance
    // and `fillBackDistance` is set, it is set to the distance back to the previous
    // key-frame chunk (0 for none).
    void WriteVideo(int channel, bool key, uint64_t time, std::vector<uint8_t> record,
                    const std::vector<uint8_t>& frame, bool fillBackDistance = true);
    void WriteAudio(int channel, int subStream, const std::vector<uint8_t>& payload);
    // Bytes that are no chunk (damage, padding).
    void WriteRaw(const std::vector<uint8_t>& bytes);
    // Writes the end of the chunk data into the header (closed) or leaves it 0, as a
    // recorder that lost power does.
    void Finish(bool closed);

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::vector<uint8_t>& bytes() { return m_bytes; }
    const std::vector<ChunkInfo>& chunks() const { return m_chunks; }
    // Chunk starts, the data start and the end (to cut at).
    std::vector<FieldSite> CutSites() const;
    // The header's data end and every chunk's length fields (to overwrite).
    std::vector<FieldSite> LengthFields() const;
    bool Save(const std::string& path) const;

private:
    std::vector<uint8_t> m_bytes;
    std::vector<ChunkInfo> m_chunks;
    int64_t m_lastKey = -1;
};

}  // namespace maplerec
