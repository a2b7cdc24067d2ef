/*
 * Tests the conversion of a text chunk into a FrameInfoBlock. The chunk holds an NMEA RMC
 * sentence, optionally followed by G-sensor samples. Each case converts a payload and checks the
 * flags, the returned length and the decoded GPS fields and sensor entries. Block keeps the result
 * and reads the GPS part and the sensor entries out of raw.parts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AviFixture.h"
#include "NmeaRmc.h"

namespace {

// In parts, the GPS info comes first when FRAMEINFO_GPS is set, and the sensor entries follow it;
// without GPS the sensor entries start at parts.
struct Block {
    int length;
    FrameInfoBlock raw;
    GpsInfo gps() const {
        GpsInfo g;
        std::memcpy(&g, raw.parts, sizeof(g));
        return g;
    }
    GSensorInfo sensor(int k) const {
        GSensorInfo s;
        // For example, entry k = 2 with GPS set lies at sizeof(GpsInfo) + 2 * sizeof(GSensorInfo).
        size_t at = (raw.flags & FRAMEINFO_GPS ? sizeof(GpsInfo) : 0) + k * sizeof(GSensorInfo);
        std::memcpy(&s, raw.parts + at, sizeof(s));
        return s;
    }
};

Block Convert(const std::vector<uint8_t>& payload) {
    // Zero-initialized, so any field the conversion leaves untouched compares as zero.
    Block b{};
    b.length = TextChunkToInfoBlock(payload.data(), payload.size(), &b.raw);
    return b;
}

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// The expected lengths are 4 for the header alone, 48 with a GPS fix, 244 with sensors only and
// 288 with both, which is 4 + 44 + 240. Latitude ddmm.mmm becomes degrees plus minutes/60, and S
// and W are negative. The direction drops its fraction: 084.4 gives 84 and 359.9 gives 359. A
// speed of 10.0 gives 1851 and 0.5 gives 92. A sentence without a checksum still converts.
TEST(NmeaRmcTest, TextChunkToInformationBlock) {
    const std::string north =
        WithNmeaChecksum("$GPRMC,123519,A,4807.038,N,01131.000,E,10.0,084.4,230394,003.1,W");
    const std::string southWest =
        WithNmeaChecksum("$GNRMC,123519,A,3352.128,S,15112.558,W,0.5,359.9,230394,,");
    const std::string beidou = "$BDRMC,1,A,0100.000,N,00030.000,E,1,2,3,4,5";
    const std::string noFix = WithNmeaChecksum("$GPRMC,123519,V,4807.038,N,01131.000,E,,,230394,,");
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        uint16_t flags;
        int length;
        double latitude;
        double longitude;
        uint16_t speed;
        uint16_t direction;
    } cases[] = {
        {"north east", Bytes(north), FRAMEINFO_GPS, 48, 48 + 7.038 / 60, 11 + 31.0 / 60, 1851, 84},
        {"south west", Bytes(southWest), FRAMEINFO_GPS, 48, -(33 + 52.128 / 60),
         -(151 + 12.558 / 60), 92, 359},
        {"beidou, no checksum", Bytes(beidou), FRAMEINFO_GPS, 48, 1.0, 0.5, 185, 2},
        {"no fix", Bytes(noFix), 0, 4, 0, 0, 0, 0},
        {"no fix with sensor", MakeTextPayload(noFix, true, 5), FRAMEINFO_GSENSOR, 244, 0, 0, 0, 0},
        {"fix with sensor", MakeTextPayload(north, true, 5), FRAMEINFO_GPS | FRAMEINFO_GSENSOR, 288,
         48 + 7.038 / 60, 11 + 31.0 / 60, 1851, 84},
        {"other sentence", Bytes("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9"), 0, 4, 0, 0, 0,
         0},
        {"missing comma", Bytes("$GPRMC,123519,A,4807.038,N,01131.000,E"), 0, 4, 0, 0, 0, 0},
        {"field longer than its slot",
         Bytes("$GPRMC,123519,A,4807.0380000000000000001,N,01131.000,E,1,2,3,4,5"), 0, 4, 0, 0, 0,
         0},
        {"one byte", Bytes("$"), 0, 4, 0, 0, 0, 0},
        {"empty", {}, 0, 4, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Block b = Convert(c.payload);
        EXPECT_EQ(b.raw.flags, c.flags) << c.name;
        EXPECT_EQ(b.length, c.length) << c.name;
        // The size is carried only by the returned length; the block's own length field stays 0.
        EXPECT_EQ(b.raw.length, 0) << c.name;
        if (c.flags & FRAMEINFO_GPS) {
            GpsInfo g = b.gps();
            EXPECT_EQ(g.valid, 1) << c.name;
            EXPECT_EQ(g.speedUnit, 1) << c.name;
            EXPECT_NEAR(g.latitude, c.latitude, 1e-9) << c.name;
            EXPECT_NEAR(g.longitude, c.longitude, 1e-9) << c.name;
            EXPECT_EQ(g.speed, c.speed) << c.name;
            EXPECT_EQ(g.direction, c.direction) << c.name;
        }
        if (c.flags & FRAMEINFO_GSENSOR) {
            // A payload made with sensor base 5 holds ten samples, with x = 5 + k, y = -100 - k, z
            // = 1024 and divisor 1024.
            for (int k = 0; k < 10; ++k) {
                GSensorInfo s = b.sensor(k);
                EXPECT_EQ(s.x, 5 + k) << c.name;
                EXPECT_EQ(s.y, -100 - k) << c.name;
                EXPECT_EQ(s.z, 1024) << c.name;
                EXPECT_EQ(s.divisor, 1024) << c.name;
            }
        }
    }
}

TEST(NmeaRmcTest, AChecksumMismatchKeepsTheFix) {
    std::string sentence = WithNmeaChecksum("$GPRMC,1,A,4807.038,N,01131.000,E,1,2,3,4,5");
    // Swapping the last checksum character between '0' and '1' makes it differ, whatever it was.
    sentence[sentence.size() - 1] = sentence[sentence.size() - 1] == '0' ? '1' : '0';
    NmeaRmc rmc;
    ASSERT_TRUE(
        ParseNmeaRmc(reinterpret_cast<const uint8_t*>(sentence.data()), sentence.size(), &rmc));
    EXPECT_TRUE(rmc.checksumPresent);
    EXPECT_FALSE(rmc.checksumOk);
    Block b = Convert(Bytes(sentence));
    EXPECT_EQ(b.raw.flags, FRAMEINFO_GPS);
}

// With no fix there is no GPS part, so the first sensor entry sits right after the 4-byte header.
TEST(NmeaRmcTest, NoFixWithoutSensorsInALongChunkHasTenEntriesAtOffsetFour) {
    std::vector<uint8_t> payload = MakeTextPayload("$GPRMC,1,V,,,,,,,,,", true, 7);
    Block b = Convert(payload);
    EXPECT_EQ(b.raw.flags, FRAMEINFO_GSENSOR);
    GSensorInfo first;
    std::memcpy(&first, reinterpret_cast<const uint8_t*>(&b.raw) + 4, sizeof(first));
    EXPECT_EQ(first.x, 7);
    EXPECT_EQ(first.divisor, 1024);
}

}  // namespace
