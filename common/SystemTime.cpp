/*
 * Converts between the packed date-and-time record, 100 ns counts since 1601, Unix seconds and
 * C-library local time, and keeps a wrapping 32-bit millisecond tick. Calendar arithmetic goes
 * through the 100 ns count: a record is validated, turned into days by DaysFromCivil, shifted,
 * then turned back by CivilFromDays, which also sets the weekday. The local-time forms go through
 * localtime_r and mktime instead, so they depend on the process time zone. The tick source is one
 * process-wide atomic pointer that tests may swap.
 */
#include "SystemTime.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <limits>

namespace {

// Atomic so that SetTickSource may swap it while other threads read ticks; null means the steady
// clock.
std::atomic<uint32_t (*)()> g_tickSource{nullptr};

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counting years from March puts the leap day last. Worked: 1970-01-01 becomes y 1969, era 4,
    // yoe 369, doy 306, doe 135080, and 4*146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
    z += 719468;
    // Floor division for negative day counts, so dates before 1970 land in the right 400-year era.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = yy + (*m <= 2);
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// 369 years of 365 days plus 89 leap days lie between 1601-01-01 and 1970-01-01.
constexpr int64_t kDays1601To1970 = 134774;
constexpr int64_t k100nsPerSecond = 10000000;

void FromTm(const std::tm& tm, SYSTEMTIME* out) {
    out->wYear = static_cast<uint16_t>(tm.tm_year + 1900);
    out->wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
    out->wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    out->wDay = static_cast<uint16_t>(tm.tm_mday);
    out->wHour = static_cast<uint16_t>(tm.tm_hour);
    out->wMinute = static_cast<uint16_t>(tm.tm_min);
    out->wSecond = static_cast<uint16_t>(tm.tm_sec);
    out->wMilliseconds = 0;
}

}  // namespace

uint32_t GetTickCount32() {
    if (auto source = g_tickSource.load())
        return source();
    // Truncated to 32 bits, so the value wraps every 2^32 ms, about 49.7 days.
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetTickSource(uint32_t (*source)()) {
    g_tickSource.store(source);
}

bool IsTickElapsed(const uint32_t* stored, uint32_t milliseconds) {
    // Example: stored 0xFFFFFF00 and now 0x100 give 0x200, i.e. 512 ms across the wrap.
    uint32_t elapsed = GetTickCount32() - *stored;  // unsigned arithmetic wraps correctly
    return elapsed >= milliseconds;
}

bool IsTickElapsedAt(const uint32_t* stored, uint32_t current, uint32_t amount) {
    // Unlike IsTickElapsed, a current value below the stored one counts as elapsed at once rather
    // than as a wrap.
    return current < *stored || current - *stored >= amount;
}

bool IsValidSystemTime(const SYSTEMTIME& st) {
    if (st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1)
        return false;
    if (st.wDay > DaysInMonth(st.wYear, st.wMonth))
        return false;
    return st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000;
}

bool SystemTimeToFileTime100ns(const SYSTEMTIME& st, int64_t* out) {
    if (!IsValidSystemTime(st) || st.wYear < 1601)
        return false;
    // Worked: 1970-01-01 00:00:00 gives 134774 days, 11644473600 s and 116444736000000000 units.
    int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDays1601To1970;
    int64_t seconds = days * 86400 + st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
    *out = seconds * k100nsPerSecond + static_cast<int64_t>(st.wMilliseconds) * 10000;
    return true;
}

bool FileTime100nsToSystemTime(int64_t value, SYSTEMTIME* out) {
    if (value < 0)
        return false;
    int64_t seconds = value / k100nsPerSecond;
    // Days are counted from 1970 here so CivilFromDays and the weekday formula share one origin.
    int64_t days = seconds / 86400 - kDays1601To1970;
    int64_t rest = seconds % 86400;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, &y, &m, &d);
    // Years past 30827 are refused before *out is written, so a failed call leaves it unchanged.
    if (y > 30827)
        return false;
    out->wYear = static_cast<uint16_t>(y);
    out->wMonth = static_cast<uint16_t>(m);
    out->wDay = static_cast<uint16_t>(d);
    // 1970-01-01 was a Thursday (4).
    out->wDayOfWeek = static_cast<uint16_t>(((days % 7) + 11) % 7);
    out->wHour = static_cast<uint16_t>(rest / 3600);
    out->wMinute = static_cast<uint16_t>(rest / 60 % 60);
    out->wSecond = static_cast<uint16_t>(rest % 60);
    out->wMilliseconds = static_cast<uint16_t>(value % k100nsPerSecond / 10000);
    return true;
}

SYSTEMTIME* SystemTimeAddSeconds(SYSTEMTIME* out, const SYSTEMTIME& in, int64_t seconds) {
    // If either conversion fails (an invalid input, or a result before 1601 or past 30827), the
    // input is copied out unchanged; out may be the same record as in.
    int64_t ft;
    if (!SystemTimeToFileTime100ns(in, &ft) ||
        !FileTime100nsToSystemTime(ft + seconds * k100nsPerSecond, out)) {
        *out = in;
    }
    return out;
}

int32_t SystemTimeDiffSeconds(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    // An invalid record leaves its count at 0, so it is taken as 1601-01-01 00:00:00.
    int64_t fa = 0, fb = 0;
    SystemTimeToFileTime100ns(a, &fa);
    SystemTimeToFileTime100ns(b, &fb);
    return static_cast<int32_t>((fa - fb) / k100nsPerSecond);
}

int CompareSystemTimes(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    if (a.wYear == 0 || b.wYear == 0) {
        if (a.wYear == b.wYear)
            return 0;
        return a.wYear > b.wYear ? 1 : -1;
    }
    // Past the year-0 case, invalid records again count as 0 and so order as 1601-01-01.
    int64_t fa = 0, fb = 0;
    SystemTimeToFileTime100ns(a, &fa);
    SystemTimeToFileTime100ns(b, &fb);
    return fa > fb ? 1 : (fa < fb ? -1 : 0);
}

bool Time64ToSystemTime(SYSTEMTIME* out, int64_t secondsSince1970) {
    std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm tm{};
    // localtime_r returns null on failure, which is turned into a zeroed record.
    if (!localtime_r(&t, &tm)) {
        *out = SYSTEMTIME{};
        return false;
    }
    FromTm(tm, out);
    return true;
}

int64_t SystemTimeToTime64(const SYSTEMTIME& st) {
    std::tm tm{};
    tm.tm_year = st.wYear - 1900;
    tm.tm_mon = st.wMonth - 1;
    tm.tm_mday = st.wDay;
    tm.tm_hour = st.wHour;
    tm.tm_min = st.wMinute;
    tm.tm_sec = st.wSecond;
    tm.tm_isdst = -1;  // the C library knows whether daylight-saving time applies
    // mktime normalises out-of-range fields rather than failing, e.g. January 32 becomes February
    // 1.
    return static_cast<int64_t>(std::mktime(&tm));
}

int64_t SystemTimeToUnixUtc(const SYSTEMTIME& st) {
    // The fields are used as they are, unvalidated, e.g. 1970-01-02 03:00:00 gives 86400 + 10800 =
    // 97200.
    return DaysFromCivil(st.wYear, st.wMonth, st.wDay) * 86400 + st.wHour * 3600 + st.wMinute * 60 +
           st.wSecond;
}

bool UnixUtcToSystemTime(int64_t secondsSince1970, SYSTEMTIME* out) {
    // Seconds read from a file may be anything; outside 1601 .. 30827 the count of 100 ns
    // steps would overflow.
    constexpr int64_t kOffset = kDays1601To1970 * 86400;
    if (secondsSince1970 < -kOffset ||
        secondsSince1970 > std::numeric_limits<int64_t>::max() / k100nsPerSecond - kOffset)
        return false;
    return FileTime100nsToSystemTime((secondsSince1970 + kOffset) * k100nsPerSecond, out);
}

void GetLocalTimeNow(SYSTEMTIME* out) {
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // The local-time conversion writes 0 milliseconds, so the remainder is set afterwards.
    Time64ToSystemTime(out, ms / 1000);
    out->wMilliseconds = static_cast<uint16_t>(ms % 1000);
}

CUtilString FormatDateTimeText(const SYSTEMTIME& st) {
    CUtilString s;
    s.Format("%4d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
             st.wSecond);
    return s;
}

CUtilString FormatDateText(const SYSTEMTIME& st) {
    CUtilString s;
    s.Format("%4d-%02d-%02d", st.wYear, st.wMonth, st.wDay);
    return s;
}

CUtilString NowText() {
    SYSTEMTIME st;
    GetLocalTimeNow(&st);
    return FormatDateTimeText(st);
}

void SplitTimeSpanByMonth(const SYSTEMTIME& start, const SYSTEMTIME& end,
                          std::vector<TimeSpanPiece>* pieces) {
    // A record that is no date or a span that runs backwards has no pieces; month 0 or 13
    // would also index past the month table.
    if (!IsValidSystemTime(start) || !IsValidSystemTime(end) || CompareSystemTimes(start, end) > 0)
        return;
    // A span inside one month is returned whole as a single piece.
    if (start.wYear == end.wYear && start.wMonth == end.wMonth) {
        pieces->push_back({start, end});
        return;
    }
    auto monthEnd = [&](int y, int m) {
        SYSTEMTIME t{};
        t.wYear = static_cast<uint16_t>(y);
        t.wMonth = static_cast<uint16_t>(m);
        t.wDay = static_cast<uint16_t>(DaysInMonth(y, m));
        t.wHour = 23;
        t.wMinute = 59;
        t.wSecond = 59;
        // Boundaries copy the start's milliseconds, so a start at .250 gives month ends at
        // 23:59:59.250.
        t.wMilliseconds = start.wMilliseconds;
        SystemTimeAddSeconds(&t, t, 0);  // fills the day of the week
        return t;
    };
    auto monthStart = [&](int y, int m) {
        SYSTEMTIME t{};
        t.wYear = static_cast<uint16_t>(y);
        t.wMonth = static_cast<uint16_t>(m);
        t.wDay = 1;
        t.wMilliseconds = start.wMilliseconds;
        SystemTimeAddSeconds(&t, t, 0);
        return t;
    };
    // Worked: Jan 15 to Mar 10 of one year gives [Jan 15, Jan 31 23:59:59], [Feb 1 00:00:00, Feb
    // 28 or 29 23:59:59] and [Mar 1 00:00:00, Mar 10].
    pieces->push_back({start, monthEnd(start.wYear, start.wMonth)});
    int y = start.wYear, m = start.wMonth;
    for (;;) {
        if (++m > 12) {
            m = 1;
            ++y;
        }
        // Stops before the end's month, which is appended with the real end below; only months
        // strictly between the first and last get whole-month pieces.
        if (y > end.wYear || (y == end.wYear && m >= end.wMonth))
            break;
        pieces->push_back({monthStart(y, m), monthEnd(y, m)});
    }
    pieces->push_back({monthStart(end.wYear, end.wMonth), end});
}
