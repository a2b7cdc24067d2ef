// The length a preview cell lists for a recording, on recordings of every format that mkrec
// writes at test time and the engine searches as the program does: the recording's real
// length rounded to the nearest second, whether its reader times it by its frame count or
// from its first to its last frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Language.h"
#include "RecorderTestTools.h"
#include "ScopedXdgHome.h"
#include "TestSupport.h"
#include "ViewTestSettings.h"
#include "WndPreview.h"

namespace {

struct LengthCase {
    const char* name;
    const char* format;
    int seconds;
    int fps;
    const char* listed;
};

std::ostream& operator<<(std::ostream& os, const LengthCase& c) {
    return os << c.format << " " << c.seconds << " s at " << c.fps << " fps";
}

class ListedLength : public testing::TestWithParam<LengthCase> {
protected:
    static void SetUpTestSuite() { AVPLAY_Initialize(); }
    static void TearDownTestSuite() { AVPLAY_UnInitialize(); }

    void SetUp() override {
        LoadTestSettings();
        CLanguage::Instance()->SetFile(
            QString::fromStdString(testsupport::BinDir() + "language/english"));
    }
    void TearDown() override { CSetting::Release(); }

    testsupport::ScopedXdgHome m_home;
};

TEST_P(ListedLength, IsTheRealLengthRoundedToTheSecond) {
    const LengthCase& c = GetParam();
    testsupport::TempDir folder;
    char key[AVPLAY_KEY_SIZE] = {};
    std::vector<FileGroupRecord> groups;
    const std::string error = WriteAndSearchRecorderFolder(
        folder.path(),
        {"--format", c.format, "--length", std::to_string(c.seconds), "--fps",
         std::to_string(c.fps), "--days", "1", "--channels", "1", "--recordings", "1", "--alarms",
         "0", "--size", "176x144", "--no-gps"},
        key, &groups);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(groups.size(), 1u);
    CWndPreview cell;
    cell.SetRecord(&groups[0]);
    EXPECT_EQ(cell.DurationText().toStdString(), c.listed)
        << "reported length " << groups[0].durationMs << " ms";
}

// Each format at lengths on both sides of a minute; ".grec" also at a low frame rate, whose
// last frame lasts a fifth of a second.
const LengthCase kCases[] = {
    {"Grec20s", "cedar", 20, 25, "20s"},
    {"Grec59s", "cedar", 59, 25, "59s"},
    {"Grec120s", "cedar", 120, 25, "02:00"},
    {"Grec20sAt5Fps", "cedar", 20, 5, "20s"},
    {"Avi20s", "aspen", 20, 25, "20s"},
    {"Avi120s", "aspen", 120, 25, "02:00"},
    {"Mdv59s", "larch", 59, 25, "59s"},
    {"Mdv120s", "larch", 120, 25, "02:00"},
    {"PacketContainer20s", "larch_birch", 20, 25, "20s"},
    {"PacketContainer61s", "larch_birch", 61, 25, "01:01"},
    {"H264Recorder59s", "maple", 59, 25, "59s"},
    {"H264Recorder120s", "maple", 120, 25, "02:00"},
    {"H264Camera20s", "maple-cam", 20, 25, "20s"},
    {"Mp459s", "mp4", 59, 25, "59s"},
    {"Mp4120s", "mp4", 120, 25, "02:00"},
};

INSTANTIATE_TEST_SUITE_P(Formats, ListedLength, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LengthCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
