#pragma once

#include <string_view>

#include "SystemTime.h"

// Names of ".h264" recordings: 32 characters with '-' as the 4th, 7th, 14th and 21st, for
// instance "RDR-01-140830-000001-000a00.h264". Character positions below count from 1: the
// 6th is the channel counted from 1, the 8th to 13th the time of day, the 25th a stream
// letter and the 26th the event mark ('0' for a normal recording). The names hold no date.

constexpr size_t kMapleNameLength = 32;

// The name part after the last '/' or '\'; empty for a path without either.
std::string_view MapleNamePart(const char* path);
bool IsMapleFileName(const char* path);
// The 6th character as a digit counted from 1, minus 1; false when it is no digit.
bool MapleNameChannel(const char* path, int* channel);
// True when the 26th character is not '0'.
bool MapleNameIsEvent(const char* path);
// Hour, minute and second of the 8th to 13th characters, two digits each ("%2d").
bool MapleNameTimeOfDay(const char* path, SYSTEMTIME* time);
// The 25th character minus 96 ('a' gives 1); 25 below 96, 30 for 127.
bool MapleNameStream(const char* path, int* stream);
