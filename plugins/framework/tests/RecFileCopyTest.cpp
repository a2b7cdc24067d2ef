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

// The copy is a new file of the operator's: its mode is what the umask gives a new file, not
// the source's, whether it is placed by a link (fail-if-exists) or a rename; its bytes and
// modification time stay the source's.
TEST(RecFileCopyTest, CopyGetsTheModeOfANewFile) {
    TempDir dir;
    const std::string src = dir.file("a.avi");
    ASSERT_TRUE(WriteFileText(src, "recording bytes"));
    struct utimbuf times {
        1500000000, 1500000000
    };
    ASSERT_EQ(utime(src.c_str(), &times), 0);
    const struct {
        mode_t source;
        mode_t mask;
        mode_t copy;
    } cases[] = {{0644, 077, 0600}, {0600, 022, 0644}, {0444, 002, 0664}};
    int n = 0;
    for (const auto& c : cases) {
        for (int failIfExists : {0, 1}) {
            SCOPED_TRACE(testing::Message() << std::oct << c.source << " umask " << c.mask
                                            << " failIfExists " << failIfExists);
            ASSERT_EQ(chmod(src.c_str(), c.source), 0);
            const std::string dst = dir.file("copy" + std::to_string(++n) + ".avi");
            const mode_t before = umask(c.mask);
            const int result = CopyRecordingFile(src.c_str(), dst.c_str(), failIfExists);
            umask(before);
            ASSERT_EQ(result, 0);
            struct stat st {};
            ASSERT_EQ(stat(dst.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.copy);
            EXPECT_EQ(st.st_mtime, 1500000000);
            EXPECT_EQ(FileDigest(dst), FileDigest(src));
        }
    }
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
