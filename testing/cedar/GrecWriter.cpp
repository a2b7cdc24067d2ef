/*
 * Assembles a whole ".grec" file in one byte vector and keeps a ChunkRecord for each chunk
 * appended. The constructor lays down the header, zero-padded to the start of the data area.
 * WriteVideo, WriteAudio and WriteInfo each append a chunk header and its payload through Append;
 * WriteRaw appends bytes without a record. WriteIndex appends an index built from the records so
 * far and patches header word 68 to point at it, so it belongs after the last chunk. Save writes
 * the vector out as it stands. Free helpers give microsecond timestamps and recorder-style file
 * names.
 */
#include "GrecWriter.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "ByteReader.h"

namespace grecrec {

namespace {

// Copies at most field-1 bytes into the already zeroed buffer, so each text field keeps at least
// one terminating zero; terminal1, for example, holds at most 28 characters.
void PutText(uint8_t* p, const std::string& text, size_t field) {
    std::copy_n(text.begin(), std::min(text.size(), field - 1), p);
}

}  // namespace

GrecWriter::GrecWriter(const GrecHeaderSpec& h) {
    // With dataStartWord 0 the first chunk starts at 512; the 200-byte header sits inside this
    // zeroed area.
    m_dataStart = static_cast<int64_t>(h.dataStartWord) + kDataBase;
    m_bytes.assign(static_cast<size_t>(m_dataStart), 0);
    uint8_t* p = m_bytes.data();
    StoreLE32(p, kFileMagic);
    PutText(p + 8, h.terminal1, 29);
    p[37] = static_cast<uint8_t>(h.start.wYear - 2000);
    p[38] = static_cast<uint8_t>(h.start.wMonth);
    p[39] = static_cast<uint8_t>(h.start.wDay);
    // A non-negative headerHour replaces the hour byte only; the start time itself is not changed.
    p[40] = static_cast<uint8_t>(h.headerHour >= 0 ? h.headerHour : h.start.wHour);
    p[41] = static_cast<uint8_t>(h.start.wMinute);
    p[42] = static_cast<uint8_t>(h.start.wSecond);
    // Word 68 holds the index offset and stays 0 unless WriteIndex patches it.
    StoreLE32(p + 68, 0);
    StoreLE32(p + 72, h.dataStartWord);
    PutText(p + 112, h.terminal4, 20);
    PutText(p + 132, h.terminal2, 20);
    PutText(p + 152, h.terminal3, 24);
    StoreLE32(p + 176, h.videoCoding);
    StoreLE32(p + 180, h.audioCode);
    StoreLE32(p + 184, h.gpsForm);
    StoreLE32(p + 188, h.audioChannels);
    StoreLE32(p + 192, h.audioRate);
    StoreLE32(p + 196, h.audioBits);
}

void GrecWriter::Append(const ChunkRecord& record, const std::vector<uint8_t>& payload,
                        uint32_t timeOffset) {
    ChunkRecord r = record;
    // The offset is the current end of the file, which is where the chunk header starts; length
    // counts the payload only.
    r.offset = static_cast<int64_t>(m_bytes.size());
    r.length = static_cast<uint32_t>(payload.size());
    std::vector<uint8_t> header(r.headerSize, 0);
    StoreLE32(header.data(), r.tag);
    StoreLE32(header.data() + 4, r.length);
    // Offset 0 means no time field, which is how info chunks are written. Video stores its time at
    // 16 in a 32-byte header, audio at 8 in a 16-byte header.
    if (timeOffset)
        StoreLE64(header.data() + timeOffset, r.time);
    m_bytes.insert(m_bytes.end(), header.begin(), header.end());
    m_bytes.insert(m_bytes.end(), payload.begin(), payload.end());
    m_chunks.push_back(r);
}

void GrecWriter::WriteVideo(bool key, uint64_t time, const std::vector<uint8_t>& payload,
                            uint8_t channelByte) {
    ChunkRecord r;
    r.type = key ? ChunkType::KeyFrame : ChunkType::Frame;
    // The tag constants leave the low byte zero, so the channel byte is ORed into it.
    r.tag = (key ? kTagKeyFrame : kTagFrame) | channelByte;
    r.time = time;
    r.headerSize = 32;
    Append(r, payload, 16);
}

void GrecWriter::WriteAudio(uint64_t time, const std::vector<uint8_t>& payload, bool wbTag,
                            uint8_t channelByte) {
    ChunkRecord r;
    r.type = ChunkType::Audio;
    r.tag = (wbTag ? kTagAudioWb : kTagAudio) | channelByte;
    r.time = time;
    r.headerSize = 16;
    Append(r, payload, 8);
}

void GrecWriter::WriteInfo(uint64_t time, const std::vector<uint8_t>& payload, bool altTag) {
    ChunkRecord r;
    r.type = ChunkType::Info;
    r.tag = altTag ? kTagInfoAlt : kTagInfo;
    r.time = time;
    r.headerSize = 16;
    Append(r, payload, 0);
}

// Adds no ChunkRecord, so neither chunks() nor the index sees these bytes, but every later chunk
// offset counts them.
void GrecWriter::WriteRaw(const std::vector<uint8_t>& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

// Index layout: magic, record count, then 20 bytes per chunk: its position in chunks(), a 32-bit
// offset, a 64-bit time and the tag. Positions stay as in chunks() even when some are skipped. The
// count is right only when `skip` holds distinct, in-range indexes.
void GrecWriter::WriteIndex(uint32_t magic, const std::vector<size_t>& skip) {
    m_indexOffset = static_cast<int64_t>(m_bytes.size());
    uint8_t head[8];
    StoreLE32(head, magic);
    StoreLE32(head + 4, static_cast<uint32_t>(m_chunks.size() - skip.size()));
    m_bytes.insert(m_bytes.end(), head, head + 8);
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        if (std::find(skip.begin(), skip.end(), i) != skip.end())
            continue;
        const ChunkRecord& c = m_chunks[i];
        uint8_t record[20];
        StoreLE32(record, static_cast<uint32_t>(i));
        StoreLE32(record + 4, static_cast<uint32_t>(c.offset));
        StoreLE64(record + 8, c.time);
        StoreLE32(record + 16, c.tag);
        m_bytes.insert(m_bytes.end(), record, record + 20);
    }
    // The index offset is written into header word 68, truncated to 32 bits.
    StoreLE32(m_bytes.data() + 68, static_cast<uint32_t>(m_indexOffset));
}

// Replaces any existing file; the result is the stream state after the single write.
bool GrecWriter::Save(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(m_bytes.data()),
              static_cast<std::streamsize>(m_bytes.size()));
    return static_cast<bool>(out);
}

// Whole UTC seconds times 1000000, plus milliseconds times 1000.
uint64_t MicrosFromSystemTime(const SYSTEMTIME& st) {
    return static_cast<uint64_t>(SystemTimeToUnixUtc(st)) * 1000000u +
           static_cast<uint64_t>(st.wMilliseconds) * 1000u;
}

// Channel 0, no event and digit 5 give the tail "005000100". Channel 9 becomes number 10 and gives
// "0050001000", one character longer. The digit is clamped to 0-9 and the channel number to 0-99.
std::string GrecFileName(const SYSTEMTIME& start, int channel, bool event, int frameRateDigit,
                         const std::string& unit) {
    char tail[32];
    const char mark = event ? '2' : '0';
    const int digit = std::clamp(frameRateDigit, 0, 9);
    const int number = std::clamp(channel + 1, 0, 99);
    if (number >= 10)
        std::snprintf(tail, sizeof(tail), "00%d%c0%02d00", digit, mark, number);
    else
        std::snprintf(tail, sizeof(tail), "00%d%c0%d00", digit, mark, number);
    char name[128];
    std::snprintf(name, sizeof(name), "%s-%02d%02d%02d-%02d%02d%02d-000000-%s.grec", unit.c_str(),
                  start.wYear % 100, start.wMonth, start.wDay, start.wHour, start.wMinute,
                  start.wSecond, tail);
    return name;
}

}  // namespace grecrec
