#pragma once

#include <cstdarg>
#include <string>

// The utility library's text class: a value class over std::string with the familiar
// text-object operations. Indices are byte positions.
class CUtilString {
public:
    CUtilString() = default;
    CUtilString(const CUtilString& other) = default;
    CUtilString(const char* text) : m_text(text ? text : "") {}  // NOLINT: implicit by design
    CUtilString(const std::string& text) : m_text(text) {}       // NOLINT
    explicit CUtilString(char c) : m_text(1, c) {}

    CUtilString& operator=(const CUtilString& other);
    CUtilString& operator=(const std::string& text);
    CUtilString& operator=(const char* text);
    CUtilString& operator=(char c);

    void Empty() { m_text.clear(); }
    bool IsEmpty() const { return m_text.empty(); }
    operator const char*() const { return m_text.c_str(); }  // NOLINT
    const char* c_str() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    int GetLength() const { return static_cast<int>(m_text.size()); }

    // Throw std::out_of_range("invalid string position") for a bad index.
    char GetAt(int index) const;
    char operator[](int index) const { return GetAt(index); }
    void SetAt(int index, char c);
    // Pads with NUL characters up to `minLength` and returns the writable data.
    char* GetBuffer(int minLength);

    CUtilString& operator+=(const CUtilString& other);
    CUtilString& operator+=(const char* text);
    CUtilString& operator+=(char c);
    friend CUtilString operator+(const CUtilString& a, const CUtilString& b);
    friend CUtilString operator+(const CUtilString& a, char c);
    friend CUtilString operator+(char c, const CUtilString& a);
    friend CUtilString operator+(const CUtilString& a, const char* b);
    friend CUtilString operator+(const char* a, const CUtilString& b);

    int Compare(const CUtilString& other) const;
    int Compare(const char* text) const;
    int CompareNoCase(const CUtilString& other) const;
    int CompareNoCase(const char* text) const;

    void MakeUpper();
    void MakeLower();
    // Reverses the characters; a UTF-8 sequence keeps its byte order.
    void MakeReverse();

    int Find(char c, int start = 0) const;
    int Find(const char* text, int start = 0) const;
    int ReverseFind(char c) const;
    int FindOneOf(const char* chars) const;

    CUtilString Left(int count) const;
    CUtilString Right(int count) const;
    CUtilString Mid(int start) const;
    CUtilString Mid(int start, int count) const;
    // Removes the given text from the start (end) for as long as the text begins (ends)
    // with it.
    void TrimLeft(const char* text);
    void TrimRight(const char* text);
    // Returns the number of replacements.
    int Replace(char oldChar, char newChar);
    int Replace(const char* oldText, const char* newText);
    int Insert(int position, const char* text);
    int Insert(int position, char c);
    int Delete(int position, int count = 1);

    // printf-style; returns the length estimate made from the format (see the source), or
    // -1 with the text unchanged when the format is null or not accepted. The text always
    // holds the whole printed result.
    int Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int FormatV(const char* format, va_list args);

private:
    std::string m_text;
};

bool operator==(const CUtilString& a, const CUtilString& b);
bool operator!=(const CUtilString& a, const CUtilString& b);
bool operator<(const CUtilString& a, const CUtilString& b);
bool operator>(const CUtilString& a, const CUtilString& b);
bool operator<=(const CUtilString& a, const CUtilString& b);
bool operator>=(const CUtilString& a, const CUtilString& b);
bool operator==(const CUtilString& a, const char* b);
bool operator!=(const CUtilString& a, const char* b);
bool operator==(const char* a, const CUtilString& b);
bool operator!=(const char* a, const CUtilString& b);
bool operator<(const CUtilString& a, const char* b);
bool operator>(const CUtilString& a, const char* b);
