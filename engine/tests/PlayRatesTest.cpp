#include <gtest/gtest.h>

#include <string>

#include "AVPlayRates.h"
#include "PlayClock.h"

namespace {

struct RateCase {
    int code;
    uint64_t usPerSecond;  // recording time one second of play covers
};

std::string CodeName(int code) {
    return code < 0 ? "minus" + std::to_string(-code) : "plus" + std::to_string(code);
}

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << "code " << c.code;
}

class RateTable : public ::testing::TestWithParam<RateCase> {};

// The clock runs each code at the speed the table gives, so the labels made from the table
// show what plays.
TEST_P(RateTable, ClockRunsAtTheTablesSpeed) {
    const RateCase& c = GetParam();
    const AVPlayRate rate = AVPLAY_RateOf(c.code);
    ASSERT_GT(rate.denominator, 0);
    EXPECT_EQ(
        1000000u * static_cast<uint64_t>(rate.numerator) / static_cast<uint64_t>(rate.denominator),
        c.usPerSecond);
    EXPECT_EQ(CPlayClock::ScaleElapsed(1000, c.code), c.usPerSecond);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, RateTable,
    ::testing::Values(RateCase{-6, 142857}, RateCase{-5, 166666}, RateCase{-4, 200000},
                      RateCase{-3, 250000}, RateCase{-2, 333333}, RateCase{-1, 500000},
                      RateCase{0, 1000000}, RateCase{1, 2000000}, RateCase{2, 3000000},
                      RateCase{3, 4000000}, RateCase{4, 5000000}, RateCase{5, 6000000},
                      RateCase{6, 7000000}, RateCase{11, 1100000}, RateCase{19, 1900000},
                      RateCase{20, 21000000}),
    [](const ::testing::TestParamInfo<RateCase>& info) { return CodeName(info.param.code); });

}  // namespace
