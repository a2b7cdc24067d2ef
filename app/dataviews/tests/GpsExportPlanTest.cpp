/*
 * Unit tests for the GPS export's planning functions. They cover rounding a time difference to
 * whole seconds, a file group's end time, checking a requested span against the channel count and
 * the file's bounds, the millisecond span passed to the export, and output names and path lengths.
 * Every time is an offset from a fixed UTC start, kFileStart, with the file ending 20 s later, so
 * each expected value reads as a plain offset. The last test looks up every message number the
 * export job can show in the English language file beside the binary.
 */
#include "GpsExportPlan.h"

#include <gtest/gtest.h>

#include <ostream>

#include "GpsExportJob.h"
#include "IniFile.h"
#include "TestSupport.h"

namespace {

using namespace gpsexport;

// UTC has no daylight saving shifts, so addSecs and addMSecs offsets from this start stay exact in
// every case.
const QDateTime kFileStart(QDate(2024, 5, 14), QTime(8, 0, 0), Qt::UTC);
const QDateTime kFileEnd = kFileStart.addSecs(20);

// Half a second rounds away from zero on both sides: 500 ms gives 1 and 1500 gives 2, while -500
// gives -1 and -1500 gives -2. Just under the half (499, 1499, -499) rounds toward zero.
TEST(GpsExportPlan, SecondsRoundHalfAwayFromZero) {
    const struct {
        int ms;
        int seconds;
    } cases[] = {{0, 0},    {499, 0},  {500, 1},   {1499, 1},
                 {1500, 2}, {-499, 0}, {-500, -1}, {-1500, -2}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundedSeconds(kFileStart, kFileStart.addMSecs(c.ms)), c.seconds) << c.ms;
}

// The end the dialogs show and check against: the start plus the length in whole seconds, as
// the control bar rounds it (20 s for 500 frames at 25 a second, the last at 19.96 s).
TEST(GpsExportPlan, FileEndIsTheLengthInWholeSeconds) {
    // 20499 ms still gives 20 s and 19400 gives 19 s, so the length is rounded, not truncated; a
    // negative length such as -5 ms gives an end equal to the start.
    const struct {
        int durationMs;
        int seconds;
    } cases[] = {{19960, 20}, {19900, 20}, {20000, 20}, {20499, 20}, {19400, 19}, {0, 0}, {-5, 0}};
    FileGroupRecord group{};
    // SYSTEMTIME fields run year, month, day of week, day, hour, minute, second, millisecond, so
    // this is 14 May 2024 08:00:00. FileEnd must read it as UTC for the results to equal
    // kFileStart offsets.
    group.start = SYSTEMTIME{2024, 5, 2, 14, 8, 0, 0, 0};
    for (const auto& c : cases) {
        group.durationMs = c.durationMs;
        EXPECT_EQ(FileEnd(group), kFileStart.addSecs(c.seconds)) << c.durationMs;
    }
}

// One CheckExport call: a channel count, a span given in milliseconds from kFileStart, and the
// verdict expected against the 20 s file.
struct CheckCase {
    const char* name;
    int channels;
    int startMs;  // from the file's start
    int endMs;
    Check expected;
};

// Lets gtest name a failing case by its description instead of dumping the struct's bytes.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class ExportCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(ExportCheck, FindsWhatTheDialogShows) {
    const CheckCase& c = GetParam();
    EXPECT_EQ(CheckExport(c.channels, kFileStart.addMSecs(c.startMs), kFileStart.addMSecs(c.endMs),
                          kFileStart, kFileEnd),
              c.expected);
}

// Each edge tolerates less than half a second: an end at 20400 ms and a start at -400 ms pass, but
// 21000 and -1000 do not. A zero-length span passes, and with no channel kCheckNoChannel wins even
// when the span is also bad.
INSTANTIATE_TEST_SUITE_P(
    Spans, ExportCheck,
    testing::Values(
        CheckCase{"whole file", 1, 0, 20000, kCheckOk},
        CheckCase{"no channel", 0, 0, 20000, kCheckNoChannel},
        CheckCase{"start equals end", 3, 5000, 5000, kCheckOk},
        CheckCase{"start after end", 1, 6000, 5000, kCheckBadSpan},
        CheckCase{"start before the file", 1, -1000, 5000, kCheckBadSpan},
        CheckCase{"end after the file", 1, 0, 21000, kCheckBadSpan},
        CheckCase{"end past the file by less than half a second", 1, 0, 20400, kCheckOk},
        CheckCase{"start before the file by less than half a second", 1, -400, 5000, kCheckOk},
        CheckCase{"no channel and a bad span", 0, 6000, 5000, kCheckNoChannel}),
    [](const auto& info) { return testsupport::CaseName(info.param.name); });

TEST(GpsExportPlan, SpanCoversTheLastSecondShown) {
    // The end is stretched to the last millisecond of its second: 3 s to 9 s becomes 3000..9999,
    // and a span starting and ending at 4 s still covers 4000..4999.
    const SpanMs span = ExportSpan(kFileStart.addSecs(3), kFileStart.addSecs(9), kFileStart);
    EXPECT_EQ(span.start, 3000);
    EXPECT_EQ(span.end, 9999);
    const SpanMs one = ExportSpan(kFileStart.addSecs(4), kFileStart.addSecs(4), kFileStart);
    EXPECT_EQ(one.start, 4000);
    EXPECT_EQ(one.end, 4999);
}

TEST(GpsExportPlan, OutputNames) {
    // The folder already ends in a slash, so the base name is joined to it directly.
    const QString folder = QStringLiteral("/data/GPSDATA/");
    // Both '/' and '\\' separators are stripped to leave the file name. A bare name with no
    // folder, or an empty path, yields "1" instead.
    EXPECT_EQ(OutputBaseName(folder, QStringLiteral("/card/2024-05-14/CH01_20240514_080000.avi")),
              folder + "CH01_20240514_080000.avi");
    EXPECT_EQ(OutputBaseName(folder, QStringLiteral("D:\\card\\rec.grec")), folder + "rec.grec");
    EXPECT_EQ(OutputBaseName(folder, QStringLiteral("rec.avi")), folder + "1");
    EXPECT_EQ(OutputBaseName(folder, QString()), folder + "1");
    // Index 0 adds no suffix; any other index is appended as "_N" before ".xlsx".
    EXPECT_EQ(WorkbookPath(folder + "a", 0), folder + "a.xlsx");
    EXPECT_EQ(WorkbookPath(folder + "a", 2), folder + "a_2.xlsx");
    // The recording's extension gives way, as in the library's names; a leading dot is kept.
    EXPECT_EQ(WorkbookPath(folder + "CH01_080000.264", 0), folder + "CH01_080000.xlsx");
    EXPECT_EQ(WorkbookPath(folder + "rec.x.grec", 1), folder + "rec.x_1.xlsx");
    EXPECT_EQ(WorkbookPath(folder + ".hidden", 0), folder + ".hidden.xlsx");
    // The folder is 14 characters, so 214 characters pass and 254 fail. The limit lies between
    // them.
    EXPECT_FALSE(OutputPathTooLong(folder + QString(200, 'n')));
    EXPECT_TRUE(OutputPathTooLong(folder + QString(240, 'n')));
    // Counted in the bytes the library gets, not in characters.
    EXPECT_TRUE(OutputPathTooLong(folder + QString(120, QChar(0x4E2D))));
}

TEST(GpsExportTexts, EveryTextTheExportShowsIsInTheEnglishFile) {
    // The file is read from language/english under the binary folder. The empty default means a
    // missing key and an empty entry fail alike.
    IniFile english(testsupport::BinDir() + "language/english");
    for (int text : {CGpsExportJob::kTextOpenFailed, CGpsExportJob::kTextFinished,
                     CGpsExportJob::kTextNoChannel, CGpsExportJob::kTextBadSpan,
                     CGpsExportJob::kTextFailed, CGpsExportJob::kTextPathTooLong,
                     CGpsExportJob::kTextNoFolder, CGpsExportJob::kTextPassword,
                     CGpsExportJob::kTextWriteFailed, CGpsExportJob::kTextStoppedHolds})
        EXPECT_FALSE(english.GetString("STRING", std::to_string(text), "").empty()) << text;
}

}  // namespace
