#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Appends every piece between separators, empty pieces and an empty last piece included.
void SplitString(const std::string& text, char separator, std::vector<std::string>* pieces);
// Same, but an empty last piece is not appended (the wide form's behaviour).
void SplitStringNoEmptyTail(const std::string& text, char separator,
                            std::vector<std::string>* pieces);
// Fills at most `count` 64-byte items with pieces cut to 63 characters; `items` zero-filled.
void SplitToFixedArray(const std::string& text, char separator, char (*items)[64], int count);
// True when every character is a decimal digit (true for an empty text).
bool IsDigitString(const char* text);
void ToUpperInPlace(std::string* text);
void ToLowerInPlace(std::string* text);

// 0-9, A-F and a-f give their values; any other character gives 0.
int HexDigitValue(char c);
uint8_t HexPairToByte(const char* two);
// Consecutive digit pairs; an odd last digit is ignored.
std::vector<uint8_t> HexTextToBytes(const std::string& text);
// Upper-case hex into `out` (NUL-terminated); when it does not fit only the first
// (size - 2) / 2 bytes are written. A size below 1 writes nothing.
void HexToText(char* out, int outSize, const void* data, int dataSize);
std::string BytesToHexText(const void* data, size_t size);

// The code point of the UTF-8 sequence at text[at] and the sequence's length; 0 when the
// bytes there are no valid sequence (cut short, overlong, a surrogate, past U+10FFFF).
size_t DecodeUtf8(const std::string& text, size_t at, uint32_t* codePoint);
// Appends a code point (up to U+10FFFF) as UTF-8.
void AppendUtf8(std::string* out, uint32_t codePoint);

// Case-insensitive ASCII comparison helpers.
bool EqualsNoCase(const std::string& a, const std::string& b);
int CompareNoCase(const char* a, const char* b);
