#pragma once

#include <string_view>

#include "SystemTime.h"

// ".grec" file names: "<unit>-<YYMMDD>-<hhmmss>-<six>-<tail>.grec". The tail, between the
// last '-' and the dot, holds the event mark (4th character: '0' or '1' for a normal
// recording), the channel counted from 1 (6th character, or 6th and 7th when the tail is
// nine characters or longer) and, as the name's 11th character from the end, the frame
// rate digit. Every parser works on the name part only and never reads past it.

// The text after the last '/' or '\'; the whole path when it holds neither.
std::string_view GrecNamePart(std::string_view path);
// True when the path has a folder part and its name ends in ".grec" (any case) and holds at
// least four '-'.
bool IsGrecFileName(std::string_view path);
// The channel counted from 0; false when the tail is short or not digits there.
bool GrecNameChannel(std::string_view path, int* channel);
bool GrecNameIsEvent(std::string_view path);
// The date and time of the name; false when the digits are missing or no real date.
bool GrecNameTime(std::string_view path, SYSTEMTIME* time);
// The name's 11th character from the end as a digit; false when it is none.
bool GrecNameDigit(std::string_view path, int* digit);
