#pragma once

#include <cstdint>
#include <string>

#include "AVFileRecords.h"

// The "$GPRMC" sentence of a fix, with "\r\n" after its checksum: the UTC time and date of
// `seconds` (since 1970), status A or V from the valid word, the position in NMEA's degrees
// and minutes with nine decimals, the speed in knots (from km/h, or mph for speed unit 2)
// and the direction as a whole number.
std::string BuildGprmcSentence(const GpsInfo& gps, int64_t seconds);
