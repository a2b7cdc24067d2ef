/*
 * Exercises CLogWriter and TrimLogFolder in a temporary folder. It covers the file name and line
 * layout, one file per process, level and size taken from LOG.INI and read again each minute,
 * roll-over past 1 MiB, hex lines, deletion of the oldest own logs down to a quota, and release at
 * process exit. Each writer gets a settings path and a log folder. SetTickSource swaps the
 * writer's millisecond clock for Tick, which returns g_tick, so a test moves time only by changing
 * that variable.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "DirList.h"
#include "FileUtil.h"
#include "LogWriter.h"
#include "PathUtil.h"
#include "TestSupport.h"

using testsupport::ReadFileText;
using testsupport::TempDir;
using testsupport::WriteFileText;

namespace {
// Starts at 0; only the minute test sets it.
uint32_t g_tick = 0;
uint32_t Tick() {
    return g_tick;
}

// Only names matching "*.log" are returned, so other files in the folder are not counted.
std::vector<std::string> LogNames(const std::string& folder) {
    std::vector<DirEntry> entries;
    ListDirectory(folder, "*.log", &entries);
    std::vector<std::string> names;
    for (auto& e : entries)
        names.push_back(e.name);
    return names;
}

// A log-looking file of the given size and age (seconds before now).
void MakeOldLog(const std::string& folder, const std::string& stamp, int64_t size, int age) {
    // This name has no process-id part, the older form that IsLogFileName still accepts, and it
    // uses one stamp for both times.
    std::string path = folder + "prog----mod----" + stamp + "----" + stamp + ".log";
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate gives the file its size without writing data. futimens sets the access and
    // modification times to age seconds ago, which is what makes one file older than another here.
    ASSERT_EQ(ftruncate(fd, size), 0);
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time(nullptr) - age;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(futimens(fd, times), 0);
    close(fd);
}
}  // namespace

TEST(LogWriter, FileNameAndLineFormat) {
    TempDir dir;
    CLogWriter log(dir.file("LOG.INI"), dir.path() + "Log/");
    log.SetModuleName("libvelarn");
    log.Write(2, "hello %d", 5);
    std::string name = PathFileName(log.CurrentFileName());
    // The name joins the program part, the module from SetModuleName, two stamps with '-' between
    // the time fields, and the process id, each separated by "----".
    std::regex nameForm(
        "common_tests----libvelarn----\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d----"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d----" +
        std::to_string(getpid()) + "\\.log");
    EXPECT_TRUE(std::regex_match(name, nameForm)) << name;
    EXPECT_TRUE(IsLogFileName(name));
    std::string text = ReadFileText(log.CurrentFileName());
    // regex_match must match the whole file, so exactly one line was written: the date, three
    // blanks, the time, three blanks, the formatted text and CRLF.
    std::regex lineForm("\\d{4}-\\d\\d-\\d\\d   \\d\\d:\\d\\d:\\d\\d   hello 5\r\n");
    EXPECT_TRUE(std::regex_match(text, lineForm)) << text;
}

// Two processes of one program writing the same module's log in the same folder (two
// programs started in the same second) never share a file: each file holds one process's
// lines and names that process. Older names without a process id still count as logs.
TEST(LogWriter, TwoProcessesNeverShareAFile) {
    TempDir dir;
    const std::string folder = dir.path() + "Log/";
    int ready[2];
    // The pipe lets the parent wait until the child has written its line and closed its file, so
    // both files can come from the same second.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CLogWriter log(dir.file("LOG.INI"), folder);
        log.SetModuleName("libvelarn");
        log.Write(2, "child line");
        log.CloseFile();
        const char done = 1;
        // _exit skips the destructors copied into the forked child; the exit code is 0 only if the
        // signal byte reached the pipe.
        _exit(write(ready[1], &done, 1) == 1 ? 0 : 1);
    }
    CLogWriter log(dir.file("LOG.INI"), folder);
    log.SetModuleName("libvelarn");
    log.Write(2, "parent line");
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Written after the child has gone, this line must still go to the parent's own file.
    log.Write(2, "parent again");
    close(ready[0]);
    close(ready[1]);
    const std::vector<std::string> names = LogNames(folder);
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names) {
        const std::string text = ReadFileText(folder + name);
        const bool parent = text.find("parent") != std::string::npos;
        const bool fromChild = text.find("child") != std::string::npos;
        // Exactly one of the two words appears in each file, so no file mixes the processes.
        EXPECT_NE(parent, fromChild) << name << ":\n" << text;
        const pid_t writer = parent ? getpid() : child;
        EXPECT_NE(name.find("----" + std::to_string(writer) + ".log"), std::string::npos) << name;
        EXPECT_TRUE(IsLogFileName(name)) << name;
    }
    EXPECT_TRUE(
        IsLogFileName("korvane----libvelarn----2001-01-01 00-00-00----2001-01-01 00-00-00.log"));
    // A process-id part with a non-digit makes the name unrecognised.
    EXPECT_FALSE(IsLogFileName(
        "korvane----libvelarn----2001-01-01 00-00-00----2001-01-01 00-00-00----12a.log"));
}

TEST(LogWriter, LevelAndSizeFromSettings) {
    TempDir dir;
    struct Case {
        const char* ini;
        int level, size;
    } cases[] = {
        {"", 2, 5},
        {"[LOG]\nLEVEL=3\nSIZE=3\n", 3, 5},
        {"[LOG]\nSIZE=2000\n", 2, 5},
        {"[LOG]\nSIZE=6\n", 2, 6},
        {"[log]\nlevel=-1\nsize=1024\n", -1, 1024},
    };
    // With no settings the level is 2 and the size 5. Sizes 3 and 2000 fall back to 5 while 6 and
    // 1024 are kept, level -1 is taken, and a lowercase section and lowercase keys are read.
    for (const auto& c : cases) {
        WriteFileText(dir.file("LOG.INI"), c.ini);
        CLogWriter log(dir.file("LOG.INI"), dir.path() + "Log/");
        EXPECT_EQ(log.GetLevel(), c.level) << c.ini;
        EXPECT_EQ(log.GetSize(), c.size) << c.ini;
    }
}

TEST(LogWriter, LinesBelowLevelAreDropped) {
    TempDir dir;
    WriteFileText(dir.file("LOG.INI"), "[LOG]\nLEVEL=2\n");
    CLogWriter log(dir.file("LOG.INI"), dir.path() + "Log/");
    log.Write(1, "dropped");
    // A dropped line opens no file at all.
    EXPECT_TRUE(LogNames(dir.path() + "Log/").empty()) << "no file for a dropped line";
    log.Write(2, "kept");
    // A line is kept when its level is at least the configured one, so level 3 against 2 is
    // written.
    log.WriteText(3, "also kept");
    std::string text = ReadFileText(log.CurrentFileName());
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    EXPECT_NE(text.find("kept"), std::string::npos);
    EXPECT_NE(text.find("also kept"), std::string::npos);
}

TEST(LogWriter, SettingsAreReadAgainAfterAMinuteEvenAcrossTickWrap) {
    TempDir dir;
    std::string ini = dir.file("LOG.INI");
    WriteFileText(ini, "[LOG]\nLEVEL=2\n");
    // The tick starts 1000 ms below the 32-bit wrap.
    g_tick = 0xFFFFFFFFu - 1000;
    CLogWriter log(ini, dir.path() + "Log/");
    log.SetTickSource(Tick);
    log.Write(2, "first");  // sets the settings tick from the injected clock
    WriteFileText(ini, "[LOG]\nLEVEL=5\n");
    // The tick becomes 58998, yet the unsigned difference from the stored tick is still 59999, one
    // short of a minute, so the old level stays.
    g_tick += 59999;  // wraps past zero
    log.Write(2, "before the minute");
    EXPECT_EQ(log.GetLevel(), 2);
    // At 60000 ms the file is read again and level 5 applies, so the level 2 line after it is
    // dropped.
    g_tick += 1;
    log.Write(2, "after the minute");
    EXPECT_EQ(log.GetLevel(), 5);
    std::string text = ReadFileText(log.CurrentFileName());
    EXPECT_NE(text.find("before the minute"), std::string::npos);
    EXPECT_EQ(text.find("after the minute"), std::string::npos);
}

TEST(LogWriter, RollOverOnlyPastOneMebibyte) {
    TempDir dir;
    CLogWriter log(dir.file("LOG.INI"), dir.path() + "Log/");
    log.Write(2, "start");
    std::string first = log.CurrentFileName();
    // truncate grows the file to exactly 1048576 bytes.
    ASSERT_EQ(truncate(first.c_str(), 1048576), 0);
    log.Write(2, "still here");
    EXPECT_EQ(log.CurrentFileName(), first) << "exactly 1 MiB still takes the line";
    EXPECT_GT(GetFileSizeByName(first), 1048576);
    // The file is now past 1 MiB, so this write starts a second file.
    log.Write(2, "next file");
    EXPECT_NE(log.CurrentFileName(), first);
    EXPECT_NE(ReadFileText(log.CurrentFileName()).find("next file"), std::string::npos);
    EXPECT_EQ(LogNames(dir.path() + "Log/").size(), 2u);
}

TEST(LogWriter, HexLines) {
    TempDir dir;
    CLogWriter log(dir.file("LOG.INI"), dir.path() + "Log/");
    const uint8_t block[] = {0x01, 0x02, 0x0A, 0x0B, 0xFF, 0x00};
    log.WriteHex(2, block, 6, "abc");
    log.WriteHex(2, block, 2, nullptr);
    std::string text = ReadFileText(log.CurrentFileName());
    // With a label, the line shows three blanks, the label, two blanks and uppercase hex pairs;
    // without one, only the pairs follow the three blanks.
    EXPECT_NE(text.find("   abc  01020A0BFF00\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("   0102\r\n"), std::string::npos) << text;
    std::vector<uint8_t> big(20000, 0xAB);
    log.WriteHex(2, big.data(), static_cast<int>(big.size()), "big");
    std::string all = ReadFileText(log.CurrentFileName());
    // 20000 bytes would be 40000 hex digits, so a file under 30720 bytes shows that the line was
    // cut.
    EXPECT_LT(all.size(), 3 * 10240u) << "a long block is cut to the line buffer";
}

TEST(LogWriter, TrimDeletesOldestOwnLogsUntilUnderQuota) {
    TempDir dir;
    std::string folder = dir.path();
    const int64_t mb = 1048576;
    MakeOldLog(folder, "2024-01-01 00-00-00", 2 * mb, 5000);  // oldest
    MakeOldLog(folder, "2024-01-02 00-00-00", 2 * mb, 4000);
    MakeOldLog(folder, "2024-01-03 00-00-00", 2 * mb, 3000);
    MakeOldLog(folder, "2024-01-04 00-00-00", 1 * mb, 2000);  // newest
    // Not ours: never deleted, however old and large.
    WriteFileText(folder + "notes.txt", "x");
    // This file is 4 MiB but not named like a log. If it counted, the trim would leave only one
    // log, so it is neither counted toward the quota nor deleted.
    truncate((folder + "notes.txt").c_str(), 4 * mb);
    // The logs total 7 MiB against a quota of 5. Deleting the oldest leaves 5, which is not under
    // the quota, so the second oldest goes too and 3 MiB remain.
    TrimLogFolder(folder, 5, 0);
    auto names = LogNames(folder);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0].find("2024-01-03"), std::string::npos);
    EXPECT_NE(names[1].find("2024-01-04"), std::string::npos);
    EXPECT_TRUE(FileExists(folder + "notes.txt"));
}

TEST(LogWriter, TrimSkipsAFileAnotherWriterHolds) {
    TempDir dir;
    std::string folder = dir.path();
    CLogWriter holder(dir.file("LOG.INI"), folder);
    holder.SetModuleName("holder");
    holder.Write(2, "open");
    std::string held = holder.CurrentFileName();
    // Grown to 7 MiB and dated 1000 s after the epoch, the held file is both over the quota of 6
    // and the oldest.
    ASSERT_EQ(truncate(held.c_str(), 7 * 1048576), 0);
    struct timespec old[2] = {{1000, 0}, {1000, 0}};
    utimensat(AT_FDCWD, held.c_str(), old, 0);
    TrimLogFolder(folder, 6, 0);
    EXPECT_TRUE(FileExists(held));
    // Once its writer closes it, the same trim deletes it.
    holder.CloseFile();
    TrimLogFolder(folder, 6, 0);
    EXPECT_FALSE(FileExists(held));
}

namespace {
// Runs at process exit after the static destructors, as a library's unload hook does.
__attribute__((destructor)) void ReleaseWriterLate() {
    CLogWriter::ReleaseInstance();
}
}  // namespace

TEST(LogWriter, ReleasingAfterStaticDestructionAtExitIsSafe) {
    EXPECT_EXIT(
        {
            CLogWriter::GetInstance()->SetModuleName("late");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(LogWriter, UnwritableFolderDropsLinesQuietly) {
    // Neither path can exist, so no file opens; Write returns quietly and no current file name is
    // kept.
    CLogWriter log("/nonexistent/LOG.INI", "/proc/no-such-folder/Log/");
    log.Write(2, "goes nowhere");
    EXPECT_EQ(log.CurrentFileName(), "");
}
