// Information records to information blocks, on hand-made payloads.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "ByteReader.h"
#include "MdvInfoRecord.h"

namespace {

using Bytes = std::vector<uint8_t>;

// GPS data: status, unit, speed, lat deg/min, lon deg/min, lat and lon fractions (10^-7 s),
// direction in hundredths of a degree, hemisphere letters.
Bytes Gps(char status, int8_t unit, uint16_t speed, uint8_t latDeg, uint8_t latMin, uint8_t lonDeg,
          uint8_t lonMin, int32_t latFrac, int32_t lonFrac, uint16_t direction, char ns, char ew) {
    // The 20-byte GPS data holds the status at 0, the unit at 1, the speed at 2, the degree and
    // minute bytes at 4 to 7, the two fractions at 8 and 12, the direction at 16 and the
    // hemisphere letters at 18 and 19. Every multi-byte field is little-endian.
    Bytes d(20, 0);
    d[0] = static_cast<uint8_t>(status);
    d[1] = static_cast<uint8_t>(unit);
    StoreLE16(&d[2], speed);
    d[4] = latDeg;
    d[5] = latMin;
    d[6] = lonDeg;
    d[7] = lonMin;
    // The cast keeps the two's-complement bits of a signed fraction, so the reader sees the same
    // 32-bit pattern.
    StoreLE32(&d[8], static_cast<uint32_t>(latFrac));
    StoreLE32(&d[12], static_cast<uint32_t>(lonFrac));
    StoreLE16(&d[16], direction);
    d[18] = static_cast<uint8_t>(ns);
    d[19] = static_cast<uint8_t>(ew);
    return d;
}

// Builds a record from a u16 flags field, a u16 data offset, zero fill up to max(4, offset), the
// data, and then zeros up to padTo. The data sits at the stated offset only when that offset is at
// least 4. With offset 16, twelve zero bytes separate the header from the data. With offset 0 the
// data still starts at 4, so a reader following the offset reads the header itself.
Bytes Payload(uint16_t flags, uint16_t offset, const Bytes& data, size_t padTo = 0) {
    Bytes p(std::max<size_t>(4, offset), 0);
    StoreLE16(&p[0], flags);
    StoreLE16(&p[2], offset);
    p.insert(p.end(), data.begin(), data.end());
    if (p.size() < padTo)
        p.resize(padTo, 0);
    return p;
}

// The G-sensor data is x, y and z as three little-endian 16-bit values, 6 bytes in all.
Bytes GSensor(int16_t x, int16_t y, int16_t z) {
    Bytes d(6);
    StoreLE16(&d[0], static_cast<uint16_t>(x));
    StoreLE16(&d[2], static_cast<uint16_t>(y));
    StoreLE16(&d[4], static_cast<uint16_t>(z));
    return d;
}

// 22 deg 30 min 15.5 s north, 114 deg 3 min 0.25 s east.
const Bytes kNorthEast = Gps('A', 0, 4250, 22, 30, 114, 3, 155000000, 2500000, 9050, 'N', 'E');
// Fractions count 10^-7 seconds, so 155000000 is 15.5 s and 2500000 is 0.25 s. The expected
// degrees therefore add minutes/60 and seconds/3600.
const double kLatNE = 22 + 30 / 60.0 + 15.5 / 3600.0;
const double kLonNE = 114 + 3 / 60.0 + 0.25 / 3600.0;
// Degree bytes above 127 are magnitudes too.
const Bytes kSouthWest = Gps('A', 1, 100, 33, 59, 170, 0, 0, 599999999, 35999, 'S', 'W');

struct InfoCase {
    const char* name;
    Bytes payload;
    uint16_t flags;  // of the block
    uint32_t length;
    GpsInfo gps;          // checked when flags has GPS
    GSensorInfo gsensor;  // checked when flags has G-sensor
};

void PrintTo(const InfoCase& c, std::ostream* os) {
    *os << c.name;
}

GpsInfo Fix(int valid, int unit, uint16_t direction, uint16_t speed, double lon, double lat) {
    GpsInfo g{};
    g.valid = valid;
    g.speedUnit = unit;
    g.direction = direction;
    g.speed = speed;
    g.longitude = lon;
    g.latitude = lat;
    return g;
}

GSensorInfo Sample(int16_t x, int16_t y, int16_t z) {
    GSensorInfo g{};
    g.x = x;
    g.y = y;
    g.z = z;
    g.divisor = 100;
    return g;
}

// Status 'A' gives valid 1, and unit byte 0 or 1 gives speedUnit 1 or 2. Direction 9050 hundredths
// gives 90, and 35999 gives 359. 'S' and 'W' negate the coordinates. GPS blocks return 48,
// G-sensor blocks 28, and rejected records 4 with flags 0. GpsDataPastTheEnd and
// GSensorDataPastTheEnd are each one byte short of 20 and 6. In OffsetIntoTheHeader the bytes 02
// 00 00 00 00 00 are read from offset 0, so x is the flags value 2.
const InfoCase kCases[] = {
    {"GpsNorthEast",
     Payload(1, 4, kNorthEast),
     FRAMEINFO_GPS,
     48,
     Fix(1, 1, 90, 4250, kLonNE, kLatNE),
     {}},
    {"GpsSouthWestInMiles",
     Payload(1, 4, kSouthWest),
     FRAMEINFO_GPS,
     48,
     Fix(1, 2, 359, 100, -(170 + 599999999 / 3.6e10), -(33 + 59 / 60.0)),
     {}},
    {"GpsBehindPadding",
     Payload(1, 16, kNorthEast),
     FRAMEINFO_GPS,
     48,
     Fix(1, 1, 90, 4250, kLonNE, kLatNE),
     {}},
    {"NoFixKeepsTheSpeed",
     Payload(1, 4, Gps('V', 0, 777, 22, 30, 114, 3, 0, 0, 9000, 'N', 'E')),
     FRAMEINFO_GPS,
     48,
     Fix(0, 1, 0, 777, 0, 0),
     {}},
    {"GSensorWithZNegated",
     Payload(2, 4, GSensor(12, -34, 98)),
     FRAMEINFO_GSENSOR,
     28,
     {},
     Sample(12, -34, -98)},
    {"GSensorExtremes",
     Payload(2, 6, GSensor(-32768, 32767, -32767)),
     FRAMEINFO_GSENSOR,
     28,
     {},
     Sample(-32768, 32767, 32767)},
    // Nothing places G-sensor values behind a fix: such a record gives the fix only.
    {"GpsAndGSensorGiveTheFixOnly",
     Payload(3, 4, kNorthEast, 60),
     FRAMEINFO_GPS,
     48,
     Fix(1, 1, 90, 4250, kLonNE, kLatNE),
     {}},
    {"GpsDataPastTheEnd", Payload(1, 4, Bytes(19, 0)), 0, 4, {}, {}},
    {"GpsOffsetPastTheEnd", Payload(1, 0xFFFF, {}), 0, 4, {}, {}},
    {"GSensorDataPastTheEnd", Payload(2, 4, Bytes(5, 0)), 0, 4, {}, {}},
    {"OffsetIntoTheHeader", Payload(2, 0, {}, 6), FRAMEINFO_GSENSOR, 28, {}, Sample(2, 0, 0)},
    {"NoFlags", Payload(0, 4, kNorthEast), 0, 4, {}, {}},
    {"ShorterThanItsHeader", Bytes{1, 0, 4}, 0, 4, {}, {}},
};

class InfoRecord : public ::testing::TestWithParam<InfoCase> {};

TEST_P(InfoRecord, BuildsTheBlock) {
    const InfoCase& c = GetParam();
    FrameInfoBlock block;
    // Filling the block with 0xAB makes a field the builder leaves unset show up as a mismatch
    // rather than a lucky zero.
    std::memset(&block, 0xAB, sizeof block);
    const uint32_t length =
        BuildMdvInfoBlock(c.payload.data(), static_cast<uint32_t>(c.payload.size()), &block);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(block.flags, c.flags);
    EXPECT_EQ(block.length, 0);
    if (c.flags & FRAMEINFO_GPS) {
        GpsInfo gps;
        std::memcpy(&gps, block.parts, sizeof gps);
        // Unary plus promotes the fields, so a failure prints them as numbers even when they are
        // char-sized.
        EXPECT_EQ(+gps.valid, +c.gps.valid);
        EXPECT_EQ(+gps.speedUnit, +c.gps.speedUnit);
        EXPECT_EQ(+gps.direction, +c.gps.direction);
        EXPECT_EQ(+gps.speed, +c.gps.speed);
        // A tolerance of 1e-7 degrees.
        EXPECT_NEAR(gps.longitude, c.gps.longitude, 1e-7);
        EXPECT_NEAR(gps.latitude, c.gps.latitude, 1e-7);
    }
    if (c.flags & FRAMEINFO_GSENSOR) {
        GSensorInfo g;
        std::memcpy(&g, block.parts, sizeof g);
        EXPECT_EQ(+g.x, +c.gsensor.x);
        EXPECT_EQ(+g.y, +c.gsensor.y);
        EXPECT_EQ(+g.z, +c.gsensor.z);
        EXPECT_EQ(+g.divisor, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InfoRecord, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
