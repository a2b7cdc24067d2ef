#pragma once

#include <QColor>
#include <cstdint>

// Colours of the skin are kept as the settings files and layouts give them: 0x00BBGGRR, red in
// the low byte. ColorRefToQColor is the one conversion to what Qt draws with.
using COLORREF = uint32_t;

// The colour of three channel values; each is cut to its low byte (300 gives 44).
constexpr COLORREF RGB(int red, int green, int blue) {
    return static_cast<COLORREF>(static_cast<uint8_t>(red)) |
           (static_cast<COLORREF>(static_cast<uint8_t>(green)) << 8) |
           (static_cast<COLORREF>(static_cast<uint8_t>(blue)) << 16);
}
constexpr int GetRValue(COLORREF c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(COLORREF c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

inline QColor ColorRefToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
