// The workbook layer through its exports, bound at run time by name as the main program binds
// it, and its workbooks read back by python3-openpyxl.

#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FileUtil.h"
#include "RunProgram.h"
#include "TestSupport.h"
#include "Utf16Text.h"
#include "WorkbookReader.h"
#include "Xlsxodbc.h"

namespace {

using testsupport::TempDir;

std::string LibraryPath() {
    return testsupport::BinDir() + "libxlsxodbc.so";
}

// The library's exports, bound by name.
struct Api {
    decltype(&SQLGetInstalledDriversW) drivers = nullptr;
    decltype(&XLSXODBC_Connect) connect = nullptr;
    decltype(&XLSXODBC_Execute) execute = nullptr;
    decltype(&XLSXODBC_Disconnect) disconnect = nullptr;
    decltype(&XLSXODBC_GetErrorText) errorText = nullptr;

    // Binds once, on the first call, through a function-local static. If dlopen fails, every
    // pointer stays null, and SetUp turns that into a failure. RTLD_NOW resolves every symbol at
    // load time. No dlclose is made, so the pointers stay usable for the whole process.
    static Api& Get() {
        static Api api = [] {
            Api a;
            void* module = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module)
                return a;
            a.drivers =
                reinterpret_cast<decltype(a.drivers)>(dlsym(module, "SQLGetInstalledDriversW"));
            a.connect = reinterpret_cast<decltype(a.connect)>(dlsym(module, "XLSXODBC_Connect"));
            a.execute = reinterpret_cast<decltype(a.execute)>(dlsym(module, "XLSXODBC_Execute"));
            a.disconnect =
                reinterpret_cast<decltype(a.disconnect)>(dlsym(module, "XLSXODBC_Disconnect"));
            a.errorText =
                reinterpret_cast<decltype(a.errorText)>(dlsym(module, "XLSXODBC_GetErrorText"));
            return a;
        }();
        return api;
    }
};

// A failed conversion records a non-fatal test failure instead of stopping the test, and whatever
// out holds is returned.
std::u16string U16(const std::string& utf8) {
    std::u16string out;
    EXPECT_TRUE(Utf8ToUtf16(utf8, &out));
    return out;
}

// The connection text the main program builds: values braced, '}' doubled.
std::u16string ConnectionFor(const std::string& path) {
    // Each '}' is doubled so it cannot close the braced value early. For example, "/t/a}b.xlsx"
    // becomes "/t/a}}b.xlsx".
    std::string braced;
    for (char c : path) {
        braced.push_back(c);
        if (c == '}')
            braced.push_back('}');
    }
    // The same braced path goes into both CREATE_DB and DBQ.
    return U16(
        "DRIVER={Korvane Workbook Driver (*.xlsx)};DSN='';FIRSTROWHASNAMES=1;"
        "READONLY=FALSE;CREATE_DB={" +
        braced + "};DBQ={" + braced + "}");
}

// Three TEXT columns. The expected header row ["TIME", "VALID", "LON"] in the tests below comes
// from this statement.
const char kCreate[] = "CREATE TABLE [GPS] ( [TIME] TEXT, [VALID] TEXT, [LON] TEXT )";

class XlsxodbcExports : public testing::Test {
protected:
    // A null connect pointer means the library or its export could not be bound. The ASSERT stops
    // the test before any call through a null pointer.
    void SetUp() override { ASSERT_TRUE(api().connect) << "cannot bind " << LibraryPath(); }
    static Api& api() { return Api::Get(); }

    // On failure this returns handle 0 after a non-fatal failure, so callers check for 0.
    // ErrorText(0) reads the error of a call that has no connection handle.
    XLSXODBC_HANDLE Connect(const std::string& path) {
        XLSXODBC_HANDLE h = 0;
        EXPECT_EQ(api().connect(ConnectionFor(path).c_str(), XLSXODBC_NO_DIALOG, &h), 0)
            << ErrorText(0);
        return h;
    }
    int Execute(XLSXODBC_HANDLE h, const std::string& statement) {
        return api().execute(h, U16(statement).c_str());
    }
    // Reads into a fixed buffer of 512 UTF-16 units. It returns an empty string unless the call
    // returns 0, so tests treat empty text as "no error reported".
    std::string ErrorText(XLSXODBC_HANDLE h) {
        char16_t buffer[512];
        std::string text;
        if (api().errorText(h, buffer, 512) == 0)
            Utf16ToUtf8(buffer, &text);
        return text;
    }
    std::vector<xlsxtest::SheetView> Read(const std::string& path) {
        std::vector<xlsxtest::SheetView> sheets;
        std::string error;
        EXPECT_TRUE(xlsxtest::ReadWorkbook(path, &sheets, &error)) << error;
        return sheets;
    }
    // Sorted so the result is the same on every run. Tests use an empty result to show that no
    // side file was left in the folder.
    std::vector<std::string> FolderNames() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir m_dir;
};

// nm prints one defined dynamic symbol per line. Sorting and comparing with exactly five names
// makes any extra or missing export fail. connect is already checked by SetUp, so the last line
// checks the other four pointers.
TEST_F(XlsxodbcExports, ExportsExactlyItsCalls) {
    testsupport::ProgramResult nm;
    ASSERT_TRUE(testsupport::RunProgram(
        {"nm", "-D", "--defined-only", "--format=just-symbols", LibraryPath()}, &nm));
    std::vector<std::string> names;
    std::istringstream lines(nm.out);
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"SQLGetInstalledDriversW", "XLSXODBC_Connect",
                                               "XLSXODBC_Disconnect", "XLSXODBC_Execute",
                                               "XLSXODBC_GetErrorText"}));
    EXPECT_TRUE(api().drivers && api().execute && api().disconnect && api().errorText);
}

// The list holds the driver name, its NUL, and then a second NUL that ends the list. For a name of
// N units, length is N + 1 and buffer[N + 1] is 0. A buffer of exactly N + 1 units has no room for
// the final NUL and gets 0, as does a null buffer.
TEST_F(XlsxodbcExports, InstalledListNamesTheDriver) {
    char16_t buffer[2000];
    uint16_t length = 0;
    ASSERT_EQ(api().drivers(buffer, 2000, &length), 1);
    const std::u16string name = XLSXODBC_DRIVER_NAME;
    EXPECT_EQ(length, name.size() + 1);
    EXPECT_EQ(std::u16string(buffer), name);
    EXPECT_EQ(buffer[name.size() + 1], 0);
    EXPECT_EQ(api().drivers(buffer, static_cast<uint16_t>(name.size() + 1), &length), 0);
    EXPECT_EQ(api().drivers(nullptr, 2000, &length), 0);
}

// Also in a locale whose decimal mark is a comma, which the writer's own numbers (margins,
// widths) must not take.
TEST_F(XlsxodbcExports, WritesAWorkbookOpenpyxlReads) {
    // The current LC_NUMERIC name is saved so it can be restored at the end. The German locale
    // uses a comma as decimal mark, and the ASSERT fails when that locale is not installed.
    const std::string numbers = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"));
    // The names cover a plain name, one with quote, semicolon, ampersand and brace characters
    // (this exercises the '}' doubling), and one with non-ASCII UTF-8 bytes.
    for (const std::string name : {"plain.xlsx", "a;b\"c'{d}}e&.xlsx",
                                   "Stra\xC3\x9F"
                                   "e.xlsx"}) {
        SCOPED_TRACE(name);
        const std::string path = m_dir.file(name);
        const XLSXODBC_HANDLE h = Connect(path);
        ASSERT_NE(h, 0u);
        ASSERT_EQ(Execute(h, kCreate), 0) << ErrorText(h);
        EXPECT_EQ(
            Execute(h, "INSERT INTO GPS ( [TIME], [VALID], [LON] ) VALUES('12','1','114.057900')"),
            0);
        EXPECT_EQ(Execute(h, "INSERT INTO GPS ( [TIME], [VALID], [LON] ) VALUES('','','')"), 0);
        // Only LON and TIME are named, in the reverse order, and '' stands for one quote. The
        // expected row shows the values placed by column name, with VALID left empty.
        EXPECT_EQ(Execute(h, "INSERT INTO GPS ( [LON], [TIME] ) VALUES('-5','it''s')"), 0);
        EXPECT_EQ(api().disconnect(h), 0) << ErrorText(0);
        const auto sheets = Read(path);
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].title, "GPS");
        // The first row is the header row from the CREATE TABLE columns. The all-empty INSERT
        // reads back as nulls, so empty strings are not stored as cells.
        EXPECT_EQ(sheets[0].rows, (std::vector<std::string>{
                                      R"(["TIME", "VALID", "LON"])",
                                      R"(["12", "1", "114.057900"])",
                                      R"([null, null, null])",
                                      R"(["it's", null, "-5"])",
                                  }));
        // The workbook has the ordinary permissions of a new file.
        const mode_t mask = umask(0);
        umask(mask);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // For example, a umask of 022 expects 0666 & ~022 = 0644.
        EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
        std::filesystem::remove(path);
        // After the workbook is removed, the folder must be empty, so the writer left no other
        // file beside it.
        EXPECT_TRUE(FolderNames().empty());  // nothing of the writing is left beside it
    }
    std::setlocale(LC_NUMERIC, numbers.c_str());
}

// The workbook follows the umask as every other output does, under each umask tried.
TEST_F(XlsxodbcExports, WorkbookGetsTheUmasksMode) {
    // Expected modes: 022 gives 0644, 027 gives 0640 and 002 gives 0664.
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{002}}) {
        SCOPED_TRACE(mask);
        const mode_t before = umask(mask);
        const std::string path = m_dir.file("mode.xlsx");
        const XLSXODBC_HANDLE h = Connect(path);
        ASSERT_NE(h, 0u);
        ASSERT_EQ(Execute(h, kCreate), 0) << ErrorText(h);
        ASSERT_EQ(api().disconnect(h), 0) << ErrorText(0);
        // The mask is restored only after disconnect, because that is when the workbook file is
        // written.
        umask(before);
        struct stat written {};
        ASSERT_EQ(stat(path.c_str(), &written), 0);
        EXPECT_EQ(written.st_mode & 0777, 0666 & ~mask);
        std::filesystem::remove(path);
    }
}

// The handle starts at 7 so the test shows that a refused connect sets it back to 0. The file's
// text must stay unchanged.
TEST_F(XlsxodbcExports, ExistingFileIsNeverOpened) {
    const std::string path = m_dir.file("taken.xlsx");
    ASSERT_TRUE(testsupport::WriteFileText(path, "a recording"));
    XLSXODBC_HANDLE h = 7;
    EXPECT_EQ(api().connect(ConnectionFor(path).c_str(), XLSXODBC_NO_DIALOG, &h), XLSXODBC_EXISTS);
    EXPECT_EQ(h, 0u);
    EXPECT_FALSE(ErrorText(0).empty());
    EXPECT_EQ(testsupport::ReadFileText(path), "a recording");
}

// The value 16 as third argument is refused, while 8 is accepted elsewhere. The 8 cases here fail
// for a missing folder, another driver name (which the error text names), null text and a null
// handle pointer. None of them may create a file.
TEST_F(XlsxodbcExports, RefusedConnections) {
    const std::string path = m_dir.file("x.xlsx");
    XLSXODBC_HANDLE h = 0;
    EXPECT_EQ(api().connect(ConnectionFor(path).c_str(), 16, &h), 1);
    EXPECT_EQ(api().connect(ConnectionFor(m_dir.file("none/x.xlsx")).c_str(), 8, &h), 1);
    EXPECT_EQ(api().connect(U16("DRIVER={Other (*.xls)};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;"
                                "CREATE_DB={" +
                                path + "};DBQ={" + path + "}")
                                .c_str(),
                            8, &h),
              1);
    EXPECT_NE(ErrorText(0).find("Other"), std::string::npos);
    EXPECT_EQ(api().connect(nullptr, 8, &h), 1);
    EXPECT_EQ(api().connect(ConnectionFor(path).c_str(), 8, nullptr), 1);
    EXPECT_TRUE(FolderNames().empty());
}

// The first INSERT fails because no table exists yet. Each bad statement must return 1 with error
// text, and the valid INSERT after them must still succeed. The sheet then holds the header plus
// one row.
TEST_F(XlsxodbcExports, RefusedStatementsLeaveTheConnectionUsable) {
    const std::string path = m_dir.file("t.xlsx");
    const XLSXODBC_HANDLE h = Connect(path);
    EXPECT_EQ(Execute(h, "INSERT INTO GPS ([TIME]) VALUES('1')"), 1);  // no table yet
    ASSERT_EQ(Execute(h, kCreate), 0);
    // The bad statements are: a second GPS table, a colon in a name, columns differing only in
    // case, an unknown column, a repeated column, two statements in one call, and a SELECT.
    for (const char* bad :
         {"CREATE TABLE [GPS] ( [A] TEXT )", "CREATE TABLE [B:C] ( [A] TEXT )",
          "CREATE TABLE [D] ( [A] TEXT, [a] TEXT )", "INSERT INTO GPS ([NONE]) VALUES('1')",
          "INSERT INTO GPS ([TIME], [TIME]) VALUES('1', '2')",
          "INSERT INTO GPS ([TIME]) VALUES('1'); DELETE FROM GPS", "SELECT * FROM GPS"}) {
        EXPECT_EQ(Execute(h, bad), 1) << bad;
        EXPECT_FALSE(ErrorText(h).empty()) << bad;
    }
    EXPECT_EQ(Execute(h, "INSERT INTO GPS ([TIME]) VALUES('1')"), 0);
    EXPECT_EQ(api().disconnect(h), 0);
    const auto sheets = Read(path);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].rows.size(), 2u);
    // After disconnect, h is stale, and 0 and 12345 were never handed out. Execute and disconnect
    // both return 1 for each of them.
    for (XLSXODBC_HANDLE stale : {h, 0u, 12345u}) {
        EXPECT_EQ(Execute(stale, "INSERT INTO GPS ([TIME]) VALUES('1')"), 1);
        EXPECT_EQ(api().disconnect(stale), 1);
    }
}

// Rows come from the export's reading thread while the connection was opened elsewhere.
TEST_F(XlsxodbcExports, ManyRowsFromAnotherThread) {
    const std::string path = m_dir.file("many.xlsx");
    const XLSXODBC_HANDLE h = Connect(path);
    ASSERT_EQ(Execute(h, kCreate), 0);
    constexpr int kRows = 20000;
    // The thread is joined before disconnect, so every insert has finished when the workbook is
    // written. ADD_FAILURE records each failing index and carries on.
    std::thread writer([&] {
        for (int i = 0; i < kRows; ++i) {
            const std::string n = std::to_string(i);
            if (Execute(h, "INSERT INTO GPS ([TIME],[VALID],[LON]) VALUES('" + n + "','1','" +
                               std::to_string(-i) + "')") != 0)
                ADD_FAILURE() << i;
        }
    });
    writer.join();
    ASSERT_EQ(api().disconnect(h), 0);
    const auto sheets = Read(path);
    ASSERT_EQ(sheets.size(), 1u);
    // kRows data rows plus the header row. rows[kRows] is the last row, i = 19999, with LON
    // "-19999".
    ASSERT_EQ(sheets[0].rows.size(), kRows + 1u);
    EXPECT_EQ(sheets[0].rows[1], R"(["0", "1", "0"])");
    EXPECT_EQ(sheets[0].rows[kRows], R"(["19999", "1", "-19999"])");
}

// A disk that fills while the workbook is written: the close fails and leaves no file.
TEST_F(XlsxodbcExports, FailedWriteLeavesNoFile) {
    // The threadsafe style starts the death-test child as a fresh run of the test binary rather
    // than a plain fork of the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = m_dir.file("full.xlsx");
    auto run = [&] {
        // The exit code names the step that failed (10 to 13), 20 when files are left in the
        // folder, or 0 when everything held. std::exit does not run the fixture's destructors, so
        // the child removes the folder itself.
        const auto finish = [&](int code) {
            const bool clean = FolderNames().empty();
            std::error_code ignored;
            std::filesystem::remove_all(m_dir.path(), ignored);
            std::exit(clean ? code : 20);
        };
        // Without this, a write past RLIMIT_FSIZE would deliver SIGXFSZ and kill the child.
        // Ignored, the write fails with an error instead.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        // The test expects writing the 20000 rows below to pass this 32 KiB limit. Disconnect must
        // then return 1 and leave error text.
        limit.rlim_cur = limit.rlim_max = 32 * 1024;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            finish(10);
        XLSXODBC_HANDLE h = 0;
        if (api().connect(ConnectionFor(path).c_str(), 8, &h) != 0 || Execute(h, kCreate) != 0)
            finish(11);
        // The insert results are not checked, because the failure is expected when the workbook is
        // written at disconnect.
        for (int i = 0; i < 20000; ++i)
            Execute(h, "INSERT INTO GPS ([TIME],[VALID],[LON]) VALUES('" +
                           std::to_string(i * 7919) + "','1','x" + std::to_string(i * 104729) +
                           "')");
        if (api().disconnect(h) != 1)
            finish(12);
        if (ErrorText(0).empty())
            finish(13);
        finish(0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

}  // namespace
