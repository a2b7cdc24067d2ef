#pragma once

// The names the recorders give these recordings, "R*-*.264": 'R', the date (characters 2
// to 9), '-', the time of day (11 to 16), 'N' at 17 for a normal recording (anything else
// marks an event), the frame rate at 20 and 21, and the channel mask in hexadecimal at 23
// and 24. Characters are counted from 1. No test reads past the end of the name.

#include <cstdint>

#include "SystemTime.h"

// The text after the last '/' or '\'; null when the path has neither.
const char* MdvNamePart(const char* path);
// The name part, or the whole path when it has no separator.
const char* MdvNameOf(const char* path);
// 'R' first, '-' 10th, and the path ends ".264" in any letter case.
bool IsMdvRecordingName(const char* path);
// The channel mask at 23 and 24; false when the name is shorter or they are no hex digits.
bool MdvNameChannelMask(const char* path, uint32_t* mask);
// True when the 17th character exists and is not 'N'.
bool MdvNameIsEvent(const char* path);
// Date and time of day from the name; false when a field is missing or not digits.
bool MdvNameTime(const char* path, SYSTEMTIME* time);
// The frame rate at 20 and 21, limited to 0 to 30; false when they are not two digits.
bool MdvNameFrameRate(const char* path, int* rate);
