/*
 * Turns the 44-byte record in front of a video frame into the framework's information block, and
 * reads its back distance. A coordinate joins an unsigned degree byte, a minute byte and a
 * fraction of a minute. The record gives the fraction's digit count, which restores leading zeros
 * the integer lost.
 */
#include "MapleInfoRecord.h"

#include <cstring>

#include "ByteReader.h"

namespace {

int DecimalDigits(uint32_t n) {
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// Degrees and minutes are magnitudes (the letters give the hemisphere), so the bytes are
// taken unsigned: longitudes past 127 degrees are common.
double Coordinate(const uint8_t* record, size_t degrees, size_t minutes, size_t fraction,
                  bool negative) {
    // With degrees 127, minutes 30 and fraction 5000 of 4 digits, this gives 30.5 minutes and
    // 127.508333 degrees, negated for 'W' or 'S'.
    const double minute = record[minutes] + MapleMinuteFraction(LoadLE32(record + fraction),
                                                                record[kMapleRecFractionDigits]);
    const double value = record[degrees] + minute / 60.0;
    return negative ? -value : value;
}

}  // namespace

double MapleMinuteFraction(uint32_t digits, uint8_t count) {
    int width = DecimalDigits(digits);
    // The count only widens the value. 523 with count 5 gives 0.00523, and 123456 with count 4
    // keeps six places, giving 0.123456. A count of 3 is ignored, so 523 gives 0.523.
    if (count >= 4 && count <= 6 && width < count)
        width = count;
    double scale = 1.0;
    for (int i = 0; i < width; ++i)
        scale *= 10.0;
    return digits / scale;
}

uint32_t DecodeMapleRecord(const uint8_t* record, size_t size, FrameInfoBlock* block) {
    if (!record || !block || size < kMapleRecordSize)
        return 0;
    // A record that is too short has already returned, with the block untouched. From here a GPS
    // part is always written, all zero unless the status is 'A'.
    std::memset(block, 0, sizeof(*block));
    block->flags = FRAMEINFO_GPS;
    uint32_t length = 4 + sizeof(GpsInfo);

    GpsInfo gps{};
    if (record[kMapleRecGpsStatus] == 'A') {
        gps.valid = 1;
        gps.longitude = Coordinate(record, kMapleRecLonDegrees, kMapleRecLonMinutes,
                                   kMapleRecLonFraction, record[kMapleRecWest] == 'W');
        gps.latitude = Coordinate(record, kMapleRecLatDegrees, kMapleRecLatMinutes,
                                  kMapleRecLatFraction, record[kMapleRecSouth] == 'S');
        gps.speedUnit = static_cast<int8_t>(record[kMapleRecSpeedUnit]);
        gps.speed = LoadLE16(record + kMapleRecSpeed);
        // Hundredths of a degree are cut to whole degrees, so 12345 gives 123.
        gps.direction = static_cast<uint16_t>(LoadLE16(record + kMapleRecDirection) / 100);
    }
    std::memcpy(block->parts, &gps, sizeof(gps));

    if (record[kMapleRecGSensorPresent] != 0) {
        GSensorInfo g{};
        g.x = static_cast<int8_t>(record[kMapleRecGSensor]);
        g.y = static_cast<int8_t>(record[kMapleRecGSensor + 1]);
        g.z = static_cast<int8_t>(record[kMapleRecGSensor + 2]);
        std::memcpy(block->parts + sizeof(GpsInfo), &g, sizeof(g));
        block->flags |= FRAMEINFO_GSENSOR;
        length += sizeof(GSensorInfo);
    }
    block->length = static_cast<uint16_t>(length);
    return length;
}

bool MapleRecordBackDistance(const uint8_t* record, size_t size, uint32_t* distance) {
    if (!record || size < kMapleRecordSize)
        return false;
    // `distance` may be null, which makes the call a pure length check.
    if (distance)
        *distance = LoadLE32(record + kMapleRecBackDistance);
    return true;
}
