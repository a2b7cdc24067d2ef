#include <gtest/gtest.h>

#include <sys/stat.h>

#include "DirList.h"
#include "FileUtil.h"
#include "PathUtil.h"
#include "ReadOnlyFile.h"
#include "TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteFileText;

TEST(FileUtil, CreateFolderPathReportsExistence) {
    TempDir dir;
    EXPECT_TRUE(CreateFolderPath(dir.path()));
    EXPECT_TRUE(CreateFolderPath(dir.path() + "a\\b/c/"));
    EXPECT_TRUE(FolderExists(dir.path() + "a/b/c"));
    WriteFileText(dir.file("plain"), "x");
    EXPECT_FALSE(CreateFolderPath(dir.file("plain") + "/sub")) << "a file is in the way";
}

TEST(FileUtil, SizeOfMissingFileIsZeroAndFileIsNotCreated) {
    TempDir dir;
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
    EXPECT_EQ(entries.size(), 1u) << "no temporary file left behind";
}

TEST(FileUtil, DeleteFolderTreeDoesNotFollowLinks) {
    TempDir outside, dir;
    WriteFileText(outside.file("keep"), "k");
    CreateFolderPath(dir.path() + "t/sub");
    WriteFileText(dir.path() + "t/sub/f", "x");
    ASSERT_EQ(symlink(outside.path().c_str(), (dir.path() + "t/link").c_str()), 0);
    EXPECT_TRUE(DeleteFolderTree(dir.path() + "t"));
    EXPECT_FALSE(FileExists(dir.path() + "t"));
    EXPECT_TRUE(FileExists(outside.file("keep")));
}

TEST(DirList, WildcardsIgnoreCase) {
    struct Case {
        const char *pattern, *name;
        bool match;
    } cases[] = {
        {"*.*", "noext", true},       {"*", ".hidden", true},         {"*.AVI", "ch1.avi", true},
        {"R*-*.264", "r01-2.264", true}, {"R*-*.264", "R01.264", false}, {"??.ini", "ab.INI", true},
        {"plugin*", "avfile_x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(DirList, ListsSortedWithKinds) {
    TempDir dir;
    WriteFileText(dir.file("b.TXT"), "12");
    WriteFileText(dir.file("a.txt"), "1");
    CreateFolderPath(dir.path() + "c.txt");
    WriteFileText(dir.file("d.bin"), "1");
    std::vector<DirEntry> entries;
    ASSERT_TRUE(ListDirectory(dir.path(), "*.txt", &entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a.txt");
    EXPECT_EQ(entries[1].name, "b.TXT");
    EXPECT_EQ(entries[1].size, 2);
    EXPECT_TRUE(entries[2].isFolder);
    EXPECT_FALSE(ListDirectory(dir.path() + "nothing", "*", &entries));
}

TEST(PathUtil, PartsOfPaths) {
    EXPECT_EQ(PathFileName("C:\\a\\b.avi"), "b.avi");
    EXPECT_EQ(PathFolder("/x/y/z.ini"), "/x/y/");
    EXPECT_EQ(PathJoin("/x", "y"), "/x/y");
    EXPECT_TRUE(HasExtension("a.b.AVI", "avi"));
    EXPECT_FALSE(HasExtension("avi", "avi"));
    EXPECT_EQ(GetExeBaseName(), "common_tests");
    EXPECT_EQ(GetExeFolder().back(), '/');
    EXPECT_EQ(GetModuleFolder(reinterpret_cast<const void*>(&GetExeFolder)), GetExeFolder());
}

TEST(FileUtil, FifoInPlaceOfAFileIsRefusedWithoutWaiting) {
    TempDir dir;
    std::string fifo = dir.file("rec.avi");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<uint8_t> data;
    EXPECT_FALSE(ReadWholeFile(fifo, &data));
    ReadOnlyFile f;
    EXPECT_FALSE(f.Open(fifo));
    EXPECT_FALSE(f.Open(dir.path()));
}
