/*
 * Reads fixed-position fields from a recording's file name, taken after the last path separator.
 * Every field reader first checks the length and dashes, so At stays within the 32 characters. For
 * "RDR-01-140830-000001-000a00.h264" this gives channel 0, time 14:08:30, stream 1 and a normal
 * recording.
 */
#include "MapleFileName.h"

#include <cstdio>
#include <cstring>

namespace {

// The character at 1-based position `n` of a name already checked to be a recording's.
char At(std::string_view name, size_t n) {
    return name[n - 1];
}

bool TwoDigitField(std::string_view name, size_t n, int low, int high, uint16_t* out) {
    char text[3] = {At(name, n), At(name, n + 1), '\0'};
    int value = -1;
    // "%2d" reads at most the two characters. A signed field such as "-5" parses as -5 and then
    // fails the range test.
    if (std::sscanf(text, "%2d", &value) != 1 || value < low || value > high)
        return false;
    *out = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

std::string_view MapleNamePart(const char* path) {
    if (!path)
        return {};
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    // The later of the two separators wins, so mixed paths work. A bare name without either gives
    // an empty part and never passes IsMapleFileName.
    const char* last = slash > backslash ? slash : backslash;
    return last ? std::string_view(last + 1) : std::string_view();
}

bool IsMapleFileName(const char* path) {
    const std::string_view name = MapleNamePart(path);
    return name.size() == kMapleNameLength && At(name, 4) == '-' && At(name, 7) == '-' &&
           At(name, 14) == '-' && At(name, 21) == '-';
}

bool MapleNameChannel(const char* path, int* channel) {
    if (!IsMapleFileName(path))
        return false;
    const char c = At(MapleNamePart(path), 6);
    if (c < '0' || c > '9')
        return false;
    *channel = c - '0' - 1;
    return true;
}

bool MapleNameIsEvent(const char* path) {
    return IsMapleFileName(path) && At(MapleNamePart(path), 26) != '0';
}

bool MapleNameTimeOfDay(const char* path, SYSTEMTIME* time) {
    if (!IsMapleFileName(path))
        return false;
    const std::string_view name = MapleNamePart(path);
    // Starting from the caller's value keeps its date fields. On a bad field `time` is not
    // written.
    SYSTEMTIME t = *time;
    if (!TwoDigitField(name, 8, 0, 23, &t.wHour) || !TwoDigitField(name, 10, 0, 59, &t.wMinute) ||
        !TwoDigitField(name, 12, 0, 59, &t.wSecond))
        return false;
    t.wMilliseconds = 0;
    *time = t;
    return true;
}

bool MapleNameStream(const char* path, int* stream) {
    if (!IsMapleFileName(path))
        return false;
    // Signed, as the recorders' tools take it: bytes above 127 count below 96.
    const auto c = static_cast<signed char>(At(MapleNamePart(path), 25));
    // The byte 200 reads as -56 and so gives 25, like any value below 96 other than 127's case.
    if (c == 127)
        *stream = 30;
    else if (c < 96)
        *stream = 25;
    else
        *stream = c - 96;
    return true;
}
