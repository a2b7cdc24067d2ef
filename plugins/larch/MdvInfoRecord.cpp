/*
 * Decodes one information record. BuildMdvInfoBlock reads the flags word and the data offset,
 * checks with DataFits that the data lies inside the payload, then decodes either a GPS fix or
 * G-sensor values into the block's part area and sets the matching flag.
 */
#include "MdvInfoRecord.h"

#include <cstring>

#include "ByteReader.h"
#include "RecordDegrees.h"

namespace {

GpsInfo DecodeGps(const uint8_t* r) {
    GpsInfo gps{};
    if (r[0] == 'A') {
        gps.valid = 1;
        gps.latitude =
            RecordDegrees(r[4], r[5], static_cast<int32_t>(LoadLE32(r + 8)), r[18] != 'N');
        gps.longitude =
            RecordDegrees(r[6], r[7], static_cast<int32_t>(LoadLE32(r + 12)), r[19] != 'E');
        // The stored heading is divided by 100 in integer arithmetic, so 35999 becomes 359.
        gps.direction = static_cast<uint16_t>(LoadLE16(r + 16) / 100);
    }
    // The recorders count speed units from 0; the block from 1 (2 = miles per hour).
    gps.speedUnit = static_cast<int8_t>(r[1]) + 1;
    gps.speed = LoadLE16(r + 2);
    return gps;
}

GSensorInfo DecodeGSensor(const uint8_t* r) {
    GSensorInfo g{};
    g.x = static_cast<int16_t>(LoadLE16(r));
    g.y = static_cast<int16_t>(LoadLE16(r + 2));
    // The third axis is stored with the opposite sign: a stored 100 becomes -100.
    g.z = static_cast<int16_t>(-static_cast<int16_t>(LoadLE16(r + 4)));
    g.divisor = 100;
    return g;
}

bool DataFits(uint32_t offset, uint32_t size, uint32_t length) {
    // Compared without adding offset and size, which could wrap: offset 0xFFF0 against length 100
    // fails at the first test.
    return offset <= length && size <= length - offset;
}

}  // namespace

uint32_t BuildMdvInfoBlock(const uint8_t* payload, uint32_t length, FrameInfoBlock* block) {
    std::memset(block, 0, sizeof(*block));
    if (!payload || length < 4)
        return 4;
    const uint16_t flags = LoadLE16(payload);
    const uint32_t offset = LoadLE16(payload + 2);
    if ((flags & kMdvRecordGps) && DataFits(offset, kMdvGpsDataSize, length)) {
        const GpsInfo gps = DecodeGps(payload + offset);
        block->flags = FRAMEINFO_GPS;
        std::memcpy(block->parts, &gps, sizeof gps);
        return 4 + sizeof gps;
    }
    if (!(flags & kMdvRecordGps) && (flags & kMdvRecordGSensor) &&
        DataFits(offset, kMdvGSensorDataSize, length)) {
        const GSensorInfo g = DecodeGSensor(payload + offset);
        block->flags = FRAMEINFO_GSENSOR;
        std::memcpy(block->parts, &g, sizeof g);
        return 4 + sizeof g;
    }
    return 4;
}
