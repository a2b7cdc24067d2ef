// The recorders' names: what is taken from which character, and nothing read past the end.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "MdvFileName.h"
#include "TestSupport.h"

namespace {

// One path and what each name function must give for it: acceptance by IsMdvRecordingName, the
// mask and the rate (or -1 where that function must fail), the event flag, and the year (or -1
// where no time may be read).
struct NameCase {
    const char* path;
    bool accepted;  // by the name test
    int mask;       // -1: none
    int rate;       // -1: none
    bool event;
    int year;  // -1: no time
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.path;
}

// Each field is read on its own. A bad mask digit fails only the mask, and an 'x' in the rate
// fails only the rate. A wrong extension, a prefix other than R or a path without a separator
// fails acceptance while the fields still parse. Rates 45 and 99 both come back as 30, and paths
// cut short must fail without reading past their end.
const NameCase kCases[] = {
    {"/rec/R20240315-103000N0025-0F.264", true, 0x0F, 25, false, 2024},
    {"C:\\rec\\R20240315-103000E0045-A1.264", true, 0xA1, 30, true, 2024},
    {"/rec/R20240315-103000N0000-ff.264", true, 0xFF, 0, false, 2024},
    {"/rec/R20240315-103000N0012-0f.264", true, 0x0F, 12, false, 2024},
    {"/a/b\\R19991231-235959N0099-01.264", true, 0x01, 30, false, 1999},
    {"/rec/R20240315-103000N0025-0G.264", true, -1, 25, false, 2024},
    {"/rec/R20240315-103000N00x5-0F.264", true, 0x0F, -1, false, 2024},
    {"/rec/R20240315-10.264", true, -1, -1, false, -1},
    {"/rec/R2024031-5103000N0025-0F.264", false, 0x0F, 25, false, -1},
    {"/rec/R20240315-103000N0025-0F.mdv", false, 0x0F, 25, false, 2024},
    {"/rec/X20240315-103000N0025-0F.264", false, 0x0F, 25, false, 2024},
    {"R20240315-103000N0025-0F.264", false, 0x0F, 25, false, 2024},
    {"/rec/R20240315-.264", true, -1, -1, false, -1},
    {"/rec/R2024031", false, -1, -1, false, -1},
    {"/rec/R", false, -1, -1, false, -1},
    {"/rec/", false, -1, -1, false, -1},
    {"", false, -1, -1, false, -1},
};

class RecorderName : public ::testing::TestWithParam<NameCase> {};

TEST_P(RecorderName, GivesItsFields) {
    const NameCase& c = GetParam();
    // The name sits at the very end of its own allocation, so a read past it is caught.
    const size_t size = std::strlen(c.path) + 1;
    auto copy = std::make_unique<char[]>(size);
    std::memcpy(copy.get(), c.path, size);
    const char* path = copy.get();

    EXPECT_EQ(IsMdvRecordingName(path), c.accepted);
    uint32_t mask = 0;
    // Each function returns its success as a bool; the out value is compared only when success is
    // expected.
    EXPECT_EQ(MdvNameChannelMask(path, &mask), c.mask >= 0);
    if (c.mask >= 0) {
        EXPECT_EQ(mask, static_cast<uint32_t>(c.mask));
    }
    int rate = -1;
    EXPECT_EQ(MdvNameFrameRate(path, &rate), c.rate >= 0);
    if (c.rate >= 0) {
        EXPECT_EQ(rate, c.rate);
    }
    EXPECT_EQ(MdvNameIsEvent(path), c.event);
    SYSTEMTIME t{};
    EXPECT_EQ(MdvNameTime(path, &t), c.year >= 0);
    if (c.year >= 0) {
        EXPECT_EQ(t.wYear, c.year);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, RecorderName, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                             // Paths differ in their separators: the case number keeps
                             // every name apart.
                             return std::to_string(info.index) + "_" +
                                    testsupport::CaseName(info.param.path);
                         });

// 20231107-081542 must give 2023, 11, 7, 8, 15 and 42, with leading zeros dropped. MdvNamePart
// returns what follows the last '/' or '\', and null when the path has no separator.
TEST(RecorderName, TimeFieldsComeFromTheirCharacters) {
    SYSTEMTIME t{};
    ASSERT_TRUE(MdvNameTime("/x/R20231107-081542N0025-03.264", &t));
    EXPECT_EQ(t.wYear, 2023);
    EXPECT_EQ(t.wMonth, 11);
    EXPECT_EQ(t.wDay, 7);
    EXPECT_EQ(t.wHour, 8);
    EXPECT_EQ(t.wMinute, 15);
    EXPECT_EQ(t.wSecond, 42);
    EXPECT_STREQ(MdvNamePart("/x/y\\R1.264"), "R1.264");
    EXPECT_EQ(MdvNamePart("R1.264"), nullptr);
}

}  // namespace
