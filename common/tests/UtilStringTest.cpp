/*
 * Tests CUtilString: printf-style formatting with its return value and its refusal of unknown
 * conversions, and cutting and trimming with out-of-range positions. It also covers replacement,
 * bounds checks, comparison, reversal that keeps characters whole, and editing. Unchecked sends
 * its arguments through FormatV so that refused formats can be passed.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "UtilString.h"

namespace {
// Formats without the compiler's format checks, for formats that are meant to be refused.
int Unchecked(CUtilString& s, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int r = s.FormatV(format, args);
    va_end(args);
    return r;
}
}  // namespace

TEST(UtilString, FormatReturnsEstimateAndPrintsWhole) {
    CUtilString s;
    // Format returns an estimate of the room needed, not the printed length: 35 here for four
    // printed characters.
    EXPECT_EQ(s.Format("%d-%s", 7, "ab"), 35);
    EXPECT_EQ(s.str(), "7-ab");
    EXPECT_EQ(s.Format("%lld|%llu", -5000000000ll, 18000000000000000000ull), 65);
    EXPECT_EQ(s.str(), "-5000000000|18000000000000000000");
    // A floating value longer than its estimate still prints whole.
    s.Format("%f", 1e40);
    EXPECT_EQ(s.str().substr(0, 5), "10000");
    EXPECT_GT(s.GetLength(), 32);
    // Width from an argument; a text longer than its precision estimate.
    s.Format("[%*s]", 6, "ab");
    EXPECT_EQ(s.str(), "[    ab]");
    s.Format("%.2s", "abcdef");
    EXPECT_EQ(s.str(), "ab");
}

TEST(UtilString, FormatRejectsUnknownConversions) {
    CUtilString s("keep");
    struct {
        const char* format;
    } rejected[] = {{"%E"}, {"%I64d"}, {"%q"}, {"trailing %"}};
    for (auto& r : rejected) {
        // A refused format returns -1 and leaves the earlier text unchanged.
        EXPECT_EQ(Unchecked(s, r.format, 1, 2), -1) << r.format;
        EXPECT_EQ(s.str(), "keep");
    }
    EXPECT_EQ(Unchecked(s, nullptr), -1);
    EXPECT_EQ(Unchecked(s, "%*d", -3, 1), -1) << "negative width";
}

TEST(UtilString, CuttingAndTrimming) {
    CUtilString s("abc");
    // Positions are clamped, so Right(10) on three chars gives all of them and Mid(-5, 2) starts
    // at 0.
    EXPECT_EQ(s.Right(10).str(), "abc");
    EXPECT_EQ(s.Mid(-5, 2).str(), "ab");
    EXPECT_EQ(s.Left(0).str(), "");
    EXPECT_EQ(s.Mid(3).str(), "");
    CUtilString t("ababx");
    // The whole prefix is removed as often as it repeats, so "ababx" loses "ab" twice.
    t.TrimLeft("ab");
    EXPECT_EQ(t.str(), "x");
    CUtilString u("x.log.log");
    u.TrimRight(".log");
    EXPECT_EQ(u.str(), "x");
    CUtilString v("logxlog");
    v.TrimRight("gol");  // only the whole suffix counts
    EXPECT_EQ(v.str(), "logxlog");
}

TEST(UtilString, ReplaceNeverRematchesItsOwnOutput) {
    CUtilString s("abcabc");
    // Replace returns the count and resumes the scan after the inserted text, so "a" to "aa" makes
    // three replacements and does not loop.
    EXPECT_EQ(s.Replace("abc", "x"), 2);
    EXPECT_EQ(s.str(), "xx");
    CUtilString t("aaa");
    EXPECT_EQ(t.Replace("a", "aa"), 3);
    EXPECT_EQ(t.str(), "aaaaaa");
    CUtilString u("a.b.c");
    u.Replace('.', '/');
    EXPECT_EQ(u.str(), "a/b/c");
}

TEST(UtilString, IndexErrorsAndCompare) {
    CUtilString s("ab");
    EXPECT_THROW(s.GetAt(2), std::out_of_range);
    EXPECT_THROW(s.SetAt(-1, 'x'), std::out_of_range);
    // A null argument compares as empty: "ab" gives 'a', the first difference, and an empty string
    // gives 0.
    EXPECT_EQ(s.Compare(static_cast<const char*>(nullptr)), 'a');
    EXPECT_EQ(CUtilString().Compare(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(s.CompareNoCase("AB"), 0);
    EXPECT_TRUE(s < CUtilString("b"));
    EXPECT_TRUE(s <= CUtilString("ab"));
    EXPECT_TRUE(s == "ab");
}

TEST(UtilString, ReverseKeepsMultiByteCharacters) {
    CUtilString s("a\xC3\xA9z");  // a é z
    // The characters are reversed, but the bytes of a multi-byte character keep their order.
    s.MakeReverse();
    EXPECT_EQ(s.str(),
              "z\xC3\xA9"
              "a");
    CUtilString e;
    e.MakeReverse();
    EXPECT_TRUE(e.IsEmpty());
}

TEST(UtilString, EditOperations) {
    CUtilString s("held");
    // Insert returns the new length.
    EXPECT_EQ(s.Insert(2, "llo wor"), 11);
    EXPECT_EQ(s.str(), "hello world");
    // The count is cut at the end, leaving "hello"; a start past the end changes nothing and still
    // returns the length.
    EXPECT_EQ(s.Delete(5, 100), 5);
    EXPECT_EQ(s.Delete(50, 1), 5);
    EXPECT_EQ(s.Find("l"), 2);
    EXPECT_EQ(s.Find('l', 4), -1);
    EXPECT_EQ(s.ReverseFind('l'), 3);
    EXPECT_EQ(s.FindOneOf("xo"), 4);
    // GetBuffer(8) sets the length to 8, and the bytes past "hello" read as zero, index 7 among
    // them.
    char* buf = s.GetBuffer(8);
    EXPECT_EQ(s.GetLength(), 8);
    EXPECT_EQ(buf[7], '\0');
    EXPECT_EQ((CUtilString("a") + 'b' + "c" + CUtilString("d")).str(), "abcd");
}
