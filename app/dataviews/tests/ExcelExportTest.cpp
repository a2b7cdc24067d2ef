/*
 * Drives the workbook export from start to finish. OpenExcel creates a new file and returns a
 * database handle, InsertExcelRow writes one row per recorded block, and CloseExcel takes the
 * handle by move and finishes the file. Each test reads the result back with
 * xlsxtest::ReadWorkbook and expects a single sheet named GPS whose first row is kNames. The
 * workbook driver is one process-wide instance, so the test that unloads it loads it again before
 * ending.
 */
#include "ExcelExport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <clocale>
#include <cstdio>

#include "ScriptRecording.h"
#include "TestSupport.h"
#include "WorkbookDriver.h"
#include "WorkbookReader.h"

namespace {

using scriptrec::Fix;
using scriptrec::Sample;
using testsupport::TempDir;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A read error, or any shape other than one GPS sheet, records a failure and returns an empty
// list, which no expected row list matches.
std::vector<std::string> Rows(const std::string& path) {
    std::vector<xlsxtest::SheetView> sheets;
    std::string error;
    EXPECT_TRUE(xlsxtest::ReadWorkbook(path, &sheets, &error)) << error;
    if (sheets.size() != 1 || sheets[0].title != "GPS") {
        ADD_FAILURE() << "no single sheet GPS in " << path;
        return {};
    }
    return sheets[0].rows;
}

const char kNames[] =
    R"(["TIME", "VALID", "LON", "LAT", "ANGLE", "SPEED", "SPEEDUNIT", "X", "Y", "Z", "UNIT"])";

TEST(ExcelExport, DriverComesFromTheInstalledList) {
    EXPECT_EQ(GetExcelDriver(), QStringLiteral("Korvane Workbook Driver (*.xlsx)"));
    EXPECT_TRUE(IsExcelAvailable());
}

// A path in the empty temporary directory loads no driver. With no driver, OpenExcel fails without
// creating the file, while InsertExcelRow and CloseExcel on null report success.
TEST(ExcelExport, WithoutTheLayerThereIsNoWorkbook) {
    TempDir dir;
    CWorkbookDriver::Instance().Load(dir.file("libxlsxodbc.so"));
    EXPECT_TRUE(GetExcelDriver().isEmpty());
    EXPECT_FALSE(IsExcelAvailable());
    EXPECT_FALSE(OpenExcel(Q(dir.file("a.xlsx"))));
    EXPECT_FALSE(QFile::exists(Q(dir.file("a.xlsx"))));
    EXPECT_TRUE(InsertExcelRow(nullptr, nullptr, 0, 0));
    EXPECT_TRUE(CloseExcel(nullptr));
    CWorkbookDriver::Instance().Load(testsupport::BinDir() + "libxlsxodbc.so");
    EXPECT_TRUE(IsExcelAvailable());
}

// Values are wrapped in braces and a closing brace inside one is doubled, so a}b becomes a}}b. The
// semicolon, equals sign and quotes then stay part of the path, which is given for both CREATE_DB
// and DBQ.
TEST(ExcelExport, ConnectionValuesAreBraced) {
    EXPECT_EQ(
        ExcelConnectionText(QStringLiteral("D (*.xlsx)"), QStringLiteral("/g/a}b;c=\"d\".xlsx")),
        QStringLiteral("DRIVER={D (*.xlsx)};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;"
                       "CREATE_DB={/g/a}}b;c=\"d\".xlsx};DBQ={/g/a}}b;c=\"d\".xlsx}"));
}

// A path with the connection text's own characters names its file and nothing else.
TEST(ExcelExport, OddNamesNameTheirFile) {
    TempDir dir;
    for (const std::string name :
         {"a&b.xlsx", "a;READONLY=TRUE;b.xlsx", "a\"b\".xlsx", "a}b}.xlsx", "a'b{c}.xlsx",
          "Stra\xC3\x9F"
          "e.xlsx"}) {
        SCOPED_TRACE(name);
        auto database = OpenExcel(QString::fromUtf8(dir.file(name).c_str()));
        ASSERT_TRUE(database);
        EXPECT_TRUE(CloseExcel(std::move(database)));
        EXPECT_EQ(Rows(dir.file(name)), std::vector<std::string>{kNames});
    }
}

// An existing file makes OpenExcel fail and set exists, and its content is left untouched. A path
// in a missing directory also fails, but with exists false.
TEST(ExcelExport, AnExistingFileIsNeverOpened) {
    TempDir dir;
    ASSERT_TRUE(testsupport::WriteFileText(dir.file("taken.xlsx"), "evidence"));
    bool exists = false;
    EXPECT_FALSE(OpenExcel(Q(dir.file("taken.xlsx")), &exists));
    EXPECT_TRUE(exists);
    EXPECT_EQ(testsupport::ReadFileText(dir.file("taken.xlsx")), "evidence");
    EXPECT_FALSE(OpenExcel(Q(dir.file("none/x.xlsx")), &exists));
    EXPECT_FALSE(exists);
}

std::vector<uint8_t> Cut(std::vector<uint8_t> block, size_t length) {
    block.resize(length);
    return block;
}

// One row per block, each part only when the block's length covers it, numbers with a point
// although the program runs in a German locale.
TEST(ExcelExport, RowsHoldTheBlocksParts) {
    // The next setlocale call can overwrite the returned name, so it is copied into a string to
    // restore the locale before closing.
    const std::string numbers = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"));
    // The time column holds the time divided by 100000, and only when the block has a GPS part:
    // 12345678 gives 123 and 99999 gives 0. A combined block cut to 60 bytes keeps its GPS part
    // and loses the sensor part. The cuts to 47 and 3 bytes give rows of nulls.
    const struct {
        std::vector<uint8_t> block;
        uint64_t time;
        const char* row;
    } cases[] = {
        {scriptrec::GpsBlock(Fix(114.0579, 22.5431)), 12345678,
         R"(["123", "1", "114.057900", "22.543100", "60", "4530", "1", null, null, null, null])"},
        {scriptrec::GSensorBlock(Sample(-615, 20, 1025, 1024)), 5000000,
         R"([null, null, null, null, null, null, null, "-615", "20", "1025", "1024"])"},
        {scriptrec::GpsGSensorBlock(Fix(-70.6693, -33.4489, 7, 359, 2), Sample(3, -4, 5, 100)), 0,
         R"(["0", "1", "-70.669300", "-33.448900", "359", "7", "2", "3", "-4", "5", "100"])"},
        {Cut(scriptrec::GpsGSensorBlock(Fix(1, 2), Sample(3, 4, 5)), 60), 99999,
         R"(["0", "1", "1.000000", "2.000000", "60", "4530", "1", null, null, null, null])"},
        {Cut(scriptrec::GpsBlock(Fix(1, 2)), 47), 100000,
         R"([null, null, null, null, null, null, null, null, null, null, null])"},
        {Cut(scriptrec::GSensorBlock(Sample(1, 2, 3)), 3), 200000,
         R"([null, null, null, null, null, null, null, null, null, null, null])"},
        // A row after the empty ones, which a sheet only holds when something follows.
        {scriptrec::GSensorBlock(Sample(0, 0, -1, 0)), 300000,
         R"([null, null, null, null, null, null, null, "0", "0", "-1", "0"])"},
    };
    TempDir dir;
    auto database = OpenExcel(Q(dir.file("rows.xlsx")));
    ASSERT_TRUE(database);
    std::vector<std::string> expected = {kNames};
    for (const auto& c : cases) {
        EXPECT_TRUE(InsertExcelRow(database.get(), c.block.data(), static_cast<int>(c.block.size()),
                                   c.time));
        expected.push_back(c.row);
    }
    std::setlocale(LC_NUMERIC, numbers.c_str());
    ASSERT_TRUE(CloseExcel(std::move(database)));
    EXPECT_EQ(Rows(dir.file("rows.xlsx")), expected);
}

}  // namespace
