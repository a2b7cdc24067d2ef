/*
 * Runs DecodeGrecInfo over handmade byte records of each GPS and G-sensor form. Small builders lay
 * out the records, and each case gives the block length to expect, 0 for nothing decoded, and the
 * GPS fields. Cut cases check that a record shorter than its form needs gives nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ByteReader.h"
#include "GrecInfoRecord.h"
#include "GrecTestUtil.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The 20 bytes of GPS data shared by the flags and kind records.
Bytes GpsData(char status, uint8_t unit, uint16_t speed, uint8_t latDeg, uint8_t latMin,
              uint8_t lonDeg, uint8_t lonMin, uint32_t latFraction, uint32_t lonFraction,
              uint16_t direction, char ns, char ew) {
    // Layout: status, unit, 16-bit speed, degree and minute bytes, 32-bit latitude and longitude
    // fractions, 16-bit direction, then the hemisphere letters, all little-endian.
    Bytes g(20, 0);
    g[0] = static_cast<uint8_t>(status);
    g[1] = unit;
    StoreLE16(&g[2], speed);
    g[4] = latDeg;
    g[5] = latMin;
    g[6] = lonDeg;
    g[7] = lonMin;
    StoreLE32(&g[8], latFraction);
    StoreLE32(&g[12], lonFraction);
    StoreLE16(&g[16], direction);
    g[18] = static_cast<uint8_t>(ns);
    g[19] = static_cast<uint8_t>(ew);
    return g;
}

// Builds a record from a prefix of prefixSize bytes, whose leading 16-bit words are given,
// followed by the tail and zero-padding up to padTo.
Bytes Prefixed(std::initializer_list<uint16_t> words, size_t prefixSize, const Bytes& tail,
               size_t padTo = 0) {
    // Prefix bytes after the words keep the 0xEE filler, so a decoder that reads them as data
    // gives wrong values.
    Bytes r(prefixSize, 0xEE);
    size_t at = 0;
    for (uint16_t w : words) {
        StoreLE16(&r[at], w);
        at += 2;
    }
    r.insert(r.end(), tail.begin(), tail.end());
    // Padding only ever grows the record; a longer record keeps its full length.
    if (r.size() < padTo)
        r.resize(padTo, 0);
    return r;
}

// A 48-byte fixed-form record with the speed word at byte 4, the direction word at byte 12,
// longitude at 40 and latitude at 44.
Bytes Fixed(uint32_t speedWord, uint32_t directionWord, int32_t lon, int32_t lat) {
    Bytes r(48, 0);
    StoreLE32(&r[4], speedWord);
    StoreLE32(&r[12], directionWord);
    StoreLE32(&r[40], static_cast<uint32_t>(lon));
    StoreLE32(&r[44], static_cast<uint32_t>(lat));
    return r;
}

// Takes the record by value and returns a shortened copy, so a shared record such as kKindGps is
// left as it is.
Bytes Cut(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

// One valid fix in the kind record: 22 deg 32.586 min N, 114 deg 3.474 min E.
const Bytes kKindGps = Prefixed(
    {1, 40}, 4, GpsData('A', 1, 4230, 22, 32, 114, 3, 210960000, 170640000, 27050, 'N', 'E'), 44);
// Degrees plus minutes / 60 plus fraction / 3600 * 1e-7; for latitude, 210960000 / 3600 = 58600,
// which adds 0.00586 degrees.
constexpr double kKindLat = 22 + 32 / 60.0 + 210960000 / 3600.0 * 1e-7;
constexpr double kKindLon = 114 + 3 / 60.0 + 170640000 / 3600.0 * 1e-7;

// One record and the GPS fields expected from it.
struct Case {
    const char* name;
    uint32_t form;
    Bytes payload;
    uint32_t length;  // of the block; 0 = nothing
    int valid;
    int unit;
    int speed;
    int direction;
    double latitude;
    double longitude;
};

// For each GPS form, a full record, a short one and a record with no fix are decoded and compared.
TEST(GrecInfoRecord, GpsRecordsOfEveryForm) {
    const Case cases[] = {
        {"fixed", 4, Fixed(0xC0008000u | 423, 0x00A01000u | 275, 114057900, -22543100), 48, 1, 1,
         4230, 275, -22.5431, 114.0579},
        {"fixed without position", 4, Fixed(100, 90, 0, 0), 48, 0, 1, 1000, 90, 0, 0},
        {"fixed short", 4, Cut(Fixed(100, 90, 1, 1), 47), 0, 0, 0, 0, 0, 0, 0},
        {"kind", 14, kKindGps, 48, 1, 1, 4230, 270, kKindLat, kKindLon},
        {"kind 27", 27, kKindGps, 48, 1, 1, 4230, 270, kKindLat, kKindLon},
        {"kind short", 14, Cut(kKindGps, 43), 0, 0, 0, 0, 0, 0, 0},
        {"kind without fix keeps speed and unit", 14,
         Prefixed({1, 40}, 4, GpsData('V', 0xFE, 777, 22, 32, 114, 3, 1, 1, 9000, 'N', 'E'), 44),
         48, 0, -2, 777, 0, 0, 0},
        // Degree and minute bytes above 127 are magnitudes; S and W give the sign.
        {"kind high bytes south-west", 14,
         Prefixed({1, 40}, 4, GpsData('A', 1, 0, 200, 130, 179, 200, 0, 0, 0, 'S', 'W'), 44), 48, 1,
         1, 0, 0, -(200 + 130 / 60.0), -(179 + 200 / 60.0)},
        {"form 21 reads nothing", 21, kKindGps, 0, 0, 0, 0, 0, 0, 0},
        // Flags record A: fractions are signed.
        {"flags A", 0,
         Prefixed({0x0008, 4}, 4,
                  GpsData('A', 1, 5000, 51, 30, 0, 6, static_cast<uint32_t>(-36000000), 36000000,
                          181, 'N', 'W')),
         48, 1, 1, 5000, 181, 51.499, -(0.1 + 0.001)},
        {"flags A without GPS", 0,
         Prefixed({0x0007, 4}, 4, GpsData('A', 1, 5000, 51, 30, 0, 6, 0, 0, 181, 'N', 'W')), 0, 0,
         0, 0, 0, 0, 0},
        {"flags A short", 1,
         Cut(Prefixed({0x0008, 4}, 4, GpsData('A', 1, 1, 1, 1, 1, 1, 0, 0, 1, 'N', 'E')), 23), 0, 0,
         0, 0, 0, 0, 0},
        // Flags record B: whole speed units, unsigned fractions, a prefix sized by the flags.
        {"flags B 0x0F at 36", 2,
         Prefixed({0x000F, 56}, 36,
                  GpsData('A', 1, 42, 10, 0, 20, 0, 3000000000u, 0, 45, 'N', 'E')),
         48, 1, 1, 4200, 45, 10 + 3000000000.0 / 3600 * 1e-7, 20},
        {"flags B 0x08 at 12", 99,
         Prefixed({0x0008, 32}, 12, GpsData('A', 1, 60, 10, 0, 20, 0, 0, 0, 300, 'S', 'E')), 48, 1,
         1, 6000, 300, -10, 20},
        {"flags B short", 2,
         Cut(Prefixed({0x000F, 56}, 36, GpsData('A', 1, 1, 1, 1, 1, 1, 0, 0, 1, 'N', 'E')), 55), 0,
         0, 0, 0, 0, 0, 0},
        {"flags header short", 2, Bytes{0x08, 0x00, 0x04}, 0, 0, 0, 0, 0, 0, 0},
        {"empty", 2, Bytes{}, 0, 0, 0, 0, 0, 0, 0},
    };
    // Each case decodes into a fresh block and checks the returned length first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameInfoBlock block;
        // Filling the block with 0xCD shows any field the decoder leaves unset.
        std::memset(&block, 0xCD, sizeof(block));
        const uint32_t length = DecodeGrecInfo(c.form, c.payload.data(),
                                               static_cast<uint32_t>(c.payload.size()), &block);
        ASSERT_EQ(length, c.length);
        const int flags = block.flags;
        const int lengthWord = block.length;
        // The flags word is set even when nothing is decoded: FRAMEINFO_GPS on success, 0
        // otherwise, and the block's length field stays 0.
        EXPECT_EQ(flags, length ? FRAMEINFO_GPS : 0);
        EXPECT_EQ(lengthWord, 0);
        // When nothing is decoded, the block's GPS part is not compared.
        if (!length)
            continue;
        GpsInfo got;
        // The GPS fix sits at the start of the block's parts.
        std::memcpy(&got, block.parts, sizeof(got));
        GpsInfo want{};
        want.valid = c.valid;
        want.speedUnit = c.unit;
        want.speed = static_cast<uint16_t>(c.speed);
        want.direction = static_cast<uint16_t>(c.direction);
        want.latitude = c.latitude;
        want.longitude = c.longitude;
        ExpectSameGps(got, want, 1.5e-7);
    }
}

// G-sensor samples are read only by forms 14 and 27, from a 10-byte record.
TEST(GrecInfoRecord, GSensorRecordsOfTheKindForms) {
    // Words 2 and 6 form the 4-byte prefix, and the three 16-bit samples follow at bytes 4, 6 and
    // 8.
    Bytes record = Prefixed({2, 6}, 4, Bytes{}, 10);
    StoreLE16(&record[4], static_cast<uint16_t>(-150));
    StoreLE16(&record[6], 20);
    StoreLE16(&record[8], 98);
    for (uint32_t form : {14u, 27u}) {
        FrameInfoBlock block{};
        // A decoded sample fills a 4-byte prefix plus one GSensorInfo.
        ASSERT_EQ(DecodeGrecInfo(form, record.data(), 10, &block), 4u + sizeof(GSensorInfo));
        const int flags = block.flags;
        EXPECT_EQ(flags, FRAMEINFO_GSENSOR);
        GSensorInfo got;
        std::memcpy(&got, block.parts, sizeof(got));
        ExpectSameGSensor(got, GSensorInfo{-150, 20, 98, 100, {}});
        // One byte less leaves the last sample incomplete, so nothing is decoded.
        EXPECT_EQ(DecodeGrecInfo(form, record.data(), 9, &block), 0u);
    }
    // Other forms read no G-sensor samples.
    FrameInfoBlock block{};
    // The same bytes under forms 4 and 0 give no G-sensor block.
    EXPECT_EQ(DecodeGrecInfo(4, record.data(), 10, &block), 0u);
    EXPECT_EQ(DecodeGrecInfo(0, record.data(), 10, &block), 0u);
}

}  // namespace
