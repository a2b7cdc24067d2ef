/*
 * Formats values for text and XML export: numbers in fixed notation, XML text escaped code point
 * by code point, date and time in a T-separated or space-separated form, microsecond durations as
 * seconds, and start times advanced by a duration. SecondsText and AddMicroseconds both cut
 * durations to whole milliseconds, so a shown duration and the time it moves a start to agree.
 */
#include "ExportText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "TextUtil.h"

// Returns an empty string when to_chars reports an error, such as a value whose fixed text
// outgrows the 400-byte buffer; FixedText(2.5, 2) gives "2.50".
std::string FixedText(double value, int decimals) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return std::string();
    return std::string(buffer, result.ptr);
}

namespace {

bool XmlAllows(uint32_t cp) {
    if (cp < 0x20)
        return cp == 0x09 || cp == 0x0A || cp == 0x0D;
    return cp != 0xFFFE && cp != 0xFFFF;
}

}  // namespace

void AppendXmlEscaped(std::string* out, const std::string& text) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const size_t length = DecodeUtf8(text, i, &cp);
        // A length of 0 marks bytes DecodeUtf8 could not decode; those and disallowed code points
        // each become kReplacement, and stepping at least one byte keeps the loop moving on bad
        // input.
        if (length == 0 || !XmlAllows(cp)) {
            out->append(kReplacement);
            i += length ? length : 1;
            continue;
        }
        switch (cp) {
            case '&':
                out->append("&amp;");
                break;
            case '<':
                out->append("&lt;");
                break;
            case '>':
                out->append("&gt;");
                break;
            case '"':
                out->append("&quot;");
                break;
            case '\'':
                out->append("&apos;");
                break;
            default:
                out->append(text, i, length);
                break;
        }
        i += length;
    }
}

std::string XmlDateTimeText(const SYSTEMTIME& t) {
    char text[40];
    int n = std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", t.wYear, t.wMonth,
                          t.wDay, t.wHour, t.wMinute, t.wSecond);
    // Milliseconds are appended only when nonzero: 250 ms gives "...T12:00:00.250", while 0 gives
    // "...T12:00:00".
    if (t.wMilliseconds != 0)
        std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ".%03u", t.wMilliseconds);
    return text;
}

std::string DateTimeText(const SYSTEMTIME& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond);
    return text;
}

std::string SecondsText(uint64_t microseconds) {
    // Truncates below the millisecond: 1234567 microseconds gives ms 1234 and the text "1.234".
    const uint64_t ms = microseconds / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%03u", static_cast<unsigned long long>(ms / 1000),
                  static_cast<unsigned>(ms % 1000));
    return text;
}

bool AddMicroseconds(const SYSTEMTIME& start, uint64_t microseconds, SYSTEMTIME* out) {
    int64_t ticks = 0;
    if (!IsValidSystemTime(start) || !SystemTimeToFileTime100ns(start, &ticks))
        return false;
    // Whole milliseconds, as the record holds them.
    const uint64_t ms = microseconds / 1000;
    // Ticks count 100 ns, so one millisecond is 10000 ticks; refusing any ms larger than the room
    // left below INT64_MAX keeps the sum from overflowing. For example, 1999 microseconds adds
    // only 1 ms.
    if (ms > static_cast<uint64_t>(INT64_MAX / 10000 - ticks / 10000))
        return false;
    return FileTime100nsToSystemTime(ticks + static_cast<int64_t>(ms) * 10000, out);
}
