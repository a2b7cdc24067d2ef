#pragma once

#include <cstdint>
#include <vector>

#include "UtilString.h"

// The 16-byte calendar date-and-time record shared by every library and record.
#pragma pack(push, 1)
struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};
#pragma pack(pop)
static_assert(sizeof(SYSTEMTIME) == 16, "date-and-time record is 16 bytes");

// Milliseconds since an arbitrary start, 32-bit, wrapping like the system tick count.
uint32_t GetTickCount32();
// Replaces the tick source of this library (tests); null restores the steady clock.
void SetTickSource(uint32_t (*source)());

// True when at least `milliseconds` have passed since *stored (unsigned wrap-around).
bool IsTickElapsed(const uint32_t* stored, uint32_t milliseconds);
// True when `current` is below *stored or exceeds it by at least `amount`.
bool IsTickElapsedAt(const uint32_t* stored, uint32_t current, uint32_t amount);

// Calendar arithmetic on the records, with no time zone involved.
// 100-ns units since 1601-01-01, like a file time; false for a record that is not a date.
bool SystemTimeToFileTime100ns(const SYSTEMTIME& st, int64_t* out);
bool FileTime100nsToSystemTime(int64_t value, SYSTEMTIME* out);
SYSTEMTIME* SystemTimeAddSeconds(SYSTEMTIME* out, const SYSTEMTIME& in, int64_t seconds);
// a - b in whole seconds, truncated toward zero.
int32_t SystemTimeDiffSeconds(const SYSTEMTIME& a, const SYSTEMTIME& b);
// -1, 0 or 1. When either year is 0 only the years are compared.
int CompareSystemTimes(const SYSTEMTIME& a, const SYSTEMTIME& b);
// True for a record whose fields form a real date and time.
bool IsValidSystemTime(const SYSTEMTIME& st);

// Local-time conversions through the C library (the time zone of the process).
// A value the C library cannot convert gives false and a zeroed record.
bool Time64ToSystemTime(SYSTEMTIME* out, int64_t secondsSince1970);
// The record taken as local time; the C library decides daylight-saving time.
int64_t SystemTimeToTime64(const SYSTEMTIME& st);
// The record taken as UTC (recorder wall-clock times carry no zone).
int64_t SystemTimeToUnixUtc(const SYSTEMTIME& st);
bool UnixUtcToSystemTime(int64_t secondsSince1970, SYSTEMTIME* out);
void GetLocalTimeNow(SYSTEMTIME* out);

CUtilString FormatDateTimeText(const SYSTEMTIME& st);  // "%4d-%02d-%02d %02d:%02d:%02d"
CUtilString FormatDateText(const SYSTEMTIME& st);      // "%4d-%02d-%02d"
CUtilString NowText();

struct TimeSpanPiece {
    SYSTEMTIME start;
    SYSTEMTIME end;
};
// Cuts [start, end] at month boundaries; the pieces are appended to `pieces`. An invalid
// record or a span that ends before it starts appends nothing.
void SplitTimeSpanByMonth(const SYSTEMTIME& start, const SYSTEMTIME& end,
                          std::vector<TimeSpanPiece>* pieces);
