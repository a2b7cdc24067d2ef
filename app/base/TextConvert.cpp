/*
 * Converts between UTF-16, UTF-8 and other code pages. The UTF-16 and UTF-8 conversions are
 * written by hand, with U+FFFD for what cannot be decoded, and other code pages go through iconv.
 * Utf8SequenceLength is the one UTF-8 check, shared by Utf8ToQString and IsValidUtf8, so decoding
 * and validation agree. The public functions copy the whole result with its terminator into the
 * caller's buffer, or fail as a whole.
 */
#include "TextConvert.h"

#include <iconv.h>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

size_t WideLength(const char16_t* text) {
    size_t n = 0;
    // Counts code units up to the terminating zero, so the text must be terminated.
    while (text[n])
        ++n;
    return n;
}

void AppendUtf8(std::string* out, char32_t cp) {
    // A code point takes 1 to 4 bytes by range; e.g. U+00E9 is below 0x800, giving 0xC0|0x03 =
    // 0xC3, then 0x80|0x29 = 0xA9.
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

std::string Utf16ToUtf8(const char16_t* text, size_t length) {
    std::string out;
    // One unit yields at most three bytes, and a pair of units yields four, so the reserve covers
    // any input.
    out.reserve(length * 3);
    for (size_t i = 0; i < length; ++i) {
        char32_t u = text[i];
        // A high half followed by a low half is combined; e.g. D83D DE00 gives 0x10000 +
        // (0x3D<<10) + 0x200 = 0x1F600, and i skips the low half.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            u = 0xFFFD;  // a lone half of a pair
        }
        AppendUtf8(&out, u);
    }
    return out;
}

// Length of the valid UTF-8 sequence at p (1 to 4), or 0 when it is not one.
size_t Utf8SequenceLength(const unsigned char* p, size_t left, char32_t* cp) {
    unsigned char c = p[0];
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    size_t len;
    char32_t v;
    char32_t min;
    // The lead byte's high bits give the length and its low bits the first payload bits. min is
    // the smallest value that length may carry, so overlong forms are refused. Continuation bytes
    // and leads from 0xF8 up fall to 0.
    if ((c & 0xE0) == 0xC0) {
        len = 2, v = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, v = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, v = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input is invalid; nothing is read past it.
    if (left < len)
        return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (p[k] & 0x3F);
    }
    // e.g. C0 80 decodes to 0, below min 0x80, so it is refused.
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v < 0xE000))
        return 0;
    *cp = v;
    return len;
}

QString Utf8ToQString(const char* bytes, size_t size) {
    QString out;
    out.reserve(static_cast<qsizetype>(size));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size;) {
        char32_t cp = 0;
        size_t len = Utf8SequenceLength(p + i, size - i, &cp);
        // A bad sequence gives one U+FFFD and moves on by one byte, so the next byte is tried as a
        // lead; e.g. E2 41 gives U+FFFD, then 'A'.
        if (len == 0) {
            out.append(QChar(0xFFFD));
            ++i;
            continue;
        }
        // fromUcs4 writes a surrogate pair for values above U+FFFF.
        out.append(QString::fromUcs4(&cp, 1));
        i += len;
    }
    return out;
}

std::string CodePageName(int codePage) {
    switch (codePage) {
        case 0:
        case 65001:
            return "UTF-8";
        case 936:
            return "GBK";
        case 54936:
            return "GB18030";
        case 950:
            return "BIG5";
        case 932:
            return "SHIFT_JIS";
        case 949:
            return "CP949";
        default:
            // Other positive numbers become "CP<n>"; a negative one gives an empty name, which the
            // caller treats as unknown.
            return codePage > 0 ? "CP" + std::to_string(codePage) : std::string();
    }
}

// Runs iconv over the whole input; false when it cannot convert every byte.
bool IconvAll(const char* to, const char* from, const char* in, size_t inSize, std::string* out) {
    iconv_t cd = iconv_open(to, from);
    // iconv_open returns (iconv_t)-1 for a name pair it cannot convert.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out->clear();
    std::vector<char> chunk(256);
    char* src = const_cast<char*>(in);
    size_t left = inSize;
    bool ok = true;
    while (true) {
        char* dst = chunk.data();
        size_t room = chunk.size();
        // With input left, bytes are converted; with an empty input, the first call is already the
        // flush.
        size_t r =
            left ? iconv(cd, &src, &left, &dst, &room) : iconv(cd, nullptr, nullptr, &dst, &room);
        // What the call produced is appended even when it fails, since E2BIG means the chunk
        // filled.
        out->append(chunk.data(), chunk.size() - room);
        if (r == static_cast<size_t>(-1)) {
            // The chunk was full; src and left have already advanced, so the loop continues with a
            // fresh chunk.
            if (errno == E2BIG)
                continue;
            // Any other error, such as an invalid or unconvertible sequence, fails the whole
            // conversion.
            ok = false;
            break;
        }
        if (left == 0) {
            // Flush any shift state once the input is used up.
            dst = chunk.data();
            room = chunk.size();
            if (iconv(cd, nullptr, nullptr, &dst, &room) == static_cast<size_t>(-1))
                ok = false;
            out->append(chunk.data(), chunk.size() - room);
            break;
        }
    }
    iconv_close(cd);
    return ok;
}

}  // namespace

int WideToAnsi(const char16_t* text, char* buffer, int bufferSize) {
    if (!text || !buffer || bufferSize <= 0)
        return 0;
    std::string utf8 = Utf16ToUtf8(text, WideLength(text));
    // Room is needed for the terminator; e.g. "é" is 2 bytes, needs bufferSize 3 and returns 3.
    if (utf8.size() + 1 > static_cast<size_t>(bufferSize)) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, utf8.data(), utf8.size());
    buffer[utf8.size()] = '\0';
    return static_cast<int>(utf8.size() + 1);
}

int WideToAnsi(const QString& text, char* buffer, int bufferSize) {
    // QString's utf16 data is zero-terminated, so the text ends at its first zero unit.
    return WideToAnsi(reinterpret_cast<const char16_t*>(text.utf16()), buffer, bufferSize);
}

int AnsiToWide(const char* text, char16_t* buffer, int bufferSize) {
    if (!text || !buffer || bufferSize <= 0)
        return 0;
    QString wide = Utf8ToQString(text, std::strlen(text));
    // The size counts UTF-16 units, so a character above U+FFFF needs two.
    if (wide.size() + 1 > bufferSize) {
        buffer[0] = 0;
        return 0;
    }
    std::memcpy(buffer, wide.utf16(), static_cast<size_t>(wide.size()) * sizeof(char16_t));
    buffer[wide.size()] = 0;
    return static_cast<int>(wide.size() + 1);
}

QString AnsiToQString(const char* text) {
    return text ? Utf8ToQString(text, std::strlen(text)) : QString();
}

char* WideToCodePage(char* buffer, const char16_t* text, int bufferSize, int codePage) {
    if (!buffer || !text || bufferSize <= 0)
        return nullptr;
    // The buffer is emptied first, so each later failure leaves an empty text.
    buffer[0] = '\0';
    std::string name = CodePageName(codePage);
    if (name.empty())
        return nullptr;
    size_t length = WideLength(text);
    // A lone surrogate cannot be encoded in any code page.
    std::string out;
    // The input is the text's units without the terminator, read as UTF-16LE.
    if (!IconvAll(name.c_str(), "UTF-16LE", reinterpret_cast<const char*>(text),
                  length * sizeof(char16_t), &out))
        return nullptr;
    if (out.size() + 1 > static_cast<size_t>(bufferSize))
        return nullptr;
    std::memcpy(buffer, out.data(), out.size());
    buffer[out.size()] = '\0';
    return buffer;
}

bool IsValidUtf8(const char* bytes, size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size;) {
        char32_t cp = 0;
        size_t len = Utf8SequenceLength(p + i, size - i, &cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

QString DecodeRecorderText(const char* field, size_t fieldSize, const char* charset) {
    if (!field || fieldSize == 0)
        return QString();
    // The scan stops at the first NUL but never reads past fieldSize.
    const void* nul = std::memchr(field, 0, fieldSize);
    size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : fieldSize;
    // Valid UTF-8 is taken before the charset is tried, so plain ASCII is used as is.
    if (IsValidUtf8(field, length))
        return Utf8ToQString(field, length);
    std::string utf8;
    // A charset that is null, empty, unknown to iconv or unable to read the bytes falls through.
    if (charset && *charset && IconvAll("UTF-8", charset, field, length, &utf8))
        return Utf8ToQString(utf8.data(), utf8.size());
    // Neither UTF-8 nor the recorders' charset: what is valid UTF-8 stays, the rest shows as
    // replacement characters.
    return Utf8ToQString(field, length);
}
