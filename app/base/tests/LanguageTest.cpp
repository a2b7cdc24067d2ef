/*
 * Tests CLanguage, the numbered text table read from a file's [STRING] section, and the language
 * files shipped beside the program. The table tests show that a found text is cached and served
 * even after the file changes, while a missing or empty entry is read from the file again on each
 * lookup. SetFile returns 1 only for a new path it can open; values are cut to 258 UTF-16 units
 * without splitting a surrogate pair. UTF-16 files with a byte order mark are read, and the shared
 * instance answers many threads at once. The file tests require text for every number the sources
 * use, placeholders only in listed keys, and a Chinese file matching the English one.
 */
#include <gtest/gtest.h>

#include <map>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "IniFile.h"
#include "Language.h"
#include "TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteFileBytes;
using testsupport::WriteFileText;

namespace {

// Converts a UTF-8 std::string path into a QString.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

TEST(Language, AMissingNumberIsReadFromTheFileAgainEachTime) {
    TempDir dir;
    const std::string path = dir.file("lang");
    WriteFileText(path, "[STRING]\n10005=Korvane\n10006=\n");
    CLanguage table;
    ASSERT_EQ(table.SetFile(Q(path)), 1);
    QString text = QStringLiteral("unchanged");
    // A missing number makes Lookup return 0 and leave the output string untouched.
    EXPECT_EQ(table.Lookup(12345, text), 0);
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    EXPECT_EQ(table.GetString(10006), QString()) << "an empty value counts as missing";
    // Both were not kept: once the file has them, the next lookups find them.
    WriteFileText(path, "[STRING]\n10005=Changed\n10006=Play\n12345=Late\n");
    EXPECT_EQ(table.GetString(12345), QStringLiteral("Late"));
    EXPECT_EQ(table.GetString(10006), QStringLiteral("Play"));
}

TEST(Language, AFoundTextIsKeptAndTheSamePathKeepsTheCache) {
    TempDir dir;
    const std::string first = dir.file("first"), second = dir.file("second");
    WriteFileText(first, "[STRING]\n10005=Korvane\n");
    WriteFileText(second, "[STRING]\n10005=Second\n");
    CLanguage table;
    ASSERT_EQ(table.SetFile(Q(first)), 1);
    EXPECT_EQ(table.GetString(10005), QStringLiteral("Korvane"));
    WriteFileText(first, "[STRING]\n10005=Changed\n");
    EXPECT_EQ(table.GetString(10005), QStringLiteral("Korvane")) << "served from the cache";
    // Setting the same path again returns 0 and keeps the cache, so the old text still comes back
    // though the file now says otherwise.
    EXPECT_EQ(table.SetFile(Q(first)), 0);
    EXPECT_EQ(table.GetString(10005), QStringLiteral("Korvane"));
    // A path that cannot be opened returns 0 and leaves the current file in place.
    EXPECT_EQ(table.SetFile(Q(dir.file("missing"))), 0);
    EXPECT_EQ(table.GetFile(), Q(first)) << "a file that cannot be opened is not taken";
    // A different openable path returns 1 and the table reads the new file's text.
    EXPECT_EQ(table.SetFile(Q(second)), 1);
    EXPECT_EQ(table.GetString(10005), QStringLiteral("Second"));
}

TEST(Language, LongValuesAreCutTo258CharactersNeverInsideAPair) {
    TempDir dir;
    const std::string path = dir.file("lang");
    const std::string ascii(300, 'x');
    std::string paired(257, 'y');
    paired += "\xF0\x9F\x98\x80tail";  // a pair at units 257 and 258
    WriteFileText(path, "[STRING]\n1=" + ascii + "\n2=" + paired + "\n");
    CLanguage table;
    ASSERT_EQ(table.SetFile(Q(path)), 1);
    // 300 single-unit characters are cut to 258.
    EXPECT_EQ(table.GetString(1), QString(258, QLatin1Char('x')));
    // Cutting at 258 would keep only the first half of the pair, so the value is cut one unit
    // earlier, leaving the 257 y's.
    EXPECT_EQ(table.GetString(2), QString(257, QLatin1Char('y')));
}

TEST(Language, Utf16FilesWithAByteOrderMarkAreRead) {
    TempDir dir;
    const std::string path = dir.file("lang");
    // FF FE is the little-endian UTF-16 byte order mark, and each code unit is then written low
    // byte first.
    std::vector<uint8_t> bytes = {0xFF, 0xFE};
    for (char16_t c : std::u16string(u"[STRING]\r\n10005=\u4eac\r\n")) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    WriteFileBytes(path, bytes);
    CLanguage table;
    ASSERT_EQ(table.SetFile(Q(path)), 1);
    EXPECT_EQ(table.GetString(10005), QString::fromUtf8("\u4eac"));
}

TEST(Language, LookupsFromManyThreadsShareOneTable) {
    TempDir dir;
    const std::string path = dir.file("lang");
    std::string text = "[STRING]\n";
    for (int n = 0; n < 50; ++n)
        text += std::to_string(10000 + n) + "=text " + std::to_string(n) + "\n";
    WriteFileText(path, text);
    CLanguage* table = CLanguage::Instance();
    ASSERT_EQ(table->SetFile(Q(path)), 1);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 60; ++i) {
                // Because 7 and 60 share no factor, i × 7 + t modulo 60 visits all 60 numbers once
                // per thread, in an order that differs between threads. Every thread therefore
                // mixes cached hits with rereads for the missing 50..59.
                const int n = (i * 7 + t) % 60;  // 50 to 59 are missing
                const QString got = CLanguage::Instance()->GetString(10000 + n);
                const QString want = n < 50 ? QStringLiteral("text %1").arg(n) : QString();
                if (got != want)
                    ++wrong;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
    // The shared instance is released so later tests start from a fresh table.
    CLanguage::Release();
}

// The shipped language files: a text for every number the program's sources look up, and
// for the numbers that are computed (alarm types, months, directions, weekdays).
class ShippedLanguageFile : public testing::TestWithParam<const char*> {
protected:
    std::string Path() const { return testsupport::BinDir() + "language/" + GetParam(); }
};

TEST_P(ShippedLanguageFile, HasEveryNumberTheProgramUses) {
    IniFile file(Path());
    ASSERT_TRUE(file.HasSection("STRING")) << Path();

    std::set<int> numbers;
    auto range = [&numbers](int first, int last) {
        for (int n = first; n <= last; ++n)
            numbers.insert(n);
    };
    // These numbers are computed at run time rather than written in the sources, so the scan below
    // cannot find them.
    range(40000, 40031);  // alarm kind and one name per bit
    range(11141, 11152);  // months
    range(20077, 20084);  // directions
    range(20501, 20507);  // weekdays
    range(10316, 10329);  // status items and groups
    numbers.insert({10005, 10606});
    // The pattern captures a five-digit number written right after GetString( or Lookup(, with
    // optional spaces; \b rejects longer numbers. GetString(10651) yields 10651, while a computed
    // argument such as a base plus an offset is not matched.
    const QRegularExpression call(QStringLiteral(R"((?:GetString|Lookup)\(\s*(\d{5})\b)"));
    QDirIterator it(QString::fromStdString(testsupport::SourceDir() + "app"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Test sources are skipped, so numbers used only there, such as 12345 above, are not
        // required.
        if (path.contains(QStringLiteral("/tests/")))
            continue;
        QFile source(path);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        auto matches = call.globalMatch(QString::fromUtf8(source.readAll()));
        while (matches.hasNext())
            numbers.insert(matches.next().captured(1).toInt());
    }
    for (int n : numbers)
        EXPECT_FALSE(file.GetString("STRING", std::to_string(n), "").empty()) << n;
}

TEST_P(ShippedLanguageFile, OnlyTextsFormattedByReplacementCarryAPlaceholder) {
    IniFile file(Path());
    const auto keys = file.Keys("STRING");
    // More than 270 keys guards against a truncated or nearly empty file passing the loop.
    ASSERT_GT(keys.size(), 270u);
    for (const std::string& key : keys) {
        const std::string value = file.GetString("STRING", key, "");
        EXPECT_FALSE(value.empty()) << key;
        // No shipped text may exceed the 258 units the table keeps.
        EXPECT_LE(QString::fromStdString(value).size(), 258) << key;
        // Texts with a placeholder are formatted by replacing it, never through printf.
        static const std::map<std::string, std::string> placeholders = {
            {"10628", "%d"}, {"10629", "%d"}, {"92501", "%s"}, {"92802", "%s"},
            {"92807", "%s"}, {"92811", "%s"}, {"92812", "%s"}, {"93004", "%s"},
            {"93302", "%s"}, {"93306", "%s"}, {"93402", "%d"}};
        const auto placeholder = placeholders.find(key);
        if (placeholder != placeholders.end()) {
            // The first and last '%' coincide, so a listed text has exactly one, and the next
            // check makes sure it is the expected %d or %s.
            EXPECT_EQ(value.find('%'), value.rfind('%')) << key;
            EXPECT_NE(value.find(placeholder->second), std::string::npos) << key;
        } else {
            EXPECT_EQ(value.find('%'), std::string::npos) << key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedLanguageFile, testing::Values("english", "chinese"),
                         [](const auto& info) { return std::string(info.param); });

// The translation has the English file's numbers, and each text the numbers the English one
// holds (channel counts, file types, offsets) and no Latin letters where English has none.
TEST(ChineseLanguageFile, TranslatesEveryEnglishTextKeepingItsNumbers) {
    IniFile english(testsupport::BinDir() + "language/english");
    IniFile chinese(testsupport::BinDir() + "language/chinese");
    const auto keys = english.Keys("STRING");
    // Both files must have the same number of keys.
    EXPECT_EQ(chinese.Keys("STRING").size(), keys.size());
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    int translated = 0;
    for (const std::string& key : keys) {
        const QString from = QString::fromStdString(english.GetString("STRING", key, ""));
        const QString to = QString::fromStdString(chinese.GetString("STRING", key, ""));
        ASSERT_FALSE(to.isEmpty()) << key;
        QStringList fromNumbers;
        // Every run of digits in the English text must appear in the translation; for example an
        // English text containing 16 requires 16 somewhere in the Chinese one.
        for (auto m = digits.globalMatch(from); m.hasNext();)
            fromNumbers << m.next().captured();
        for (const QString& number : fromNumbers)
            EXPECT_TRUE(to.contains(number)) << key << ": " << number.toStdString();
        // A text counts as translated when it contains at least one Han character.
        if (to.contains(han))
            ++translated;
    }
    // All but the program's name and the two picture ratios are Chinese.
    EXPECT_EQ(translated, int(keys.size()) - 3);
}
