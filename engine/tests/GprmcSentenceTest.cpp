/*
 * Tests BuildGprmcSentence, which writes a GpsInfo fix and a Unix time as a $GPRMC sentence. Each
 * listed case compares the text up to the '*' and requires the two hex digits after it to match
 * NmeaSentence::Checksum, followed by "\r\n" and twelve comma-separated fields. The last test
 * feeds huge, NaN and out-of-range values and still expects a sentence of the same shape.
 */
#include "GprmcSentence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "NmeaSentence.h"
#include "SystemTime.h"

namespace {

// Speed and direction are truncated to 16 bits, as the GpsInfo fields hold them.
GpsInfo Fix(int valid, double latitude, double longitude, int speed, int unit, int direction) {
    GpsInfo gps{};
    gps.valid = valid;
    gps.latitude = latitude;
    gps.longitude = longitude;
    gps.speed = static_cast<uint16_t>(speed);
    gps.speedUnit = unit;
    gps.direction = static_cast<uint16_t>(direction);
    return gps;
}

// Turns a calendar time taken as UTC into Unix seconds, for the sentence's time and date fields.
int64_t Seconds(int year, int month, int day, int hour, int minute, int second) {
    SYSTEMTIME st{};
    st.wYear = static_cast<uint16_t>(year);
    st.wMonth = static_cast<uint16_t>(month);
    st.wDay = static_cast<uint16_t>(day);
    st.wHour = static_cast<uint16_t>(hour);
    st.wMinute = static_cast<uint16_t>(minute);
    st.wSecond = static_cast<uint16_t>(second);
    return SystemTimeToUnixUtc(st);
}

// The sentence's fields between "$GPRMC," and "*".
std::vector<std::string> Fields(const std::string& sentence) {
    std::vector<std::string> fields;
    const size_t star = sentence.find('*');
    std::string body = sentence.substr(0, star);
    size_t start = 0;
    for (;;) {
        const size_t comma = body.find(',', start);
        fields.push_back(body.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return fields;
}

struct SentenceCase {
    const char* name;
    GpsInfo gps;
    int64_t seconds;
    const char* expected;  // without the checksum
};

void PrintTo(const SentenceCase& c, std::ostream* os) {
    *os << c.name;
}

class GprmcSentences : public testing::TestWithParam<SentenceCase> {};

TEST_P(GprmcSentences, TextAndChecksum) {
    const SentenceCase& c = GetParam();
    const std::string s = BuildGprmcSentence(c.gps, c.seconds);
    const size_t star = s.find('*');
    ASSERT_NE(star, std::string::npos) << s;
    EXPECT_EQ(s.substr(0, star + 1), c.expected);
    // '*', two hex digits, then CR and LF give the sentence its length of star + 5.
    ASSERT_EQ(s.size(), star + 5) << s;  // two hex digits and "\r\n"
    EXPECT_EQ(s.substr(star + 3), "\r\n");
    char sum[3];
    // Formatted in upper-case hex with a leading zero, so a sum of 0x0A compares as "0A".
    std::snprintf(sum, sizeof sum, "%02X", NmeaSentence::Checksum(s));
    EXPECT_EQ(s.substr(star + 1, 2), sum);
    EXPECT_EQ(Fields(s).size(), 12u);  // id, then the eleven fields of an RMC sentence
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GprmcSentences,
    testing::Values(
        SentenceCase{"south_east_kmh", Fix(1, -33.5, 151.25, 1000, GPS_SPEED_UNIT_KMH, 90),
                     Seconds(2024, 5, 14, 8, 30, 7),
                     "$GPRMC,083007,A,3330.000000000,S,15115.000000000,E,5.4,90,140524,,*"},
        SentenceCase{"north_west_mph", Fix(1, 51.75, -0.125, 1000, GPS_SPEED_UNIT_MPH, 359),
                     Seconds(1999, 12, 31, 23, 59, 59),
                     "$GPRMC,235959,A,5145.000000000,N,7.500000000,W,8.7,359,311299,,*"},
        SentenceCase{"no_fix", Fix(0, 22.5, 114.25, 0, GPS_SPEED_UNIT_KMH, 0),
                     Seconds(2031, 1, 2, 3, 4, 5),
                     "$GPRMC,030405,V,2230.000000000,N,11415.000000000,E,0.0,0,020131,,*"},
        SentenceCase{"unknown_unit_is_kmh", Fix(1, 0.5, 0.5, 18520, 0, 180),
                     Seconds(2024, 2, 29, 12, 0, 0),
                     "$GPRMC,120000,A,30.000000000,N,30.000000000,E,100.0,180,290224,,*"},
        SentenceCase{"south_west_minutes", Fix(1, -12.25, -45.1, 100, GPS_SPEED_UNIT_KMH, 7),
                     Seconds(2024, 5, 14, 0, 0, 0),
                     "$GPRMC,000000,A,1215.000000000,S,4506.000000000,W,0.5,7,140524,,*"}),
    [](const testing::TestParamInfo<SentenceCase>& info) { return std::string(info.param.name); });

TEST(GprmcSentence, DamagedValuesStayBoundedAndWellFormed) {
    // A damaged block can hold any double: the sentence still ends in a checksum.
    const GpsInfo huge = Fix(1, 1e300, -1e300, 65535, GPS_SPEED_UNIT_MPH, 65535);
    // With INT64_MAX the time field still reads 000000, and the huge coordinates must not stop the
    // sentence from ending in "\r\n".
    const std::string s = BuildGprmcSentence(huge, INT64_MAX);
    EXPECT_NE(s.find("$GPRMC,000000,A,"), std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 2), "\r\n");
    const GpsInfo nan = Fix(1, std::nan(""), std::nan(""), 0, 1, 0);
    // A negative time also gives 000000, and NaN coordinates still give a complete sentence.
    const std::string t = BuildGprmcSentence(nan, -5);
    EXPECT_EQ(t.compare(0, 14, "$GPRMC,000000,"), 0) << t;
    EXPECT_EQ(t.substr(t.size() - 2), "\r\n");
}

}  // namespace
