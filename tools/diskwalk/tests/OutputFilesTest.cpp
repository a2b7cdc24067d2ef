// The description file of DETAIL: whole under its name, or nothing at all.

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OutputFiles.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

// Every entry of the working folder, hidden ones (temporary files) included.
std::vector<std::string> Entries() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator("."))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class DetailFileTest : public testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        m_cwd = cwd;
        ASSERT_EQ(0, chdir(m_dir.path().c_str()));
    }
    void TearDown() override { ASSERT_EQ(0, chdir(m_cwd.c_str())); }

    TempDir m_dir;
    std::string m_cwd;
};

// While the description is written nothing is under its name; the close puts it there whole,
// and a second one of the same second gets the next free name.
TEST_F(DetailFileTest, AppearsUnderItsNameOnlyWhenWhole) {
    const time_t now = 1714637742;
    const std::string stem = "./diskdetail-" + LocalStamp(now);
    for (const std::string& expected : {stem + ".txt", stem + "_1.txt"}) {
        std::string path, error;
        ASSERT_TRUE(CDetailFile::Open(now, &path, &error)) << error;
        EXPECT_EQ(expected, path);
        WriteDiskDetail("Disk: %s\n", "disk.img");
        EXPECT_FALSE(std::filesystem::exists(expected));
        std::string placed;
        ASSERT_TRUE(CDetailFile::Close(&placed, &error)) << error;
        EXPECT_EQ(expected, placed);
        EXPECT_EQ("Disk: disk.img\n", testsupport::ReadFileText(placed));
    }
    EXPECT_EQ(std::vector<std::string>({"diskdetail-" + LocalStamp(now) + ".txt",
                                        "diskdetail-" + LocalStamp(now) + "_1.txt"}),
              Entries());
}

// A disk that takes no more: every try fails with the reason, and none leaves a file, empty
// or cut, under a final name or a temporary one.
TEST_F(DetailFileTest, AFullDiskLeavesNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [&] {
        const auto finish = [&](int code, const std::string& why = "") {
            if (code)
                fprintf(stderr, "%s\n", why.c_str());
            std::error_code ignored;
            std::filesystem::remove_all(m_dir.path(), ignored);
            std::exit(code);
        };
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 64;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            finish(10, "setrlimit");
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::string path, error;
            if (!CDetailFile::Open(1714637742, &path, &error))
                finish(11, "open: " + error);
            WriteDiskDetail("%s\n", std::string(200, 'd').c_str());
            std::string placed;
            if (CDetailFile::Close(&placed, &error))
                finish(12, "a cut description was kept as " + placed);
            if (error != "File too large")
                finish(13, "reason: " + error);
            if (!Entries().empty())
                finish(14, "left: " + Entries()[0]);
        }
        finish(0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

}  // namespace
