// Checks of the MAP_* calls' texts: coordinates, lengths and type lists.

#include <gtest/gtest.h>

#include <ostream>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "MapArguments.h"
#include "TestSupport.h"

namespace {

using namespace maparguments;

// One text is read both as a longitude and as a latitude; value is what each gives when accepted.
struct CoordinateCase {
    const char* name;
    std::u16string text;
    bool longitudeOk;
    bool latitudeOk;
    double value;
};

// Longitudes run from -180 to 180 and latitudes from -90 to 90, both ends included, so
// "116.3912345" and "90.5" pass only as longitudes and "180.0000001" fails both. Blanks may
// surround the number but not split it. Only ASCII digits with a point, a sign or an exponent are
// read; nan, infinities, overflow and hexadecimal are refused.
const CoordinateCase kCoordinateCases[] = {
    {"plain", u"116.3912345", true, false, 116.3912345},
    {"negative with blanks", u"  -33.5 ", true, true, -33.5},
    {"plus sign", u"+12", true, true, 12},
    {"exponent", u"1.5e1", true, true, 15},
    {"integer edge", u"180", true, false, 180},
    {"negative edge", u"-90", true, true, -90},
    {"empty", u"", false, false, 0},
    {"blanks only", u"   ", false, false, 0},
    {"no number", u"abc", false, false, 0},
    {"number then text", u"12abc", false, false, 0},
    {"decimal comma", u"12,5", false, false, 0},
    {"two numbers", u"1 2", false, false, 0},
    {"not a number", u"nan", false, false, 0},
    {"infinite", u"inf", false, false, 0},
    {"negative infinite", u"-inf", false, false, 0},
    {"overflowing", u"1e999", false, false, 0},
    {"hexadecimal", u"0x10", false, false, 0},
    {"just past the east edge", u"180.0000001", false, false, 0},
    {"past the pole", u"90.5", true, false, 90.5},
    {"arabic indic digits", u"\u0661\u0662", false, false, 0},
    {"full width digits", u"\uff11\uff12", false, false, 0},
};

void PrintTo(const CoordinateCase& c, std::ostream* os) {
    *os << c.name;
}

class CoordinateText : public ::testing::TestWithParam<CoordinateCase> {};

TEST_P(CoordinateText, IsTakenOnlyWhenItIsAFiniteNumberInRange) {
    const CoordinateCase& c = GetParam();
    // Both start at -1, so any write by a refused parse shows.
    double longitude = -1, latitude = -1;
    EXPECT_EQ(ParseLongitude(c.text.c_str(), &longitude), c.longitudeOk);
    EXPECT_EQ(ParseLatitude(c.text.c_str(), &latitude), c.latitudeOk);
    EXPECT_DOUBLE_EQ(longitude, c.longitudeOk ? c.value : -1) << "a refused text changes nothing";
    EXPECT_DOUBLE_EQ(latitude, c.latitudeOk ? c.value : -1);
}

INSTANTIATE_TEST_SUITE_P(Table, CoordinateText, ::testing::ValuesIn(kCoordinateCases),
                         [](const auto& info) { return testsupport::CaseName(info.param.name); });

// Reading must not follow the C locale: under a German locale "12.5" still gives 12.5 and "12,5"
// is still refused. The old locale is copied to a string because the pointer setlocale returns may
// be overwritten by the next call. It is restored before the checks.
TEST(CoordinateText, ReadsTheSameUnderALocaleWithADecimalComma) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    double value = 0;
    const bool point = ParseLongitude(u"12.5", &value);
    const double pointValue = value;
    const bool comma = ParseLongitude(u"12,5", &value);
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_TRUE(point);
    EXPECT_DOUBLE_EQ(pointValue, 12.5);
    EXPECT_FALSE(comma);
}

TEST(CoordinateText, NullAndOverlongTextsAreRefused) {
    double value = 0;
    EXPECT_FALSE(ParseLongitude(nullptr, &value));
    // kCoordinateChars blanks and a digit make one character too many, so the text is refused
    // although it would otherwise parse.
    const std::u16string padded = std::u16string(kCoordinateChars, u' ') + u"1";
    EXPECT_FALSE(ParseLongitude(padded.c_str(), &value));
}

// With a limit of 10, ten characters fit and an eleventh is refused. Null is refused, and an empty
// text gives an empty result.
TEST(Texts, AreReadUpToTheirTerminatorWithinTheirLimit) {
    QString text;
    EXPECT_FALSE(ReadText(nullptr, 10, &text));
    const std::u16string fits(10, u'a');
    EXPECT_TRUE(ReadText(fits.c_str(), 10, &text));
    EXPECT_EQ(text, QString(10, QLatin1Char('a')));
    const std::u16string tooLong(11, u'a');
    EXPECT_FALSE(ReadText(tooLong.c_str(), 10, &text));
    EXPECT_EQ(text, QString(10, QLatin1Char('a'))) << "a refused text leaves the result alone";
    EXPECT_TRUE(ReadText(u"", 10, &text));
    EXPECT_TRUE(text.isEmpty());
}

TEST(NumericCoordinates, MustBeFiniteAndInRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Both range ends are included.
    EXPECT_TRUE(ValidCoordinates(-180, -90));
    EXPECT_TRUE(ValidCoordinates(180, 90));
    EXPECT_FALSE(ValidCoordinates(nan, 0));
    EXPECT_FALSE(ValidCoordinates(0, inf));
    EXPECT_FALSE(ValidCoordinates(180.5, 0));
    EXPECT_FALSE(ValidCoordinates(0, -90.5));
}

struct TypeListCase {
    const char* name;
    std::u16string text;
    bool ok;
    std::vector<int> types;
};

void PrintTo(const TypeListCase& c, std::ostream* os) {
    *os << c.name;
}

class TypeList : public ::testing::TestWithParam<TypeListCase> {};

TEST_P(TypeList, IsCommaSeparatedIntegers) {
    const TypeListCase& c = GetParam();
    // Starts as {99}, so a refused list must leave it untouched.
    std::vector<int> types{99};
    EXPECT_EQ(ParseTypeList(c.text.c_str(), &types), c.ok);
    EXPECT_EQ(types, c.ok ? c.types : std::vector<int>{99});
}

// ManyTypes(3) gives "7,7,7".
std::u16string ManyTypes(int count) {
    std::u16string text;
    for (int i = 0; i < count; ++i)
        text += (i ? u",7" : u"7");
    return text;
}

// The empty text is a valid empty list, and blanks around a piece are allowed. An empty piece, a
// trailing comma, letters, a fraction, a value too large for an int, or more than kMaxTypes
// entries each refuse the whole list.
INSTANTIATE_TEST_SUITE_P(
    Table, TypeList,
    ::testing::Values(TypeListCase{"three", u"0,1,3", true, {0, 1, 3}},
                      TypeListCase{"empty", u"", true, {}},
                      TypeListCase{"blanks around", u" 2 , -5 ", true, {2, -5}},
                      TypeListCase{"empty piece", u"1,,2", false, {}},
                      TypeListCase{"trailing comma", u"1,", false, {}},
                      TypeListCase{"letters", u"a", false, {}},
                      TypeListCase{"fraction", u"1.5", false, {}},
                      TypeListCase{"too large", u"99999999999", false, {}},
                      TypeListCase{"as many as allowed", ManyTypes(kMaxTypes), true,
                                   std::vector<int>(kMaxTypes, 7)},
                      TypeListCase{"too many", ManyTypes(kMaxTypes + 1), false, {}}),
    [](const auto& info) { return testsupport::CaseName(info.param.name); });

}  // namespace
