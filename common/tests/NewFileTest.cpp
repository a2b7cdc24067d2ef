// New output files: nothing under the final name until the commit, never over an existing
// file, nothing left after a failure, and the ordinary permissions of a new file.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NewFile.h"
#include "TestSupport.h"

namespace {

using testsupport::NamesIn;
using testsupport::TempDir;

TEST(NewFile, AppearsUnderItsNameOnlyWhenCommitted) {
    TempDir dir;
    const std::string path = dir.file("out.txt");
    // umask 027 is in force only during Create, so the 0640 checked below shows that the mode is
    // fixed when the file is made. 0640 is 0666 with the 027 bits removed.
    const mode_t mask = umask(027);
    CNewFile file;
    ASSERT_TRUE(file.Create(path)) << file.Error();
    umask(mask);
    ASSERT_TRUE(file.Write("whole", 5));
    EXPECT_EQ(1u, NamesIn(dir.path()).size());
    // Before Commit the folder holds one entry, and its name does not contain "out.txt".
    EXPECT_EQ(std::string::npos, NamesIn(dir.path())[0].find("out.txt"));
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(std::vector<std::string>{"out.txt"}, NamesIn(dir.path()));
    EXPECT_EQ("whole", testsupport::ReadFileText(path));
    struct stat st {};
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777);
}

TEST(NewFile, NeverTakesAnExistingOrPendingName) {
    TempDir dir;
    const std::string path = dir.file("taken.txt");
    ASSERT_TRUE(testsupport::WriteFileText(path, "evidence"));
    CNewFile file;
    EXPECT_FALSE(file.Create(path));
    // The error text is the path, a colon and the system's message for EEXIST.
    EXPECT_EQ(EEXIST, file.ErrorCode());
    EXPECT_EQ(path + ": File exists", file.Error());

    const std::string free = dir.file("free.txt");
    CNewFile first, second;
    ASSERT_TRUE(first.Create(free));
    // A name pending in another CNewFile is refused as well, and FreeName skips it, offering
    // free_1.txt.
    EXPECT_FALSE(second.Create(free));
    EXPECT_EQ(dir.file("free_1.txt"), CNewFile::FreeName(dir.file("free"), ".txt", 4096));
    // Something else takes the name while the file is written: the commit refuses.
    ASSERT_TRUE(testsupport::WriteFileText(free, "other"));
    // Commit will not replace a file made in the meantime. It fails with EEXIST, keeps the other
    // content and removes the pending file, leaving only free.txt and taken.txt.
    EXPECT_FALSE(first.Commit());
    EXPECT_EQ(EEXIST, first.ErrorCode());
    EXPECT_EQ("other", testsupport::ReadFileText(free));
    EXPECT_EQ((std::vector<std::string>{"free.txt", "taken.txt"}), NamesIn(dir.path()));
    EXPECT_EQ("evidence", testsupport::ReadFileText(path));
}

TEST(NewFile, AFailureOrAnAbandonedFileLeavesNothing) {
    TempDir dir;
    {
        CNewFile file;
        ASSERT_TRUE(file.Create(dir.file("abandoned.txt")));
        file.Write("half", 4);
    }
    CNewFile failed;
    ASSERT_TRUE(failed.Create(dir.file("failed.txt")));
    // After Fail, Write and Commit both return false and Error keeps the given message.
    failed.Fail("the frame is damaged");
    EXPECT_FALSE(failed.Write("x", 1));
    EXPECT_FALSE(failed.Commit());
    EXPECT_EQ("the frame is damaged", failed.Error());
    EXPECT_TRUE(NamesIn(dir.path()).empty());
    CNewFile nowhere;
    EXPECT_FALSE(nowhere.Create(dir.file("no/such/folder.txt")));
    EXPECT_EQ(dir.file("no/such/folder.txt") + ": No such file or directory", nowhere.Error());
}

// A file-size limit stops the writes half-way: the reason is the system's, nothing is left.
[[noreturn]] void WriteBeyondSizeLimit(const std::string& folder) {
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
    // process; the 4096-byte limit stops the 10000-byte write.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    CNewFile file;
    const std::vector<char> big(10000, 'n');
    const bool ok = file.Create(folder + "big.txt") && !file.Write(big.data(), big.size()) &&
                    !file.Commit() && file.Error() == folder + "big.txt: File too large" &&
                    NamesIn(folder).empty();
    // _Exit reports the outcome by exit code without running cleanup, and the size limit applies
    // only in this child process.
    std::_Exit(ok ? 0 : 1);
}

TEST(NewFile, AFullDiskLeavesNothing) {
    // The threadsafe style runs the death test in a fresh run of the test binary rather than in a
    // plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    EXPECT_EXIT(WriteBeyondSizeLimit(dir.path()), testing::ExitedWithCode(0), "");
}

}  // namespace
