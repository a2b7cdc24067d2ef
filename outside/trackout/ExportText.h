#pragma once

#include <cstdint>
#include <string>

#include "SystemTime.h"

// Texts of the export files, the same whatever locale the process runs in.

// `value` with `decimals` digits after the point ('.'), as printf's "%.*f" in the C locale.
std::string FixedText(double value, int decimals);
// Appends `text` escaped for XML character data and attribute values. Bytes that are not
// valid UTF-8, and characters XML 1.0 does not allow, become U+FFFD.
void AppendXmlEscaped(std::string* out, const std::string& text);
// "YYYY-MM-DDThh:mm:ss" and ".mmm" when the milliseconds are not 0 (a time without zone).
std::string XmlDateTimeText(const SYSTEMTIME& time);
// "YYYY-MM-DD hh:mm:ss".
std::string DateTimeText(const SYSTEMTIME& time);
// Seconds with three decimals: 12345678 microseconds give "12.345".
std::string SecondsText(uint64_t microseconds);
// `start` plus `microseconds`, milliseconds kept; false when `start` is no date.
bool AddMicroseconds(const SYSTEMTIME& start, uint64_t microseconds, SYSTEMTIME* out);
