/*
 * Tests the text helpers: splitting into strings or fixed char slots, hex digits to bytes and
 * back, the digit-string check, and strict UTF-8 decoding with re-encoding. Each helper runs on
 * fixed inputs and its output is compared in full.
 */
#include <gtest/gtest.h>

#include "TextUtil.h"

TEST(TextUtil, SplitKeepsEmptyPieces) {
    std::vector<std::string> narrow, tailless;
    // SplitString keeps the empty pieces between and after separators; the NoEmptyTail form drops
    // only the last empty one.
    SplitString("a,,b,", ',', &narrow);
    SplitStringNoEmptyTail("a,,b,", ',', &tailless);
    EXPECT_EQ(narrow, (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(tailless, (std::vector<std::string>{"a", "", "b"}));
}

TEST(TextUtil, SplitToFixedArrayCutsAndStops) {
    char items[3][64] = {};
    // Each slot holds 63 chars and a terminator, so the 70 'x' are cut; only three slots exist, so
    // "d" is never stored.
    SplitToFixedArray(std::string(70, 'x') + "|b|c|d", '|', items, 3);
    EXPECT_EQ(std::string(items[0]).size(), 63u);
    EXPECT_STREQ(items[1], "b");
    EXPECT_STREQ(items[2], "c");
}

TEST(TextUtil, HexDigitsBothCases) {
    EXPECT_EQ(HexDigitValue('a'), 10);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('g'), 0);
    // An odd last digit is ignored, so "0aFf7" gives two bytes.
    EXPECT_EQ(HexTextToBytes("0aFf7"), (std::vector<uint8_t>{0x0A, 0xFF}));
}

TEST(TextUtil, HexToTextCutsToRoom) {
    const uint8_t data[] = {0x01, 0x02, 0x0A, 0x0B, 0xFF, 0x00};
    char out[32];
    HexToText(out, sizeof out, data, 6);
    EXPECT_STREQ(out, "01020A0BFF00");
    char small[8];
    // Eight bytes of room hold three pairs and the terminator; a fourth pair would need nine.
    HexToText(small, sizeof small, data, 6);
    EXPECT_STREQ(small, "01020A");
    EXPECT_EQ(BytesToHexText(data, 3), "01020A");
}

TEST(TextUtil, DigitStrings) {
    // The empty string counts as all digits.
    EXPECT_TRUE(IsDigitString(""));
    EXPECT_TRUE(IsDigitString("20240131"));
    EXPECT_FALSE(IsDigitString("2024-01"));
}

TEST(TextUtil, Utf8SequencesDecodeOnlyWhenValid) {
    const struct {
        std::string bytes;
        size_t length;
        uint32_t codePoint;
    } cases[] = {
        {"A", 1, 0x41},
        {"\xC3\xA9", 2, 0xE9},
        {"\xE4\xB8\xAD", 3, 0x4E2D},
        {"\xF0\x9F\x9A\x97", 4, 0x1F697},
        {"\xC0\xAF", 0, 0},          // overlong
        {"\xED\xA0\x80", 0, 0},      // surrogate
        {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
        {"\xE4\xB8", 0, 0},          // cut short
        {"\x80", 0, 0},              // a continuation byte alone
    };
    for (const auto& c : cases) {
        uint32_t cp = 0;
        // DecodeUtf8 returns the number of bytes used, or 0 for any invalid form; a valid sequence
        // re-encoded by AppendUtf8 gives back the same bytes.
        EXPECT_EQ(DecodeUtf8(c.bytes, 0, &cp), c.length)
            << BytesToHexText(c.bytes.data(), c.bytes.size());
        if (c.length) {
            EXPECT_EQ(cp, c.codePoint);
            std::string again;
            AppendUtf8(&again, cp);
            EXPECT_EQ(again, c.bytes);
        }
    }
    uint32_t cp = 0;
    // An offset at the end of the text decodes nothing.
    EXPECT_EQ(DecodeUtf8("ab", 2, &cp), 0u);
}
