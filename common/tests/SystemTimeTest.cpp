/*
 * Tests the SYSTEMTIME helpers: a wrap-safe elapsed check on a 32-bit millisecond tick, and
 * differences, additions and comparisons of calendar times. It also covers UTC and local
 * conversions with their range checks, and splitting a span at month ends. T builds a value with
 * every field it does not name set to zero. FakeTick returns g_fakeTick once SetTickSource
 * installs it, and PinnedZone fixes TZ for the local-time tests and restores the caller's setting
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "SystemTime.h"

namespace {
SYSTEMTIME T(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    SYSTEMTIME t{};
    t.wYear = static_cast<uint16_t>(y);
    t.wMonth = static_cast<uint16_t>(mo);
    t.wDay = static_cast<uint16_t>(d);
    t.wHour = static_cast<uint16_t>(h);
    t.wMinute = static_cast<uint16_t>(mi);
    t.wSecond = static_cast<uint16_t>(s);
    t.wMilliseconds = static_cast<uint16_t>(ms);
    return t;
}

uint32_t g_fakeTick = 0;
uint32_t FakeTick() {
    return g_fakeTick;
}

// tzset follows each change because the C library takes the zone from TZ when tzset runs. m_had
// tells an unset TZ from an empty one, so TearDown can unset it again.
class PinnedZone : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        m_saved = tz ? tz : "";
        m_had = tz != nullptr;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override {
        if (m_had)
            setenv("TZ", m_saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string m_saved;
    bool m_had = false;
};
}  // namespace

// IsTickElapsed compares the unsigned 32-bit difference, now minus stored, with the interval. From
// 1000 to 1999 is 999, not yet 1000, while 0x1000 minus 0xFFFFF000 wraps to 0x2000 and counts as
// elapsed.
TEST(SystemTime, TickElapsedAcrossWrap) {
    SetTickSource(FakeTick);
    struct Case {
        uint32_t stored, now, ms;
        bool elapsed;
    } cases[] = {
        {0xFFFFFFFFu - 295, 500, 796, true},  // 296 below the wrap point, 500 after: 796 ms
        {0xFFFFFFFFu - 295, 500, 797, false},
        {1000, 1999, 1000, false},
        {1000, 2000, 1000, true},
        {0xFFFFF000u, 0x00001000u, 0x2000, true},
    };
    for (const auto& c : cases) {
        g_fakeTick = c.now;
        EXPECT_EQ(IsTickElapsed(&c.stored, c.ms), c.elapsed) << c.stored << " " << c.now;
    }
    // Unsets the fake source so later tests do not read g_fakeTick.
    SetTickSource(nullptr);
}

TEST(SystemTime, DiffAddAndCompare) {
    // From 2024-02-28 23:59:59 to 2024-03-01 00:00:00 is one second plus the whole leap day, 86400
    // + 1 = 86401 seconds.
    EXPECT_EQ(SystemTimeDiffSeconds(T(2024, 3, 1), T(2024, 2, 28, 23, 59, 59)), 86401);
    EXPECT_EQ(SystemTimeDiffSeconds(T(2024, 1, 1, 0, 0, 0, 500), T(2024, 1, 1, 0, 0, 1)), 0)
        << "truncated toward zero";
    SYSTEMTIME out{};
    // 23:59:30 plus 45 s crosses midnight and the year to 00:00:15, and the day of the week is
    // filled in.
    SystemTimeAddSeconds(&out, T(2023, 12, 31, 23, 59, 30), 45);
    EXPECT_EQ(out.wYear, 2024);
    EXPECT_EQ(out.wMonth, 1);
    EXPECT_EQ(out.wDay, 1);
    EXPECT_EQ(out.wSecond, 15);
    EXPECT_EQ(out.wDayOfWeek, 1) << "2024-01-01 was a Monday";
    // One second before 1 March 2024 falls on 29 February, as 2024 is a leap year.
    SystemTimeAddSeconds(&out, T(2024, 3, 1), -1);
    EXPECT_EQ(out.wDay, 29);

    // CompareSystemTimes returns -1, 0 or 1.
    EXPECT_EQ(CompareSystemTimes(T(2024, 5, 5, 1), T(2024, 5, 5, 1)), 0);
    EXPECT_EQ(CompareSystemTimes(T(2024, 5, 5, 2), T(2024, 5, 5, 1)), 1);
    EXPECT_EQ(CompareSystemTimes(T(2024, 5, 5, 0), T(2024, 5, 5, 1)), -1);
    EXPECT_EQ(CompareSystemTimes(T(0, 1, 1), T(2024, 12, 31)), -1) << "only years compared";
    EXPECT_EQ(CompareSystemTimes(T(2025, 1, 1), T(0, 12, 31)), 1);
}

TEST(SystemTime, UtcRoundTrip) {
    SYSTEMTIME st{};
    ASSERT_TRUE(UnixUtcToSystemTime(1709251199, &st));  // 2024-02-29 23:59:59
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 2);
    EXPECT_EQ(st.wDay, 29);
    EXPECT_EQ(st.wHour, 23);
    EXPECT_EQ(SystemTimeToUnixUtc(st), 1709251199);
}

// Readers pass seconds taken straight from a file: any 64-bit value gives a date or a refusal.
TEST(SystemTime, UtcSecondsOutsideTheCalendarAreRefused) {
    SYSTEMTIME st{};
    // This is the earliest accepted second; the next value in the list, one second earlier, is
    // refused.
    ASSERT_TRUE(UnixUtcToSystemTime(-11644473600LL, &st));  // 1601-01-01 00:00:00
    EXPECT_EQ(st.wYear, 1601);
    const int64_t outside[] = {INT64_MIN, INT64_MIN + 1, -11644473601LL,
                               INT64_MAX, INT64_MAX / 2, INT64_MAX / 10000000};
    // Values near either end of the 64-bit range must be refused rather than wrapped into a wrong
    // date.
    for (int64_t seconds : outside) {
        EXPECT_FALSE(UnixUtcToSystemTime(seconds, &st)) << seconds;
    }
}

TEST_F(PinnedZone, LocalTimeRoundTripAcrossDaylightSaving) {
    // Summer (CEST) and winter (CET) dates, and the hour after the spring change.
    for (auto st :
         {T(2024, 7, 15, 12, 30, 0), T(2024, 1, 15, 12, 30, 0), T(2024, 3, 31, 3, 30, 0)}) {
        int64_t t = SystemTimeToTime64(st);
        SYSTEMTIME back{};
        ASSERT_TRUE(Time64ToSystemTime(&back, t));
        EXPECT_EQ(back.wYear, st.wYear);
        EXPECT_EQ(back.wMonth, st.wMonth);
        EXPECT_EQ(back.wDay, st.wDay);
        EXPECT_EQ(back.wHour, st.wHour) << "daylight-saving time must not shift the hour";
        EXPECT_EQ(back.wMinute, st.wMinute);
    }
    EXPECT_EQ(SystemTimeToTime64(T(2024, 7, 15, 12, 0, 0)), 1721037600);  // 10:00 UTC
}

TEST(SystemTime, SplitTimeSpanByMonth) {
    std::vector<TimeSpanPiece> pieces;
    // From 30 January 10:00 to 2 March 08:00, the first piece ends at the last second of January
    // and the middle one covers all of February. The last starts at 1 March 00:00:00 and keeps the
    // real end.
    SplitTimeSpanByMonth(T(2024, 1, 30, 10), T(2024, 3, 2, 8), &pieces);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(FormatDateTimeText(pieces[0].end).str(), "2024-01-31 23:59:59");
    EXPECT_EQ(FormatDateTimeText(pieces[1].start).str(), "2024-02-01 00:00:00");
    EXPECT_EQ(FormatDateTimeText(pieces[1].end).str(), "2024-02-29 23:59:59");
    EXPECT_EQ(FormatDateTimeText(pieces[2].start).str(), "2024-03-01 00:00:00");
    EXPECT_EQ(FormatDateTimeText(pieces[2].end).str(), "2024-03-02 08:00:00");
    pieces.clear();
    // A span across the year end gives one piece for December and one for January.
    SplitTimeSpanByMonth(T(2024, 12, 30), T(2025, 1, 2), &pieces);
    ASSERT_EQ(pieces.size(), 2u);
}

TEST(SystemTime, SplitTimeSpanByMonthRefusesBadSpans) {
    const struct {
        SYSTEMTIME start, end;
    } cases[] = {
        {T(2024, 13, 1), T(2025, 2, 1)},  // month past the table
        {T(2024, 0, 1), T(2024, 3, 1)},   // month before it
        {T(2024, 1, 1), T(2024, 3, 32)},  // no such day
        {T(2024, 5, 2), T(2024, 3, 1)},   // ends before it starts
    };
    // Each bad span leaves the vector empty rather than partly filled.
    for (const auto& c : cases) {
        std::vector<TimeSpanPiece> pieces;
        SplitTimeSpanByMonth(c.start, c.end, &pieces);
        EXPECT_TRUE(pieces.empty()) << FormatDateTimeText(c.start).str();
    }
}
