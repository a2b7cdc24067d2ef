/*
 * Loads the built larch_birch module as a shared library and drives it only through its exported
 * AVFILE_ entry points. The tests check which exports are present, that handle exports refuse a
 * null handle, and how one channel of a recording opens, reads, seeks and steps between key
 * frames. They also cover the folder, day, file group and event searches. The module is loaded
 * once for the suite, and each fixture copies its function pointers, while every test gets a fresh
 * TempDir.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AVFileApi.h"
#include "BirchWriter.h"
#include "ByteReader.h"
#include "FileUtil.h"
#include "LoadedPlugin.h"
#include "TestSupport.h"

using namespace birchrec;
using testsupport::LoadedPlugin;
using testsupport::TempDir;

namespace {

// The built module, loaded the way the engine loads it.
class LarchBirchPlugin : public ::testing::Test {
protected:
    // Loaded once for every test of the suite; the loader's error text is shown when loading
    // fails.
    static void SetUpTestSuite() {
        ASSERT_TRUE(s_plugin.Open(LoadedPlugin::ModulePath("larch_birch"))) << s_plugin.error();
    }
    static void TearDownTestSuite() { s_plugin.Unload(); }
// Declares one member per export name, of its PFN_ type, copied from the loaded module as each
// fixture is built, so tests call exports by their plain names; an export the module lacks stays
// null.
#define AVFILE_BOUND(name) PFN_##name name = s_plugin.name;
    AVFILE_EXPORT_NAMES(AVFILE_BOUND)
#undef AVFILE_BOUND

    static LoadedPlugin s_plugin;
    TempDir dir_;
};
LoadedPlugin LarchBirchPlugin::s_plugin;

TEST_F(LarchBirchPlugin, ExportsEverythingButVideoDecodeAndAlarmSearch) {
    int present = 0;
// Counts the non-null exports over the same name list: 21 present, with the two checked next
// absent.
#define AVFILE_PRESENT(name) present += name != nullptr;
    AVFILE_EXPORT_NAMES(AVFILE_PRESENT)
#undef AVFILE_PRESENT
    EXPECT_EQ(present, 21);
    EXPECT_EQ(AVFILE_SearchAlarmFile, nullptr);
    EXPECT_EQ(AVFILE_FEGetVideoDecode, nullptr);
    EXPECT_EQ(AVFILE_Initialize(), 0);
    EXPECT_EQ(AVFILE_UnInitialize(), 0);
}

// Each handle export returns 1 when given a null handle, whatever its other arguments.
TEST_F(LarchBirchPlugin, EveryHandleExportRefusesANullHandle) {
    AVFrameRecord frame{}, request{};
    AVWaveFormat wave{};
    PlayInfo info{};
    TerminalInfo terminal{};
    AVIOName names{};
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(AVFILE_FECloseFile(nullptr), 1);
    EXPECT_EQ(AVFILE_FEGetWaveFormat(nullptr, &wave, &a, &b, &c), 1);
    EXPECT_EQ(AVFILE_FEGetFileInfo(nullptr, &info), 1);
    EXPECT_EQ(AVFILE_FEGetIOName(nullptr, &names), 1);
    EXPECT_EQ(AVFILE_FEGetTerminalInfo(nullptr, &terminal), 1);
    EXPECT_EQ(AVFILE_FESeekBegin(nullptr), 1);
    EXPECT_EQ(AVFILE_FEReadFrame(nullptr, &frame, &request), 1);
    EXPECT_EQ(AVFILE_FESeekIFrame(nullptr, 0, 0), 1);
    EXPECT_EQ(AVFILE_FEBackwardIFrame(nullptr, &frame, &request), 1);
    EXPECT_EQ(AVFILE_FEForwardIFrame(nullptr, &frame, &request), 1);
}

TEST_F(LarchBirchPlugin, OpensReadsAndClosesAChannelOfARecording) {
    const std::string path = dir_.file("R20240315-103000-0010.264");
    BirchRecordingPlan plan;
    plan.channels = 3;
    plan.frames = 30;
    ASSERT_TRUE(WriteBirchRecording(path, plan));
    // The export returns 0 for an accepted name and 1 otherwise, unlike the class method, which
    // returns a pointer or null.
    EXPECT_EQ(AVFILE_CheckFileName(path.c_str()), 0);
    EXPECT_EQ(AVFILE_CheckFileName(dir_.file("r.264").c_str()), 1);

    AVFILE_HANDLE handle = nullptr;
    // Opens channel 2 of the three written.
    ASSERT_EQ(AVFILE_FEOpenFile(path.c_str(), 2, nullptr, 0, 1, &handle), 0);
    ASSERT_NE(handle, nullptr);
    PlayInfo info{};
    EXPECT_EQ(AVFILE_FEGetFileInfo(handle, &info), 0);
    // Packed fields are copied before gtest binds references to them.
    const int32_t channel = info.channel, duration = info.durationMs;
    const uint64_t first = info.firstFrameTime, last = info.lastFrameTime;
    EXPECT_EQ(channel, 2);
    // 30 frames 40 ms apart span 29 intervals, which is 1160 ms.
    EXPECT_EQ(duration, 29 * 40);
    TerminalInfo terminal{};
    EXPECT_EQ(AVFILE_FEGetTerminalInfo(handle, &terminal), 1);
    EXPECT_STREQ(terminal.text1, "MDVR-0042");

    AVFrameRecord frame{}, request{};
    int video = 0, audio = 0, blocks = 0;
    // Reads until the export returns nonzero; types at most AVFRAME_VIDEO count as video, key or
    // not, and info blocks arrive as their own frames.
    while (AVFILE_FEReadFrame(handle, &frame, &request) == 0) {
        ASSERT_GT(frame.length, 0u);
        if (frame.type <= AVFRAME_VIDEO) {
            ++video;
            EXPECT_EQ(LoadLE32(frame.data + 4), 2u);  // the opaque payload names its channel
        }
        audio += frame.type == AVFRAME_AUDIO;
        blocks += frame.type == AVFRAME_INFO;
    }
    EXPECT_EQ(video, 30);
    EXPECT_EQ(audio, 30);
    EXPECT_EQ(blocks, 4);
    // The 64-bit time is passed as low and high 32-bit halves.
    EXPECT_EQ(
        AVFILE_FESeekIFrame(handle, static_cast<uint32_t>(last), static_cast<uint32_t>(last >> 32)),
        0);
    // Read the key frame the seek found; a step back then delivers the one before it.
    ASSERT_EQ(AVFILE_FEReadFrame(handle, &frame, &request), 0);
    // Times step by 40000 per frame, so the key frame found lies 25 frames after the first, the
    // latest key not after the last frame.
    EXPECT_EQ(uint64_t{frame.time}, first + 25 * 40000);
    // In this interface FEForwardIFrame steps to the earlier key frame; from the one at frame 25
    // that is the first frame.
    EXPECT_EQ(AVFILE_FEForwardIFrame(handle, &frame, &request), 0);
    EXPECT_EQ(frame.type, AVFRAME_VIDEO_KEY);
    EXPECT_EQ(uint64_t{frame.time}, first);
    // With no earlier key frame the step returns 1 and leaves an empty frame.
    EXPECT_EQ(AVFILE_FEForwardIFrame(handle, &frame, &request), 1);
    EXPECT_EQ(frame.length, 0u);
    EXPECT_EQ(AVFILE_FESeekBegin(handle), 0);
    EXPECT_EQ(AVFILE_FECloseFile(handle), 0);

    testsupport::WriteFileText(dir_.file("R20240315-110000-0010.264"), "not a recording");
    // Starts the handle with a marker value so the test can show a failed open does not overwrite
    // it.
    AVFILE_HANDLE untouched = reinterpret_cast<AVFILE_HANDLE>(0x1234);
    EXPECT_NE(AVFILE_FEOpenFile(dir_.file("R20240315-110000-0010.264").c_str(), 0, nullptr, 0, 1,
                                &untouched),
              0);
    EXPECT_EQ(untouched, reinterpret_cast<AVFILE_HANDLE>(0x1234));
}

TEST_F(LarchBirchPlugin, FindsDaysGroupsAndTheFolderOfARecording) {
    const std::string day = dir_.path() + "2024-03-15/";
    ASSERT_TRUE(CreateFolderPath(day));
    BirchRecordingPlan plan;
    plan.channels = 2;
    ASSERT_TRUE(WriteBirchRecording(day + RecordingName(plan.start, 1, 0), plan));

    TerminalInfo terminal{};
    AVIOName names{};
    // Returns 0 for a root holding a day folder with a recording, filling the terminal texts from
    // it.
    EXPECT_EQ(AVFILE_CheckFolder(dir_.path().c_str(), nullptr, 0, 0, &terminal, &names), 0);
    EXPECT_STREQ(terminal.text3, "PLATE-A123");

    std::vector<DayRecord> days;
    EXPECT_EQ(AVFILE_SearchDay(dir_.path().c_str(), &days,
                               [](DayRecord* d, void* user) {
                                   static_cast<std::vector<DayRecord>*>(user)->push_back(*d);
                               }),
              0);
    ASSERT_EQ(days.size(), 1u);
    std::vector<FileGroupRecord> groups;
    EXPECT_EQ(AVFILE_SearchFile(days[0].path, &groups,
                                [](FileGroupRecord* g, void* user) {
                                    static_cast<std::vector<FileGroupRecord>*>(user)->push_back(*g);
                                }),
              0);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].count, 2);
    // Returns 0 even with a null output and a null callback.
    EXPECT_EQ(AVFILE_SearchEvent(day.c_str(), nullptr, nullptr), 0);
}

}  // namespace
