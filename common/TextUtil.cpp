/*
 * Small text helpers with no shared state: splitting on one separator character, ASCII case
 * changes and comparisons, hex conversion in both directions, and decoding and encoding single
 * UTF-8 code points. Each takes its output by pointer or returns a fresh value.
 */
#include "TextUtil.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

void SplitString(const std::string& text, char separator, std::vector<std::string>* pieces) {
    // Example: "a,,b," gives "a", "", "b" and ""; an empty text gives one empty piece.
    size_t start = 0;
    for (;;) {
        size_t p = text.find(separator, start);
        if (p == std::string::npos) {
            pieces->push_back(text.substr(start));
            return;
        }
        pieces->push_back(text.substr(start, p - start));
        start = p + 1;
    }
}

void SplitStringNoEmptyTail(const std::string& text, char separator,
                            std::vector<std::string>* pieces) {
    size_t before = pieces->size();
    SplitString(text, separator, pieces);
    // Only a piece this call appended is removed; pieces already in the vector are left alone.
    if (pieces->size() > before && pieces->back().empty())
        pieces->pop_back();
}

void SplitToFixedArray(const std::string& text, char separator, char (*items)[64], int count) {
    size_t start = 0;
    for (int i = 0; i < count; ++i) {
        size_t p = text.find(separator, start);
        std::string piece =
            text.substr(start, p == std::string::npos ? std::string::npos : p - start);
        // strncpy zero-pads short pieces, and the explicit NUL ends one that was cut at 63
        // characters.
        std::strncpy(items[i], piece.c_str(), 63);
        items[i][63] = '\0';
        // Fewer pieces than count leave the later items as the caller gave them.
        if (p == std::string::npos)
            return;
        start = p + 1;
    }
}

bool IsDigitString(const char* text) {
    // A null text counts as an empty one, which holds no non-digit.
    if (!text)
        return true;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

void ToUpperInPlace(std::string* text) {
    for (auto& c : *text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void ToLowerInPlace(std::string* text) {
    for (auto& c : *text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Any other character counts as 0, so "G1" reads as 0x01.
    return 0;
}

uint8_t HexPairToByte(const char* two) {
    return static_cast<uint8_t>(HexDigitValue(two[0]) * 16 + HexDigitValue(two[1]));
}

std::vector<uint8_t> HexTextToBytes(const std::string& text) {
    // Example: "ABC" gives one byte 0xAB; the lone C is dropped.
    std::vector<uint8_t> out(text.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = HexPairToByte(text.data() + 2 * i);
    return out;
}

void HexToText(char* out, int outSize, const void* data, int dataSize) {
    if (!out || outSize < 1)
        return;
    out[0] = '\0';
    if (!data || dataSize <= 0)
        return;
    int bytes = dataSize;
    // Worked: outSize 8 with 4 bytes needs 9 characters, so 3 bytes are written as 6 digits with a
    // NUL at out[6].
    if (bytes * 2 + 1 > outSize)
        bytes = (outSize - 2) / 2;
    if (bytes < 0)
        bytes = 0;
    static const char kDigits[] = "0123456789ABCDEF";
    const auto* p = static_cast<const uint8_t*>(data);
    for (int i = 0; i < bytes; ++i) {
        out[2 * i] = kDigits[p[i] >> 4];
        out[2 * i + 1] = kDigits[p[i] & 15];
    }
    out[2 * bytes] = '\0';
}

std::string BytesToHexText(const void* data, size_t size) {
    // Two upper-case digits per byte, with no NUL of its own and no size limit.
    std::string out(size * 2, '\0');
    static const char kDigits[] = "0123456789ABCDEF";
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        out[2 * i] = kDigits[p[i] >> 4];
        out[2 * i + 1] = kDigits[p[i] & 15];
    }
    return out;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    // Lengths are compared first, so texts of different sizes differ without calling strcasecmp.
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

int CompareNoCase(const char* a, const char* b) {
    // Null counts as the empty text on either side.
    return strcasecmp(a ? a : "", b ? b : "");
}

size_t DecodeUtf8(const std::string& text, size_t at, uint32_t* codePoint) {
    // An offset at or past the end gives 0, as for an invalid sequence.
    if (at >= text.size())
        return 0;
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(at);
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
    // Written as a subtraction so at + length cannot overflow; at < size is already known here.
    if (length > text.size() - at)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(at + k) & 0x3F);
    }
    // The minimum rejects overlong forms, e.g. C0 80 decodes to 0, below 0x80, and gives 0.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    *codePoint = cp;
    return length;
}

void AppendUtf8(std::string* out, uint32_t cp) {
    // Example: U+00E9 takes the two-byte branch, giving C3 A9.
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}
