/*
 * Tests the manager that finds recording-file plug-in libraries under a plugin folder and routes
 * name checks, opens, searches, copies and frame reads to them. PluginTreeTest builds a temporary
 * tree of copied test plug-ins. It gives each one a ".script" file of function=return-value lines
 * and points the plug-ins' call log at a file through an environment variable. It then reads that
 * log back, so a test can check which plug-in got which call with which arguments. The tests that
 * follow cover which plug-in is chosen, lookup by key, what happens when an entry point is absent,
 * which files discovery takes, and unloading. The last tests check that each module's log writer
 * stays separate and that a plug-in from the real build loads and reads.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <ostream>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AVFile.h"
#include "AVFileEntity.h"
#include "AVFileMgr.h"
#include "FileUtil.h"
#include "LogWriter.h"
#include "TestSupport.h"
#include "TextUtil.h"

#ifdef HAVE_ASPEN_WRITER
#include "AspenWriter.h"
#endif

namespace {

using testsupport::ReadFileBytes;
using testsupport::ReadFileText;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using testsupport::WriteFileText;

using Script = std::map<std::string, int>;

// A folder laid out like the engine's: plugin/avfile_*/libsorvat_*.so, with copies of the
// test plug-ins, and the log of every call they receive.
class PluginTreeTest : public ::testing::Test {
protected:
    // The log path is set before any plug-in is loaded, so every call in this test lands in this
    // test's own temporary folder; the overwrite flag 1 replaces a value left by an earlier test.
    void SetUp() override { setenv("KORVANE_TEST_PLUGIN_LOG", m_dir.file("calls.log").c_str(), 1); }
    void TearDown() override {
        unsetenv("KORVANE_TEST_PLUGIN_LOG");
        // Tests that use GetInstance would otherwise leave the shared manager and its loaded
        // plug-ins to the next test.
        CAVFileMgr::ReleaseInstance();
    }

    std::string Base() const { return m_dir.path(); }

    // Copies the built module's bytes to plugin/<folder>/<name>, creating the folders, and writes
    // the script beside it; the full path is returned so a test can later probe it with dlopen.
    std::string Add(const std::string& folder, const std::string& name,
                    const char* module = TEST_PLUGIN_FULL, const Script& script = {}) {
        std::string dir = m_dir.path() + "plugin/" + folder + "/";
        // EXPECT rather than ASSERT, since gtest's fatal assertions need a void function; a
        // failure is recorded and the test goes on.
        EXPECT_TRUE(CreateFolderPath(dir));
        std::string path = dir + name;
        EXPECT_TRUE(WriteFileBytes(path, ReadFileBytes(module)));
        SetScript(path, script);
        return path;
    }

    // One "name=value" line per entry, in the map's sorted name order; for example
    // {{"AVFILE_FEOpenFile", 2}} gives "AVFILE_FEOpenFile=2\n", and an empty script gives an empty
    // file.
    void SetScript(const std::string& path, const Script& script) {
        std::string text;
        for (const auto& [name, value] : script)
            text += name + "=" + std::to_string(value) + "\n";
        EXPECT_TRUE(WriteFileText(path + ".script", text));
    }

    // The calls received, each as "<file name> <function> <arguments>".
    std::vector<std::string> Calls(const std::string& function = "") const {
        std::vector<std::string> calls;
        std::string text = ReadFileText(m_dir.file("calls.log"));
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // A last line with no trailing newline is still taken, and start then passes the end,
            // which ends the loop.
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            // Shorten the path to the file name (its folder is kept when it differs).
            size_t plugin = line.find("/plugin/");
            if (plugin != std::string::npos)
                line = line.substr(plugin + 8);
            if (function.empty() || line.find(function) != std::string::npos)
                calls.push_back(line);
        }
        return calls;
    }

    // Its path is joined to "plugin/" with no separator added, so it is expected to end in one.
    TempDir m_dir;
};

// Turns a key buffer into a std::string so that EXPECT_EQ compares text rather than pointers.
std::string KeyOf(const char* key) {
    return std::string(key);
}

// One row of the choice table: two scripts, then the result and key expected from CheckFileName
// and CheckFolder, and OpenFile's result and opening plug-in; "untouched" means the key buffer was
// not written.
struct ChoiceCase {
    const char* name;
    Script a, b;  // scripts of libsorvat_a.so and libsorvat_b.so
    int fileResult;
    const char* fileKey;
    int folderResult;
    const char* folderKey;
    int openResult;
    const char* openedBy;  // null: no file
};

// Lets gtest name a failing case by its name rather than dumping the struct's bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class PluginChoice : public PluginTreeTest, public ::testing::WithParamInterface<ChoiceCase> {};

// The plug-ins are asked in byte order of their file names, whatever folder holds them.
TEST_P(PluginChoice, FirstAcceptingPluginInKeyOrderWins) {
    // libsorvat_a.so sits in avfile_z and libsorvat_b.so in avfile_y, so folder order and name
    // order disagree; the expected results show libsorvat_a.so asked first.
    const auto& c = GetParam();
    Add("avfile_z", "libsorvat_a.so", TEST_PLUGIN_FULL, c.a);
    Add("avfile_y", "libsorvat_b.so", TEST_PLUGIN_FULL, c.b);
    CAVFileMgr mgr;
    ASSERT_EQ(mgr.LoadPlugins(Base()), 2);

    // The "untouched" marker shows whether a call wrote the key.
    char key[CAVFileMgr::kKeySize] = "untouched";
    EXPECT_EQ(mgr.CheckFileName("/rec/a.avi", key), c.fileResult);
    EXPECT_EQ(KeyOf(key), c.fileKey);

    // The key is reset so that a name left by CheckFileName cannot satisfy the CheckFolder check.
    std::strcpy(key, "untouched");
    TerminalInfo terminal{};
    AVIOName ioName{};
    EXPECT_EQ(mgr.CheckFolder("/rec/", nullptr, 0, 1, key, &terminal, &ioName), c.folderResult);
    EXPECT_EQ(KeyOf(key), c.folderKey);

    // 77 is neither a plug-in code nor the no-match result, so each case proves OpenFile wrote the
    // result.
    int result = 77;
    auto file = mgr.OpenFile(nullptr, "/rec/a.avi", 3, nullptr, 0, 1, &result);
    EXPECT_EQ(result, c.openResult);
    if (c.openedBy) {
        ASSERT_TRUE(file);
        EXPECT_STREQ(file->GetPluginName(), c.openedBy);
        file->Close();
    } else {
        EXPECT_FALSE(file);
    }
}

// Functions left out of a script decline, as CheckFileName shows in NoneAccepts. For CheckFolder,
// 1 moves on while 0 and 3 stop and set the key: in OldFolderAndPassword, a's 1 passes to b's 3,
// and in OtherCodesGoOn, a's 3 stops at once. For OpenFile, 0 opens and 2 stops with no file;
// other codes such as 5 move on, and if no plug-in opens the file the result is 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PluginChoice,
    ::testing::Values(
        ChoiceCase{
            "BothAccept",
            {{"AVFILE_CheckFileName", 0}, {"AVFILE_CheckFolder", 0}, {"AVFILE_FEOpenFile", 0}},
            {{"AVFILE_CheckFileName", 0}, {"AVFILE_CheckFolder", 0}, {"AVFILE_FEOpenFile", 0}},
            0,
            "libsorvat_a.so",
            0,
            "libsorvat_a.so",
            0,
            "libsorvat_a.so"},
        ChoiceCase{
            "SecondAccepts",
            {{"AVFILE_CheckFolder", 2}, {"AVFILE_FEOpenFile", 1}},
            {{"AVFILE_CheckFileName", 0}, {"AVFILE_CheckFolder", 0}, {"AVFILE_FEOpenFile", 0}},
            0,
            "libsorvat_b.so",
            0,
            "libsorvat_b.so",
            0,
            "libsorvat_b.so"},
        ChoiceCase{"NoneAccepts",
                   {{"AVFILE_CheckFolder", 2}, {"AVFILE_FEOpenFile", 1}},
                   {{"AVFILE_CheckFolder", 2}, {"AVFILE_FEOpenFile", 1}},
                   1,
                   "untouched",
                   1,
                   "untouched",
                   1,
                   nullptr},
        ChoiceCase{"OldFolderAndPassword",
                   {{"AVFILE_CheckFolder", 1}, {"AVFILE_FEOpenFile", 2}},
                   {{"AVFILE_CheckFolder", 3}, {"AVFILE_FEOpenFile", 0}},
                   1,
                   "untouched",
                   3,
                   "libsorvat_b.so",
                   2,
                   nullptr},
        ChoiceCase{"OtherCodesGoOn",
                   {{"AVFILE_CheckFolder", 3}, {"AVFILE_FEOpenFile", 5}},
                   {{"AVFILE_CheckFolder", 0}, {"AVFILE_FEOpenFile", 0}},
                   1,
                   "untouched",
                   3,
                   "libsorvat_a.so",
                   0,
                   "libsorvat_b.so"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PluginTreeTest, OpenNeedingAPasswordStopsTheTrial) {
    // Both plug-ins are in one folder, and libsorvat_a.so is asked first by name; its 2 ends the
    // trial before libsorvat_b.so's 0, so only one open call is logged.
    Add("avfile_a", "libsorvat_a.so", TEST_PLUGIN_FULL, {{"AVFILE_FEOpenFile", 2}});
    Add("avfile_a", "libsorvat_b.so", TEST_PLUGIN_FULL, {{"AVFILE_FEOpenFile", 0}});
    CAVFileMgr mgr;
    mgr.LoadPlugins(Base());
    int result = 1;
    EXPECT_FALSE(mgr.OpenFile(nullptr, "/rec/x", 0, nullptr, 0, 0, &result));
    EXPECT_EQ(result, 2);
    EXPECT_EQ(Calls("AVFILE_FEOpenFile").size(), 1u);
}

TEST_F(PluginTreeTest, OpenWithAKey) {
    Add("avfile_a", "libsorvat_a.so", TEST_PLUGIN_FULL, {{"AVFILE_FEOpenFile", 0}});
    Add("avfile_a", "libsorvat_b.so", TEST_PLUGIN_FULL, {{"AVFILE_FEOpenFile", 1}});
    CAVFileMgr mgr;
    mgr.LoadPlugins(Base());
    // The two zeroed entries match the count of 2 passed with them and appear in the log as that
    // count.
    PasswordEntry passwords[2] = {};
    int result = 77;
    EXPECT_FALSE(mgr.OpenFile("libsorvat_c.so", "/rec/x", 0, passwords, 2, 1, &result));
    EXPECT_EQ(result, 77);  // an unknown key leaves the result alone
    EXPECT_FALSE(mgr.OpenFile("LIBSORVAT_A.SO", "/rec/x", 0, passwords, 2, 1, &result));
    EXPECT_EQ(result, 77);  // keys are compared exactly
    // With a key, only the plug-in of exactly that name is tried: libsorvat_b.so's 1 comes back as
    // is, and libsorvat_a.so is not tried as a fallback.
    EXPECT_FALSE(mgr.OpenFile("libsorvat_b.so", "/rec/x", 0, passwords, 2, 1, &result));
    EXPECT_EQ(result, 1);
    auto file = mgr.OpenFile("libsorvat_a.so", "/rec/x", 4, passwords, 2, 1, &result);
    ASSERT_TRUE(file);
    EXPECT_EQ(result, 0);
    // Only two opens are logged, so the unknown and wrongly cased keys reached no plug-in; the
    // path and the three numbers appear as passed.
    EXPECT_EQ(Calls("AVFILE_FEOpenFile"),
              (std::vector<std::string>{"avfile_a/libsorvat_b.so AVFILE_FEOpenFile /rec/x 0 2 1",
                                        "avfile_a/libsorvat_a.so AVFILE_FEOpenFile /rec/x 4 2 1"}));
    file->Close();
}

TEST_F(PluginTreeTest, RecordingCallsReachTheirPlugin) {
    Add("avfile_a", "libsorvat_a.so", TEST_PLUGIN_FULL,
        {{"AVFILE_FEOpenFile", 0}, {"AVFILE_CheckWaterMark", 0}});
    CAVFileMgr mgr;
    mgr.LoadPlugins(Base());
    int result = 1;
    auto file = mgr.OpenFile(nullptr, "/rec/x.MP4", 0, nullptr, 0, 0, &result);
    ASSERT_TRUE(file);

    // Both lengths are cleared before the plug-in sees the records; the request marker stays.
    AVFrameRecord frame{}, request{};
    // 99 makes any clearing visible; each logged frame call then shows " 0 0 <type>", with both
    // lengths at zero and the request type kept.
    frame.length = request.length = 99;
    request.type = AVFRAME_REQ_SOUND;
    EXPECT_EQ(file->ReadFrame(&frame, &request), 0);
    // The length 4 and time 1234 come from the test plug-in's answer, copied back into the
    // caller's record.
    EXPECT_EQ(frame.length, 4u);
    EXPECT_EQ(frame.time, 1234u);
    frame.length = request.length = 99;
    EXPECT_EQ(file->ForwardIFrame(&frame, &request), 0);
    frame.length = request.length = 99;
    EXPECT_EQ(file->BackwardIFrame(&frame, &request), 0);
    // "IFrame" counts the forward and backward calls and "ReadFrame" the read; at this point
    // "Frame" matches only those three, since SeekIFrame has not run yet.
    EXPECT_EQ(Calls("IFrame").size() + Calls("ReadFrame").size(), 3u);
    for (const auto& call : Calls("Frame"))
        EXPECT_NE(call.find(" 0 0 " + std::to_string(AVFRAME_REQ_SOUND)), std::string::npos)
            << call;

    EXPECT_EQ(file->GetStartTime(), 5000000u);
    EXPECT_EQ(file->GetDuration(), 60000);
    EXPECT_EQ(file->HasWaterMark(), 1);
    EXPECT_EQ(file->CheckWaterMark(frame.data, frame.length), 1);
    EXPECT_EQ(file->GetVideoDecode(), AVVIDEO_HEVC);
    // 0x89ABCDEF is logged as 2309737967 and 0x12 as 18, so the 32-bit value reaches the plug-in
    // unsigned and unchanged.
    EXPECT_EQ(file->SeekIFrame(0x89ABCDEF, 0x12), 0);
    EXPECT_EQ(Calls("AVFILE_FESeekIFrame").back(),
              "avfile_a/libsorvat_a.so AVFILE_FESeekIFrame 2309737967 18");

    EXPECT_EQ(file->Close(), 0);
    // After Close the handle is null, and a further ReadFrame or Close returns 1 without reaching
    // the plug-in: the log keeps one close and one read.
    EXPECT_EQ(file->GetHandle(), nullptr);
    EXPECT_EQ(file->ReadFrame(&frame, &request), 1);
    EXPECT_EQ(file->Close(), 1);
    EXPECT_EQ(Calls("AVFILE_FECloseFile"),
              (std::vector<std::string>{"avfile_a/libsorvat_a.so AVFILE_FECloseFile 1"}));
    EXPECT_EQ(Calls("ReadFrame").size(), 1u);
}

TEST_F(PluginTreeTest, MissingEntryPointsReturnOneOrFallBack) {
    std::string partial = Add("avfile_a", "libsorvat_p.so", TEST_PLUGIN_PARTIAL,
                              {{"AVFILE_FEOpenFile", 0}, {"AVFILE_SearchFile", 0}});
    Add("avfile_a", "libsorvat_q.so", TEST_PLUGIN_FULL, {{"AVFILE_SearchAlarmFile", 0}});
    CAVFileMgr mgr;
    ASSERT_EQ(mgr.LoadPlugins(Base()), 2);  // registered although entry points are missing

    // The alarm search runs the file search with the same folder, user value and callback.
    int groups = 0;
    auto onGroup = [](FileGroupRecord*, void* user) { ++*static_cast<int*>(user); };
    // The partial plug-in has no alarm search of its own, so the callback runs once through its
    // file search with the same user pointer.
    EXPECT_EQ(mgr.SearchAlarmFile(5, "/rec/", "libsorvat_p.so", &groups, onGroup), 0);
    EXPECT_EQ(groups, 1);
    // The prefix matches both search kinds; a single SearchFile entry shows that the alarm search
    // was not logged for the partial plug-in.
    auto searches = Calls("AVFILE_Search");
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].find("avfile_a/libsorvat_p.so AVFILE_SearchFile /rec/ "), 0u);
    // The full plug-in has its own alarm search and receives the 5 and the folder directly.
    EXPECT_EQ(mgr.SearchAlarmFile(5, "/rec/", "libsorvat_q.so", &groups, onGroup), 0);
    EXPECT_EQ(Calls("AVFILE_SearchAlarmFile")
                  .back()
                  .find("avfile_a/libsorvat_q.so AVFILE_SearchAlarmFile 5 /rec/ "),
              0u);

    // An absent entry point, an unknown key and a null key all give 1.
    EXPECT_EQ(mgr.SearchEvent("/rec/", "libsorvat_p.so", nullptr, nullptr), 1);
    EXPECT_EQ(mgr.SearchDay("/rec/", "libsorvat_none.so", nullptr, nullptr), 1);
    EXPECT_EQ(mgr.SearchFile("/rec/", "libsorvat_none.so", nullptr, nullptr), 1);
    EXPECT_EQ(mgr.SearchEvent("/rec/", nullptr, nullptr, nullptr), 1);

    int result = 1;
    auto file = mgr.OpenFile("libsorvat_p.so", "/rec/x", 0, nullptr, 0, 0, &result);
    ASSERT_TRUE(file);
    // With those entry points absent, the file reports H.264, a watermark check gives 0, and
    // seeking to the beginning and reading the wave format give 1.
    EXPECT_EQ(file->GetVideoDecode(), AVVIDEO_H264);
    EXPECT_EQ(file->CheckWaterMark(nullptr, 0), 0);
    EXPECT_EQ(file->SeekBegin(), 1);
    AVWaveFormat format{};
    int frameBytes = 0, audioType = 0, subType = 0;
    EXPECT_EQ(file->GetWaveFormat(&format, &frameBytes, &audioType, &subType), 1);
    file->Close();
}

TEST_F(PluginTreeTest, CopyFileFallsBackToAPlainCopy) {
    Add("avfile_a", "libsorvat_p.so", TEST_PLUGIN_PARTIAL);
    Add("avfile_a", "libsorvat_q.so", TEST_PLUGIN_FULL, {{"AVFILE_FECopyFile", 0}});
    CAVFileMgr mgr;
    mgr.LoadPlugins(Base());
    const std::string source = m_dir.file("source.avi");
    const std::string target = m_dir.file("target.avi");

    // The source does not exist yet, so the plain copy fails and creates no target.
    EXPECT_EQ(mgr.CopyFile("libsorvat_p.so", source.c_str(), target.c_str(), 0), 1);
    EXPECT_FALSE(FileExists(target));

    ASSERT_TRUE(WriteFileText(source, "recording bytes"));
    EXPECT_EQ(mgr.CopyFile("libsorvat_p.so", source.c_str(), target.c_str(), 0), 0);
    EXPECT_EQ(ReadFileText(target), "recording bytes");
    ASSERT_TRUE(WriteFileText(source, "changed"));
    // With flag 1 and the target already present, the copy returns 1 and the old content stays.
    EXPECT_EQ(mgr.CopyFile("libsorvat_p.so", source.c_str(), target.c_str(), 1), 1);
    EXPECT_EQ(ReadFileText(target), "recording bytes");
    EXPECT_EQ(mgr.CopyFile("libsorvat_x.so", source.c_str(), target.c_str(), 0), 1);

    // A plug-in's own copy gets the flag as 0 or 1.
    EXPECT_EQ(mgr.CopyFile("libsorvat_q.so", source.c_str(), target.c_str(), 256), 0);
    EXPECT_EQ(Calls("AVFILE_FECopyFile"),
              (std::vector<std::string>{"avfile_a/libsorvat_q.so AVFILE_FECopyFile " + source +
                                        " " + target + " 1"}));
}

TEST_F(PluginTreeTest, DiscoveryTakesOnlyPluginLibrariesInPluginFolders) {
    // Only libsorvat_*.so files directly inside avfile_* folders are taken. other.so, the ".so.1"
    // name, the misc folder, a directory named like a library, the file named avfile_file, and the
    // 53-character name ("libsorvat_" + 40 + ".so") are all passed over.
    Add("avfile_1", "libsorvat_good.so");
    std::string duplicate = Add("avfile_2", "libsorvat_good.so");
    Add("avfile_1", "other.so");
    Add("avfile_1", "libsorvat_good.so.1");
    Add("misc", "libsorvat_misc.so");
    Add("avfile_1", "libsorvat_" + std::string(40, 'n') + ".so");  // longer than a key
    ASSERT_TRUE(CreateFolderPath(Base() + "plugin/avfile_1/libsorvat_dir.so"));
    ASSERT_TRUE(WriteFileText(Base() + "plugin/avfile_file", "not a folder"));
    ASSERT_TRUE(WriteFileText(Base() + "plugin/avfile_1/libsorvat_broken.so", "not a library"));

    // Names the log file, so that the load failure below can be found through CurrentFileName.
    CLogWriter::GetInstance()->SetModuleName("engine_plugins_tests");
    CAVFileMgr mgr;
    EXPECT_EQ(mgr.LoadPlugins(Base()), 1);
    ASSERT_NE(mgr.Find("libsorvat_good.so"), nullptr);
    EXPECT_EQ(std::string(mgr.Find("libsorvat_good.so")->GetLibraryPath()),
              Base() + "plugin/avfile_1/libsorvat_good.so");
    EXPECT_EQ(Calls("AVFILE_Initialize"),
              (std::vector<std::string>{"avfile_1/libsorvat_good.so AVFILE_Initialize"}));
    // The same name in a later folder is not even loaded.
    EXPECT_EQ(dlopen(duplicate.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);

    // The library that cannot be loaded is logged with the loader's reason.
    std::string log = ReadFileText(CLogWriter::GetInstance()->CurrentFileName());
    size_t at = log.find("plugin/avfile_1/libsorvat_broken.so Load Fail lError:");
    ASSERT_NE(at, std::string::npos) << log;
    // The line is cut at its newline so the check looks only at this failure's message.
    std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find("libsorvat_broken.so:"), std::string::npos) << line;  // dlerror text
}

TEST_F(PluginTreeTest, NoPluginFolderLeavesEveryCallFailing) {
    CAVFileMgr mgr;
    // A missing folder yields zero plug-ins; every later call returns 1 and leaves key and result
    // as they were.
    EXPECT_EQ(mgr.LoadPlugins(Base() + "missing/"), 0);
    char key[CAVFileMgr::kKeySize] = "untouched";
    EXPECT_EQ(mgr.CheckFileName("/rec/a.avi", key), 1);
    EXPECT_EQ(mgr.CheckFolder("/rec/", nullptr, 0, 0, key, nullptr, nullptr), 1);
    int result = 1;
    EXPECT_FALSE(mgr.OpenFile(nullptr, "/rec/a.avi", 0, nullptr, 0, 0, &result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(KeyOf(key), "untouched");
}

TEST_F(PluginTreeTest, ReleasingUnloadsInKeyOrderAndAFreshStartLoadsAgain) {
    std::string a = Add("avfile_b", "libsorvat_a.so");
    std::string b = Add("avfile_a", "libsorvat_b.so");
    CAVFileMgr* mgr = CAVFileMgr::GetInstance();
    ASSERT_NE(mgr, nullptr);
    char key[CAVFileMgr::kKeySize];
    // With no plug-ins loaded, the call returns 1 and does not write the buffer, which is left
    // uninitialised.
    EXPECT_EQ(mgr->CheckFileName("/rec/x", key), 1);  // usable, and empty, before loading
    EXPECT_EQ(mgr->LoadPlugins(Base()), 2);
    // A second load returns the same count, and the log shows no new Initialize calls.
    EXPECT_EQ(CAVFileMgr::GetInstance()->LoadPlugins(Base()), 2);  // loads nothing twice
    EXPECT_EQ(Calls("AVFILE_Initialize").size(), 2u);

    // libsorvat_a.so lives in avfile_b, so the UnInitialize order below follows file names, not
    // folders.
    CAVFileMgr::ReleaseInstance();
    EXPECT_EQ(Calls("AVFILE_UnInitialize"),
              (std::vector<std::string>{"avfile_b/libsorvat_a.so AVFILE_UnInitialize",
                                        "avfile_a/libsorvat_b.so AVFILE_UnInitialize"}));
    EXPECT_EQ(dlopen(a.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_EQ(dlopen(b.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);

    // After a release, GetInstance gives a fresh manager that initialises both plug-ins again, for
    // four calls in all.
    EXPECT_EQ(CAVFileMgr::GetInstance()->LoadPlugins(Base()), 2);
    EXPECT_EQ(Calls("AVFILE_Initialize").size(), 4u);
}

TEST(CAVFile, IsMp4Path) {
    const struct {
        const char* path;
        int expected;
    } cases[] = {{"a.mp4", 1},  {"/rec/CH1.MP4", 1}, {"x.Mp4", 1}, {".mp4", 0},  {"a.mp4 ", 0},
                 {"a.mp40", 0}, {"mp4", 0},          {"", 0},      {nullptr, 0}, {"a.avi", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CAVFile::IsMp4Path(c.path), c.expected) << (c.path ? c.path : "(null)");
}

// Each module carries its own log writer: neither binds to the other's nor to ours.
TEST(LogWriterModules, EachModuleLogsThroughItsOwnWriter) {
    using WriteFn = void* (*)(const char*, char*, int);
    using ReleaseFn = void (*)();
    struct Probe {
        void* module;
        WriteFn write;
        ReleaseFn release;
    };
    Probe probes[2];
    const char* paths[2] = {LOG_PROBE_A, LOG_PROBE_B};
    for (int i = 0; i < 2; ++i) {
        // RTLD_LOCAL keeps each probe's symbols from resolving the other's or ours.
        probes[i].module = dlopen(paths[i], RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(probes[i].module, nullptr) << dlerror();
        probes[i].write = reinterpret_cast<WriteFn>(dlsym(probes[i].module, "LogProbe_Write"));
        probes[i].release =
            reinterpret_cast<ReleaseFn>(dlsym(probes[i].module, "LogProbe_Release"));
        ASSERT_TRUE(probes[i].write && probes[i].release);
    }
    CLogWriter* own = CLogWriter::GetInstance();
    own->SetModuleName("engine_plugins_tests");
    own->CloseFile();  // the next line opens a file under that name
    own->Write(2, "line of the test program");

    char fileA[1024] = {}, fileB[1024] = {};
    // Each write returns its writer's address and fills in its log file name; three different
    // addresses mean three separate writer instances.
    void* writerA = probes[0].write("line of probe a", fileA, sizeof fileA);
    void* writerB = probes[1].write("line of probe b", fileB, sizeof fileB);
    EXPECT_NE(writerA, writerB);
    EXPECT_NE(writerA, static_cast<void*>(own));
    EXPECT_NE(writerB, static_cast<void*>(own));

    std::string textA = ReadFileText(fileA), textB = ReadFileText(fileB);
    EXPECT_NE(std::string(fileA).find("----logprobe_a----"), std::string::npos) << fileA;
    EXPECT_NE(std::string(fileB).find("----logprobe_b----"), std::string::npos) << fileB;
    EXPECT_NE(textA.find("line of probe a"), std::string::npos);
    EXPECT_EQ(textA.find("line of probe b"), std::string::npos);
    EXPECT_NE(textB.find("line of probe b"), std::string::npos);
    // Our own writer kept its name and file.
    EXPECT_NE(own->CurrentFileName().find("----engine_plugins_tests----"), std::string::npos);
    EXPECT_EQ(ReadFileText(own->CurrentFileName()).find("line of probe"), std::string::npos);

    for (auto& p : probes) {
        // Release runs before dlclose, because the release code lives in the module being closed.
        p.release();
        dlclose(p.module);
    }
    // Only the probes' files are removed; the test program's own log stays.
    std::remove(fileA);
    std::remove(fileB);
}

// The AVI-family plug-in of the build, loaded for real.
TEST(RealPlugins, AviFamilyPluginLoadsAndReads) {
    const std::string path = testsupport::BinDir() + "plugin/avfile_aspen/libsorvat_aspen.so";
    if (!FileExists(path))
        GTEST_SKIP() << "not built: " << path;
    CAVFileMgr mgr;
    // At least one, since the build folder may hold other plug-ins besides this one.
    ASSERT_GE(mgr.LoadPlugins(testsupport::BinDir()), 1);
    ASSERT_NE(mgr.Find("libsorvat_aspen.so"), nullptr);
    char key[CAVFileMgr::kKeySize] = {};
    EXPECT_EQ(mgr.CheckFileName("/rec/ch01.avi", key), 0);
    EXPECT_STREQ(key, "libsorvat_aspen.so");

#ifdef HAVE_ASPEN_WRITER
    TempDir dir;
    AspenRecording rec;
    std::string error;
    rec.video = ClipEncoder::Get(ClipSpec{}, &error);
    ASSERT_TRUE(rec.video) << error;
    rec.audio = AspenAudio::G711A;
    const std::string file = dir.file("ch01.avi");
    ASSERT_TRUE(AspenWriter::Write(file, rec, nullptr, &error)) << error;
    // The digest taken before opening is compared after Close, to show that reading left the file
    // unchanged.
    const uint64_t digest = testsupport::FileDigest(file);

    int result = 1;
    auto avfile = mgr.OpenFile(nullptr, file.c_str(), 0, nullptr, 0, 1, &result);
    ASSERT_TRUE(avfile) << result;
    EXPECT_STREQ(avfile->GetPluginName(), "libsorvat_aspen.so");
    AVWaveFormat format{};
    int frameBytes = 0, audioType = 0, subType = 0;
    EXPECT_EQ(avfile->GetWaveFormat(&format, &frameBytes, &audioType, &subType), 0);
    EXPECT_EQ(audioType, AVAUDIO_G711A);
    EXPECT_GT(avfile->GetDuration(), 0);
    AVFrameRecord frame{}, request{};
    int video = 0, audio = 0;
    // Reads until the first nonzero return, counting key and plain video frames together, and
    // audio frames apart.
    while (avfile->ReadFrame(&frame, &request) == 0) {
        if (frame.type == AVFRAME_VIDEO_KEY || frame.type == AVFRAME_VIDEO)
            ++video;
        if (frame.type == AVFRAME_AUDIO)
            ++audio;
    }
    // Every written video frame must come back once.
    EXPECT_EQ(video, rec.FrameCount());
    EXPECT_GT(audio, 0);
    EXPECT_EQ(avfile->Close(), 0);
    EXPECT_EQ(testsupport::FileDigest(file), digest);
#endif
}

}  // namespace
