/*
 * Parses ".grec" names by fixed character positions, counted from the last '-' or from the end of
 * the name part. Every parser works on GrecNamePart, so folder names in the path cannot shift
 * those positions. Digits and Tail do the bounded reads. Each parser returns false instead of
 * reading outside the name.
 */
#include "GrecFileName.h"

#include <algorithm>

namespace {

constexpr std::string_view kExtension = ".grec";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number written by `count` digits at `at`; -1 when any of them is not a digit.
int Digits(std::string_view text, size_t at, size_t count) {
    // The subtraction avoids overflow in at + count; `at` equal to the size passes only when count
    // is 0.
    if (at > text.size() || text.size() - at < count)
        return -1;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!IsDigit(text[at + i]))
            return -1;
        // e.g. "12" gives 1, then 1 * 10 + 2 = 12.
        value = value * 10 + (text[at + i] - '0');
    }
    return value;
}

// The tail of the name: from behind its last '-' to the first '.' after it.
bool Tail(std::string_view name, std::string_view* tail, size_t* dash) {
    // rfind takes the last '-', so the tail never holds one.
    const size_t d = name.rfind('-');
    if (d == std::string_view::npos)
        return false;
    std::string_view rest = name.substr(d + 1);
    *tail = rest.substr(0, rest.find('.'));
    if (dash)
        *dash = d;
    return true;
}

bool EndsWithNoCase(std::string_view text, std::string_view end) {
    if (text.size() < end.size())
        return false;
    std::string_view tail = text.substr(text.size() - end.size());
    return std::equal(tail.begin(), tail.end(), end.begin(), [](char a, char b) {
        // Only the text is lowered, so `end` must be written in lower case, as kExtension is;
        // ".GREC" then matches.
        return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
    });
}

}  // namespace

std::string_view GrecNamePart(std::string_view path) {
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

bool IsGrecFileName(std::string_view path) {
    // A bare name with no folder separator is refused.
    if (path.find_last_of("/\\") == std::string_view::npos)
        return false;
    std::string_view name = GrecNamePart(path);
    return !name.empty() && EndsWithNoCase(name, kExtension) &&
           std::count(name.begin(), name.end(), '-') >= 4;
}

bool GrecNameChannel(std::string_view path, int* channel) {
    std::string_view tail;
    // An 8-character tail gives one digit at index 5 and any longer tail gives two, so '3' gives
    // channel 2 and "12" gives 11.
    if (!Tail(GrecNamePart(path), &tail, nullptr) || tail.size() < 8)
        return false;
    const int number = Digits(tail, 5, tail.size() == 8 ? 1 : 2);
    if (number < 0)
        return false;
    *channel = number - 1;
    return true;
}

bool GrecNameIsEvent(std::string_view path) {
    std::string_view name = GrecNamePart(path);
    const size_t dash = name.rfind('-');
    // This requires a character at dash + 4, the tail's 4th character. Any mark other than '0' or
    // '1' counts as an event, non-digits included.
    if (dash == std::string_view::npos || name.size() - dash <= 4)
        return false;
    const char mark = name[dash + 4];
    return mark != '0' && mark != '1';
}

bool GrecNameTime(std::string_view path, SYSTEMTIME* time) {
    std::string_view name = GrecNamePart(path);
    const size_t dash = name.rfind('-');
    // YYMMDD starts 20 characters before the last '-', and hhmmss starts 13 before it. The dash
    // must therefore be at index 20 or later for the first read to stay inside the name.
    if (dash == std::string_view::npos || dash <= 19)
        return false;
    const int ymd[3] = {Digits(name, dash - 20, 2), Digits(name, dash - 18, 2),
                        Digits(name, dash - 16, 2)};
    const int hms[3] = {Digits(name, dash - 13, 2), Digits(name, dash - 11, 2),
                        Digits(name, dash - 9, 2)};
    for (int i = 0; i < 3; ++i) {
        if (ymd[i] < 0 || hms[i] < 0)
            return false;
    }
    SYSTEMTIME t{};
    // The two year digits are added to 2000, so 00 to 99 cover 2000 to 2099.
    t.wYear = static_cast<uint16_t>(2000 + ymd[0]);
    t.wMonth = static_cast<uint16_t>(ymd[1]);
    t.wDay = static_cast<uint16_t>(ymd[2]);
    t.wHour = static_cast<uint16_t>(hms[0]);
    t.wMinute = static_cast<uint16_t>(hms[1]);
    t.wSecond = static_cast<uint16_t>(hms[2]);
    // Digits alone accept a month of 13 or an hour of 99; IsValidSystemTime must reject them, and
    // *time is left untouched on failure.
    if (!IsValidSystemTime(t))
        return false;
    *time = t;
    return true;
}

bool GrecNameDigit(std::string_view path, int* digit) {
    std::string_view name = GrecNamePart(path);
    // The position counts the five-character extension, so it is the 6th character from the end of
    // the tail before the dot.
    if (name.size() < 11 || !IsDigit(name[name.size() - 11]))
        return false;
    *digit = name[name.size() - 11] - '0';
    return true;
}
