/*
 * Pulls fields out of recording file names by fixed character positions. MdvNamePart and MdvNameOf
 * find the name after the last separator, and each other function reads its own characters from
 * there. Every reader checks the name's length, or leaves that check to DigitsAt, before it
 * indexes, so a short name gives false or -1 rather than a read past the terminator.
 */
#include "MdvFileName.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "TextUtil.h"

namespace {

// The number of `count` decimal digits at 1-based position `at`; -1 when the name is too
// short or holds another character there.
int DigitsAt(const char* name, size_t length, size_t at, size_t count) {
    // at - 1 + count is the index just past the field, so at 2 with count 4 covers indices 1 to 4
    // and needs a length of at least 5.
    if (at < 1 || at - 1 + count > length)
        return -1;
    int value = 0;
    for (size_t i = at - 1; i < at - 1 + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return -1;
        value = value * 10 + (name[i] - '0');
    }
    return value;
}

}  // namespace

const char* MdvNamePart(const char* path) {
    if (!path)
        return nullptr;
    const char* name = nullptr;
    // Each separator moves the start on, so the last one wins: "a/b\R1.264" gives "R1.264".
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

const char* MdvNameOf(const char* path) {
    const char* name = MdvNamePart(path);
    return name ? name : path;
}

bool IsMdvRecordingName(const char* path) {
    const char* name = MdvNamePart(path);
    if (!name)
        return false;
    const size_t length = std::strlen(name);
    const size_t pathLength = std::strlen(path);
    // The length test is on the name part and the ".264" test on the full path; the path ends with
    // the name, so with at least 10 characters the suffix lies inside the name.
    return length >= 10 && name[0] == 'R' && name[9] == '-' && pathLength >= 4 &&
           CompareNoCase(path + pathLength - 4, ".264") == 0;
}

bool MdvNameChannelMask(const char* path, uint32_t* mask) {
    const char* name = MdvNameOf(path);
    if (!name || std::strlen(name) < 24 || !std::isxdigit(static_cast<unsigned char>(name[22])) ||
        !std::isxdigit(static_cast<unsigned char>(name[23])))
        return false;
    if (mask)
        *mask = static_cast<uint32_t>(HexDigitValue(name[22]) * 16 + HexDigitValue(name[23]));
    return true;
}

bool MdvNameIsEvent(const char* path) {
    const char* name = MdvNameOf(path);
    return name && std::strlen(name) >= 17 && name[16] != 'N';
}

bool MdvNameTime(const char* path, SYSTEMTIME* time) {
    const char* name = MdvNameOf(path);
    if (!name || !time)
        return false;
    const size_t length = std::strlen(name);
    const int fields[6] = {DigitsAt(name, length, 2, 4),  DigitsAt(name, length, 6, 2),
                           DigitsAt(name, length, 8, 2),  DigitsAt(name, length, 11, 2),
                           DigitsAt(name, length, 13, 2), DigitsAt(name, length, 15, 2)};
    if (std::any_of(std::begin(fields), std::end(fields), [](int v) { return v < 0; }))
        return false;
    *time = SYSTEMTIME{};
    time->wYear = static_cast<uint16_t>(fields[0]);
    time->wMonth = static_cast<uint16_t>(fields[1]);
    time->wDay = static_cast<uint16_t>(fields[2]);
    time->wHour = static_cast<uint16_t>(fields[3]);
    time->wMinute = static_cast<uint16_t>(fields[4]);
    time->wSecond = static_cast<uint16_t>(fields[5]);
    return true;
}

bool MdvNameFrameRate(const char* path, int* rate) {
    const char* name = MdvNameOf(path);
    if (!name)
        return false;
    // For "R20240315-103000N0025-03.264" this reads indices 19 and 20, "25"; "45" would give 45,
    // limited to 30 below.
    const int value = DigitsAt(name, std::strlen(name), 20, 2);
    if (value < 0)
        return false;
    if (rate)
        *rate = std::min(value, 30);
    return true;
}
