// The built libsorvat_mp4 module, loaded as the engine loads it, on recorder folders made
// by mkrec's "mp4" format.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AVFileApi.h"
#include "LoadedPlugin.h"
#include "Mp4Format.h"
#include "TestSupport.h"

namespace {

using testsupport::LoadedPlugin;
using testsupport::TempDir;

// One plug-in instance is shared by the whole suite, while each test gets its own temporary folder
// in `dir`.
class Mp4PluginTest : public ::testing::Test {
protected:
    // An assertion failure here marks every test in the suite as failed, and the loader's error
    // text is shown with it.
    static void SetUpTestSuite() { ASSERT_TRUE(s_plugin.Load("mp4")) << s_plugin.error(); }
    static void TearDownTestSuite() { s_plugin.Unload(); }

    // Channels 1 and 2 of a normal and an alarm recording on 2024-05-02.
    static std::vector<std::string> WriteTree(const std::string& root, VideoCodec codec) {
        // Two Write calls append to the same list: a normal recording at 14:08 with AAC sound and
        // an alarm recording at 14:20 without sound, each for two channels, so four files in all.
        std::vector<std::string> files;
        RecordingPlan plan;
        plan.start = SYSTEMTIME{2024, 5, 0, 2, 14, 8, 0, 0};
        plan.durationMs = 2000;
        plan.channels = 2;
        plan.codec = codec;
        plan.width = 176;
        plan.height = 144;
        plan.audio = "aac";
        std::string error;
        Mp4Format format;
        EXPECT_TRUE(format.Write(root, plan, &files, &error)) << error;
        // The second recording reuses the first plan and changes only the start minute, the alarm
        // flag and the sound.
        plan.start.wMinute = 20;
        plan.alarm = true;
        plan.audio = "none";
        EXPECT_TRUE(format.Write(root, plan, &files, &error)) << error;
        return files;
    }

    static LoadedPlugin s_plugin;
    TempDir dir;
};
// The static member needs this definition outside the class.
LoadedPlugin Mp4PluginTest::s_plugin;

TEST_F(Mp4PluginTest, ExportsTheContractWithVideoCodingAndWithoutWatermarks) {
    const LoadedPlugin& p = s_plugin;
    int present = 0;
// The X-macro expands to one test per exported name, adding 1 for each entry point the loader
// found; 22 of them are expected, and AVFILE_SearchAlarmFile must be one of those that are absent.
#define AVFILE_COUNT(name) present += p.name != nullptr;
    AVFILE_EXPORT_NAMES(AVFILE_COUNT)
#undef AVFILE_COUNT
    EXPECT_EQ(present, 22);
    EXPECT_EQ(p.AVFILE_SearchAlarmFile, nullptr);
    ASSERT_NE(p.AVFILE_FEGetVideoDecode, nullptr);

    // A frame that would carry the recorders' tag still answers 1.
    std::vector<uint8_t> frame(64, 0x41);
    // The last four bytes hold the three tag bytes in the low 24 bits plus the offset of those
    // four bytes, which is 64 − 4 = 60, stored least significant byte first.
    uint32_t word = (uint32_t{AVFILE_WATERMARK_TAG[0]} | uint32_t{AVFILE_WATERMARK_TAG[1]} << 8 |
                     uint32_t{AVFILE_WATERMARK_TAG[2]} << 16) +
                    static_cast<uint32_t>(frame.size() - 4);
    for (int i = 0; i < 4; ++i)
        frame[frame.size() - 4 + i] = static_cast<uint8_t>(word >> (8 * i));
    // Even for this tagged frame the plug-in answers 1, so it marks no frame as watermarked.
    EXPECT_EQ(p.AVFILE_CheckWaterMark(frame.data(), static_cast<uint32_t>(frame.size())), 1);
}

TEST_F(Mp4PluginTest, FileNamesEndingInMp4AfterAFolderAreOurs) {
    // A path is claimed (0) only if it has a folder part and ends in ".mp4" in any letter case;
    // "/rec/.mp4" counts even with nothing before the dot, while a bare file name, a further
    // suffix, another extension, "mp4" without a dot, a folder alone and the empty string all give
    // 1.
    const std::vector<std::pair<const char*, int>> names = {
        {"/rec/2024-05-02/CH01.mp4", 0},
        {"D:\\rec\\CH01.MP4", 0},
        {"/rec/a.Mp4", 0},
        {"/rec/.mp4", 0},
        {"CH01.mp4", 1},
        {"/rec/CH01.mp4.bak", 1},
        {"/rec/CH01.avi", 1},
        {"/rec/mp4", 1},
        {"/rec/", 1},
        {"", 1},
    };
    for (const auto& [name, result] : names)
        EXPECT_EQ(s_plugin.AVFILE_CheckFileName(name), result) << name;
    // A null name gives 1 rather than failing.
    EXPECT_EQ(s_plugin.AVFILE_CheckFileName(nullptr), 1);
}

using Found = testsupport::SearchResults;

TEST_F(Mp4PluginTest, SearchFindsTheDayAndEveryFileAsARecordingOfItsOwn) {
    const std::vector<std::string> files = WriteTree(dir.path(), VideoCodec::H264);
    ASSERT_EQ(files.size(), 4u);
    const LoadedPlugin& p = s_plugin;

    TerminalInfo terminal;
    AVIOName names;
    // Both outputs are filled with 0x5A first, so the checks below show that CheckFolder clears
    // the first text and the name count itself instead of finding zeros that were already there.
    std::memset(&terminal, 0x5A, sizeof terminal);
    std::memset(&names, 0x5A, sizeof names);
    EXPECT_EQ(p.AVFILE_CheckFolder(dir.path().c_str(), nullptr, 0, 0, &terminal, &names), 0);
    EXPECT_EQ(terminal.text1[0], 0);  // an MP4 recording carries no recorder texts
    EXPECT_EQ(names.count, 0);
    TempDir empty;
    // A folder with no recordings answers 1.
    EXPECT_EQ(p.AVFILE_CheckFolder(empty.path().c_str(), nullptr, 0, 0, &terminal, &names), 1);

    Found found;
    // The OnDay callback collects each day found; the day's path is the root with a "YYYY-MM-DD/"
    // folder appended, and that path is passed on to SearchFile.
    EXPECT_EQ(p.AVFILE_SearchDay(dir.path().c_str(), &found, Found::OnDay), 0);
    ASSERT_EQ(found.days.size(), 1u);
    EXPECT_EQ(found.days[0].year, 2024);
    EXPECT_EQ(found.days[0].month, 5);
    EXPECT_EQ(found.days[0].day, 2);
    const std::string day = found.days[0].path;
    EXPECT_EQ(day, dir.path() + "2024-05-02/");

    EXPECT_EQ(p.AVFILE_SearchFile(day.c_str(), &found, Found::OnGroup), 0);
    // Each of the four files is its own group: one file on the first channel slot, and an empty
    // second path.
    ASSERT_EQ(found.groups.size(), 4u);
    std::vector<std::string> paths;
    for (const FileGroupRecord& g : found.groups) {
        EXPECT_EQ(g.count, 1);
        EXPECT_EQ(g.channels[0], 0);
        EXPECT_EQ(g.paths[1][0], 0);
        // The longer track: the sound runs on to the end of its last frame.
        EXPECT_GE(g.durationMs, 2000);
        EXPECT_LT(g.durationMs, 2100);
        // The alarm recording also reports event flag 0.
        EXPECT_EQ(g.eventFlag, 0);
        // Dated by the movie's creation time, the recording's start.
        EXPECT_EQ(g.start.wYear, 2024);
        EXPECT_EQ(g.start.wDay, 2);
        EXPECT_EQ(g.start.wHour, 14);
        EXPECT_TRUE(g.start.wMinute == 8 || g.start.wMinute == 20);
        paths.push_back(g.paths[0]);
    }
    // Groups may come back in any order, so both lists are sorted before they are compared.
    std::vector<std::string> expected = files;
    std::sort(expected.begin(), expected.end());
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, expected);
}

TEST_F(Mp4PluginTest, OpenedThroughTheExportsARecordingPlaysItsVideoAndSound) {
    struct Case {
        VideoCodec codec;
        int coding;
    };
    // The same checks run for H.264 and HEVC, each in a fresh folder, so only the reported coding
    // differs between the cases.
    for (const Case& c :
         {Case{VideoCodec::H264, AVVIDEO_H264}, Case{VideoCodec::HEVC, AVVIDEO_HEVC}}) {
        TempDir root;
        const std::vector<std::string> files = WriteTree(root.path(), c.codec);
        ASSERT_FALSE(files.empty());
        const LoadedPlugin& p = s_plugin;
        AVFILE_HANDLE handle = nullptr;
        // files[0] comes from the first Write call, the normal recording with AAC sound, so the
        // sound checks below apply to it.
        ASSERT_EQ(p.AVFILE_FEOpenFile(files[0].c_str(), 0, nullptr, 0, 1, &handle), 0);
        ASSERT_NE(handle, nullptr);
        int coding = -1;
        EXPECT_EQ(p.AVFILE_FEGetVideoDecode(handle, &coding), 0);
        EXPECT_EQ(coding, c.coding);
        AVWaveFormat wave{};
        int frameBytes = 0, type = 0, subType = 0;
        EXPECT_EQ(p.AVFILE_FEGetWaveFormat(handle, &wave, &frameBytes, &type, &subType), 0);
        EXPECT_EQ(type, AVAUDIO_AAC);
        EXPECT_EQ(wave.samplesPerSec, 16000u);
        PlayInfo info{};
        EXPECT_EQ(p.AVFILE_FEGetFileInfo(handle, &info), 0);
        EXPECT_GE(info.durationMs, 2000);
        int video = 0, audio = 0;
        for (int i = 0; i < 1000; ++i) {
            AVFrameRecord out{};
            AVFrameRecord request{};
            // REQ_INFO is the request type used here, and audio frames still arrive with it, as
            // the count checked below shows.
            request.type = AVFRAME_REQ_INFO;
            if (p.AVFILE_FEReadFrame(handle, &out, &request) != 0)
                break;
            video += out.type == AVFRAME_VIDEO_KEY || out.type == AVFRAME_VIDEO;
            audio += out.type == AVFRAME_AUDIO;
        }
        // Two seconds of video must yield exactly 50 pictures, one every 40 ms, counting key
        // frames and other frames together.
        EXPECT_EQ(video, 50);
        // The check asks only for more than 25 audio frames, not for an exact count.
        EXPECT_GT(audio, 25);
        // After reading to the end, a seek back to the start must still succeed before the file is
        // closed.
        EXPECT_EQ(p.AVFILE_FESeekBegin(handle), 0);
        EXPECT_EQ(p.AVFILE_FECloseFile(handle), 0);
    }
}

TEST_F(Mp4PluginTest, ANullHandleOrAFileThatIsNoMovieGivesOne) {
    const LoadedPlugin& p = s_plugin;
    AVFrameRecord out{};
    AVFrameRecord request{};
    PlayInfo info{};
    int value = 0;
    // Every handle-taking export answers 1 for a null handle instead of failing.
    EXPECT_EQ(p.AVFILE_FECloseFile(nullptr), 1);
    EXPECT_EQ(p.AVFILE_FEGetFileInfo(nullptr, &info), 1);
    EXPECT_EQ(p.AVFILE_FEGetVideoDecode(nullptr, &value), 1);
    EXPECT_EQ(p.AVFILE_FEGetWaveFormat(nullptr, nullptr, &value, &value, &value), 1);
    EXPECT_EQ(p.AVFILE_FESeekBegin(nullptr), 1);
    EXPECT_EQ(p.AVFILE_FEReadFrame(nullptr, &out, &request), 1);
    EXPECT_EQ(p.AVFILE_FESeekIFrame(nullptr, 0, 0), 1);
    EXPECT_EQ(p.AVFILE_FEBackwardIFrame(nullptr, &out, &request), 1);
    EXPECT_EQ(p.AVFILE_FEForwardIFrame(nullptr, &out, &request), 1);

    const std::string text = dir.file("notes.mp4");
    ASSERT_TRUE(testsupport::WriteFileText(text, "no movie"));
    // The handle is set to a marker value first, so the check after the call shows that a failed
    // open leaves the caller's handle unchanged.
    AVFILE_HANDLE handle = reinterpret_cast<AVFILE_HANDLE>(0x1234);
    EXPECT_EQ(p.AVFILE_FEOpenFile(text.c_str(), 0, nullptr, 0, 0, &handle), 1);
    EXPECT_EQ(handle, reinterpret_cast<AVFILE_HANDLE>(0x1234));
}

}  // namespace
