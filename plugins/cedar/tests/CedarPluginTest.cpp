/*
 * Loads the built cedar module as the engine does and calls its exported C functions directly. The
 * tests cover which exports are present, a round of open, format queries, read, seek, a backward
 * step and close on a generated HEVC recording, the refused open of a file that only has a
 * recording's name, and the refusal of a null handle by each export. The fixture opens the module
 * in SetUp, so each test starts with its function pointers resolved.
 */
#include <gtest/gtest.h>

#include <string>

#include "AVFileApi.h"
#include "GrecRecording.h"
#include "LoadedPlugin.h"
#include "TestSupport.h"

namespace {

using testsupport::LoadedPlugin;

// The plug-in as the engine loads it.
class CedarPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin.Open(LoadedPlugin::ModulePath("cedar"))) << plugin.error();
    }
    LoadedPlugin plugin;
};

TEST_F(CedarPluginTest, ExportsTheContractWithTheVideoCoding) {
// AVFILE_EXPORT_NAMES expands this macro once per export name: each export must resolve except
// AVFILE_SearchAlarmFile, which this plug-in must not export.
#define CEDAR_EXPECT_EXPORT(name)                       \
    if (std::string(#name) == "AVFILE_SearchAlarmFile") \
        EXPECT_EQ(plugin.name, nullptr);                \
    else                                                \
        EXPECT_NE(plugin.name, nullptr) << #name;
    AVFILE_EXPORT_NAMES(CEDAR_EXPECT_EXPORT)
#undef CEDAR_EXPECT_EXPORT
}

TEST_F(CedarPluginTest, OpensReadsAndReportsHevcThroughTheExports) {
    testsupport::TempDir dir;
    grecrec::GrecRecordingPlan plan;
    plan.codec = VideoCodec::HEVC;
    plan.frames = 25;
    // For this audio code the plug-in must report AAC with 8192-byte frames, as checked below.
    plan.audioCode = 12;
    const std::string path = dir.file(grecrec::GrecFileName(plan.header.start, 0));
    ASSERT_TRUE(grecrec::WriteGrecRecording(path, plan));

    auto checkName = plugin.AVFILE_CheckFileName;
    auto open = plugin.AVFILE_FEOpenFile;
    auto close = plugin.AVFILE_FECloseFile;
    auto videoDecode = plugin.AVFILE_FEGetVideoDecode;
    auto waveFormat = plugin.AVFILE_FEGetWaveFormat;
    auto read = plugin.AVFILE_FEReadFrame;
    auto seek = plugin.AVFILE_FESeekIFrame;
    auto back = plugin.AVFILE_FEForwardIFrame;

    // The check returns 0 for a name the plug-in takes and 1 once ".bak" is appended to it.
    EXPECT_EQ(checkName(path.c_str()), 0);
    EXPECT_EQ(checkName((path + ".bak").c_str()), 1);
    AVFILE_HANDLE handle = nullptr;
    ASSERT_EQ(open(path.c_str(), 0, nullptr, 0, 1, &handle), 0);
    ASSERT_NE(handle, nullptr);
    int coding = -1;
    EXPECT_EQ(videoDecode(handle, &coding), 0);
    EXPECT_EQ(coding, AVVIDEO_HEVC);
    AVWaveFormat wf{};
    int frameBytes = 0, type = 0, sub = 0;
    EXPECT_EQ(waveFormat(handle, &wf, &frameBytes, &type, &sub), 0);
    EXPECT_EQ(type, AVAUDIO_AAC);
    EXPECT_EQ(frameBytes, 8192);
    AVFrameRecord out{};
    AVFrameRecord request{};
    request.type = AVFRAME_REQ_INFO;
    // The first frame read is the recording's first key frame; its time is kept for the seek.
    ASSERT_EQ(read(handle, &out, &request), 0);
    EXPECT_EQ(out.type, AVFRAME_VIDEO_KEY);
    const uint64_t first = out.time;
    // The 64-bit time goes in as its low and high 32-bit halves.
    EXPECT_EQ(seek(handle, static_cast<uint32_t>(first), static_cast<uint32_t>(first >> 32)), 0);
    // The step toward earlier frames returns 1 and leaves the delivered length at 0.
    EXPECT_EQ(back(handle, &out, &request), 1);  // nothing before the first key frame
    EXPECT_EQ(out.length, 0u);
    EXPECT_EQ(close(handle), 0);

    // Not a recording of this plug-in: an error and no handle.
    handle = nullptr;
    ASSERT_TRUE(testsupport::WriteFileText(dir.file("a-b-c-d-00500100.grec"), "not a recording"));
    // The failed open must return 1 and leave the handle null.
    EXPECT_EQ(open(dir.file("a-b-c-d-00500100.grec").c_str(), 0, nullptr, 0, 0, &handle), 1);
    EXPECT_EQ(handle, nullptr);
}

// Each export taking a handle returns 1 for null before touching its other arguments.
TEST_F(CedarPluginTest, ANullHandleIsRefusedByEveryExport) {
    AVFrameRecord out{};
    PlayInfo info{};
    TerminalInfo terminal{};
    AVIOName names{};
    int value = 0;
    EXPECT_EQ(plugin.AVFILE_FECloseFile(nullptr), 1);
    EXPECT_EQ(plugin.AVFILE_FEGetVideoDecode(nullptr, &value), 1);
    EXPECT_EQ(plugin.AVFILE_FEGetFileInfo(nullptr, &info), 1);
    EXPECT_EQ(plugin.AVFILE_FEGetTerminalInfo(nullptr, &terminal), 1);
    EXPECT_EQ(plugin.AVFILE_FEGetIOName(nullptr, &names), 1);
    EXPECT_EQ(plugin.AVFILE_FESeekBegin(nullptr), 1);
    EXPECT_EQ(plugin.AVFILE_FEReadFrame(nullptr, &out, &out), 1);
    EXPECT_EQ(plugin.AVFILE_FESeekIFrame(nullptr, 0, 0), 1);
    EXPECT_EQ(plugin.AVFILE_FEBackwardIFrame(nullptr, &out, &out), 1);
    EXPECT_EQ(plugin.AVFILE_FEForwardIFrame(nullptr, &out, &out), 1);
}

}  // namespace
