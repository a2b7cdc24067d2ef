#pragma once

#include <cstdint>

// A calendar date and time of seconds since 1970, with no time zone: the disk's times are
// the recorder's wall clock.
struct CivilTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

CivilTime CivilTimeOf(int64_t secondsSince1970);
// Seconds since 1970 of a date at midnight.
int64_t SecondsOfDate(int year, int month, int day);
