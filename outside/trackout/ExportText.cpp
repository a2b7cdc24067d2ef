#include "ExportText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

std::string FixedText(double value, int decimals) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return std::string();
    return std::string(buffer, result.ptr);
}

namespace {

// The length of the UTF-8 sequence at text[i] and its code point; 0 when it is not valid.
size_t Utf8Sequence(const std::string& text, size_t i, uint32_t* codePoint) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    size_t length = 0;
    uint32_t cp = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    *codePoint = cp;
    return length;
}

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
        const size_t length = Utf8Sequence(text, i, &cp);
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
    if (ms > static_cast<uint64_t>(INT64_MAX / 10000 - ticks / 10000))
        return false;
    return FileTime100nsToSystemTime(ticks + static_cast<int64_t>(ms) * 10000, out);
}
