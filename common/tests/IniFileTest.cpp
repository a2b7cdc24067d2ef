/*
 * Checks IniFile against small files written into a temporary folder. It covers how values are
 * read: case-blind section and key names, trimming, quote removal, defaults and integer parsing.
 * It also covers lookups across every section, edits that keep the untouched lines and line ends,
 * creation of a missing file, UTF-16 files that stay UTF-16, and refusal of line breaks in
 * anything written. Instance methods work on one loaded file and need Save to write it back, while
 * the static ReadInt, ReadString and WriteString take the path and read or write in one call.
 */
#include <gtest/gtest.h>

#include "IniFile.h"
#include "TestSupport.h"

using testsupport::ReadFileBytes;
using testsupport::ReadFileText;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using testsupport::WriteFileText;

TEST(IniFile, ReadingSemantics) {
    TempDir dir;
    std::string path = dir.file("a.ini");
    // CRLF line ends, blanks around the key and a blank after the value test the trimming; the
    // backslash before that blank stays part of the value.
    WriteFileText(path,
                  "; leading comment\r\n"
                  "[Player]\r\n"
                  "  Path = C:\\rec\\day\\ \r\n"
                  "Quoted=\"  spaced  \"\r\n"
                  "Semi=a;b ; c\r\n"
                  "Empty=\r\n"
                  "Num=42abc\r\n"
                  "Neg=-7\r\n"
                  "Word=abc\r\n"
                  "[other]\r\n"
                  "Path=x\r\n");
    IniFile ini(path);
    struct Case {
        const char *section, *key, *value;
    } strings[] = {
        {"player", "PATH", "C:\\rec\\day\\"},  // backslashes kept, blanks trimmed
        {"PLAYER", "quoted", "  spaced  "},    // one pair of quotes removed
        {"Player", "Semi", "a;b ; c"},         // ';' inside a value is part of it
        {"Player", "Empty", ""},
        {"Player", "Missing", "dflt"},
        {"Nowhere", "Path", "dflt"},
        {"other", "path", "x"},
    };
    // Every lookup passes "dflt", so a missing key and a missing section both show up.
    // "player"/"PATH" finds "Path" under [Player], and "other"/"path" gives "x", so equal keys in
    // two sections stay apart.
    for (const auto& c : strings)
        EXPECT_EQ(ini.GetString(c.section, c.key, "dflt"), c.value) << c.section << "/" << c.key;
    struct IntCase {
        const char* key;
        int value;
    } ints[] = {{"Num", 42}, {"Neg", -7}, {"Word", 0}, {"Empty", 0}, {"Missing", 9}};
    for (const auto& c : ints)
        EXPECT_EQ(ini.GetInt("player", c.key, 9), c.value) << c.key;
    // A key whose value is empty still counts as present.
    EXPECT_TRUE(ini.HasKey("player", "empty"));
    EXPECT_FALSE(ini.HasKey("player", "missing"));
}

TEST(IniFile, AKeyInAnySectionOrBeforeTheFirst) {
    TempDir dir;
    std::string path = dir.file("any.ini");
    // Top lies above any section header and "; Late=0" is a comment line, so the first real Late
    // is the one under [A].
    WriteFileText(path, "Top = \"1\" \r\n; Late=0\r\n[A]\r\nlate=2\r\n[B]\r\nLate=3\r\nTop=4\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.GetStringInAnySection("top", "d"), "1");   // before any section, unquoted
    EXPECT_EQ(ini.GetStringInAnySection("LATE", "d"), "2");  // the first, not a comment
    EXPECT_EQ(ini.GetStringInAnySection("none", "d"), "d");
    // An empty section name does not reach the lines above the first header.
    EXPECT_EQ(ini.GetString("", "Top", "d"), "d");  // the named lookups stay as they were
}

TEST(IniFile, WritingKeepsOtherLinesAndLineEnds) {
    TempDir dir;
    std::string path = dir.file("b.ini");
    WriteFileText(path, "; keep me\n[A]\nx=1\n; inside\ny=2\n[B]\nz=3\n");
    // WriteString writes at once. The existing key keeps its spelling "x" in the file though "X"
    // was passed, a new key goes after y=2 at the end of [A] and before [B], and the unknown
    // section C is appended at the end, all with the file's \n ends.
    ASSERT_TRUE(IniFile::WriteString(path, "a", "X", "10"));
    ASSERT_TRUE(IniFile::WriteString(path, "a", "new", "n"));
    ASSERT_TRUE(IniFile::WriteString(path, "C", "k", "v"));
    EXPECT_EQ(ReadFileText(path),
              "; keep me\n[A]\nx=10\n; inside\ny=2\nnew=n\n[B]\nz=3\n[C]\nk=v\n");
    IniFile ini(path);
    // "Y" matches "y" regardless of case; the second delete finds nothing and returns false, and
    // DeleteSection takes the header together with its keys.
    EXPECT_TRUE(ini.DeleteKey("A", "Y"));
    EXPECT_FALSE(ini.DeleteKey("A", "Y"));
    EXPECT_TRUE(ini.DeleteSection("b"));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadFileText(path), "; keep me\n[A]\nx=10\n; inside\nnew=n\n[C]\nk=v\n");
}

TEST(IniFile, MissingFileReadsDefaultsAndIsCreatedOnWrite) {
    TempDir dir;
    std::string path = dir.file("none.ini");
    // With no file, ReadInt returns the default; WriteString then creates the file, and a
    // lowercase read finds the written key.
    EXPECT_EQ(IniFile::ReadInt(path, "LOG", "LEVEL", 2), 2);
    ASSERT_TRUE(IniFile::WriteString(path, "LOG", "LEVEL", "3"));
    EXPECT_EQ(IniFile::ReadInt(path, "log", "level", 2), 3);
}

TEST(IniFile, Utf16FilesAreReadAndWrittenBackAsUtf16) {
    TempDir dir;
    std::string path = dir.file("w.ini");
    std::string text =
        "[S]\r\nName=Gr\xC3\xBC\xC3\x9F"
        "e\r\n";
    // UTF-16LE with a byte-order mark.
    std::vector<uint8_t> raw = {0xFF, 0xFE};
    std::u16string u = u"[S]\r\nName=Grüße\r\n";
    // Each UTF-16 unit goes out low byte first, giving little-endian order after the FF FE mark.
    for (char16_t c : u) {
        raw.push_back(static_cast<uint8_t>(c));
        raw.push_back(static_cast<uint8_t>(c >> 8));
    }
    WriteFileBytes(path, raw);
    IniFile ini(path);
    // A UTF-16 file's value comes back as UTF-8.
    EXPECT_EQ(ini.GetString("s", "name", ""),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    ini.SetString("S", "Other", "\xC3\xA9");
    ASSERT_TRUE(ini.Save());
    auto back = ReadFileBytes(path);
    ASSERT_GE(back.size(), 2u);
    // Saving keeps the FF FE mark, and a fresh IniFile reads both the new value and the old one
    // back.
    EXPECT_EQ(back[0], 0xFF);
    EXPECT_EQ(back[1], 0xFE);
    IniFile again(path);
    EXPECT_EQ(again.GetString("S", "Other", ""), "\xC3\xA9");
    EXPECT_EQ(again.GetString("S", "Name", ""),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
}

TEST(IniFile, LineBreaksAreRefusedSoNoExtraKeyCanBeWritten) {
    TempDir dir;
    std::string path = dir.file("a.ini");
    WriteFileText(path, "[CONFIG]\r\nPATH=/old\r\n");
    struct Case {
        const char *section, *key, *value;
    } cases[] = {
        {"CONFIG", "PATH", "/rec\nMulti=1"},
        {"CONFIG", "PATH", "/rec\r[LANGUAGE]"},
        {"CONFIG\n[X]", "PATH", "/rec"},
        {"CONFIG", "PATH\nMulti", "1"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh IniFile on the unchanged file. SetString and the static
        // WriteString must both refuse a CR or LF in section, key or value, since "Multi=1" or
        // "[LANGUAGE]" would otherwise land on a line of its own.
        IniFile ini(path);
        EXPECT_FALSE(ini.SetString(c.section, c.key, c.value)) << c.value;
        EXPECT_FALSE(IniFile::WriteString(path, c.section, c.key, c.value)) << c.value;
    }
    // After all the refusals the file is byte-for-byte unchanged, and the clean write below still
    // succeeds.
    EXPECT_EQ(ReadFileText(path), "[CONFIG]\r\nPATH=/old\r\n");
    EXPECT_TRUE(IniFile::WriteString(path, "CONFIG", "PATH", "/new"));
    EXPECT_EQ(IniFile::ReadString(path, "CONFIG", "PATH", ""), "/new");
}
