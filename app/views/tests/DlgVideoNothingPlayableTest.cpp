// The video view on recordings that hold nothing playable, through the real engine loaded from
// a copy of its folder that holds only the scripted test plug-in: one whose open fails, and one
// that opens but whose frames decode to no picture, so that its play ends without one. Each
// brings the message that nothing playable was found, and play stops on that entry instead of
// moving on to the next.

#include <gtest/gtest.h>

#include <QTest>
#include <cstdio>
#include <string>
#include <vector>

#include "AppMessageBox.h"
#include "DlgVideo.h"
#include "Language.h"
#include "ScopedXdgHome.h"
#include "Setting.h"
#include "TestSupport.h"
#include "ViewTestSettings.h"

namespace {

using testsupport::ReadFileText;
using testsupport::TempDir;
using testsupport::WriteFileText;

constexpr char kPlugin[] = "libsorvat_test.so";

FileGroupCopy Group(int minute) {
    FileGroupCopy copy{};
    std::snprintf(copy.group.paths[0], sizeof copy.group.paths[0],
                  "/rec/CH01_20240502_14%02d00.avi", minute);
    copy.group.count = 1;
    copy.group.start = SYSTEMTIME{2024, 5, 4, 2, 14, uint16_t(minute), 0, 0};
    copy.group.durationMs = 60'000;
    return copy;
}

struct NothingCase {
    const char* name;
    const char* script;  // the plug-in's answers
    int played;          // PlayIndex's result
};

void PrintTo(const NothingCase& c, std::ostream* out) {
    *out << c.name;
}

class NothingPlayable : public testing::TestWithParam<NothingCase> {
protected:
    static void SetUpTestSuite() { AVPLAY_Initialize(); }
    static void TearDownTestSuite() { AVPLAY_UnInitialize(); }

    void SetUp() override {
        m_xdg.Set("KORVANE_TEST_PLUGIN_SCRIPT", m_xdg.path() + "plugin.script");
        m_xdg.Set("KORVANE_TEST_PLUGIN_LOG", m_xdg.path() + "calls.log");
        LoadTestSettings(m_home);
        SetMessageBoxHandler([this](const QString& text, unsigned, QWidget*) {
            m_boxes.push_back(text);
            return static_cast<int>(IDOK);
        });
    }
    void TearDown() override {
        SetMessageBoxHandler({});
        CSetting::Release();
    }

    // How often the plug-in was asked to open a recording.
    int Opens() const {
        const std::string log = ReadFileText(m_xdg.path() + "calls.log");
        int count = 0;
        for (size_t at = 0; (at = log.find("AVFILE_FEOpenFile ", at)) != std::string::npos; ++at)
            ++count;
        return count;
    }

    testsupport::ScopedXdgHome m_xdg;
    TempDir m_home;
    std::vector<QString> m_boxes;
};

TEST_P(NothingPlayable, SaysSoAndStopsOnThatEntry) {
    const NothingCase& c = GetParam();
    WriteFileText(m_xdg.path() + "plugin.script", c.script);
    ASSERT_NE(CSetting::Instance()->IsLoopPlay(), 0) << "the list would start again at its end";
    CDlgVideo view;
    view.resize(800, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.SetPluginName(kPlugin);
    view.SetPlayList({Group(0), Group(1)});

    EXPECT_EQ(view.PlayIndex(0), c.played);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_boxes.empty(); }, 60'000)) << "nothing was said";
    // The engine's end of a recording that showed nothing would have come by now.
    QTest::qWait(1000);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], CLanguage::Instance()->GetString(10501));
    EXPECT_FALSE(view.IsPlayerOpen());
    EXPECT_EQ(view.GetCurrentIndex(), 0);
    EXPECT_EQ(Opens(), 1) << "the next entry was opened";
}

INSTANTIATE_TEST_SUITE_P(Recordings, NothingPlayable,
                         testing::Values(NothingCase{"open_fails", "AVFILE_FEOpenFile=1\n", 0},
                                         NothingCase{
                                             "opens_without_a_picture",
                                             "AVFILE_FEOpenFile=0\nAVFILE_FEReadFrame=1\n"
                                             "AVFILE_FEForwardIFrame=1\nAVFILE_FEBackwardIFrame=1\n"
                                             "AVFILE_FESeekIFrame=1\n",
                                             1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
