// Preview pictures of recordings that want a password, through the real engine loaded from a
// copy of its folder that holds only the scripted test plug-in. Its call log shows the
// password tables each open handed on. The plug-in's frames decode to no picture, so a group
// it opens ends without one.

#include <gtest/gtest.h>

#include <QTest>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "AVPlayer.h"
#include "DlgPreview.h"
#include "PasswordPrompt.h"
#include "ScopedXdgHome.h"
#include "Setting.h"
#include "TestSupport.h"
#include "ViewTestSettings.h"
#include "WndPreview.h"

namespace {

using testsupport::ReadFileText;
using testsupport::TempDir;
using testsupport::WriteFileText;

// The plug-in file name the page is told to load. Its behaviour is set by the script and logged to
// the call log that SetUp names.
constexpr char kPlugin[] = "libsorvat_test.so";

// One answer of the prompt: a password with the remember choice, or a cancel.
struct Answer {
    // Each Answer is consumed in order by the prompt handler in SetUp, and remember is copied into
    // the answer as given.
    std::optional<QString> text;  // none: Cancel
    int remember = 1;
};

// A one-file group on channel 0 lasting 60 seconds. The minute goes into both the file name and
// the start time, so groups built with different minutes differ.
FileGroupCopy Group(int minute) {
    FileGroupCopy copy{};
    std::snprintf(copy.group.paths[0], sizeof copy.group.paths[0],
                  "/rec/CH01_20240502_14%02d00.avi", minute);
    copy.group.channels[0] = 0;
    copy.group.count = 1;
    copy.group.start.wYear = 2024;
    copy.group.start.wMonth = 5;
    copy.group.start.wDay = 2;
    copy.group.start.wHour = 14;
    copy.group.start.wMinute = uint16_t(minute);
    copy.group.durationMs = 60'000;
    return copy;
}

class PreviewPassword : public testing::Test {
protected:
    static void SetUpTestSuite() { AVPLAY_Initialize(); }
    static void TearDownTestSuite() { AVPLAY_UnInitialize(); }

    // The handler and plug-in variables are set before the settings load and the page is created,
    // so the first open already sees them.
    void SetUp() override {
        m_xdg.Set("KORVANE_TEST_PLUGIN_SCRIPT", m_xdg.path() + "plugin.script");
        m_xdg.Set("KORVANE_TEST_PLUGIN_LOG", m_xdg.path() + "calls.log");
        // The frames are not there: an open that succeeds ends without a picture at once.
        WriteFileText(m_xdg.path() + "plugin.script",
                      "password=right\nAVFILE_FEReadFrame=1\nAVFILE_FEForwardIFrame=1\n"
                      "AVFILE_FEBackwardIFrame=1\nAVFILE_FESeekIFrame=1\n");
        // m_depth counts prompts that are open at once: a second prompt raised from inside
        // m_whilePrompting would push m_maxDepth to 2. An empty queue or an answer without text
        // returns false, the same as Cancel.
        SetPasswordPromptHandler([this](PasswordAnswer* answer) {
            ++m_prompts;
            ++m_depth;
            m_maxDepth = std::max(m_maxDepth, m_depth);
            if (m_whilePrompting)
                m_whilePrompting();
            --m_depth;
            if (m_answers.empty())
                return false;
            const Answer a = m_answers.front();
            m_answers.pop_front();
            if (!a.text)
                return false;
            answer->text = *a.text;
            answer->remember = a.remember;
            return true;
        });
        LoadTestSettings(m_home);
        m_page = std::make_unique<CDlgPreview>();
        m_page->SetPluginName(kPlugin);
        m_page->resize(960, 540);
    }
    // The page goes first, so no worker can still reach the prompt handler or the settings when
    // they are cleared.
    void TearDown() override {
        m_page.reset();
        SetPasswordPromptHandler({});
        CSetting::Release();
    }

    // Starts making previews and waits up to 120 s for the page to be idle with no worker left. It
    // returns false on a timeout.
    bool Run(const FileGroupList& groups) {
        m_page->SetFileGroups(groups);
        m_page->MakeThumbnails();
        return QTest::qWaitFor([&] { return !m_page->IsBusy() && m_page->WorkersRunning() == 0; },
                               120'000);
    }

    // The password tables the plug-in got, one per open: "count entry|entry".
    std::vector<std::string> Tables() const {
        // Each log line after the marker gives one open's table. The first number is the count of
        // passwords, so "0 " is an open with no password at all.
        std::vector<std::string> tables;
        const std::string text = ReadFileText(m_xdg.path() + "calls.log");
        const std::string marker = "AVFILE_FEOpenFile.table ";
        size_t at = 0;
        while ((at = text.find(marker, at)) != std::string::npos) {
            at += marker.size();
            tables.push_back(text.substr(at, text.find('\n', at) - at));
        }
        return tables;
    }

    // Reads each saved entry up to 40 bytes, the bound given to strnlen, whether or not the entry
    // ends in a terminator.
    std::vector<std::string> Saved() const {
        std::vector<std::string> list;
        const CSetting* s = CSetting::Instance();
        const PasswordEntry* entries = s->GetSavedPasswords();
        for (int i = 0; entries && i < s->GetSavedPasswordCount(); ++i)
            list.emplace_back(entries[i].password, strnlen(entries[i].password, 40));
        return list;
    }

    testsupport::ScopedXdgHome m_xdg;
    TempDir m_home;
    std::deque<Answer> m_answers;
    std::function<void()> m_whilePrompting;
    int m_prompts = 0;
    int m_depth = 0;
    int m_maxDepth = 0;
    std::unique_ptr<CDlgPreview> m_page;
};

// answers feeds the prompt queue, and prompts, tables and saved are what the test then expects.
struct PromptCase {
    const char* name;
    std::vector<Answer> answers;
    int prompts;
    std::vector<std::string> tables;
    std::vector<std::string> saved;
};

void PrintTo(const PromptCase& c, std::ostream* out) {
    *out << c.name;
}

class PreviewPasswordAnswers : public PreviewPassword,
                               public testing::WithParamInterface<PromptCase> {};

TEST_P(PreviewPasswordAnswers, TypedPasswordIsTriedAndKeptAsThePlayerKeepsIt) {
    const PromptCase& c = GetParam();
    m_answers.assign(c.answers.begin(), c.answers.end());
    // One group is run. Its frames fail by script, so even a right password yields no picture,
    // though the cell's texts remain.
    ASSERT_TRUE(Run({Group(10)}));
    EXPECT_EQ(m_prompts, c.prompts);
    EXPECT_EQ(Tables(), c.tables);
    EXPECT_EQ(Saved(), c.saved);
    EXPECT_EQ(m_page->PicturesMade(), 0);
    EXPECT_TRUE(m_page->GetPreviewPath(0).isEmpty());
    EXPECT_EQ(m_page->Cell(0)->GetIndex(), -1);
    EXPECT_FALSE(m_page->Cell(0)->StartText().isEmpty()) << "the texts stay";
}

INSTANTIATE_TEST_SUITE_P(
    Prompt, PreviewPasswordAnswers,
    testing::Values(
        PromptCase{
            "right at once", {{QStringLiteral("right"), 1}}, 1, {"0 ", "1 right"}, {"right"}},
        PromptCase{"wrong then right",
                   {{QStringLiteral("wrong"), 1}, {QStringLiteral("right"), 1}},
                   2,
                   {"0 ", "1 wrong", "1 right"},
                   {"right"}},
        PromptCase{"cancelled", {{std::nullopt, 1}}, 1, {"0 "}, {}},
        PromptCase{"right but not remembered",
                   {{QStringLiteral("right"), 0}},
                   1,
                   {"0 ", "1 right"},
                   {""}}),
    [](const auto& info) { return testsupport::CaseName(info.param.name); });

// Two groups both need a password: the first prompt is cancelled and the second is answered.
TEST_F(PreviewPassword, OnePromptAtATimeAndEveryGroupGetsItsTurn) {
    // While the first prompt is open the second group's answer arrives and waits its turn.
    m_whilePrompting = [this] {
        if (m_prompts == 1) {
            // The second group's request must queue as PasswordsWaiting rather than open a nested
            // prompt, which m_maxDepth of 1 confirms.
            EXPECT_TRUE(QTest::qWaitFor([&] { return m_page->PasswordsWaiting() == 1; }, 60'000));
        }
    };
    m_answers = {{std::nullopt, 1}, {QStringLiteral("right"), 1}};
    ASSERT_TRUE(Run({Group(10), Group(20)}));
    EXPECT_EQ(m_prompts, 2);
    EXPECT_EQ(m_maxDepth, 1);
    // Both groups first open without a password. Only the second is retried, with "right", because
    // the first prompt was cancelled.
    EXPECT_EQ(Tables(), (std::vector<std::string>{"0 ", "0 ", "1 right"}));
}

// Nine groups make two pages of eight and one, so kNext inside the first prompt moves to page 2.
TEST_F(PreviewPassword, APageChangeDuringThePromptDropsTheAnswer) {
    FileGroupList groups;
    for (int i = 0; i < 9; ++i)
        groups.push_back(Group(10 + i));
    m_whilePrompting = [this] {
        if (m_prompts == 1)
            m_page->Command(CDlgPreview::kNext);
    };
    // The first answer belongs to page 1 and must be dropped. The second cancels any prompt raised
    // for page 2.
    m_answers = {{QStringLiteral("right"), 1}, {std::nullopt, 1}};
    ASSERT_TRUE(Run(groups));
    EXPECT_EQ(m_page->GetCurrentPage(), 2);
    for (const std::string& table : Tables())
        EXPECT_NE(table, "1 right") << "the answer for page 1 was not used";
    EXPECT_TRUE(Saved().empty());
}

}  // namespace
