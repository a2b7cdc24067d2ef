#pragma once

// The points the chart rows hold: seconds of the day on the horizontal axis.

#include <cstdint>

#include "ColorRef.h"

struct CurvePoint {
    int32_t second = 0;
    int32_t value = 0;
};
static_assert(sizeof(CurvePoint) == 8);

// One sample of a two-level line; the value is kept, not drawn.
struct PulsePoint {
    uint32_t level = 0;  // 0 or 1 (an 8-bit level in a 32-bit slot)
    int32_t second = 0;
    int32_t value = 0;
};
static_assert(sizeof(PulsePoint) == 12);

struct ColorCellSpan {
    int32_t start = 0;
    int32_t end = 0;
    COLORREF colour = 0;
};
static_assert(sizeof(ColorCellSpan) == 12);
