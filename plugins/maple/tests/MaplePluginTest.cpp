// The built libsorvat_maple module, loaded the way the engine loads it: its exports, a
// recording through them, and the settings file beside the module.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AVFileApi.h"
#include "FileUtil.h"
#include "LoadedPlugin.h"
#include "MapleTestUtil.h"

namespace {

using mapletest::Val;

using namespace maplerec;
using testsupport::TempDir;

using testsupport::LoadedPlugin;

// The audio type a loaded module reports for a recording; -100 when it does not open it.
int AudioTypeOf(const LoadedPlugin& module, const std::string& recording) {
    // Each loaded copy reads its own settings, so this reports the audio type of that copy.
    // GetWaveFormat's result is unchecked, so a -100 can also come from a file that opens but
    // never sets the type.
    AVFILE_HANDLE h = nullptr;
    if (module.AVFILE_FEOpenFile(recording.c_str(), 0, nullptr, 0, 1, &h) != 0)
        return -100;
    AVWaveFormat wave{};
    int frameBytes = 0, type = -100, subType = 0;
    module.AVFILE_FEGetWaveFormat(h, &wave, &frameBytes, &type, &subType);
    module.AVFILE_FECloseFile(h);
    return type;
}

// One module is loaded per suite and shared through s_module. Each test gets its own TempDir and
// rec.
class MaplePlugin : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_module = std::make_unique<LoadedPlugin>(LoadedPlugin::ModulePath("maple"));
        ASSERT_TRUE(s_module->ok()) << s_module->error();
    }
    static void TearDownTestSuite() { s_module.reset(); }
    const LoadedPlugin& M() const { return *s_module; }
    // The dated subfolder and the MapleFileName name are what CheckFileName and the folder, file
    // and day searches accept. Each call replaces rec with the new recording's description.
    std::string Recording(const MapleRecordingPlan& plan, int channel = 0) {
        const std::string folder = dir.path() + "2024-05-04/";
        CreateFolderPath(folder);
        const std::string path =
            folder + MapleFileName(plan.header.model, channel, plan.header.start, 1, false);
        rec = mapletest::Write(path, plan);
        return path;
    }

    static std::unique_ptr<LoadedPlugin> s_module;
    TempDir dir;
    MapleRecording rec;
};
// The out-of-class definition the static member needs.
std::unique_ptr<LoadedPlugin> MaplePlugin::s_module;

// AVFILE_EXPORT_NAMES applies AVFILE_PRESENT to each export name, adding one for each non-null
// pointer. The three checked below must be among the absent ones.
TEST_F(MaplePlugin, ExportsAllButVideoDecodeCopyAndAlarmSearch) {
    int present = 0;
#define AVFILE_PRESENT(name) present += M().name != nullptr;
    AVFILE_EXPORT_NAMES(AVFILE_PRESENT)
#undef AVFILE_PRESENT
    EXPECT_EQ(present, 20);
    EXPECT_EQ(M().AVFILE_FEGetVideoDecode, nullptr);
    EXPECT_EQ(M().AVFILE_FECopyFile, nullptr);
    EXPECT_EQ(M().AVFILE_SearchAlarmFile, nullptr);
    EXPECT_EQ(M().AVFILE_Initialize(), 0);
    EXPECT_EQ(M().AVFILE_UnInitialize(), 0);
}

// Every export that takes a handle returns 1 for null. A missing file also fails with 1 and leaves
// h null, so callers may test either.
TEST_F(MaplePlugin, EveryHandleExportRefusesANullHandle) {
    AVFrameRecord frame{}, request{};
    AVWaveFormat wave{};
    PlayInfo info{};
    TerminalInfo terminal{};
    AVIOName names{};
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(M().AVFILE_FECloseFile(nullptr), 1);
    EXPECT_EQ(M().AVFILE_FEGetWaveFormat(nullptr, &wave, &a, &b, &c), 1);
    EXPECT_EQ(M().AVFILE_FEGetFileInfo(nullptr, &info), 1);
    EXPECT_EQ(M().AVFILE_FEGetIOName(nullptr, &names), 1);
    EXPECT_EQ(M().AVFILE_FEGetTerminalInfo(nullptr, &terminal), 1);
    EXPECT_EQ(M().AVFILE_FESeekBegin(nullptr), 1);
    EXPECT_EQ(M().AVFILE_FEReadFrame(nullptr, &frame, &request), 1);
    EXPECT_EQ(M().AVFILE_FESeekIFrame(nullptr, 0, 0), 1);
    EXPECT_EQ(M().AVFILE_FEBackwardIFrame(nullptr, &frame, &request), 1);
    EXPECT_EQ(M().AVFILE_FEForwardIFrame(nullptr, &frame, &request), 1);
    AVFILE_HANDLE h = nullptr;
    EXPECT_EQ(M().AVFILE_FEOpenFile(dir.file("none.h264").c_str(), 0, nullptr, 0, 1, &h), 1);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(M().AVFILE_CheckFileName(nullptr), 1);
    EXPECT_EQ(M().AVFILE_CheckFolder(nullptr, nullptr, 0, 0, &terminal, &names), 1);
}

TEST_F(MaplePlugin, ARecordingThroughTheExports) {
    MapleRecordingPlan plan = PlanForModel(Model::Camera);
    plan.route = "south-west";
    plan.frames = 50;
    const std::string path = Recording(plan, 1);
    EXPECT_EQ(M().AVFILE_CheckFileName(path.c_str()), 0);
    // The name r.h264 lacks the recorder pattern, so the same module rejects it.
    EXPECT_EQ(M().AVFILE_CheckFileName(dir.file("r.h264").c_str()), 1);

    TerminalInfo terminal{};
    AVIOName names{};
    EXPECT_EQ(M().AVFILE_CheckFolder(dir.path().c_str(), nullptr, 0, 0, &terminal, &names), 0);
    EXPECT_STREQ(terminal.text1, "CAM-0058");

    AVFILE_HANDLE h = nullptr;
    ASSERT_EQ(M().AVFILE_FEOpenFile(path.c_str(), 1, nullptr, 0, 1, &h), 0);
    ASSERT_NE(h, nullptr);
    terminal = TerminalInfo{};
    EXPECT_EQ(M().AVFILE_FEGetTerminalInfo(h, &terminal), 0);
    EXPECT_STREQ(terminal.text2, "PLATE-B456");
    EXPECT_STREQ(terminal.text3, "DRIVER-3");
    EXPECT_STREQ(terminal.text4, "FLEET-12");
    EXPECT_EQ(M().AVFILE_FEGetIOName(h, &names), 0);
    EXPECT_EQ(Val(names.count), 4);

    const std::vector<mapletest::Delivered> frames = mapletest::ReadAll(
        [&](AVFrameRecord* f, AVFrameRecord* r) { return M().AVFILE_FEReadFrame(h, f, r); });
    size_t video = 0;
    // Audio frames carry no block. Each video frame must have one whose position matches the plan
    // within 2e-6 degrees, and the south-west route makes both coordinates negative.
    for (const mapletest::Delivered& f : frames) {
        if (f.type == AVFRAME_AUDIO)
            continue;
        ASSERT_LT(video, rec.video.size());
        ASSERT_TRUE(f.hasBlock);
        const GpsInfo gps = mapletest::GpsPart(f.block);
        EXPECT_LT(Val(gps.latitude), 0.0);
        EXPECT_LT(Val(gps.longitude), 0.0);
        EXPECT_NEAR(gps.latitude, rec.video[video].fix.latitude, 2e-6);
        EXPECT_NEAR(gps.longitude, rec.video[video].fix.longitude, 2e-6);
        ++video;
    }
    EXPECT_EQ(video, rec.video.size());
    // The last time is split into low and high halves for the seek. One key-frame step from there
    // must then give a key frame with its info record.
    const uint64_t last = rec.lastTime;
    EXPECT_EQ(
        M().AVFILE_FESeekIFrame(h, static_cast<uint32_t>(last), static_cast<uint32_t>(last >> 32)),
        0);
    AVFrameRecord frame{}, request{};
    EXPECT_EQ(M().AVFILE_FEForwardIFrame(h, &frame, &request), 0);
    EXPECT_EQ(frame.type, AVFRAME_VIDEO_KEY);
    EXPECT_EQ(request.type, AVFRAME_INFO);
    EXPECT_EQ(M().AVFILE_FESeekBegin(h), 0);
    EXPECT_EQ(M().AVFILE_FECloseFile(h), 0);

    // The lambda captures nothing, so it converts to a plain function pointer; the vector reaches
    // it through the user pointer.
    std::vector<FileGroupRecord> groups;
    EXPECT_EQ(
        M().AVFILE_SearchFile((dir.path() + "2024-05-04").c_str(), &groups,
                              [](FileGroupRecord* g, void* user) {
                                  static_cast<std::vector<FileGroupRecord>*>(user)->push_back(*g);
                              }),
        0);
    ASSERT_EQ(groups.size(), 1u);
    // Channel 1 is what the file name was built with at Recording(plan, 1).
    EXPECT_EQ(Val(groups[0].channels[0]), 1);
    int days = 0;
    // One dated folder holds the only recording, so the day callback must run once.
    EXPECT_EQ(M().AVFILE_SearchDay(dir.path().c_str(), &days,
                                   [](DayRecord*, void* user) { ++*static_cast<int*>(user); }),
              0);
    EXPECT_EQ(days, 1);
}

// Each copy is loaded from its own folder, with or without a config.ini there, and must report the
// type that file selects. The digest shows loading never rewrites the settings.
TEST_F(MaplePlugin, TheSettingsBesideTheModuleChooseTheAudioType) {
    MapleRecordingPlan plan = PlanForModel(Model::Recorder);
    plan.frames = 5;
    const std::string recording = Recording(plan);
    // The settings shipped beside the built module keep the recorder's own coding.
    EXPECT_EQ(AudioTypeOf(M(), recording), 0);

    struct Case {
        // Without a settings file the type falls back to 0.
        const char* settings;  // null: no settings file
        int audioType;
    } cases[] = {{"AudioType=1\r\n", 1}, {"[CONFIG]\r\nAudioType=0\r\n", 0}, {nullptr, 0}};
    const std::vector<uint8_t> module =
        testsupport::ReadFileBytes(LoadedPlugin::ModulePath("maple"));
    ASSERT_FALSE(module.empty());
    int n = 0;
    for (const Case& c : cases) {
        // A copy of the module in a folder of its own, as an installation elsewhere.
        const std::string folder = dir.path() + "install" + std::to_string(n++) + "/";
        ASSERT_TRUE(CreateFolderPath(folder));
        ASSERT_TRUE(testsupport::WriteFileBytes(folder + "libsorvat_maple.so", module));
        uint64_t digest = 0;
        if (c.settings) {
            ASSERT_TRUE(testsupport::WriteFileText(folder + "config.ini", c.settings));
            digest = testsupport::FileDigest(folder + "config.ini");
        }
        // LoadedPlugin takes a path, so the copy is a separate load whose settings lookup starts
        // from its own folder.
        const LoadedPlugin copy(folder + "libsorvat_maple.so");
        ASSERT_TRUE(copy.ok()) << copy.error();
        EXPECT_EQ(AudioTypeOf(copy, recording), c.audioType) << (c.settings ? c.settings : "none");
        if (c.settings) {
            EXPECT_EQ(testsupport::FileDigest(folder + "config.ini"), digest);
        }
    }
    // The loaded copies never changed the module the engine loads.
    EXPECT_EQ(AudioTypeOf(M(), recording), 0);
}

}  // namespace
