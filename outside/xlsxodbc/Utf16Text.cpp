/*
 * Converts between UTF-16 and UTF-8 one code point at a time, joining or splitting surrogate pairs
 * here and leaving the UTF-8 bytes to AppendUtf8 and DecodeUtf8. Each direction clears its output
 * first and returns false at the first invalid unit, keeping whatever it has already written.
 */
#include "Utf16Text.h"

#include <cstdint>

#include "TextUtil.h"

bool Utf16ToUtf8(const std::u16string& in, std::string* out) {
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        uint32_t cp = in[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= in.size() || in[i + 1] < 0xDC00 || in[i + 1] > 0xDFFF)
                return false;
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[++i] - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
        }
        AppendUtf8(out, cp);
    }
    return true;
}

bool Utf8ToUtf16(const std::string& in, std::u16string* out) {
    out->clear();
    for (size_t i = 0; i < in.size();) {
        uint32_t cp = 0;
        const size_t length = DecodeUtf8(in, i, &cp);
        if (length == 0)
            return false;
        if (cp >= 0x10000) {
            // The reverse of the pairing above: the upper 10 bits go to the high surrogate and the
            // lower 10 to the low one.
            cp -= 0x10000;
            out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return true;
}

std::u16string Utf16FromPointer(const char16_t* text) {
    return text ? std::u16string(text) : std::u16string();
}
