#pragma once

#include <cstddef>
#include <cstdint>

#include "AVFileRecords.h"

// The fields of an RMC sentence ("$GPRMC", "$GNRMC" or "$BDRMC"), each cut into a 16-byte
// slot: sentence id, UTC time, status, latitude, N/S, longitude, E/W, speed in knots,
// course, date, magnetic variation and the remainder.
struct NmeaRmc {
    static constexpr int kFields = 12;
    static constexpr size_t kSlot = 16;
    char field[kFields][kSlot];
    bool checksumPresent;
    bool checksumOk;

    const char* Status() const { return field[2]; }
    const char* Latitude() const { return field[3]; }
    const char* NorthSouth() const { return field[4]; }
    const char* Longitude() const { return field[5]; }
    const char* EastWest() const { return field[6]; }
    const char* SpeedKnots() const { return field[7]; }
    const char* Course() const { return field[8]; }
};

// Parses the sentence at the start of `text` (it ends at the first NUL, CR or LF, or after
// `size` bytes). False for another sentence, a missing field or a field longer than its
// slot. A "*hh" checksum that does not match is reported in checksumOk, not as a failure.
bool ParseNmeaRmc(const uint8_t* text, size_t size, NmeaRmc* out);
// Degrees from the NMEA form ddmm.mmmm (dddmm.mmmm); unsigned.
double NmeaDegrees(const char* text);

// Builds the information block of a text chunk: a GPS part for an RMC sentence with status
// 'A', ten G-sensor entries when the chunk is longer than 416 bytes. Returns its length.
int TextChunkToInfoBlock(const uint8_t* payload, size_t size, FrameInfoBlock* block);
