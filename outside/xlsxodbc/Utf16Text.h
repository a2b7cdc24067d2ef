#pragma once

#include <string>

// UTF-16 to UTF-8 and back. False for a text that is not valid (a lone surrogate, bytes that
// are no UTF-8).
bool Utf16ToUtf8(const std::u16string& in, std::string* out);
bool Utf8ToUtf16(const std::string& in, std::u16string* out);
// The NUL-terminated text at `text` (empty for null).
std::u16string Utf16FromPointer(const char16_t* text);
