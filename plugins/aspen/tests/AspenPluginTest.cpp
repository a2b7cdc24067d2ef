/*
 * Tests the aspen plug-in through its exported functions. It covers which exports exist,
 * null-handle refusal, and opening, reading, file info and copying of a small generated AVI
 * recording. It also covers day and file searches over a built folder tree, folder loops and the
 * day-folder name parser. The plug-in is loaded once for the suite, and each test gets its own
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AVFileApi.h"
#include "AviFixture.h"
#include "FileSearchRec.h"
#include "FileUtil.h"
#include "LoadedPlugin.h"
#include "RunProgram.h"
#include "TestSupport.h"

namespace {

using testsupport::LoadedPlugin;
using testsupport::TempDir;

class AspenPluginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(s_plugin.Load("aspen")) << s_plugin.error(); }
    static void TearDownTestSuite() { s_plugin.Unload(); }
    static LoadedPlugin s_plugin;
    TempDir dir;
};
LoadedPlugin AspenPluginTest::s_plugin;

// Twenty video frames with key frames at frames 0 and 10. With the default start value, the tests
// expect 800 ms and a start year of 2023.
AviFixture SmallRecording(uint32_t start = 1700000000) {
    AviFixture f;
    f.recordStart = start;
    for (int i = 0; i < 20; ++i)
        f.AddVideo(i % 10 == 0);
    return f;
}

TEST_F(AspenPluginTest, ExportsTheContractOfTheAviFamily) {
    const LoadedPlugin& p = s_plugin;
    int present = 0;
// AVFILE_EXPORT_NAMES applies the macro to every export name, so present counts the function
// pointers the loader resolved.
#define AVFILE_COUNT(name) present += p.name != nullptr;
    AVFILE_EXPORT_NAMES(AVFILE_COUNT)
#undef AVFILE_COUNT
    EXPECT_EQ(present, 21);
    EXPECT_EQ(p.AVFILE_SearchAlarmFile, nullptr);
    EXPECT_EQ(p.AVFILE_FEGetVideoDecode, nullptr);
    EXPECT_NE(p.AVFILE_FECopyFile, nullptr);
}

// Everything but the contract stays inside the module (its own copy of the shared code
// included), so it can never bind to another library's copy.
TEST_F(AspenPluginTest, ExportsNothingButTheContract) {
    // The exported names are read with nm, so the test is skipped where nm is absent.
    if (!testsupport::ProgramAvailable("nm"))
        GTEST_SKIP() << "nm is not installed";
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(testsupport::ExportedNames(LoadedPlugin::ModulePath("aspen"), &names, &error))
        << error;
    ASSERT_EQ(names.size(), 21u);
    // rfind with a start of 0 can only match at position 0, making this a starts-with test.
    for (const std::string& name : names)
        EXPECT_EQ(name.rfind("AVFILE_", 0), 0u) << name;
}

// Each handle-taking export is expected to return 1, the failure value, for a null handle.
TEST_F(AspenPluginTest, ANullHandleIsRefused) {
    const LoadedPlugin& p = s_plugin;
    AVFrameRecord out{}, req{};
    AVWaveFormat wf{};
    PlayInfo info{};
    TerminalInfo term{};
    AVIOName names{};
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(p.AVFILE_FECloseFile(nullptr), 1);
    EXPECT_EQ(p.AVFILE_FEGetWaveFormat(nullptr, &wf, &a, &b, &c), 1);
    EXPECT_EQ(p.AVFILE_FEGetFileInfo(nullptr, &info), 1);
    EXPECT_EQ(p.AVFILE_FEGetIOName(nullptr, &names), 1);
    EXPECT_EQ(p.AVFILE_FEGetTerminalInfo(nullptr, &term), 1);
    EXPECT_EQ(p.AVFILE_FESeekBegin(nullptr), 1);
    EXPECT_EQ(p.AVFILE_FEReadFrame(nullptr, &out, &req), 1);
    EXPECT_EQ(p.AVFILE_FESeekIFrame(nullptr, 0, 0), 1);
    EXPECT_EQ(p.AVFILE_FEBackwardIFrame(nullptr, &out, &req), 1);
    EXPECT_EQ(p.AVFILE_FEForwardIFrame(nullptr, &out, &req), 1);
}

TEST_F(AspenPluginTest, OpensReadsAndClosesThroughTheExports) {
    const LoadedPlugin& p = s_plugin;
    std::string path = dir.file("CH1.AVI");
    ASSERT_TRUE(SmallRecording().Write(path));
    // The name check returns 0 for an accepted name. An .avix extension and a bare "avi" with no
    // dot are refused with 1.
    EXPECT_EQ(p.AVFILE_CheckFileName(path.c_str()), 0);
    EXPECT_EQ(p.AVFILE_CheckFileName("/x/rec.avix"), 1);
    EXPECT_EQ(p.AVFILE_CheckFileName("avi"), 1);

    AVFILE_HANDLE h = nullptr;
    EXPECT_EQ(p.AVFILE_FEOpenFile(dir.file("missing.avi").c_str(), 0, nullptr, 0, 0, &h), 1);
    EXPECT_EQ(h, nullptr);
    ASSERT_EQ(p.AVFILE_FEOpenFile(path.c_str(), 3, nullptr, 0, 1, &h), 0);
    ASSERT_NE(h, nullptr);
    PlayInfo info{};
    EXPECT_EQ(p.AVFILE_FEGetFileInfo(h, &info), 0);
    EXPECT_EQ(info.durationMs, 800);
    EXPECT_EQ(info.start.wYear, 2023);
    TerminalInfo term;
    // Filled with 0x33 so the check sees the export clear the first text byte even though it
    // returns 1.
    std::memset(&term, 0x33, sizeof(term));
    EXPECT_EQ(p.AVFILE_FEGetTerminalInfo(h, &term), 1);
    EXPECT_EQ(term.text1[0], 0);
    EXPECT_EQ(p.AVFILE_FESeekBegin(h), 0);
    AVFrameRecord out{}, req{};
    int frames = 0;
    // Frames are read until the first nonzero return, and all 20 written frames must come back.
    while (p.AVFILE_FEReadFrame(h, &out, &req) == 0)
        ++frames;
    EXPECT_EQ(frames, 20);
    EXPECT_EQ(p.AVFILE_FECloseFile(h), 0);

    // Copies keep the source as it was; only the flag's lowest byte counts.
    uint64_t digest = testsupport::FileDigest(path);
    std::string copy = dir.file("copy.avi");
    ASSERT_TRUE(testsupport::WriteFileText(copy, "old"));
    // With flag 1, copying onto an existing file is expected to fail. 0x100 has 0 as its lowest
    // byte and overwrites the file with the source bytes.
    EXPECT_EQ(p.AVFILE_FECopyFile(path.c_str(), copy.c_str(), 1), 1);
    EXPECT_EQ(p.AVFILE_FECopyFile(path.c_str(), copy.c_str(), 0x100), 0);
    EXPECT_EQ(testsupport::FileDigest(copy), digest);
    EXPECT_EQ(p.AVFILE_FECopyFile(path.c_str(), path.c_str(), 0), 1);
    EXPECT_EQ(testsupport::FileDigest(path), digest);
}

void CollectDay(DayRecord* day, void* user) {
    static_cast<std::vector<DayRecord>*>(user)->push_back(*day);
}
// Writes "stop" over the start of the record's path. The tests then expect the search to end after
// this one record and return 1.
void StopAtFirstDay(DayRecord* day, void* user) {
    CollectDay(day, user);
    std::memcpy(day->path, "stop", 4);
}
void CollectGroup(FileGroupRecord* group, void* user) {
    static_cast<std::vector<FileGroupRecord>*>(user)->push_back(*group);
}
void StopAtFirstGroup(FileGroupRecord* group, void* user) {
    CollectGroup(group, user);
    std::memcpy(group->paths[0], "stop", 4);
}

TEST_F(AspenPluginTest, SearchesARecorderTree) {
    const LoadedPlugin& p = s_plugin;
    std::string root = dir.path();
    // Three of these are valid day folders. "2024x" and the video and alarm folders are not, and
    // VIDEO/empty holds no recording.
    for (const char* d :
         {"20240115", "2024-01-16", "20240117_01", "2024x", "video/alarm", "alarm", "VIDEO/empty"})
        ASSERT_TRUE(CreateFolderPath(root + d));
    ASSERT_TRUE(SmallRecording().Write(root + "a.avi"));
    ASSERT_TRUE(SmallRecording().Write(root + "video/b.AVI"));
    ASSERT_TRUE(SmallRecording().Write(root + "video/alarm/c.avi"));
    ASSERT_TRUE(SmallRecording().Write(root + "alarm/d.avi"));
    // A file with an .avi name but 4096 bytes of 'x' must not appear among the groups.
    ASSERT_TRUE(testsupport::WriteFileText(root + "broken.avi", std::string(4096, 'x')));

    std::vector<DayRecord> days;
    EXPECT_EQ(p.AVFILE_SearchDay(root.c_str(), &days, CollectDay), 0);
    std::vector<std::string> dayPaths;
    for (const DayRecord& d : days) {
        EXPECT_EQ(d.year, 2024);
        EXPECT_EQ(d.month, 1);
        dayPaths.push_back(std::to_string(d.day) + " " + d.path);
    }
    // Sorted because the order of the day callbacks is not checked. Each day path ends with a
    // separator.
    std::sort(dayPaths.begin(), dayPaths.end());
    EXPECT_EQ(dayPaths,
              (std::vector<std::string>{"15 " + root + "20240115/", "16 " + root + "2024-01-16/",
                                        "17 " + root + "20240117_01/"}));

    days.clear();
    EXPECT_EQ(p.AVFILE_SearchDay(root.c_str(), &days, StopAtFirstDay), 1);
    EXPECT_EQ(days.size(), 1u);

    std::vector<FileGroupRecord> groups;
    p.AVFILE_SearchFile(root.c_str(), &groups, CollectGroup);
    std::vector<std::string> names;
    for (const FileGroupRecord& g : groups) {
        EXPECT_EQ(g.count, 1);
        EXPECT_EQ(g.channels[0], 0);
        EXPECT_EQ(g.eventFlag, 0);
        EXPECT_EQ(g.durationMs, 800);
        EXPECT_EQ(g.start.wYear, 2023);
        names.push_back(g.paths[0]);
    }
    // The groups are compared in this exact order, and the upper-case .AVI name is found as well.
    EXPECT_EQ(names, (std::vector<std::string>{root + "a.avi", root + "video/b.AVI",
                                               root + "video/alarm/c.avi", root + "alarm/d.avi"}));

    groups.clear();
    p.AVFILE_SearchFile(root.c_str(), &groups, StopAtFirstGroup);
    EXPECT_EQ(groups.size(), 1u);

    TerminalInfo term{};
    AVIOName io{};
    // CheckFolder and SearchEvent return 0 on the built tree and 1 on a folder that does not
    // exist. SearchEvent is called with no callback at all.
    EXPECT_EQ(p.AVFILE_CheckFolder(root.c_str(), nullptr, 0, 0, &term, &io), 0);
    EXPECT_EQ(p.AVFILE_CheckFolder((root + "nothing").c_str(), nullptr, 0, 0, &term, &io), 1);
    EXPECT_EQ(p.AVFILE_SearchEvent((root + "nothing").c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(p.AVFILE_SearchEvent(root.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(p.AVFILE_SearchFile((root + "nothing").c_str(), &groups, CollectGroup), 1);
}

TEST_F(AspenPluginTest, CheckFolderFindsARecordingInADayFolderOnly) {
    const LoadedPlugin& p = s_plugin;
    ASSERT_TRUE(CreateFolderPath(dir.path() + "20240115/alarm"));
    ASSERT_TRUE(SmallRecording().Write(dir.path() + "20240115/alarm/e.avi"));
    TerminalInfo term{};
    AVIOName io{};
    // The only recording sits in the day folder's alarm subfolder, and that is enough for
    // CheckFolder to succeed.
    EXPECT_EQ(p.AVFILE_CheckFolder(dir.path().c_str(), nullptr, 0, 0, &term, &io), 0);
    // The folder is taken with or without its final separator.
    std::string bare = dir.path().substr(0, dir.path().size() - 1);
    EXPECT_EQ(p.AVFILE_CheckFolder(bare.c_str(), nullptr, 0, 0, &term, &io), 0);
}

TEST_F(AspenPluginTest, FolderLoopsEndTheWalk) {
    const LoadedPlugin& p = s_plugin;
    ASSERT_TRUE(CreateFolderPath(dir.path() + "video"));
    // Both links point back at the root, so a walk that follows them would revisit the tree
    // without end. SearchFile must still end and find a.avi once.
    ASSERT_EQ(symlink(dir.path().c_str(), (dir.path() + "video/video").c_str()), 0);
    ASSERT_EQ(symlink(dir.path().c_str(), (dir.path() + "20240101").c_str()), 0);
    ASSERT_TRUE(SmallRecording().Write(dir.path() + "video/a.avi"));
    std::vector<FileGroupRecord> groups;
    p.AVFILE_SearchFile(dir.path().c_str(), &groups, CollectGroup);
    EXPECT_EQ(groups.size(), 1u);
    TerminalInfo term{};
    AVIOName io{};
    // With its only recording replaced by text, the looped tree must fail the folder check.
    ASSERT_TRUE(testsupport::WriteFileText(dir.path() + "video/a.avi", "not a recording"));
    EXPECT_EQ(p.AVFILE_CheckFolder(dir.path().c_str(), nullptr, 0, 0, &term, &io), 1);
}

// The cases accept eight digits, or year, month and day split by '-' or '_'. Two more digits, or
// '_' and two digits, may follow. Month 13, day 32, seven or nine digits and the year 2051 are
// refused.
TEST(DayFolderNameTest, AcceptedAndRejected) {
    struct Case {
        const char* name;
        bool ok;
        int y, m, d;
    } cases[] = {
        {"20240115", true, 2024, 1, 15},   {"20240115_03", true, 2024, 1, 15},
        {"2024-01-15", true, 2024, 1, 15}, {"2024_01_15", true, 2024, 1, 15},
        {"2024011501", true, 2024, 1, 15}, {"20241315", false, 0, 0, 0},
        {"20240132", false, 0, 0, 0},      {"2024011", false, 0, 0, 0},
        {"2024-01", false, 0, 0, 0},       {"20510101", false, 0, 0, 0},
        {"2024x", false, 0, 0, 0},         {"202401150", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int y = 0, m = 0, d = 0;
        EXPECT_EQ(ParseDayFolderName(c.name, &y, &m, &d), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(y, c.y) << c.name;
            EXPECT_EQ(m, c.m) << c.name;
            EXPECT_EQ(d, c.d) << c.name;
        }
    }
}

}  // namespace
