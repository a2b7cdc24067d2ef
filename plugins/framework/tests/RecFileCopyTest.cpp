#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "DirList.h"
#include "RecFileCopy.h"
#include "TestSupport.h"

namespace {

using testsupport::FileDigest;
using testsupport::ReadFileText;
using testsupport::TempDir;
using testsupport::WriteFileText;

TEST(RecFileCopyTest, CopiesContentAndModificationTime) {
    TempDir dir;
    std::string src = dir.file("a.avi");
    ASSERT_TRUE(WriteFileText(src, std::string(3 << 20, 'r') + "end"));
    struct utimbuf times {
        1500000000, 1500000000
    };
    ASSERT_EQ(utime(src.c_str(), &times), 0);
    std::string dst = dir.file("b.avi");
    EXPECT_EQ(CopyRecordingFile(src.c_str(), dst.c_str(), 0), 0);
    EXPECT_EQ(FileDigest(dst), FileDigest(src));
    struct stat st {};
    ASSERT_EQ(stat(dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1500000000);
}

TEST(RecFileCopyTest, RefusalsLeaveEveryFileAsItWas) {
    TempDir dir;
    std::string src = dir.file("a.avi");
    std::string dst = dir.file("b.avi");
    ASSERT_TRUE(WriteFileText(src, "source"));
    ASSERT_TRUE(WriteFileText(dst, "existing"));
    // fail-if-exists keeps the destination
    EXPECT_EQ(CopyRecordingFile(src.c_str(), dst.c_str(), 1), 1);
    EXPECT_EQ(ReadFileText(dst), "existing");
    // a copy onto itself would destroy the source
    EXPECT_EQ(CopyRecordingFile(src.c_str(), src.c_str(), 0), 1);
    EXPECT_EQ(ReadFileText(src), "source");
    EXPECT_EQ(CopyRecordingFile(dir.file("missing.avi").c_str(), dir.file("c.avi").c_str(), 0), 1);
    EXPECT_EQ(CopyRecordingFile(src.c_str(), dir.file("no/such/folder.avi").c_str(), 0), 1);
    EXPECT_EQ(CopyRecordingFile(nullptr, dst.c_str(), 0), 1);
    EXPECT_EQ(CopyRecordingFile(dir.path().c_str(), dir.file("d.avi").c_str(), 0), 1);
    // without the flag an existing destination is replaced
    EXPECT_EQ(CopyRecordingFile(src.c_str(), dst.c_str(), 0), 0);
    EXPECT_EQ(ReadFileText(dst), "source");
    // no temporary file is left behind
    std::vector<DirEntry> entries;
    ASSERT_TRUE(ListDirectory(dir.path(), "*", &entries));
    EXPECT_EQ(entries.size(), 2u);
}

}  // namespace
