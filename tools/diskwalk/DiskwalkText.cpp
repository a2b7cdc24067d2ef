/*
 * Builds the tool's texts: a printf-style formatter that the other functions here use, labels for
 * days, units and recordings from CivilTimeOf times, a strict day reader, a cleaner that turns a
 * recorded name into one folder name, and plain words for the disk library's results. The
 * functions share no state, and MediaPartMessage falls back on PlatterioResultText when it is
 * given no reason.
 */
#include "DiskwalkText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "CivilTime.h"

// Measures first on a copy of the argument list, because vsnprintf uses up a va_list and the
// second call needs a fresh one. It then formats into n + 1 bytes, which leaves room for the
// terminator, and keeps n of them. An empty result or an encoding failure (n <= 0) gives an empty
// string.
std::string StrPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        std::vector<char> buffer(static_cast<size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        out.assign(buffer.data(), static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}

std::string DayText(uint32_t dayStart) {
    CivilTime c = CivilTimeOf(dayStart);
    return StrPrintf("%04d-%02d-%02d", c.year, c.month, c.day);
}

std::string UnitText(const UnitItem_t& unit) {
    CivilTime c = CivilTimeOf(unit.start);
    return StrPrintf("block%04u (%04d-%02d-%02d %02d:%02d:%02d)", unit.block, c.year, c.month,
                     c.day, c.hour, c.minute, c.second);
}

// For a start at 08:15:42 on channel 3, this gives "T081542000300". %02u sets only a minimum
// width, so a channel of 100 or more makes the stem longer.
std::string AsfFileStem(const RecordItem_t& record) {
    CivilTime s = CivilTimeOf(record.w4);
    return StrPrintf("T%02d%02d%02d00%02u00", s.hour, s.minute, s.second, RecordChannel(record));
}

std::string RecordText(const RecordItem_t& r) {
    CivilTime s = CivilTimeOf(r.w4);
    CivilTime e = CivilTimeOf(r.w5);
    return StrPrintf("%s.asf    %02d:%02d:%02d~%02d:%02d:%02d    (%08X %u %u %u %08X)",
                     AsfFileStem(r).c_str(), s.hour, s.minute, s.second, e.hour, e.minute, e.second,
                     r.w2, r.w7, r.w4, r.w5, r.w6);
}

// Any text after the tenth character is ignored. The range check is per field only, so
// "2024-02-31" passes. The outputs may already hold parsed parts when false comes back.
bool ParseDayText(const std::string& text, int* year, int* month, int* day) {
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return false;
    // Accumulates the decimal value and stops with false at the first non-digit. *out is written
    // only when all n characters are digits.
    auto digits = [&](size_t at, size_t n, int* out) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            v = v * 10 + (text[i] - '0');
        }
        *out = v;
        return true;
    };
    // Short-circuiting means month and day are compared only after they have been parsed.
    return digits(0, 4, year) && digits(5, 2, month) && digits(8, 2, day) && *month >= 1 &&
           *month <= 12 && *day >= 1 && *day <= 31;
}

// strnlen keeps the read inside `size`, so a name that fills its field without a terminator stays
// in bounds. A null name becomes "Unnamed".
std::string SafeFolderName(const char* name, size_t size) {
    std::string out;
    size_t n = name ? strnlen(name, size) : 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // Bytes of 0x80 and above are kept as they are, so UTF-8 names survive.
        out += (c < 0x20 || c == 0x7F || c == '/' || c == '\\') ? '_' : static_cast<char>(c);
    }
    const size_t kMax = 64;
    if (out.size() > kMax) {
        // out[64] is the first byte to be dropped. If it is a continuation byte, its character
        // began earlier, so the cut moves back to that lead byte and drops the whole character.
        // For example, with a three-byte character at 63..65, cut becomes 63.
        size_t cut = kMax;
        // Never end inside a UTF-8 sequence: step back over continuation bytes to its start.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
    }
    // Checked after cutting, because "." or ".." would name the working folder or its parent.
    if (out.empty() || out == "." || out == "..")
        out = "Unnamed";
    return out;
}

// Unknown codes, positive ones included, come back as "error N".
std::string PlatterioResultText(int result) {
    switch (result) {
        case PLATTERIO_OK:
            return "no error";
        case PLATTERIO_E_ARGUMENT:
            return "a bad argument";
        case PLATTERIO_E_OPEN:
            return "the disk image cannot be opened";
        case PLATTERIO_E_NOT_IMAGE:
            return "not a recorder disk image";
        case PLATTERIO_E_BOUNDS:
            return "a length or place points outside the disk";
        case PLATTERIO_E_LOOP:
            return "the unit chain runs in a loop";
        case PLATTERIO_E_HANDLE:
            return "the read was closed";
        case PLATTERIO_E_RECORD:
            return "the recording is no longer on the disk";
        case PLATTERIO_E_IO:
            return "the disk image cannot be read";
        case PLATTERIO_E_PART:
            return "the media part is not on the disk any more";
        case PLATTERIO_E_DAMAGED:
            return "a damaged structure";
        case PLATTERIO_E_READ_ONLY:
            return "the disk image is read-only";
        case PLATTERIO_E_TRUNCATED:
            return "the disk image is cut short";
        default:
            return StrPrintf("error %d", result);
    }
}

// Only four results get a heading of their own, and every other result, PLATTERIO_OK included,
// reads as damaged. A given reason takes the place of the library's own words.
std::string MediaPartMessage(int result, const std::string& reason) {
    const char* heading;
    switch (result) {
        case PLATTERIO_E_OPEN:
            heading = "The disk image cannot be opened";
            break;
        case PLATTERIO_E_NOT_IMAGE:
            heading = "Not a recorder disk image";
            break;
        case PLATTERIO_E_TRUNCATED:
            heading = "The disk image is cut short";
            break;
        case PLATTERIO_E_IO:
            heading = "The disk image cannot be read";
            break;
        default:
            heading = "The disk image is damaged";
            break;
    }
    return std::string(heading) + "\n" + (reason.empty() ? PlatterioResultText(result) : reason);
}
