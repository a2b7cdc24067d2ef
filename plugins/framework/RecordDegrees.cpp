#include "RecordDegrees.h"

#include <cmath>

double RecordDegrees(uint8_t degrees, uint8_t minutes, double fraction, bool negative) {
    // The steps are taken as the recorders' unsigned 32-bit count.
    const double t = std::trunc(minutes / 60.0 * 1e7 + fraction / 3600.0);
    const auto steps = static_cast<uint32_t>(static_cast<int64_t>(t));
    const double value = degrees + steps * 1e-7;
    return negative ? -value : value;
}
