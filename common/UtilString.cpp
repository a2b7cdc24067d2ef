/*
 * CUtilString keeps its text in one std::string and offers positions and lengths as int. Reading
 * members clamp out-of-range positions and counts and answer -1 or an empty string, while GetAt
 * and SetAt throw std::out_of_range. Null C strings are accepted in most members and act as empty
 * or as no change. Format walks the format once to estimate a length, consuming a copy of the
 * arguments, then prints the real text with vsnprintf from fresh copies.
 */
#include "UtilString.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <vector>

CUtilString& CUtilString::operator=(const CUtilString& other) {
    // Equal text skips the assignment and leaves the existing buffer as it is.
    if (this != &other && m_text != other.m_text)
        m_text = other.m_text;
    return *this;
}

CUtilString& CUtilString::operator=(const std::string& text) {
    if (m_text != text)
        m_text = text;
    return *this;
}

CUtilString& CUtilString::operator=(const char* text) {
    // A null pointer assigns the empty text.
    m_text = text ? text : "";
    return *this;
}

CUtilString& CUtilString::operator=(char c) {
    m_text.assign(1, c);
    return *this;
}

char CUtilString::GetAt(int index) const {
    if (index < 0 || index >= GetLength())
        throw std::out_of_range("invalid string position");
    return m_text[static_cast<size_t>(index)];
}

void CUtilString::SetAt(int index, char c) {
    if (index < 0 || index >= GetLength())
        throw std::out_of_range("invalid string position");
    m_text[static_cast<size_t>(index)] = c;
}

char* CUtilString::GetBuffer(int minLength) {
    // Growth fills with NULs and changes the length; a smaller minLength leaves the text as it is.
    // The pointer is into the string and is invalidated by the next change.
    if (minLength > GetLength())
        m_text.resize(static_cast<size_t>(minLength), '\0');
    return m_text.data();
}

CUtilString& CUtilString::operator+=(const CUtilString& other) {
    m_text += other.m_text;
    return *this;
}

CUtilString& CUtilString::operator+=(const char* text) {
    if (text)
        m_text += text;
    return *this;
}

CUtilString& CUtilString::operator+=(char c) {
    m_text += c;
    return *this;
}

CUtilString operator+(const CUtilString& a, const CUtilString& b) {
    return a.m_text + b.m_text;
}
CUtilString operator+(const CUtilString& a, char c) {
    return a.m_text + c;
}
CUtilString operator+(char c, const CUtilString& a) {
    return c + a.m_text;
}
CUtilString operator+(const CUtilString& a, const char* b) {
    // A null C string leaves the other operand as the result.
    return b ? CUtilString(a.m_text + b) : a;
}
CUtilString operator+(const char* a, const CUtilString& b) {
    return a ? CUtilString(a + b.m_text) : b;
}

int CUtilString::Compare(const CUtilString& other) const {
    return m_text.compare(other.m_text);
}

int CUtilString::Compare(const char* text) const {
    // A null text compares like this: 0 for an empty string, otherwise the first character's value
    // as signed char.
    if (!text)
        return m_text.empty() ? 0 : static_cast<signed char>(m_text[0]);
    return m_text.compare(text);
}

int CUtilString::CompareNoCase(const CUtilString& other) const {
    // strcasecmp folds ASCII case and stops at the first NUL, so text after an embedded NUL is not
    // compared.
    return strcasecmp(m_text.c_str(), other.m_text.c_str());
}

int CUtilString::CompareNoCase(const char* text) const {
    if (!text)
        return m_text.empty() ? 0 : static_cast<signed char>(m_text[0]);
    return strcasecmp(m_text.c_str(), text);
}

void CUtilString::MakeUpper() {
    for (auto& c : m_text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void CUtilString::MakeLower() {
    for (auto& c : m_text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void CUtilString::MakeReverse() {
    // Reverse whole UTF-8 sequences: each multi-byte character keeps its byte order.
    std::string out;
    out.reserve(m_text.size());
    size_t end = m_text.size();
    while (end > 0) {
        // Steps back over at most three continuation bytes to find the lead byte of the last
        // character.
        size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(m_text[start]) & 0xC0) == 0x80 &&
               end - start < 4)
            --start;
        // When no lead byte is found, e.g. for a stray continuation byte, that byte is moved
        // alone.
        if ((static_cast<unsigned char>(m_text[start]) & 0xC0) == 0x80)
            start = end - 1;
        // Worked: bytes 61 C3 A9 take C3 A9 whole and then 61, giving C3 A9 61.
        out.append(m_text, start, end - start);
        end = start;
    }
    m_text.swap(out);
}

int CUtilString::Find(char c, int start) const {
    if (start < 0)
        start = 0;
    // A start past the end makes find return npos and so -1.
    auto p = m_text.find(c, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CUtilString::Find(const char* text, int start) const {
    if (!text)
        return -1;
    if (start < 0)
        start = 0;
    auto p = m_text.find(text, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CUtilString::ReverseFind(char c) const {
    // Searches the whole string from the end; there is no start argument.
    auto p = m_text.rfind(c);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CUtilString::FindOneOf(const char* chars) const {
    if (!chars)
        return -1;
    auto p = m_text.find_first_of(chars);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

CUtilString CUtilString::Left(int count) const {
    if (count <= 0)
        return CUtilString();
    // A count past the length is cut by substr to the whole text.
    return m_text.substr(0, static_cast<size_t>(count));
}

CUtilString CUtilString::Right(int count) const {
    if (count < 1)
        return CUtilString();
    if (count >= GetLength())
        return *this;
    // Example: "hello" with count 2 starts at 5 - 2 = 3, giving "lo".
    return m_text.substr(m_text.size() - static_cast<size_t>(count));
}

CUtilString CUtilString::Mid(int start) const {
    if (start < 0)
        start = 0;
    if (start >= GetLength())
        return CUtilString();
    return m_text.substr(static_cast<size_t>(start));
}

CUtilString CUtilString::Mid(int start, int count) const {
    if (start < 0)
        start = 0;
    if (start >= GetLength() || count <= 0)
        return CUtilString();
    // substr stops at the end, so Mid(3, 100) on "hello" gives "lo".
    return m_text.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

void CUtilString::TrimLeft(const char* text) {
    if (!text || !*text)
        return;
    size_t n = std::strlen(text);
    size_t pos = 0;
    // Removes whole copies of text, not a set of characters: TrimLeft("ab") turns "ababx" into
    // "x".
    while (m_text.compare(pos, n, text) == 0 && m_text.size() - pos >= n)
        pos += n;
    m_text.erase(0, pos);
}

void CUtilString::TrimRight(const char* text) {
    if (!text || !*text)
        return;
    size_t n = std::strlen(text);
    // Same rule from the end: TrimRight("..") turns "a....." into "a.", since five dots hold two
    // whole copies.
    while (m_text.size() >= n && m_text.compare(m_text.size() - n, n, text) == 0)
        m_text.resize(m_text.size() - n);
}

int CUtilString::Replace(char oldChar, char newChar) {
    // Equal characters would change nothing, so 0 is reported.
    if (oldChar == newChar)
        return 0;
    int count = 0;
    for (auto& c : m_text) {
        if (c == oldChar) {
            c = newChar;
            ++count;
        }
    }
    return count;
}

int CUtilString::Replace(const char* oldText, const char* newText) {
    // An empty oldText would match at every position and is refused; identical texts report 0
    // replacements.
    if (!oldText || !newText || !*oldText || std::strcmp(oldText, newText) == 0)
        return 0;
    size_t oldLen = std::strlen(oldText), newLen = std::strlen(newText);
    int count = 0;
    size_t pos = 0;
    while ((pos = m_text.find(oldText, pos)) != std::string::npos) {
        // Example: replacing "a" with "aa" in "aaa" makes 3 replacements and gives "aaaaaa".
        m_text.replace(pos, oldLen, newText);
        pos += newLen;  // never search inside what was just put in
        ++count;
    }
    return count;
}

int CUtilString::Insert(int position, const char* text) {
    if (text) {
        if (position < 0)
            position = 0;
        if (position > GetLength())
            position = GetLength();
        m_text.insert(static_cast<size_t>(position), text);
    }
    // Returns the new length; a null text inserts nothing but still reports the length.
    return GetLength();
}

int CUtilString::Insert(int position, char c) {
    char text[2] = {c, '\0'};
    // A NUL cannot go through the C-string form, whose text would be empty, so it is inserted
    // directly.
    if (c == '\0') {
        if (position < 0)
            position = 0;
        if (position > GetLength())
            position = GetLength();
        m_text.insert(static_cast<size_t>(position), 1, '\0');
        return GetLength();
    }
    return Insert(position, text);
}

int CUtilString::Delete(int position, int count) {
    if (position >= 0 && position < GetLength() && count > 0)
        m_text.erase(static_cast<size_t>(position), static_cast<size_t>(count));
    return GetLength();
}

int CUtilString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int r = FormatV(format, args);
    va_end(args);
    return r;
}

// The length estimate is made by walking the format and its arguments: one per plain
// character, the text length (or width or precision) for strings, 2 for characters and at
// least 32 for numbers. The estimate is what the call returns; the text itself is printed
// with vsnprintf, so it holds the whole result whatever its length. Size prefixes that the
// C library does not know ("F", "N") are removed from the format before printing.
int CUtilString::FormatV(const char* format, va_list args) {
    if (!format)
        return -1;
    va_list walk;
    // The walk consumes its own copy, so args stay whole for the two vsnprintf calls.
    va_copy(walk, args);
    std::string cleaned;
    cleaned.reserve(std::strlen(format));
    long long estimate = 0;
    bool ok = true;
    for (const char* p = format; *p && ok; ++p) {
        if (*p != '%') {
            ++estimate;
            cleaned += *p;
            continue;
        }
        // A doubled percent counts as one character and is passed through.
        if (p[1] == '%') {
            ++estimate;
            cleaned += "%%";
            ++p;
            continue;
        }
        cleaned += '%';
        ++p;
        int width = 0, precision = 0;
        bool starWidth = false;
        // A star among the flags takes the width from the arguments, so the digit loop below is
        // skipped for it.
        for (; *p && std::strchr("#*-+0 ", *p); ++p) {
            cleaned += *p;
            if (*p == '#')
                estimate += 2;
            if (*p == '*') {
                width = va_arg(walk, int);
                starWidth = true;
            }
        }
        if (!starWidth) {
            // A written width over 1000000 rejects the whole format.
            while (*p >= '0' && *p <= '9') {
                width = width * 10 + (*p - '0');
                cleaned += *p++;
                if (width > 1000000)
                    ok = false;
            }
        }
        // A negative width from a star argument rejects the whole format with -1.
        if (width < 0) {
            ok = false;
            break;
        }
        if (*p == '.') {
            cleaned += *p++;
            if (*p == '*') {
                precision = va_arg(walk, int);
                cleaned += *p++;
            } else {
                while (*p >= '0' && *p <= '9') {
                    precision = precision * 10 + (*p - '0');
                    cleaned += *p++;
                    if (precision > 1000000)
                        ok = false;
                }
            }
            if (precision < 0) {
                ok = false;
                break;
            }
        }
        // One size prefix; "ll" and "hh" are accepted as well.
        int longs = 0, shorts = 0;
        bool longDouble = false;
        // F and N are skipped without being copied into cleaned, so vsnprintf never sees them.
        if (*p == 'F' || *p == 'N') {
            ++p;  // far and near pointers mean nothing here
        } else if (*p == 'L') {
            longDouble = true;
            cleaned += *p++;
        } else if (*p == 'l') {
            cleaned += *p++;
            ++longs;
            if (*p == 'l') {
                cleaned += *p++;
                ++longs;
            }
        } else if (*p == 'h') {
            cleaned += *p++;
            ++shorts;
            if (*p == 'h') {
                cleaned += *p++;
                ++shorts;
            }
        }
        // A format that ends inside a conversion gives -1.
        char conv = *p;
        if (!conv) {
            ok = false;
            break;
        }
        cleaned += conv;
        long long item = 0;
        switch (conv) {
            case 'c':
            case 'C':
                (void)va_arg(walk, int);
                item = 2;
                break;
            case 's':
            case 'S': {
                // Wide strings count 4 per wide character; a null string counts 6 either way.
                if (conv == 'S' || longs) {
                    const wchar_t* w = va_arg(walk, const wchar_t*);
                    item = w ? static_cast<long long>(std::wcslen(w)) * 4 : 6;
                } else {
                    const char* s = va_arg(walk, const char*);
                    item = s ? static_cast<long long>(std::strlen(s)) : 6;
                }
                // An empty string still counts 1.
                if (item < 1)
                    item = 1;
                break;
            }
            case 'd':
            case 'i':
            case 'o':
            case 'u':
            case 'x':
            case 'X':
                // Integers are consumed at the size the prefix names, so later arguments stay
                // aligned; h and hh still read an int, as promoted.
                if (longs >= 2)
                    (void)va_arg(walk, long long);
                else if (longs == 1)
                    (void)va_arg(walk, long);
                else
                    (void)va_arg(walk, int);
                break;
            case 'p':
                (void)va_arg(walk, void*);
                break;
            case 'e':
            case 'f':
            case 'g':
            case 'G':
                if (longDouble)
                    (void)va_arg(walk, long double);
                else
                    (void)va_arg(walk, double);
                break;
            case 'n':
                (void)va_arg(walk, void*);
                break;
            default:
                // An unknown conversion character gives -1 and leaves the text unchanged.
                ok = false;
                break;
        }
        if (!ok)
            break;
        (void)shorts;
        if (conv == 'c' || conv == 'C' || conv == 's' || conv == 'S') {
            // Worked: "%-10s" with "abc" counts 10, and "%.2s" with "hello" counts 2; a precision
            // of 0 is treated as none.
            if (width >= item)
                item = width;
            estimate += (precision != 0 && precision < item) ? precision : item;
        } else if (conv != 'n') {
            // Numbers count the larger of 32 and width + precision: "%5.2f" counts 32 and "%40d"
            // counts 40.
            estimate += (width + precision >= 32) ? width + precision : 32;
        }
    }
    va_end(walk);
    if (!ok)
        return -1;

    va_list print;
    va_copy(print, args);
    // The first call only measures; the buffer then holds the whole text plus its NUL.
    int needed = std::vsnprintf(nullptr, 0, cleaned.c_str(), print);
    va_end(print);
    if (needed < 0)
        return -1;
    std::vector<char> buffer(static_cast<size_t>(needed) + 1, '\0');
    va_copy(print, args);
    std::vsnprintf(buffer.data(), buffer.size(), cleaned.c_str(), print);
    va_end(print);
    m_text.assign(buffer.data(), static_cast<size_t>(needed));
    // The estimate is capped to fit an int.
    return estimate > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(estimate);
}

bool operator==(const CUtilString& a, const CUtilString& b) {
    return a.Compare(b) == 0;
}
bool operator!=(const CUtilString& a, const CUtilString& b) {
    return a.Compare(b) != 0;
}
bool operator<(const CUtilString& a, const CUtilString& b) {
    return a.Compare(b) < 0;
}
bool operator>(const CUtilString& a, const CUtilString& b) {
    return a.Compare(b) > 0;
}
bool operator<=(const CUtilString& a, const CUtilString& b) {
    // A Compare result below 1 is the same as at most 0.
    return a.Compare(b) < 1;
}
bool operator>=(const CUtilString& a, const CUtilString& b) {
    return a.Compare(b) > -1;
}
bool operator==(const CUtilString& a, const char* b) {
    return a.Compare(b) == 0;
}
bool operator!=(const CUtilString& a, const char* b) {
    return a.Compare(b) != 0;
}
bool operator==(const char* a, const CUtilString& b) {
    return b.Compare(a) == 0;
}
bool operator!=(const char* a, const CUtilString& b) {
    return b.Compare(a) != 0;
}
// Ordering against a C string goes through Compare(const char*), so a null b follows that member's
// rule.
bool operator<(const CUtilString& a, const char* b) {
    return a.Compare(b) < 0;
}
bool operator>(const CUtilString& a, const char* b) {
    return a.Compare(b) > 0;
}
