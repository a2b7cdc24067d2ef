/*
 * Tests the file, folder, listing and path helpers on real disk contents. Most tests work in their
 * own TempDir and afterwards inspect it with ListDirectory, stat or reads. That way a helper that
 * leaves a temporary file behind, follows a symbolic link, or replaces a folder or FIFO shows up
 * as a failure. ReplaceRegularFile is also driven into a failing write by lowering the file-size
 * limit. That part runs in a child process through EXPECT_EXIT, so the lowered limit and the
 * ignored SIGXFSZ do not reach the other tests.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>

#include "DirList.h"
#include "FileUtil.h"
#include "PathUtil.h"
#include "ReadOnlyFile.h"
#include "TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteFileText;

// dir.path() ends in a separator, so it can be joined with plain concatenation, as the other tests
// do too.
TEST(FileUtil, CreateFolderPathReportsExistence) {
    TempDir dir;
    EXPECT_TRUE(CreateFolderPath(dir.path()));
    // The path mixes a backslash and slashes and ends in one; the FolderExists check shows each is
    // taken as a separator.
    EXPECT_TRUE(CreateFolderPath(dir.path() + "a\\b/c/"));
    EXPECT_TRUE(FolderExists(dir.path() + "a/b/c"));
    WriteFileText(dir.file("plain"), "x");
    // "plain" is a file, so no folder can be made beneath it.
    EXPECT_FALSE(CreateFolderPath(dir.file("plain") + "/sub")) << "a file is in the way";
}

TEST(FileUtil, SizeOfMissingFileIsZeroAndFileIsNotCreated) {
    TempDir dir;
    // A missing file reports size 0, the same as an empty one, so size alone cannot tell them
    // apart.
    EXPECT_EQ(GetFileSizeByName(dir.file("missing")), 0);
    EXPECT_FALSE(FileExists(dir.file("missing")));
    WriteFileText(dir.file("five"), "12345");
    EXPECT_EQ(GetFileSizeByName(dir.file("five")), 5);
}

TEST(FileUtil, WriteWholeFileReplacesAtomically) {
    TempDir dir;
    std::string path = dir.file("f");
    ASSERT_TRUE(WriteWholeFile(path, "one", 3));
    ASSERT_TRUE(WriteWholeFile(path, "second", 6));
    std::vector<uint8_t> data;
    ASSERT_TRUE(ReadWholeFile(path, &data));
    EXPECT_EQ(std::string(data.begin(), data.end()), "second");
    std::vector<DirEntry> entries;
    ListDirectory(dir.path(), "*", &entries);
    // Exactly one entry means the replacement went through no temporary file that stayed behind.
    EXPECT_EQ(entries.size(), 1u) << "no temporary file left behind";
}

TEST(FileUtil, DeleteFolderTreeDoesNotFollowLinks) {
    TempDir outside, dir;
    WriteFileText(outside.file("keep"), "k");
    CreateFolderPath(dir.path() + "t/sub");
    WriteFileText(dir.path() + "t/sub/f", "x");
    // A link inside the tree points at another folder; deleting the tree must remove the link
    // itself and leave the target's "keep" file alone.
    ASSERT_EQ(symlink(outside.path().c_str(), (dir.path() + "t/link").c_str()), 0);
    EXPECT_TRUE(DeleteFolderTree(dir.path() + "t"));
    EXPECT_FALSE(FileExists(dir.path() + "t"));
    EXPECT_TRUE(FileExists(outside.file("keep")));
}

TEST(FileUtil, CopyFolderTreeCopiesAndReportsWhatItCannotCopy) {
    TempDir source, destination;
    ASSERT_TRUE(testsupport::WriteFileText(source.file("a.txt"), "one"));
    ASSERT_TRUE(CreateFolderPath(source.file("sub")));
    ASSERT_TRUE(testsupport::WriteFileText(source.file("sub/b.txt"), "two"));
    ASSERT_TRUE(CopyFolderTree(destination.path(), source.path()));
    EXPECT_EQ(testsupport::ReadFileText(destination.file("a.txt")), "one");
    EXPECT_EQ(testsupport::ReadFileText(destination.file("sub/b.txt")), "two");

    // A folder in the way of a file, at the top and one level down: the rest is still copied.
    TempDir blocked;
    // A folder named a.txt sits where the file a.txt must go. The copy reports false, but
    // sub/b.txt is still copied.
    ASSERT_TRUE(CreateFolderPath(blocked.file("a.txt/x")));
    EXPECT_FALSE(CopyFolderTree(blocked.path(), source.path()));
    EXPECT_EQ(testsupport::ReadFileText(blocked.file("sub/b.txt")), "two");
    TempDir deeper;
    // The same obstacle one folder down still lets the top-level a.txt through.
    ASSERT_TRUE(CreateFolderPath(deeper.file("sub/b.txt/x")));
    EXPECT_FALSE(CopyFolderTree(deeper.path(), source.path()));
    EXPECT_EQ(testsupport::ReadFileText(deeper.file("a.txt")), "one");
}

// Per the cases: "*" also matches names that start with a dot, "?" matches exactly one character,
// case is ignored, and a literal such as '-' must be present.
TEST(DirList, WildcardsIgnoreCase) {
    struct Case {
        const char *pattern, *name;
        bool match;
    } cases[] = {
        {"*.*", "noext", true},          {"*", ".hidden", true},         {"*.AVI", "ch1.avi", true},
        {"R*-*.264", "r01-2.264", true}, {"R*-*.264", "R01.264", false}, {"??.ini", "ab.INI", true},
        {"plugin*", "avfile_x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(DirList, ListsSortedWithKinds) {
    TempDir dir;
    WriteFileText(dir.file("b.TXT"), "12");
    WriteFileText(dir.file("a.txt"), "1");
    CreateFolderPath(dir.path() + "c.txt");
    WriteFileText(dir.file("d.bin"), "1");
    std::vector<DirEntry> entries;
    // Folders match the pattern like files. The entries come back in name order ignoring case:
    // a.txt, b.TXT, then the folder c.txt.
    ASSERT_TRUE(ListDirectory(dir.path(), "*.txt", &entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a.txt");
    EXPECT_EQ(entries[1].name, "b.TXT");
    EXPECT_EQ(entries[1].size, 2);
    EXPECT_TRUE(entries[2].isFolder);
    // Listing a folder that does not exist fails.
    EXPECT_FALSE(ListDirectory(dir.path() + "nothing", "*", &entries));
}

TEST(PathUtil, PartsOfPaths) {
    EXPECT_EQ(PathFileName("C:\\a\\b.avi"), "b.avi");
    EXPECT_EQ(PathFolder("/x/y/z.ini"), "/x/y/");
    EXPECT_EQ(PathJoin("/x", "y"), "/x/y");
    EXPECT_TRUE(HasExtension("a.b.AVI", "avi"));
    EXPECT_FALSE(HasExtension("avi", "avi"));
    // The test program's own name, common_tests, comes back with no folder part.
    EXPECT_EQ(GetExeBaseName(), "common_tests");
    EXPECT_EQ(GetExeFolder().back(), '/');
    // A function address inside the executable resolves to the same folder as GetExeFolder.
    EXPECT_EQ(GetModuleFolder(reinterpret_cast<const void*>(&GetExeFolder)), GetExeFolder());
}

// Opening a FIFO for reading blocks until a writer appears, so these calls must refuse it instead
// of hanging.
TEST(FileUtil, FifoInPlaceOfAFileIsRefusedWithoutWaiting) {
    TempDir dir;
    std::string fifo = dir.file("rec.avi");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<uint8_t> data;
    EXPECT_FALSE(ReadWholeFile(fifo, &data));
    ReadOnlyFile f;
    EXPECT_FALSE(f.Open(fifo));
    // A folder is refused as a file as well.
    EXPECT_FALSE(f.Open(dir.path()));
}

namespace {

// The names in a folder, temporary files included.
std::vector<std::string> NamesIn(const std::string& folder) {
    // The result is not checked, so a folder that cannot be listed gives an empty list.
    std::vector<DirEntry> entries;
    ListDirectory(folder, "*", &entries);
    std::vector<std::string> names;
    for (const DirEntry& e : entries)
        names.push_back(e.name);
    return names;
}

std::string TextOf(const std::string& path) {
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(FileUtil, ReplaceRegularFileMakesOrReplacesTheWholeFile) {
    TempDir dir;
    const std::string path = dir.file("shot.bmp");
    EXPECT_EQ(ReplaceRegularFile(path, "first", 5), FileReplace::kWritten);
    EXPECT_EQ(TextOf(path), "first");
    // Sets permissions different from a new file's, so the next replace shows whether they
    // survive.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(ReplaceRegularFile(path, "2nd", 3), FileReplace::kWritten);
    EXPECT_EQ(TextOf(path), "2nd");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "a replaced file keeps its permissions";
    EXPECT_EQ(ReplaceRegularFile(path, nullptr, 0), FileReplace::kWritten);
    EXPECT_EQ(TextOf(path), "");
    // Only the target's name remains, so no temporary file was left behind.
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"shot.bmp"});
}

TEST(FileUtil, ReplaceRegularFileLeavesAnythingElseUntouched) {
    TempDir dir;
    ASSERT_TRUE(CreateFolderPath(dir.file("folder")));
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {{"Folder", dir.file("folder")},
                 {"Fifo", dir.file("fifo")},
                 {"MissingFolder", dir.file("missing/x.bmp")},
                 {"Empty", ""}};
    // A folder, a FIFO, a path under a missing folder and an empty path all give kOpenFailed; the
    // checks after the loop show the folder and FIFO are still there and no other name appeared.
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceRegularFile(c.path, "x", 1), FileReplace::kOpenFailed) << c.name;
    EXPECT_EQ(ReplaceRegularFile(dir.file("none"), nullptr, 1), FileReplace::kOpenFailed);
    EXPECT_TRUE(FolderExists(dir.file("folder")));
    struct stat st {};
    ASSERT_EQ(stat(dir.file("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"fifo", "folder"}));
}

// Replaces `path` (holding "old") by more bytes than a file-size limit of 4 KiB lets through;
// exits 0 when the write failed and the folder holds the old file alone.
[[noreturn]] void ReplaceBeyondSizeLimit(const std::string& folder, const std::string& path) {
    // Without this, passing the size limit would kill the process with SIGXFSZ; ignored, the write
    // fails with an error instead.
    signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limits are both 4096 bytes, so the 10000-byte replacement must stop partway.
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::vector<uint8_t> big(10000, 'n');
    const bool ok = ReplaceRegularFile(path, big.data(), big.size()) == FileReplace::kWriteFailed &&
                    TextOf(path) == "old" && NamesIn(folder).size() == 1;
    // _Exit ends the child at once with the verdict as its status, running no exit handlers.
    std::_Exit(ok ? 0 : 1);
}

// A disk that fills up half-way: the old file stays as it was and nothing is left behind.
TEST(FileUtil, ReplaceRegularFileThatStopsHalfWayKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("shot.bmp");
    ASSERT_TRUE(WriteFileText(path, "old"));
    // EXPECT_EXIT runs the call in a child process, so the size limit and signal setting stay out
    // of the rest of the run.
    EXPECT_EXIT(ReplaceBeyondSizeLimit(dir.path(), path), ::testing::ExitedWithCode(0), "");
}
