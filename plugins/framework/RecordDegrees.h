#pragma once

#include <cstdint>

// A position as the recorders' GPS records store it: whole degrees and minutes (magnitudes)
// and the rest below the minute in 10^-7 seconds of arc; the hemisphere letter gives the
// sign. Degrees, to 10^-7, negative when `negative`.
double RecordDegrees(uint8_t degrees, uint8_t minutes, double fraction, bool negative);
