/*
 * Builds an NMEA $GPRMC line from a GpsInfo fix and a Unix time, one field at a time: time,
 * status, latitude, longitude, speed, course, date, and then two empty fields. The line ends with
 * "*", an XOR checksum in two hex digits and "\r\n".
 */
#include "GprmcSentence.h"

#include <cmath>
#include <cstdio>

#include "SystemTime.h"

namespace {

constexpr double kKnotsPerMph = 0.868976241900648;
constexpr double kKnotsPerKmh = 0.539956803455723;
// 9999-12-31 23:59:59; a time outside 1970 to this (a damaged block) gets zero fields.
constexpr int64_t kLastSecond = 253402300799;

// NMEA's degrees x 100 plus minutes, and the hemisphere letter.
void AppendCoordinate(std::string* out, double degrees, char positive, char negative) {
    const double whole = std::trunc(degrees);
    // For example, -33.5 degrees gives a whole part of -33, and v = -0.5 * 60 + -33 * 100 = -3330,
    // which is printed as 3330.000000000 with the negative letter.
    double v = (degrees - whole) * 60 + whole * 100;
    char letter = positive;
    // Because the test is written as !(v >= 0), a NaN also takes the negative letter.
    if (!(v >= 0)) {
        v = -v;
        letter = negative;
    }
    char text[400];
    std::snprintf(text, sizeof text, ",%.9f,%c", v, letter);
    out->append(text);
}

}  // namespace

std::string BuildGprmcSentence(const GpsInfo& gps, int64_t seconds) {
    SYSTEMTIME utc{};
    if (seconds < 0 || seconds > kLastSecond || !UnixUtcToSystemTime(seconds, &utc))
        utc = SYSTEMTIME{};
    std::string s = "$GPRMC";
    char text[64];
    std::snprintf(text, sizeof text, ",%02d%02d%02d", utc.wHour, utc.wMinute, utc.wSecond);
    s += text;
    s += gps.valid ? ",A" : ",V";
    AppendCoordinate(&s, gps.latitude, 'N', 'S');
    AppendCoordinate(&s, gps.longitude, 'E', 'W');
    const double factor = gps.speedUnit == GPS_SPEED_UNIT_MPH ? kKnotsPerMph : kKnotsPerKmh;
    // speed is divided by 100 before the conversion: 10000 in km/h gives 100 * 0.5399... = 54.0
    // knots.
    std::snprintf(text, sizeof text, ",%.1f,%d", gps.speed / 100.0 * factor,
                  static_cast<int>(gps.direction));
    s += text;
    std::snprintf(text, sizeof text, ",%02d%02d%02d", utc.wDay, utc.wMonth, utc.wYear % 100);
    s += text;
    s += ",,*";
    uint8_t sum = 0;
    // The loop runs from s[1] up to, but not including, the final "*", so the sum covers every
    // character between "$" and "*".
    for (size_t i = 1; i + 1 < s.size(); ++i)
        sum ^= static_cast<uint8_t>(s[i]);
    std::snprintf(text, sizeof text, "%02X\r\n", sum);
    s += text;
    return s;
}
