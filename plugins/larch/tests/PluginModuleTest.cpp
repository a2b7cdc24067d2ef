// The built module, loaded the way the engine loads it: its exports, its "config.ini", and
// the choice between it and the container plug-in for a folder that holds both families.

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "AVFileApi.h"
#include "BirchWriter.h"
#include "ClipDecoder.h"
#include "DirList.h"
#include "FileUtil.h"
#include "IniFile.h"
#include "LoadedPlugin.h"
#include "MdvTestFiles.h"
#include "PathUtil.h"

#ifdef HAVE_ENGINE_PLUGINS
#include "AVFile.h"
#include "AVFileEntity.h"
#include "AVFileMgr.h"
#endif
#ifdef HAVE_ENGINE_AUDIO
#include "ADECFactory.h"
#include "ADECHis.h"
#endif

using namespace mdvrec;
using testsupport::LoadedPlugin;
using testsupport::TempDir;

namespace {

// These paths are relative to the test binaries' folder, and the same relative paths lay out the
// engine tree in BothFamilies.
const char kModule[] = "plugin/avfile_larch/libsorvat_larch.so";
const char kContainerModule[] = "plugin/avfile_larch_birch/libsorvat_larch_birch.so";

// A copy of the module in a folder of its own, with a "config.ini" when `config` is given.
std::string CopyModule(const TempDir& dir, const char* config) {
    // The copy keeps the module's file name in a folder of its own, so each case loads a module
    // that sees only the config.ini written beside it.
    const std::string path = dir.file("libsorvat_larch.so");
    EXPECT_TRUE(testsupport::WriteFileBytes(
        path, testsupport::ReadFileBytes(testsupport::BinDir() + kModule)));
    if (config) {
        EXPECT_TRUE(testsupport::WriteFileText(dir.file("config.ini"), config));
    }
    return path;
}

// Audio frames the module delivers for a channel of a recording with sound on channel 0.
int AudioFramesOfChannel(const LoadedPlugin& plugin, const std::string& path, int channel) {
    auto open = plugin.AVFILE_FEOpenFile;
    auto read = plugin.AVFILE_FEReadFrame;
    auto close = plugin.AVFILE_FECloseFile;
    AVFILE_HANDLE handle = nullptr;
    // A return of -1 means a missing export or a failed open, which no expected count equals.
    if (!open || !read || !close || open(path.c_str(), channel, nullptr, 0, 0, &handle) != 0)
        return -1;
    AVFrameRecord frame{}, request{};
    int audio = 0, steps = 0;
    // Reading stops on the first non-zero result or after kReadLimit steps, so a reader that never
    // ends cannot hang the test. The boolean adds 1 for each audio frame.
    while (steps++ < mdvtest::kReadLimit && read(handle, &frame, &request) == 0)
        audio += frame.type == AVFRAME_AUDIO;
    close(handle);
    return audio;
}

MdvRecordingPlan SoundOnChannelZero() {
    MdvRecordingPlan plan;
    plan.channelMask = 0x11;  // channels 0 and 4
    plan.frames = 25;
    // Sound is recorded only on channel 0, so any audio read on channel 4 comes from the module's
    // mapping.
    plan.audioMask = 0x01;
    return plan;
}

TEST(LarchModule, ExportsEverythingButVideoDecodeAndAlarmSearch) {
    LoadedPlugin plugin(LoadedPlugin::ModulePath("larch"));
    ASSERT_TRUE(plugin.ok()) << plugin.error();
    int present = 0;
// Each name in AVFILE_EXPORT_NAMES adds 1 when the loaded module resolves it. The test expects 21
// to be found, with the two checked below null.
#define AVFILE_PRESENT(name) present += plugin.name != nullptr;
    AVFILE_EXPORT_NAMES(AVFILE_PRESENT)
#undef AVFILE_PRESENT
    EXPECT_EQ(present, 21);
    EXPECT_EQ(plugin.AVFILE_FEGetVideoDecode, nullptr);
    EXPECT_EQ(plugin.AVFILE_SearchAlarmFile, nullptr);
    AVFrameRecord frame{}, request{};
    PlayInfo info{};
    // Each entry point called with a null handle returns 1.
    EXPECT_EQ(plugin.AVFILE_FEReadFrame(nullptr, &frame, &request), 1);
    EXPECT_EQ(plugin.AVFILE_FEGetFileInfo(nullptr, &info), 1);
    EXPECT_EQ(plugin.AVFILE_FEForwardIFrame(nullptr, &frame, &request), 1);
    // The settings shipped beside the module leave the sound where it was recorded.
    EXPECT_EQ(IniFile::ReadInt(testsupport::BinDir() + "plugin/avfile_larch/config.ini", "CONFIG",
                               "VALUE", -1),
              0);
}

struct ConfigCase {
    const char* name;
    const char* config;  // null: no file
    bool mapped;
};

void PrintTo(const ConfigCase& c, std::ostream* os) {
    *os << c.name;
}

class ModuleConfig : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ModuleConfig, DecidesWhetherChannelFourPlaysChannelZerosSound) {
    TempDir moduleDir, recordings;
    LoadedPlugin plugin(CopyModule(moduleDir, GetParam().config));
    ASSERT_TRUE(plugin.ok()) << plugin.error();
    const MdvRecordingPlan plan = SoundOnChannelZero();
    const std::string path = recordings.file(PlanFileName(plan));
    MdvRecording rec;
    ASSERT_TRUE(WriteMdvRecording(path, plan, &rec));
    // written counts the audio frames the plan put on channel 0. Channel 0 must deliver all of
    // them, and channel 4 must deliver the same number only when the config turns the mapping on.
    const int written = static_cast<int>(rec.FramesOf(0, FrameKind::Audio).size());
    ASSERT_GT(written, 0);
    EXPECT_EQ(AudioFramesOfChannel(plugin, path, 0), written);
    EXPECT_EQ(AudioFramesOfChannel(plugin, path, 4), GetParam().mapped ? written : 0);
}

// Section and key match regardless of case and of spaces around '=', and both CRLF and LF line
// ends parse. A VALUE of 2 maps just as 1 does. A different section, VALUE=0 or a missing file
// leaves channel 4 silent.
INSTANTIATE_TEST_SUITE_P(Files, ModuleConfig,
                         ::testing::Values(ConfigCase{"On", "[CONFIG]\r\nVALUE=1\r\n", true},
                                           ConfigCase{"OnLowerCase", "[config]\nvalue = 2\n", true},
                                           ConfigCase{"Off", "[CONFIG]\nVALUE=0\n", false},
                                           ConfigCase{"OtherSection", "[OTHER]\nVALUE=1\n", false},
                                           ConfigCase{"Missing", nullptr, false}),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef HAVE_ENGINE_PLUGINS

// A folder holding recordings of both families, and an engine tree with both plug-ins.
class BothFamilies : public ::testing::Test {
protected:
    // Copies both modules to their relative paths under m_base so the manager loads exactly these
    // two. For hours 9, 10 and 11 it then writes one recording of each family into the same
    // folder, giving six files, three in m_own and three in m_container.
    void SetUp() override {
        for (const char* module : {kModule, kContainerModule}) {
            const std::string target = m_base.path() + module;
            ASSERT_TRUE(CreateFolderPath(PathFolder(target)));
            ASSERT_TRUE(testsupport::WriteFileBytes(
                target, testsupport::ReadFileBytes(testsupport::BinDir() + module)))
                << module;
        }
        ASSERT_EQ(m_mgr.LoadPlugins(m_base.path()), 2);
        for (int hour : {9, 10, 11}) {
            MdvRecordingPlan plan;
            plan.channelMask = 0x03;
            plan.start.wHour = static_cast<uint16_t>(hour);
            plan.frames = 25;
            const std::string path = m_folder.file(PlanFileName(plan));
            // m_recordings keeps what was written for each path, so tests can compare what the
            // engine reads against it.
            ASSERT_TRUE(WriteMdvRecording(path, plan, &m_recordings[path]));
            m_own.insert(path);

            birchrec::BirchRecordingPlan other;
            other.start.wHour = static_cast<uint16_t>(hour);
            other.start.wMinute = 0;
            other.frames = 10;
            const std::string otherPath =
                m_folder.file(birchrec::RecordingName(other.start, hour, 0));
            ASSERT_TRUE(birchrec::WriteBirchRecording(otherPath, other));
            m_container.insert(otherPath);
        }
    }

    std::set<std::string> SearchedPaths(const char* key) {
        std::set<std::string> paths;
        // The callback recovers the set through the user pointer and adds every path of each group
        // it is handed.
        m_mgr.SearchFile(m_folder.path().c_str(), key, &paths,
                         [](FileGroupRecord* group, void* user) {
                             for (int i = 0; i < group->count; ++i)
                                 static_cast<std::set<std::string>*>(user)->insert(group->paths[i]);
                         });
        return paths;
    }

    TempDir m_base, m_folder;
    CAVFileMgr m_mgr;
    std::map<std::string, MdvRecording> m_recordings;
    std::set<std::string> m_own, m_container;
};

TEST_F(BothFamilies, EachFileGoesToItsOwnPlugin) {
    std::vector<DirEntry> files;
    ASSERT_TRUE(ListDirectory(m_folder.path(), "*.*", &files));
    // Three hours times two families.
    ASSERT_EQ(files.size(), 6u);
    for (const DirEntry& f : files) {
        const std::string path = m_folder.path() + f.name;
        char key[CAVFileMgr::kKeySize] = {};
        // CheckFileName fills key with the name of the module that claims the file.
        ASSERT_EQ(m_mgr.CheckFileName(path.c_str(), key), 0) << f.name;
        EXPECT_STREQ(key, m_own.count(path) ? "libsorvat_larch.so" : "libsorvat_larch_birch.so")
            << f.name;
    }
}

TEST_F(BothFamilies, EachPluginsSearchListsOnlyItsOwnFiles) {
    EXPECT_EQ(SearchedPaths("libsorvat_larch.so"), m_own);
    EXPECT_EQ(SearchedPaths("libsorvat_larch_birch.so"), m_container);
}

// What the engine's channel reader does: open without naming a plug-in, read every frame,
// decode the video and the sound.
TEST_F(BothFamilies, ARecordingPlaysThroughTheEngine) {
    // This is the lexicographically first larch path, since m_own is a std::set.
    const std::string path = *m_own.begin();
    const MdvRecording& rec = m_recordings.at(path);
    // The digest taken here is compared at the end, so playing must leave the file's bytes
    // unchanged.
    const uint64_t digest = testsupport::FileDigest(path);
    int result = -1;
    // Channel 1 is opened with no plug-in named, so the manager must pick the larch module itself.
    auto file = m_mgr.OpenFile(nullptr, path.c_str(), 1, nullptr, 0, 1, &result);
    ASSERT_TRUE(file) << result;
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(file->GetPluginName(), "libsorvat_larch.so");
    EXPECT_EQ(file->GetDuration(), 1000);
    EXPECT_EQ(file->GetVideoDecode(), AVVIDEO_H264);
    AVWaveFormat wave{};
    int frameBytes = 0, audioType = 0, subType = 0;
    ASSERT_EQ(file->GetWaveFormat(&wave, &frameBytes, &audioType, &subType), 0);
    ASSERT_EQ(file->SeekBegin(), 0);

    ClipDecoder video(VideoCodec::H264);
    ASSERT_TRUE(video.ok()) << video.error();
    std::vector<DecodedPicture> pictures;
    std::vector<std::vector<uint8_t>> sound;
    int blocks = 0;
    AVFrameRecord frame{}, request{};
    while (file->ReadFrame(&frame, &request) == 0) {
        if (frame.type == AVFRAME_VIDEO_KEY || frame.type == AVFRAME_VIDEO)
            EXPECT_TRUE(video.Decode(frame.data, frame.length, &pictures)) << video.error();
        else if (frame.type == AVFRAME_AUDIO)
            sound.emplace_back(frame.data, frame.data + frame.length);
        else if (frame.type == AVFRAME_INFO)
            ++blocks;
    }
    // Flush drains pictures the decoder still holds, so the count covers the whole of channel 1's
    // clip. Frame numbers 0, 1, 2 and so on show that no frame was dropped or reordered.
    video.Flush(&pictures);
    ASSERT_EQ(pictures.size(), rec.clips[1]->units.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i].frameNumber, static_cast<int>(i));
        EXPECT_EQ(pictures[i].tag, 1);
    }
    EXPECT_EQ(blocks, static_cast<int>(rec.infos.size()));
    EXPECT_TRUE(sound.empty());  // the sound is on channel 0
    EXPECT_EQ(file->Close(), 0);

#ifdef HAVE_ENGINE_AUDIO
    // Channel 0 is reopened while sound is still empty, so sound ends up holding only channel 0's
    // frames.
    auto zero = m_mgr.OpenFile(nullptr, path.c_str(), 0, nullptr, 0, 1, &result);
    ASSERT_TRUE(zero);
    while (zero->ReadFrame(&frame, &request) == 0)
        if (frame.type == AVFRAME_AUDIO)
            sound.emplace_back(frame.data, frame.data + frame.length);
    zero->Close();
    ASSERT_EQ(sound.size(), rec.FramesOf(0, FrameKind::Audio).size());
    // The decoder the channel opens with for the reported type and sub-type.
    auto decoder = CADECFactoryByType(audioType, subType, 0);
    ASSERT_TRUE(decoder);
    int64_t energy = 0;
    for (const std::vector<uint8_t>& s : sound) {
        uint8_t pcm[CADECHis::kMaxOutputBytes];
        uint16_t samples = sizeof pcm / 2;
        ASSERT_NE(decoder->Decode(s.data(), static_cast<uint32_t>(s.size()), pcm, &samples), 0);
        // Each sound frame decodes to 320 samples.
        EXPECT_EQ(samples, 320);
        for (int i = 0; i < samples; ++i) {
            // Each sample is assembled from two bytes, low byte first.
            const int16_t v = static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
            energy += static_cast<int64_t>(v) * v;
        }
    }
    // The mean square over all samples must exceed 1000000, that is, an RMS above 1000.
    EXPECT_GT(energy / static_cast<int64_t>(sound.size() * 320), 1000000);  // the tone is loud
#endif
    EXPECT_EQ(testsupport::FileDigest(path), digest);
}

#endif  // HAVE_ENGINE_PLUGINS

}  // namespace
