// The conversion's names, output files and progress.

#include "ConvertPlan.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cstring>
#include <ostream>
#include <string>

#include "TestSupport.h"

namespace {

using namespace convertplan;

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

TEST_P(SourceNames, TakeTheStartInTheFileNameOnly) {
    const SourceCase& c = GetParam();
    EXPECT_EQ(SourceName(QString::fromUtf8(c.path), kFileStart, kFileStart.addSecs(c.startSeconds),
                         c.startSeconds),
              QString::fromUtf8(c.expected));
}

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

TEST_P(Plates, AreSafeInAFileName) {
    TerminalInfo terminal{};
    std::memcpy(terminal.text3, GetParam().bytes,
                std::min<size_t>(std::strlen(GetParam().bytes), sizeof terminal.text3));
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

TEST(ConvertPlan, OutputNames) {
    const QDateTime now(QDate(2025, 1, 9), QTime(7, 5, 3));
    EXPECT_EQ(OutputName(kNameAfterSource, "/c/d.e/ch1_0101.avi", "", now, 0), "ch1_0101");
    EXPECT_EQ(OutputName(kNameAfterSource, "C:\\rec\\ch2.x.264", "", now, 0), "ch2.x");
    EXPECT_EQ(OutputName(kNameAfterSource, "/c/.hidden", "", now, 0), ".hidden");
    EXPECT_EQ(OutputName(kNameAfterSource, "noext", "", now, 0), "noext");
    EXPECT_EQ(OutputName(kNameAfterPlate, "/c/a.avi", "AB-1", now, 2), "AB-1_20250109_070503_03");
    EXPECT_EQ(OutputName(kNameAfterPlate, "/c/a.avi", "", now, 11), "20250109_070503_12");
}

TEST(ConvertPlan, OutputFilesAreNewUnderAFreeName) {
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    QString path;
    ASSERT_EQ(CreateOutputFile(folder, "a", ".avi", &path), kCreated);
    EXPECT_EQ(path, folder + "a.avi");
    QFile taken(folder + "a_1.avi");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("keep");
    taken.close();
    ASSERT_EQ(CreateOutputFile(folder, "a", ".avi", &path), kCreated);
    EXPECT_EQ(path, folder + "a_2.avi");
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), "keep");
    EXPECT_EQ(CreateOutputFile(folder, QString(300, 'n'), ".avi", &path), kPathTooLong);
    EXPECT_EQ(CreateOutputFile(folder + "missing/", "a", ".avi", &path), kCannotCreate);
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

TEST_P(Progress, StaysWithinTheSpan) {
    const ProgressCase& c = GetParam();
    EXPECT_EQ(ProgressPercent(c.doneMs, c.start, c.end), c.percent);
}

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
