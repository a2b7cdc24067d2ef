/*
 * Tests NMEA RMC sentence building and the synthetic GPS route. The sentence tests cover the
 * checksum, degree-minute formatting, fixes in each hemisphere, invalid fixes and other talker
 * IDs. The route tests cover named presets, speed steps, crossings of zero, and the timing of
 * fixes, g-sensor samples and no-fix gaps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "GpsRoute.h"
#include "NmeaSentence.h"

namespace {

// Each RMC sentence here has 12 commas, so empty fields are still counted.
int CountCommas(const std::string& s) {
    return static_cast<int>(std::count(s.begin(), s.end(), ','));
}

// The two hex digits after '*' must match the sentence's own checksum.
void ExpectValidChecksum(const std::string& sentence) {
    size_t star = sentence.find('*');
    ASSERT_NE(star, std::string::npos);
    unsigned written = 0;
    // %2X reads the two hex digits after '*' as one unsigned value.
    ASSERT_EQ(std::sscanf(sentence.c_str() + star + 1, "%2X", &written), 1);
    EXPECT_EQ(written, NmeaSentence::Checksum(sentence));
}

TEST(NmeaSentence, ChecksumOfAKnownSentence) {
    // The sentence is passed whole, with '$' and '*6A', so Checksum must XOR only the characters
    // between them, as NMEA defines.
    EXPECT_EQ(NmeaSentence::Checksum(
                  "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A"),
              0x6A);
}

// The sign is dropped, degrees are zero-padded to `digits`, and minutes get four decimals. For
// -70.6693, 0.6693 * 60 = 40.158 minutes gives 07040.1580. 22.9999999999 rounds to 60 minutes,
// which carries into 2300.0000.
TEST(NmeaSentence, DegreesAndMinutes) {
    struct Case {
        double degrees;
        int digits;
        const char* text;
    } cases[] = {
        {-33.5, 2, "3330.0000"},         {151.25, 3, "15115.0000"}, {-70.6693, 3, "07040.1580"},
        {22.9999999999, 2, "2300.0000"}, {0.0005, 3, "00000.0300"}, {-0.5, 2, "0030.0000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NmeaSentence::DegreesMinutes(c.degrees, c.digits), c.text) << c.degrees;
    }
}

TEST(NmeaSentence, RmcOfFixesInEveryHemisphere) {
    GpsFix fix;
    // SYSTEMTIME order is year, month, day of week, day, hour, minute, second, milliseconds; the
    // day of week is never written.
    fix.time = SYSTEMTIME{2024, 5, 2, 14, 8, 30, 15, 250};
    fix.speedKmh = 18.52;  // 10 knots
    // 18.52 km/h is written as 10.00 knots, and the heading keeps two decimals.
    fix.headingDeg = 123.45;
    struct Case {
        double lat, lon;
        const char* position;
    } cases[] = {
        {-33.5, -70.25, "3330.0000,S,07015.0000,W"},
        {-33.5, 151.25, "3330.0000,S,15115.0000,E"},
        {40.75, -74.0, "4045.0000,N,07400.0000,W"},
        {22.5, 114.5, "2230.0000,N,11430.0000,E"},
    };
    for (const Case& c : cases) {
        fix.latitude = c.lat;
        fix.longitude = c.lon;
        // The hemisphere letter carries the sign: a negative latitude gives S and a negative
        // longitude gives W.
        const std::string s = NmeaSentence::Rmc(fix);
        EXPECT_EQ(s.substr(0, s.find('*')),
                  std::string("$GPRMC,083015.250,A,") + c.position + ",10.00,123.45,140524,,,A");
        // Each sentence ends with CR LF after the checksum.
        EXPECT_EQ(s.substr(s.size() - 2), "\r\n");
        ExpectValidChecksum(s);
    }
}

TEST(NmeaSentence, FixWithoutPositionAndOtherTalkers) {
    GpsFix fix;
    fix.time = SYSTEMTIME{2023, 12, 0, 31, 23, 59, 59, 0};
    fix.valid = false;
    // An invalid fix gives status V, empty position, speed and heading fields, and mode N, with
    // the field count unchanged.
    const std::string none = NmeaSentence::Rmc(fix, "GN");
    EXPECT_EQ(none.substr(0, none.find('*')), "$GNRMC,235959.000,V,,,,,,,311223,,,N");
    EXPECT_EQ(CountCommas(none), 12);
    ExpectValidChecksum(none);
    fix.valid = true;
    const std::string bd = NmeaSentence::Rmc(fix, "BD");
    // The talker ID passed in replaces GP after the '$'.
    EXPECT_EQ(bd.rfind("$BDRMC,", 0), 0u);
    EXPECT_EQ(CountCommas(bd), 12);
    ExpectValidChecksum(bd);
}

TEST(GpsRoute, PresetsStartInTheirHemispheres) {
    struct Case {
        const char* name;
        int latSign, lonSign;
    } cases[] = {
        {"north-east", 1, 1},  {"south-west", -1, -1}, {"south-east", -1, 1},
        {"north-west", 1, -1}, {"greenwich", 1, -1},   {"equator", -1, 1},
    };
    // A coordinate of exactly 0 counts as negative here; greenwich starts west of longitude 0 and
    // equator starts south of it.
    for (const Case& c : cases) {
        RouteSpec spec;
        ASSERT_TRUE(RouteSpec::Preset(c.name, &spec)) << c.name;
        GpsRoute route(spec);
        ASSERT_FALSE(route.fixes().empty());
        EXPECT_EQ(route.fixes()[0].latitude > 0 ? 1 : -1, c.latSign) << c.name;
        EXPECT_EQ(route.fixes()[0].longitude > 0 ? 1 : -1, c.lonSign) << c.name;
    }
    RouteSpec spec;
    // Unknown preset names are refused.
    EXPECT_FALSE(RouteSpec::Preset("mars", &spec));
}

TEST(GpsRoute, SpeedStepHoldsEachSpeedOnItsSideOfTheStep) {
    RouteSpec spec;
    ASSERT_TRUE(RouteSpec::Preset("speed-step", &spec));
    spec.durationMs = 20000;
    GpsRoute route(spec);
    // 20000 ms gives 20 fixes, one per second, at 20 km/h for the first 10 and 100 km/h after.
    ASSERT_EQ(route.fixes().size(), 20u);
    for (size_t i = 0; i < route.fixes().size(); ++i)
        EXPECT_EQ(route.fixes()[i].speedKmh, i < 10 ? 20.0 : 100.0) << i;
}

TEST(GpsRoute, CrossesLongitudeZeroAndTheEquator) {
    RouteSpec spec;
    ASSERT_TRUE(RouteSpec::Preset("greenwich", &spec));
    GpsRoute east(spec);
    EXPECT_LT(east.fixes().front().longitude, 0);
    EXPECT_GT(east.fixes().back().longitude, 0);
    ASSERT_TRUE(RouteSpec::Preset("equator", &spec));
    GpsRoute north(spec);
    EXPECT_LT(north.fixes().front().latitude, 0);
    EXPECT_GT(north.fixes().back().latitude, 0);
}

TEST(GpsRoute, FixesSamplesAndStatusFollowTheSpec) {
    RouteSpec spec;
    spec.durationMs = 20000;
    spec.fixIntervalMs = 500;
    spec.gsensorPerFix = 4;
    spec.noFixFrom = 6;
    spec.noFixCount = 3;
    spec.start = SYSTEMTIME{2024, 12, 2, 31, 23, 59, 58, 0};
    GpsRoute route(spec);
    const auto& fixes = route.fixes();
    // 20000 / 500 = 40 fixes, with 4 samples each for 160, and one status per fix. Fixes 6, 7 and
    // 8 have no fix.
    ASSERT_EQ(fixes.size(), 40u);
    ASSERT_EQ(route.gsensor().size(), 160u);
    ASSERT_EQ(route.status().size(), 40u);
    // Times run across midnight and the new year.
    EXPECT_EQ(fixes[5].time.wYear, 2025);
    EXPECT_EQ(fixes[5].time.wSecond, 0);
    EXPECT_EQ(fixes[5].time.wMilliseconds, 500);
    for (size_t i = 0; i < fixes.size(); ++i) {
        EXPECT_EQ(fixes[i].offsetUs, static_cast<int64_t>(i) * 500000);
        EXPECT_EQ(fixes[i].valid, !(i >= 6 && i < 9)) << i;
        EXPECT_GE(fixes[i].headingDeg, 0);
        EXPECT_LT(fixes[i].headingDeg, 360);
        if (i > 0) {
            // The distance between fixes matches the speed.
            const double dLat = (fixes[i].latitude - fixes[i - 1].latitude) * 111320.0;
            const double dLon = (fixes[i].longitude - fixes[i - 1].longitude) * 111320.0 *
                                std::cos(fixes[i].latitude * 3.14159265358979 / 180.0);
            const double metres = std::hypot(dLat, dLon);
            // Flat-earth estimate with 111320 m per degree and longitude scaled by cos(latitude).
            // Each step covers the previous fix's speed for 0.5 s: 36 km/h gives 5 m, with a
            // tolerance of 5 cm.
            EXPECT_NEAR(metres, fixes[i - 1].speedKmh / 3.6 * 0.5, 0.05) << i;
        }
        auto samples = route.GSensorOfFix(i);
        ASSERT_EQ(samples.size(), 4u);
        EXPECT_EQ(samples[0].offsetUs, fixes[i].offsetUs);
        // Samples are spaced 500000 / 4 = 125000 us from the fix, so the fourth sits at +375000.
        EXPECT_EQ(samples[3].offsetUs, fixes[i].offsetUs + 375000);
    }
    // One hard brake a third of the way in.
    const auto brake = std::count_if(route.gsensor().begin(), route.gsensor().end(),
                                     [](const GSensorSample& g) { return g.x < -0.5; });
    // Exactly one fix's worth, 4 samples, falls below -0.5.
    EXPECT_EQ(brake, 4);
    // Scaled multiplies by the full-scale count and limits to the 16-bit range. -0.6 * 1024 =
    // -614.4 gives -614, while 64 * 1024 = 65536 is held at 32767.
    EXPECT_EQ(GSensorSample::Scaled(-0.6, 1024), -614);
    EXPECT_EQ(GSensorSample::Scaled(1.0, 100), 100);
    EXPECT_EQ(GSensorSample::Scaled(64.0, 1024), 32767);
}

}  // namespace
