/*
 * Formats RMC sentences from GpsFix values. Rmc prints the time and date, the position through
 * DegreesMinutes with hemisphere letters, the speed in knots and the course, then appends the
 * Checksum of everything after '$'.
 */
#include "NmeaSentence.h"

#include <cmath>
#include <cstdio>

std::string NmeaSentence::DegreesMinutes(double degrees, int degreeDigits) {
    double magnitude = std::fabs(degrees);
    int whole = static_cast<int>(magnitude);
    // Round to the printed precision first, so 59.99999 minutes never prints as 60.0000.
    long tenThousandths = std::lround((magnitude - whole) * 60.0 * 10000.0);
    // Example: 22.5431 degrees gives 22 and 325860 ten-thousandths, printed as 2232.5860; the sign
    // is left to the caller's hemisphere letter.
    if (tenThousandths >= 600000) {
        ++whole;
        tenThousandths -= 600000;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%02ld.%04ld", degreeDigits, whole, tenThousandths / 10000,
                  tenThousandths % 10000);
    return text;
}

uint8_t NmeaSentence::Checksum(const std::string& sentence) {
    uint8_t sum = 0;
    // A leading '$' is skipped and the sum stops at '*', so a finished sentence checks the same as
    // its body.
    size_t i = sentence.empty() || sentence[0] != '$' ? 0 : 1;
    for (; i < sentence.size() && sentence[i] != '*'; ++i)
        sum ^= static_cast<uint8_t>(sentence[i]);
    return sum;
}

std::string NmeaSentence::Rmc(const GpsFix& fix, const std::string& talker) {
    char time[16], date[16];
    // Each field is reduced modulo its width so no value can overflow the buffers; the year keeps
    // only its last two digits.
    std::snprintf(time, sizeof time, "%02u%02u%02u.%03u", fix.time.wHour % 100u,
                  fix.time.wMinute % 100u, fix.time.wSecond % 100u, fix.time.wMilliseconds % 1000u);
    std::snprintf(date, sizeof date, "%02u%02u%02u", fix.time.wDay % 100u, fix.time.wMonth % 100u,
                  fix.time.wYear % 100u);
    std::string s = "$" + talker + "RMC," + time + ",";
    if (fix.valid) {
        char motion[48];
        std::snprintf(motion, sizeof motion, "%.2f,%.2f", KnotsFromKmh(fix.speedKmh),
                      fix.headingDeg);
        s += "A,";
        s += DegreesMinutes(fix.latitude, 2) + (fix.latitude < 0 ? ",S," : ",N,");
        s += DegreesMinutes(fix.longitude, 3) + (fix.longitude < 0 ? ",W," : ",E,");
        s += motion;
        s += ",";
        s += date;
        s += ",,,A";
    } else {
        s += "V,,,,,,,";
        s += date;
        s += ",,,N";
    }
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", Checksum(s));
    return s + tail;
}
