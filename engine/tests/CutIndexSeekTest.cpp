// A closed recording whose index at the end of the file lost its tail, played through the
// engine: a seek to a time shows the key frame at or before it, also where the index no
// longer reaches, as on the whole file. Recordings of each format that ends its files with
// an index, written by the test writers and cut at test time.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AVFileMgr.h"
#include "DamagedFiles.h"
#include "FormatRegistry.h"
#include "MulPlay.h"
#include "PlayFixture.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

constexpr int kSeconds = 10;
constexpr int kFps = 25;  // a key frame every second

struct CutCase {
    const char* format;  // as mkrec names it
    const char* plugin;
    bool at99;  // cut at 99 % of the size, else at half the index
    std::string Name() const {
        return testsupport::CaseName(std::string(format) +
                                     (at99 ? " at 99 percent" : " at half the index"));
    }
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.Name();
}

class CutIndexSeek : public ::testing::TestWithParam<CutCase> {
protected:
    static void SetUpTestSuite() {
        CAVFileMgr::GetInstance()->LoadPlugins(testsupport::BinDir());
        _AVSHOW_Initialize();
    }
    static void TearDownTestSuite() { CAVFileMgr::ReleaseInstance(); }

    // Writes the recording, cuts it inside its index and opens the cut file.
    void SetUp() override {
        const CutCase& c = GetParam();
        ASSERT_NE(CAVFileMgr::GetInstance()->Find(c.plugin), nullptr)
            << c.plugin << " is not built beside the engine";
        FormatRegistry registry;
        RegisterAllRecorderFormats(registry);
        const RecorderFormat* format = registry.Find(c.format);
        ASSERT_NE(format, nullptr) << "no writer for " << c.format;
        RecordingPlan plan;
        plan.channels = 1;
        plan.durationMs = kSeconds * 1000;
        plan.width = 176;
        plan.height = 144;
        plan.fps = kFps;
        plan.audio = "none";
        std::vector<std::string> files;
        std::string error;
        ASSERT_TRUE(format->Write(m_dir.file("card"), plan, &files, &error)) << error;
        ASSERT_EQ(files.size(), 1u);

        std::vector<uint8_t> bytes = testsupport::ReadFileBytes(files[0]);
        const auto size = static_cast<int64_t>(bytes.size());
        const int64_t index = testsupport::TrailingIndexStart(bytes);
        ASSERT_GT(index, 0) << "the recording has no index";
        const int64_t cut = c.at99 ? size * 99 / 100 : index + (size - index) / 2;
        ASSERT_GT(cut, index) << "the cut lies in the data";
        bytes.resize(static_cast<size_t>(cut));
        ASSERT_TRUE(testsupport::WriteFileBytes(files[0], bytes));

        m_windows = std::make_unique<TestWindows>(1);
        if (!m_windows->Ok())
            GTEST_SKIP() << "no X display";
        std::array<char, AV_PATH_SIZE> path{};
        std::memcpy(path.data(), files[0].c_str(), files[0].size());
        const int32_t number = 0;
        ASSERT_EQ(m_player.Open(c.plugin, reinterpret_cast<const char(*)[AV_PATH_SIZE]>(&path),
                                &number, m_windows->Ids().data(), 1, nullptr, 0, 1),
                  0);
        m_player.SetDecCallBack(&m_log, &PlayLog::OnDecoded);
    }

    void TearDown() override { m_player.Close(); }

    TempDir m_dir;
    PlayLog m_log;
    std::unique_ptr<TestWindows> m_windows;
    CMulPlay m_player;
};

// Key frames stand at every whole second: frame 25 x s.
TEST_P(CutIndexSeek, ASeekShowsTheKeyFrameAtOrBeforeTheTime) {
    // The last target has one frame after it: a seek behind the last frame shows that frame.
    for (int ms : {4000, 8000, 8960, 9000, 9500, kSeconds * 1000 - 2 * 1000 / kFps + 20, 2500}) {
        SCOPED_TRACE("seek to " + std::to_string(ms) + " ms");
        m_log.Clear();
        m_player.SetPlayTime(ms);
        const std::vector<int> shown = m_log.Frames(0);
        ASSERT_FALSE(shown.empty()) << "no picture shown";
        EXPECT_EQ(shown.back(), ms / 1000 * kFps);
        EXPECT_EQ(m_player.GetPlayTime(), ms);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CutIndexSeek,
                         ::testing::Values(CutCase{"aspen", "libsorvat_aspen.so", true},
                                           CutCase{"aspen", "libsorvat_aspen.so", false},
                                           CutCase{"cedar", "libsorvat_cedar.so", true},
                                           CutCase{"cedar", "libsorvat_cedar.so", false}),
                         [](const ::testing::TestParamInfo<CutCase>& info) {
                             return info.param.Name();
                         });

}  // namespace
