/*
 * Tests the text conversion helpers: WideToAnsi and AnsiToWide, which convert between UTF-16 and
 * UTF-8 into caller buffers; WideToCodePage, which writes into a chosen code page; and
 * DecodeRecorderText, which reads fixed-size byte fields. Each conversion returns a count or a
 * pointer on success and leaves an empty text on failure. Buffers are padded or sized exactly so
 * that a write or read past their end shows up. Parameterized cases print only their names, so
 * logs never dump raw bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TextConvert.h"

namespace {

// Copies exactly count bytes, embedded zeros included, so a comparison sees the whole written
// text.
std::string Bytes(const char* buffer, int count) {
    return std::string(buffer, static_cast<size_t>(count));
}

}  // namespace

struct WideCase {
    const char* name;
    std::u16string text;
    int bufferSize;
    int result;             // bytes written, terminator included
    std::string converted;  // the buffer's text when it succeeded
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const WideCase& c, std::ostream* os) {
    *os << c.name;
}

class WideToAnsiCases : public testing::TestWithParam<WideCase> {};

TEST_P(WideToAnsiCases, ConvertsOrLeavesAnEmptyText) {
    const WideCase& c = GetParam();
    // Eight 'Z' bytes beyond bufferSize reveal any write past the declared size.
    std::vector<char> buffer(static_cast<size_t>(c.bufferSize) + 8, 'Z');
    EXPECT_EQ(WideToAnsi(c.text.c_str(), buffer.data(), c.bufferSize), c.result);
    if (c.result > 0) {
        EXPECT_EQ(Bytes(buffer.data(), c.result - 1), c.converted);
        EXPECT_EQ(buffer[static_cast<size_t>(c.result - 1)], '\0');
    } else {
        EXPECT_EQ(buffer[0], '\0') << "a failed conversion leaves an empty text";
    }
    EXPECT_EQ(buffer[static_cast<size_t>(c.bufferSize)], 'Z') << "nothing past the buffer";
}

// Results count bytes with the terminator: "abc" needs 4, so a 3-byte buffer fails outright rather
// than truncating; a surrogate pair becomes one 4-byte sequence, and a lone surrogate becomes the
// replacement character.
INSTANTIATE_TEST_SUITE_P(
    Texts, WideToAnsiCases,
    testing::Values(WideCase{"empty", u"", 4, 1, ""}, WideCase{"ascii", u"abc", 8, 4, "abc"},
                    WideCase{"exact_fit", u"abc", 4, 4, "abc"},
                    WideCase{"one_byte_short", u"abc", 3, 0, ""},
                    WideCase{"two_byte_letter", u"\u00e9t\u00e9", 6, 6, "\xC3\xA9t\xC3\xA9"},
                    WideCase{"three_byte_letters_short", u"\u4eac", 3, 0, ""},
                    WideCase{"pair_to_four_bytes", u"\U0001F600", 5, 5, "\xF0\x9F\x98\x80"},
                    WideCase{"lone_high_surrogate",
                             u"a\xD83D"
                             u"b",
                             6, 6,
                             "a\xEF\xBF\xBD"
                             "b"},
                    WideCase{"lone_low_surrogate", u"\xDE00", 4, 4, "\xEF\xBF\xBD"}),
    [](const testing::TestParamInfo<WideCase>& info) { return std::string(info.param.name); });

TEST(TextConvert, NullPointersGiveZeroAndTouchNothing) {
    char buffer[8] = "keep";
    char16_t wide[8] = u"keep";
    // A null source or a null buffer returns 0 and leaves the destination untouched;
    // WideToCodePage returns nullptr in the same cases.
    EXPECT_EQ(WideToAnsi(static_cast<const char16_t*>(nullptr), buffer, 8), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(WideToAnsi(u"x", nullptr, 8), 0);
    EXPECT_EQ(AnsiToWide(nullptr, wide, 8), 0);
    EXPECT_EQ(std::u16string(wide), u"keep");
    EXPECT_EQ(AnsiToWide("x", nullptr, 8), 0);
    EXPECT_EQ(WideToCodePage(buffer, nullptr, 8, 936), nullptr);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(WideToCodePage(nullptr, u"x", 8, 936), nullptr);
}

TEST(TextConvert, AnsiToWideCountsCharactersAndReplacesBadBytes) {
    char16_t buffer[8];
    EXPECT_EQ(AnsiToWide("", buffer, 8), 1);
    EXPECT_EQ(buffer[0], 0);
    // AnsiToWide counts UTF-16 units with the terminator: one three-byte character plus "A" is 2
    // units, plus the terminator makes 3.
    EXPECT_EQ(AnsiToWide("\xE4\xBA\xAC"
                         "A",
                         buffer, 3),
              3);
    EXPECT_EQ(std::u16string(buffer), u"\u4eacA");
    EXPECT_EQ(AnsiToWide("abc", buffer, 4), 4);
    // A text one unit too long fails whole and leaves an empty buffer.
    EXPECT_EQ(AnsiToWide("abcd", buffer, 4), 0);
    EXPECT_EQ(buffer[0], 0);
    // An invalid byte becomes the replacement character, which still takes one unit.
    EXPECT_EQ(AnsiToWide("a\xFF"
                         "b",
                         buffer, 8),
              4);
    EXPECT_EQ(std::u16string(buffer), u"a\uFFFDb");
    EXPECT_EQ(AnsiToWide("\xF0\x9F\x98\x80", buffer, 3), 3) << "a pair takes two units";
}

TEST(TextConvert, WideToCodePageUsesTheCodePageAndFailsWhole) {
    char buffer[16];
    ASSERT_EQ(WideToCodePage(buffer, u"\u4eacA", 16, 54936), buffer);
    EXPECT_EQ(std::string(buffer),
              "\xBE\xA9"
              "A");
    ASSERT_EQ(WideToCodePage(buffer, u"\u4eac", 16, 936), buffer);
    EXPECT_EQ(std::string(buffer), "\xBE\xA9");
    ASSERT_EQ(WideToCodePage(buffer, u"\u00e9", 16, 1252), buffer);
    EXPECT_EQ(std::string(buffer), "\xE9");
    // Code page 0 stands for the program's own encoding, which here gives UTF-8 bytes.
    ASSERT_EQ(WideToCodePage(buffer, u"\u00e9", 16, 0), buffer) << "0: the program's own";
    EXPECT_EQ(std::string(buffer), "\xC3\xA9");

    struct Failure {
        const char16_t* text;
        int size;
        int codePage;
    } failures[] = {
        {u"abc", 16, 12345},    // no such code page
        {u"abc", 16, -1},       // no such code page
        {u"\u4eac", 16, 1252},  // no form in the code page
        {u"abc", 3, 1252},      // one byte short
        {u"a\xD83D", 16, 936},  // a lone surrogate
    };
    // Every failure returns nullptr and leaves buffer[0] at zero, even though the buffer was first
    // filled with 'Z'.
    for (const auto& f : failures) {
        std::memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(WideToCodePage(buffer, f.text, f.size, f.codePage), nullptr) << f.codePage;
        EXPECT_EQ(buffer[0], '\0');
    }
    // An empty text fits a 1-byte buffer, which holds just the terminator.
    ASSERT_EQ(WideToCodePage(buffer, u"", 1, 1252), buffer);
    EXPECT_EQ(buffer[0], '\0');
}

struct RecorderCase {
    const char* name;
    std::string bytes;  // the whole field
    QString text;
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const RecorderCase& c, std::ostream* os) {
    *os << c.name;
}

class RecorderTexts : public testing::TestWithParam<RecorderCase> {};

TEST_P(RecorderTexts, DecodeWithinTheField) {
    const RecorderCase& c = GetParam();
    // The field lies in a block of exactly its size, so a read past it is caught by ASan.
    auto field = std::make_unique<char[]>(c.bytes.size());
    std::memcpy(field.get(), c.bytes.data(), c.bytes.size());
    // The charset is used for fields that are not valid UTF-8: the utf8 and gb18030 cases decode
    // to the same text.
    EXPECT_EQ(DecodeRecorderText(field.get(), c.bytes.size(), "GB18030"), c.text);
}

// Reading stops at the first zero byte or at the end of the field, whichever comes first; a
// multibyte character cut off by the end of the field gives a replacement character, and an
// all-zero field gives a null QString.
INSTANTIATE_TEST_SUITE_P(
    Fields, RecorderTexts,
    testing::Values(
        RecorderCase{"utf8",
                     std::string("\xE4\xBA\xAC"
                                 "A12345\0\0",
                                 11),
                     QString::fromUtf8("\u4eacA12345")},
        RecorderCase{"gb18030",
                     std::string("\xBE\xA9"
                                 "A12345\0\0\0\0",
                                 12),
                     QString::fromUtf8("\u4eacA12345")},
        RecorderCase{"neither",
                     std::string("A\x81\x20"
                                 "B\0",
                                 5),
                     QStringLiteral("A\uFFFD B")},
        RecorderCase{"unterminated_utf8", "ABCDEFGH", QStringLiteral("ABCDEFGH")},
        RecorderCase{"unterminated_gb18030", "\xBE\xA9\xBE\xA9", QString::fromUtf8("\u4eac\u4eac")},
        RecorderCase{"cut_in_a_gb18030_pair", "AB\xBE", QStringLiteral("AB\uFFFD")},
        RecorderCase{"stops_at_the_first_nul", std::string("AB\0CD", 5), QStringLiteral("AB")},
        RecorderCase{"empty", std::string("\0\0\0", 3), QString()}),
    [](const testing::TestParamInfo<RecorderCase>& info) { return std::string(info.param.name); });

TEST(TextConvert, RecorderTextWithAnUnknownCharsetKeepsWhatIsReadable) {
    // An unknown charset still decodes the plain letters and replaces the rest; a null field gives
    // an empty result whatever its size.
    EXPECT_EQ(DecodeRecorderText("A\xBE", 2, "NO-SUCH-CHARSET"), QStringLiteral("A\uFFFD"));
    EXPECT_EQ(DecodeRecorderText(nullptr, 4, "GB18030"), QString());
}
