#pragma once

// Conversions between the program's UTF-16 texts and the 8-bit texts of the engine, the
// plug-ins and the records. The 8-bit ("ANSI") form is UTF-8. Each converts a terminated
// text, terminator included, into a caller's fixed buffer (as a rule 260 units); a text that
// does not fit fails as a whole, and a failed conversion leaves the buffer holding an empty
// text (when it has room for one).

#include <QString>
#include <cstddef>

// UTF-16 to UTF-8. Bytes written, terminator included (1 for an empty text); 0 on failure
// or for a null pointer (then nothing is written). A lone surrogate becomes U+FFFD.
int WideToAnsi(const char16_t* text, char* buffer, int bufferSize);
int WideToAnsi(const QString& text, char* buffer, int bufferSize);

// UTF-8 to UTF-16. Characters written, terminator included; 0 on failure or for a null
// pointer (then nothing is written). Invalid bytes become U+FFFD.
int AnsiToWide(const char* text, char16_t* buffer, int bufferSize);
// The 8-bit text as a QString (invalid bytes as U+FFFD); empty for null.
QString AnsiToQString(const char* text);

// UTF-16 to the given code page through iconv: 0 is the program's own (UTF-8), 65001 UTF-8,
// 936 GBK, 54936 GB18030, 950 Big5, 932 Shift-JIS, 949 Korean, any other number "CP<n>".
// Null for a null pointer (nothing written); otherwise the buffer, or null when the code page
// is unknown, a character has no form in it, or the text does not fit.
char* WideToCodePage(char* buffer, const char16_t* text, int bufferSize, int codePage);

// A text a recorder wrote into a fixed field (plate, driver, input/output names, terminal
// texts): the bytes up to the first NUL or the end of the field, never past it; UTF-8 when
// they are valid UTF-8, else converted from `charset` (an iconv name such as "GB18030");
// bytes that charset cannot read either are shown as U+FFFD.
QString DecodeRecorderText(const char* field, size_t fieldSize, const char* charset);

// True when the bytes are valid UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(const char* bytes, size_t size);
