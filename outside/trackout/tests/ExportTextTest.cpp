/*
 * Tests the text helpers the writers share. FixedText runs under the C locale and under a locale
 * with a decimal comma, AppendXmlEscaped gets markup and broken UTF-8, and the wall-clock texts
 * are checked with AddMicroseconds. The locale tests skip when a locale is not installed, and they
 * put the old locale back afterwards.
 */
#include "ExportText.h"

#include <gtest/gtest.h>

#include <ostream>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "TestSupport.h"

namespace {

// Every number test also runs under a locale whose decimal separator is a comma.
class NumberLocale : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The string setlocale returns may be overwritten by a later call, so it is copied before
        // the locale changes.
        m_old = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, GetParam()))
            GTEST_SKIP() << GetParam() << " is not installed";
    }
    void TearDown() override { std::setlocale(LC_ALL, m_old.c_str()); }

private:
    std::string m_old;
};

TEST_P(NumberLocale, FixedTextUsesAPoint) {
    EXPECT_EQ(FixedText(114.0579, 7), "114.0579000");
    EXPECT_EQ(FixedText(-33.44891234567, 7), "-33.4489123");
    EXPECT_EQ(FixedText(0.0, 2), "0.00");
    // A tiny negative value keeps its minus sign after rounding to seven places.
    EXPECT_EQ(FixedText(-0.00000004, 7), "-0.0000000");
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberLocale, testing::Values("C", "de_DE.UTF-8"),
                         [](const auto& info) { return testsupport::CaseName(info.param); });

struct EscapeCase {
    const char* name;
    std::string in;
    std::string out;
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.name;
}

class XmlEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(XmlEscape, GivesWellFormedText) {
    std::string out;
    AppendXmlEscaped(&out, GetParam().in);
    EXPECT_EQ(out, GetParam().out);
}

// Bad input is replaced byte by byte. A cut three-byte sequence gives two U+FFFD, an overlong pair
// gives two, and an encoded surrogate gives three. Control bytes other than tab and newline, NUL
// among them, are replaced too, while valid multi-byte UTF-8 is kept.
INSTANTIATE_TEST_SUITE_P(
    Texts, XmlEscape,
    testing::Values(EscapeCase{"plain", "CH01_20240502_140800.avi", "CH01_20240502_140800.avi"},
                    EscapeCase{"markup", "a&b<c>\"d\"'e'",
                               "a&amp;b&lt;c&gt;&quot;d&quot;&apos;e&apos;"},
                    EscapeCase{"utf8 kept", "\xE4\xB8\xAD\xE6\x96\x87-\xC3\xA9",
                               "\xE4\xB8\xAD\xE6\x96\x87-\xC3\xA9"},
                    EscapeCase{"latin1 byte", "caf\xE9.avi", "caf\xEF\xBF\xBD.avi"},
                    EscapeCase{"cut sequence", "a\xE4\xB8", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
                    EscapeCase{"overlong", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                    EscapeCase{"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                    EscapeCase{"control",
                               std::string("a\x01"
                                           "b\tc\n",
                                           6),
                               "a\xEF\xBF\xBD"
                               "b\tc\n"},
                    EscapeCase{"nul", std::string("a\0b", 3),
                               "a\xEF\xBF\xBD"
                               "b"}),
    [](const auto& info) { return testsupport::CaseName(info.param.name); });

TEST(ExportTimes, WallClockTexts) {
    // The fields follow SYSTEMTIME order: year, month, day of week, day, hour, minute, second,
    // milliseconds.
    const SYSTEMTIME t{2024, 5, 4, 2, 23, 59, 59, 0};
    EXPECT_EQ(XmlDateTimeText(t), "2024-05-02T23:59:59");
    EXPECT_EQ(DateTimeText(t), "2024-05-02 23:59:59");
    SYSTEMTIME later{};
    // 1250999 us added to 23:59:59 crosses midnight into May 3. Both texts keep milliseconds and
    // cut the remaining 999 us instead of rounding them.
    ASSERT_TRUE(AddMicroseconds(t, 1250999, &later));
    EXPECT_EQ(XmlDateTimeText(later), "2024-05-03T00:00:00.250");
    EXPECT_EQ(SecondsText(1250999), "1.250");
    EXPECT_EQ(SecondsText(0), "0.000");
    // An all-zero time and an offset that overflows are both refused.
    EXPECT_FALSE(AddMicroseconds(SYSTEMTIME{}, 0, &later));
    EXPECT_FALSE(AddMicroseconds(t, std::numeric_limits<uint64_t>::max(), &later));
}

}  // namespace
