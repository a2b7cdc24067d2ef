// Item texts, file and folder names.
#include <gtest/gtest.h>

#include "DiskwalkText.h"
#include "RunProgram.h"
#include "TestSupport.h"

namespace {

TEST(DiskwalkText, ItemTextsCarryNamesTimesAndWords) {
    // 1714637742 is 942 s after the unit's 1714636800 (08:00:00 UTC), which gives 08:15:42. The
    // digits after the time follow w2 >> 9: 3u << 9 | 1 gives 0003 and 12u << 9 gives 0012. The
    // bracket shows w2 in hex (0x601), 51, w4, w5 and 0xBEEF.
    RecordItem_t r{10000, 0, 3u << 9 | 1, 2, 1714637742, 1714637744, 0xBEEF, 51};
    EXPECT_EQ(
        "T081542000300.asf    08:15:42~08:15:44    (00000601 51 1714637742 1714637744 0000BEEF)",
        RecordText(r));
    r.w2 = 12u << 9;
    EXPECT_EQ("T081542001200", AsfFileStem(r));
    // Seconds after 2038 are unsigned: 2040-01-15 12:00:00.
    r.w4 = 2210241600u;
    r.w5 = 2210241602u;
    EXPECT_EQ(
        "T120000001200.asf    12:00:00~12:00:02    (00001800 51 2210241600 2210241602 0000BEEF)",
        RecordText(r));
    // Subtracting 12 h from 12:00:00 gives midnight, which still names the same day.
    EXPECT_EQ("2040-01-15", DayText(2210241600u - 12 * 3600));
    EXPECT_EQ("block10000 (2024-05-02 08:00:00)", UnitText(UnitItem_t{10000, 1714636800}));
    // The unit number is padded to at least four digits: 7 becomes 0007, while 10000 keeps all
    // five.
    EXPECT_EQ("block0007 (1970-01-01 00:00:00)", UnitText(UnitItem_t{7, 0}));
}

// The text must begin with a complete YYYY-MM-DD with two-digit fields and a valid month and day.
// Anything after the tenth character is ignored, as "2040-01-15 extra" shows.
TEST(DiskwalkText, DayTextsAreParsedWithTheirLengthChecked) {
    struct Case {
        std::string text;
        bool ok;
    };
    for (const Case& c :
         {Case{"2024-05-02", true}, Case{"2040-01-15 extra", true}, Case{"2024-05-0", false},
          Case{"2024-5-02", false}, Case{"", false}, Case{"block10000", false},
          Case{"20x4-05-02", false}, Case{"2024-13-02", false}, Case{"2024-05-00", false},
          Case{"T081542000300.asf", false}}) {
        int y = 0, m = 0, d = 0;
        EXPECT_EQ(c.ok, ParseDayText(c.text, &y, &m, &d)) << c.text;
    }
}

// Separators, control characters and DEL become '_'. A name that is only "." or "..", or is empty,
// becomes "Unnamed". Dots inside a longer name stay. Names are cut to 64 bytes without splitting a
// UTF-8 letter: 63 'b's plus a two-byte letter would take 65 bytes, so the cut falls at 63.
TEST(DiskwalkText, RecordedNamesBecomeOneFolderInsideTheWorkingFolder) {
    struct Case {
        std::string name;
        std::string folder;
    };
    std::string longName(100, 'a');
    std::string utf8 = std::string(63, 'b') + "\xC3\xA9" + "x";  // a two-byte letter at 63
    for (const Case& c : {Case{"Bus 12", "Bus 12"}, Case{"../../etc", ".._.._etc"},
                          Case{"..", "Unnamed"}, Case{".", "Unnamed"}, Case{"", "Unnamed"},
                          Case{"a/b\\c", "a_b_c"}, Case{"tab\there\x7f", "tab_here_"},
                          Case{longName, std::string(64, 'a')}, Case{utf8, std::string(63, 'b')},
                          Case{"\xE4\xBA\xAC"
                               "A",
                               "\xE4\xBA\xAC"
                               "A"}}) {
        // The room passed includes the NUL, so reading stops at the NUL.
        EXPECT_EQ(c.folder, SafeFolderName(c.name.c_str(), c.name.size() + 1)) << c.name;
    }
    char noEnd[4] = {'a', 'b', 'c', 'd'};  // without its NUL: only its room is read
    EXPECT_EQ("abcd", SafeFolderName(noEnd, sizeof noEnd));
}

}  // namespace

namespace {

// Each run is a separate process. --help exits 0, while an unknown option or a second image exits
// 2.
TEST(DiskwalkProgram, AnswersHelpAndRefusesUnknownArguments) {
    std::string program = testsupport::BinDir() + "diskwalk";
    testsupport::ProgramResult r;
    ASSERT_TRUE(testsupport::RunProgram({program, "--help"}, &r));
    EXPECT_EQ(0, r.exitCode);
    // A position of 0 means the usage line opens the output.
    EXPECT_EQ(0u, r.out.find("usage: diskwalk [IMAGE]"));
    ASSERT_TRUE(testsupport::RunProgram({program, "--format-everything"}, &r));
    EXPECT_EQ(2, r.exitCode);
    ASSERT_TRUE(testsupport::RunProgram({program, "a.img", "b.img"}, &r));
    EXPECT_EQ(2, r.exitCode);
}

}  // namespace
