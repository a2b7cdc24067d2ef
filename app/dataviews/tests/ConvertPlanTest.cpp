// The conversion's names, output files and progress.

#include "ConvertPlan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <ostream>
#include <string>

#include "TestSupport.h"

namespace {

using namespace convertplan;

// The start the file's name carries, 12:30:45, as a UTC time.
const QDateTime kFileStart(QDate(2024, 5, 2), QTime(12, 30, 45), Qt::UTC);

struct SourceCase {
    const char* name;
    const char* path;
    int startSeconds;
    const char* expected;
};
void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << c.name;
}

class SourceNames : public testing::TestWithParam<SourceCase> {};

// Only a time of day written as six digits in the last path element is replaced, and only its last
// occurrence; folders keep theirs.
TEST_P(SourceNames, TakeTheStartInTheFileNameOnly) {
    const SourceCase& c = GetParam();
    // The new start is the file's start plus the offset, e.g. 75 s gives 12:32:00.
    EXPECT_EQ(SourceName(QString::fromUtf8(c.path), kFileStart, kFileStart.addSecs(c.startSeconds),
                         c.startSeconds),
              QString::fromUtf8(c.expected));
}

// NotInTheDate shows that the six digits are replaced even inside a longer run of digits;
// BackslashFolders shows that a backslash also separates folders.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceNames,
    testing::Values(
        SourceCase{"StartKept", "/card/2024-05-02/ch1_20240502-123045.avi", 0,
                   "/card/2024-05-02/ch1_20240502-123045.avi"},
        SourceCase{"StartMoved", "/card/2024-05-02/ch1_20240502-123045.avi", 75,
                   "/card/2024-05-02/ch1_20240502-123200.avi"},
        SourceCase{"LastOccurrence", "/c/123045_x_123045.avi", 1, "/c/123045_x_123046.avi"},
        SourceCase{"NotInAFolder", "/c/123045/ch1.avi", 10, "/c/123045/ch1.avi"},
        SourceCase{"NotInTheDate", "/c/20123045.avi", 10, "/c/20123055.avi"},
        SourceCase{"BackslashFolders", "D:\\123045\\ch1.avi", 10, "D:\\123045\\ch1.avi"}),
    [](const testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

struct PlateCase {
    const char* name;
    const char* bytes;  // up to 20
    const char* expected;
};
void PrintTo(const PlateCase& c, std::ostream* os) {
    *os << c.name;
}

class Plates : public testing::TestWithParam<PlateCase> {};

// The plate bytes go into the zeroed text3 field without a terminator, at most its size.
TEST_P(Plates, AreSafeInAFileName) {
    TerminalInfo terminal{};
    // Any room left after the copied bytes stays zero from the value-initialisation.
    std::memcpy(terminal.text3, GetParam().bytes,
                std::min<size_t>(std::strlen(GetParam().bytes), sizeof terminal.text3));
    // Separators and control bytes become '_', and so do the dots of a leading "..", while a dot
    // inside the name stays.
    EXPECT_EQ(PlateText(terminal, "GB18030"), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Plates,
    testing::Values(PlateCase{"Plain", "AB-1234", "AB-1234"},
                    PlateCase{"ParentFolder", "../x", "___x"}, PlateCase{"InnerDot", "a.b", "a.b"},
                    PlateCase{"Separator", "a/b", "a_b"}, PlateCase{"Backslash", "a\\b", "a_b"},
                    PlateCase{"ControlBytes",
                              "a\tb\x01"
                              "c",
                              "a_b_c"},
                    PlateCase{"Gb18030",
                              "\xd4\xc1"
                              "B12345",
                              "\xe7\xb2\xa4"
                              "B12345"},
                    PlateCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<PlateCase>& info) { return std::string(info.param.name); });

struct NameCase {
    Naming naming;
    const char* source;
    const char* plate;
    int channel;
    bool oneChannel;
    const char* name;
};

// From a source, the folder and the last extension are dropped and a name starting with a dot is
// kept whole; in one file holding all channels, the name adds _CH and the channel plus one. From a
// plate, the plate (if any), the time and a two-digit channel plus one are used.
TEST(ConvertPlan, OutputNames) {
    const QDateTime now(QDate(2025, 1, 9), QTime(7, 5, 3));
    const NameCase cases[] = {
        {kNameAfterSource, "/c/d.e/ch1_0101.avi", "", 0, false, "ch1_0101"},
        {kNameAfterSource, "C:\\rec\\ch2.x.264", "", 0, false, "ch2.x"},
        {kNameAfterSource, "/c/.hidden", "", 0, false, ".hidden"},
        {kNameAfterSource, "noext", "", 0, false, "noext"},
        // The channels of one file that holds them all each name their own channel.
        {kNameAfterSource, "/card/20250109_0F.264", "", 0, true, "20250109_0F_CH1"},
        {kNameAfterSource, "/card/20250109_0F.264", "", 1, true, "20250109_0F_CH2"},
        {kNameAfterSource, "/card/20250109_0F.264", "", 3, true, "20250109_0F_CH4"},
        {kNameAfterSource, "/card/20250109_0F.264", "", 11, true, "20250109_0F_CH12"},
        {kNameAfterPlate, "/c/a.avi", "AB-1", 2, true, "AB-1_20250109_070503_03"},
        {kNameAfterPlate, "/c/a.avi", "", 11, false, "20250109_070503_12"},
    };
    // Each failure names the source and channel of its case.
    for (const NameCase& c : cases) {
        EXPECT_EQ(OutputName(c.naming, c.source, c.plate, now, c.channel, c.oneChannel), c.name)
            << c.source << " channel " << c.channel;
    }
}

// "-partial" goes before the last extension of the file name only; a dot in a folder or a leading
// dot does not count as one.
TEST(ConvertPlan, PartialNames) {
    EXPECT_EQ(PartialPath("/out/ch1_CH1.avi"), "/out/ch1_CH1-partial.avi");
    EXPECT_EQ(PartialPath("/out.d/noext"), "/out.d/noext-partial");
    EXPECT_EQ(PartialPath("/out/.hidden"), "/out/.hidden-partial");
    EXPECT_EQ(PartialPath("/out/a.b.avi"), "/out/a.b-partial.avi");
}

// The folder from TempDir ends with a separator, as folder + "a.avi" relies on.
TEST(ConvertPlan, OutputFilesAreNewUnderAFreeName) {
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    QString path;
    // With a umask of 002 the new file's mode becomes 0666 without the others' write bit, 0664.
    const mode_t mask = umask(002);
    ASSERT_EQ(CreateOutputFile(folder, "a", ".avi", &path), kCreated);
    umask(mask);
    // The file made is the one written, under its partial name, with the umask's permissions.
    EXPECT_EQ(path, folder + "a.avi");
    // Only the partial file is made; the final name is reported but not yet present.
    EXPECT_FALSE(QFileInfo::exists(path));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(folder + "a-partial.avi").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    QFile taken(folder + "a_1.avi");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("keep");
    taken.close();
    // a.avi is absent but its partial file exists, and a_1.avi is taken, so the next free name is
    // a_2.avi; a name counts as taken if either form exists.
    ASSERT_EQ(CreateOutputFile(folder, "a", ".avi", &path), kCreated);
    EXPECT_EQ(path, folder + "a_2.avi");
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), "keep");
    // A 300-character name is rejected as too long.
    EXPECT_EQ(CreateOutputFile(folder, QString(300, 'n'), ".avi", &path), kPathTooLong);
    // A folder that does not exist cannot hold the file.
    EXPECT_EQ(CreateOutputFile(folder + "missing/", "a", ".avi", &path), kCannotCreate);
}

// A whole file goes under its name, never over another file; what cannot go keeps its
// partial name.
TEST(ConvertPlan, WholeFilesArePutInPlace) {
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    QString path;
    ASSERT_EQ(CreateOutputFile(folder, "a", ".avi", &path), kCreated);
    QString why;
    // The partial file is renamed to its final name.
    EXPECT_TRUE(PutInPlace(PartialPath(path), path, &why)) << why.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(PartialPath(path)));
    ASSERT_EQ(CreateOutputFile(folder, "b", ".avi", &path), kCreated);
    QFile taken(path);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("keep");
    taken.close();
    // The final name is now taken, so the move fails, the reason starts with that path, and both
    // the partial file and the existing file stay as they are.
    EXPECT_FALSE(PutInPlace(PartialPath(path), path, &why));
    EXPECT_TRUE(why.startsWith(path)) << why.toStdString();
    EXPECT_TRUE(QFileInfo::exists(PartialPath(path)));
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), "keep");
}

struct ProgressCase {
    const char* name;
    int64_t doneMs;
    int start;
    int end;
    int percent;
};
void PrintTo(const ProgressCase& c, std::ostream* os) {
    *os << c.name;
}

class Progress : public testing::TestWithParam<ProgressCase> {};

// The percent is the milliseconds done past start × 1000, over the span, clamped to 0..100: 15000
// ms in 10..20 s gives 50.
TEST_P(Progress, StaysWithinTheSpan) {
    const ProgressCase& c = GetParam();
    EXPECT_EQ(ProgressPercent(c.doneMs, c.start, c.end), c.percent);
}

// With a zero span it is 0 before the point and 100 once reached; 71,999,000 ms of 72,000 s is
// 99.998 and truncates to 99.
INSTANTIATE_TEST_SUITE_P(Cases, Progress,
                         testing::Values(ProgressCase{"Half", 15000, 10, 20, 50},
                                         ProgressCase{"BeforeTheSpan", 2000, 10, 20, 0},
                                         ProgressCase{"AfterTheSpan", 99000, 10, 20, 100},
                                         ProgressCase{"ZeroSpanBefore", 9000, 10, 10, 0},
                                         ProgressCase{"ZeroSpanReached", 10000, 10, 10, 100},
                                         ProgressCase{"TwentyHours", 71999000, 0, 72000, 99},
                                         ProgressCase{"NegativeValue", -5, 0, 10, 0}),
                         [](const testing::TestParamInfo<ProgressCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
