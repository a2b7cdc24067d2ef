#pragma once

#include <cstdint>
#include <string>

#include "GpsRoute.h"

// NMEA 0183 sentences as GPS receivers hand them to recorders.
class NmeaSentence {
public:
    // "$GPRMC,hhmmss.sss,A,ddmm.mmmm,N,dddmm.mmmm,E,knots,course,ddmmyy,,,A*hh\r\n".
    // `talker` replaces "GP" ("GN", "BD"). A fix without a position gets status V and empty
    // position, speed and course fields.
    static std::string Rmc(const GpsFix& fix, const std::string& talker = "GP");
    // Exclusive-or of the characters between '$' and '*' (or the end).
    static uint8_t Checksum(const std::string& sentence);
    static double KnotsFromKmh(double kmh) { return kmh / 1.852; }
    // "ddmm.mmmm" (or "dddmm.mmmm" with three degree digits) of a coordinate's magnitude.
    static std::string DegreesMinutes(double degrees, int degreeDigits);
};
