#pragma once

#include <cstdint>
#include <cstring>

#include "AVShow.h"

// One on-screen text line of a draw window.
struct OSDTextSlot {
    char text[AVSHOW_OSD_MAX_TEXT + 1] = {};  // always terminated
    int32_t fromBottom = 0;                   // 1: y is measured from the bottom edge
    int32_t x = 0;
    int32_t y = 0;
    uint32_t colour = 0;  // 0x00BBGGRR

    void Set(const char* newText, int32_t nx, int32_t ny, int32_t bottom, uint32_t c) {
        std::memset(text, 0, sizeof text);
        if (newText)
            std::strncpy(text, newText, AVSHOW_OSD_MAX_TEXT);
        x = nx;
        y = ny;
        fromBottom = bottom;
        colour = c;
    }
    // The top of the text in a picture `height` pixels high.
    int32_t Top(int height) const { return fromBottom == 1 ? height - y : y; }
};
