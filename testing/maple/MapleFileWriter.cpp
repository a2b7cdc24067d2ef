/*
 * Builds maple-format test files in memory. A zero-filled header area of kDataStart bytes carries
 * the start time and text fields, then video chunks (header, record, frame) and audio chunks are
 * appended in call order. Each chunk is logged as a ChunkInfo, so CutSites and LengthFields can
 * report where chunks, frames and length fields lie for tests that cut or alter the file at those
 * places. Finish stores the data end from the size at that moment, and Save writes the buffer out.
 */
#include "MapleFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ByteReader.h"
#include "FileUtil.h"

namespace maplerec {

namespace {

// Record offsets.
constexpr size_t kRecStatus = 8;
constexpr size_t kRecSpeedUnit = 9;
constexpr size_t kRecSpeed = 10;
constexpr size_t kRecLat = 12;  // degrees, then minutes
constexpr size_t kRecLon = 14;
constexpr size_t kRecLatFraction = 16;
constexpr size_t kRecLonFraction = 20;
constexpr size_t kRecDirection = 24;
constexpr size_t kRecSouth = 26;
constexpr size_t kRecWest = 27;
constexpr size_t kRecDigits = 28;
// Four bytes, filled only when WriteVideo is asked to and the record reaches byte 36.
constexpr size_t kRecBackDistance = 32;
constexpr size_t kRecGSensor = 40;
constexpr size_t kRecGSensorPresent = 43;

constexpr uint32_t kTagKeyFrame = 0x70693030;  // "00ip" with the channel on the first byte
constexpr uint32_t kTagFrame = 0x70693130;     // "01ip"
constexpr uint32_t kTagAudio = 0x61613030;     // "00aa", channel and sub-stream on bytes 0, 1

// Leaves at least one byte of the field unwritten; that byte stays zero from the cleared header
// and ends the text. With room 16 at most 15 characters are kept.
void PutText(std::vector<uint8_t>* bytes, size_t offset, const std::string& text, size_t room) {
    const size_t n = std::min(text.size(), room - 1);
    std::memcpy(bytes->data() + offset, text.data(), n);
}

}  // namespace

const char* ModelName(Model model) {
    return model == Model::Camera ? "PLV_CAM_58ZZ" : "PLV_RDR_41ZZ";
}

// At least kRecordSize bytes. The first 8 bytes hold 0xA0 to 0xA7, G-sensor values keep only their
// low byte, and bytes past kRecordSize hold the low byte of their own index.
std::vector<uint8_t> EncodeRecord(const RecordValues& v, size_t size) {
    std::vector<uint8_t> r(std::max(size, kRecordSize), 0);
    for (size_t i = 0; i < 8; ++i)
        r[i] = static_cast<uint8_t>(0xA0 + i);
    r[kRecStatus] = v.fix ? 'A' : 'V';
    r[kRecSpeedUnit] = static_cast<uint8_t>(v.speedUnit);
    StoreLE16(&r[kRecSpeed], v.speed);
    r[kRecLat] = v.latDegrees;
    r[kRecLat + 1] = v.latMinutes;
    r[kRecLon] = v.lonDegrees;
    r[kRecLon + 1] = v.lonMinutes;
    StoreLE32(&r[kRecLatFraction], v.latFraction);
    StoreLE32(&r[kRecLonFraction], v.lonFraction);
    StoreLE16(&r[kRecDirection], v.direction);
    r[kRecSouth] = v.south ? 'S' : 'N';
    r[kRecWest] = v.west ? 'W' : 'E';
    r[kRecDigits] = v.fractionDigits;
    r[kRecGSensor] = static_cast<uint8_t>(v.gx);
    r[kRecGSensor + 1] = static_cast<uint8_t>(v.gy);
    r[kRecGSensor + 2] = static_cast<uint8_t>(v.gz);
    r[kRecGSensorPresent] = v.gsensor ? 1 : 0;
    for (size_t i = kRecordSize; i < r.size(); ++i)
        r[i] = static_cast<uint8_t>(i);
    return r;
}

// The sign is dropped. The fraction counts fractional minutes in units of 10^-digits. Example with
// digits 4: 22.5 gives 13500000 units, 600000 per degree, so 22 degrees, 30 minutes, fraction 0.
// 22.99999999 rounds to 13800000, so 23, 0, 0 rather than 60 minutes.
void SplitCoordinate(double degrees, int digits, uint8_t* whole, uint8_t* minutes,
                     uint32_t* fraction) {
    double scale = 1;
    for (int i = 0; i < digits; ++i)
        scale *= 10;
    const double magnitude = std::fabs(degrees);
    // Round once, in units of the last digit, so that no carry is lost.
    auto units = static_cast<uint64_t>(std::llround(magnitude * 60.0 * scale));
    const auto perDegree = static_cast<uint64_t>(60.0 * scale);
    *whole = static_cast<uint8_t>(units / perDegree);
    units %= perDegree;
    *minutes = static_cast<uint8_t>(units / static_cast<uint64_t>(scale));
    *fraction = static_cast<uint32_t>(units % static_cast<uint64_t>(scale));
}

// The buffer starts as kDataStart zero bytes, so the first chunk's offset is kDataStart and unset
// header fields stay zero. The year is stored as an offset from 2000 in one byte.
MapleFileWriter::MapleFileWriter(const HeaderSpec& header) : m_bytes(kDataStart, 0) {
    const SYSTEMTIME& s = header.start;
    const uint8_t start[6] = {
        static_cast<uint8_t>(s.wYear - 2000), static_cast<uint8_t>(s.wMonth),
        static_cast<uint8_t>(s.wDay),         static_cast<uint8_t>(s.wHour),
        static_cast<uint8_t>(s.wMinute),      static_cast<uint8_t>(s.wSecond)};
    std::memcpy(&m_bytes[kHdrStart], start, sizeof(start));
    PutText(&m_bytes, kHdrModel,
            header.modelText.empty() ? ModelName(header.model) : header.modelText, 32);
    PutText(&m_bytes, kHdrText1, header.text1, 16);
    PutText(&m_bytes, kHdrText4, header.text4, 32);
    PutText(&m_bytes, kHdrText3, header.text3, 20);
    PutText(&m_bytes, kHdrText2, header.text2, 32);
}

// The record is taken by value so the back distance can be patched into a copy.
void MapleFileWriter::WriteVideo(int channel, bool key, uint64_t time, std::vector<uint8_t> record,
                                 const std::vector<uint8_t>& frame, bool fillBackDistance) {
    ChunkInfo c;
    c.kind = key ? ChunkKind::KeyFrame : ChunkKind::Frame;
    c.channel = channel;
    c.offset = static_cast<int64_t>(m_bytes.size());
    c.frameLength = static_cast<uint32_t>(frame.size());
    c.recordLength = static_cast<uint32_t>(record.size());
    c.time = time;
    // Distance from the last key frame's chunk start, 0 before any key frame. A key chunk at 1000
    // followed by a chunk at 1500 gives 500; a key frame measures to the previous key before
    // becoming the new one.
    c.backDistance = m_lastKey < 0 ? 0 : static_cast<uint32_t>(c.offset - m_lastKey);
    if (fillBackDistance && record.size() >= kRecBackDistance + 4)
        StoreLE32(&record[kRecBackDistance], c.backDistance);

    uint8_t header[kVideoHeaderSize] = {};
    // The channel's low 4 bits are added to the tag's first byte; header bytes 4 to 7 and 14 to 15
    // stay zero.
    StoreLE32(header, (key ? kTagKeyFrame : kTagFrame) + static_cast<uint32_t>(channel & 15));
    StoreLE32(header + 8, c.frameLength);
    StoreLE16(header + 12, static_cast<uint16_t>(c.recordLength));
    StoreLE64(header + 16, time);
    m_bytes.insert(m_bytes.end(), header, header + sizeof(header));
    m_bytes.insert(m_bytes.end(), record.begin(), record.end());
    m_bytes.insert(m_bytes.end(), frame.begin(), frame.end());
    if (key)
        m_lastKey = c.offset;
    m_chunks.push_back(c);
}

// Audio chunks carry no record and leave m_lastKey alone. The sub-stream is added to the tag's
// second byte and the length is stored in 16 bits.
void MapleFileWriter::WriteAudio(int channel, int subStream, const std::vector<uint8_t>& payload) {
    ChunkInfo c;
    c.kind = ChunkKind::Audio;
    c.channel = channel;
    c.offset = static_cast<int64_t>(m_bytes.size());
    c.frameLength = static_cast<uint32_t>(payload.size());
    uint8_t header[kAudioHeaderSize] = {};
    StoreLE32(header, kTagAudio + static_cast<uint32_t>(channel & 15) +
                          (static_cast<uint32_t>(subStream & 15) << 8));
    StoreLE16(header + 4, static_cast<uint16_t>(payload.size()));
    m_bytes.insert(m_bytes.end(), header, header + sizeof(header));
    m_bytes.insert(m_bytes.end(), payload.begin(), payload.end());
    m_chunks.push_back(c);
}

// Raw bytes are not logged as chunks, yet they shift later chunk offsets and back distances.
void MapleFileWriter::WriteRaw(const std::vector<uint8_t>& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

// Stores the buffer size at the moment of the call, or 0 for an unclosed file, so chunks written
// afterwards lie past the stored end.
void MapleFileWriter::Finish(bool closed) {
    StoreLE32(&m_bytes[kHdrDataEnd], closed ? static_cast<uint32_t>(m_bytes.size()) : 0);
}

// Lists the header and data starts, each chunk's start and, for video, its frame's first byte as
// the chunk's End() minus the frame length.
std::vector<FieldSite> MapleFileWriter::CutSites() const {
    std::vector<FieldSite> sites = {{"header", kHdrStart}, {"data", kDataStart}};
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        const ChunkInfo& c = m_chunks[i];
        const std::string name = "chunk[" + std::to_string(i) + "]";
        sites.push_back({name, static_cast<uint64_t>(c.offset)});
        if (c.kind != ChunkKind::Audio)
            sites.push_back({name + ".frame", static_cast<uint64_t>(c.End()) - c.frameLength});
    }
    return sites;
}

// These offsets match where WriteVideo and WriteAudio store each length. The back-distance field
// is listed whenever the record is long enough, even if it was not filled.
std::vector<FieldSite> MapleFileWriter::LengthFields() const {
    std::vector<FieldSite> fields = {{"header.dataEnd", kHdrDataEnd}};
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        const ChunkInfo& c = m_chunks[i];
        const std::string name = "chunk[" + std::to_string(i) + "]";
        const auto at = static_cast<uint64_t>(c.offset);
        if (c.kind == ChunkKind::Audio) {
            fields.push_back({name + ".audioLength", at + 4});
        } else {
            fields.push_back({name + ".frameLength", at + 8});
            fields.push_back({name + ".recordLength", at + 12});
            if (c.recordLength >= kRecBackDistance + 4)
                fields.push_back(
                    {name + ".backDistance", at + kVideoHeaderSize + kRecBackDistance});
        }
    }
    return fields;
}

// Writes the whole buffer, including anything added after Finish.
bool MapleFileWriter::Save(const std::string& path) const {
    return WriteWholeFile(path, m_bytes.data(), m_bytes.size());
}

}  // namespace maplerec
