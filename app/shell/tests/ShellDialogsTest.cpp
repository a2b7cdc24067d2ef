// The message box, the busy window and the about box under Xvfb: results by style and key,
// sizes by the line rule and growth for a long text, the version text, and screenshots.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <string>

#include "AboutDlg.h"
#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "DlgLoading.h"
#include "DlgMsgTip.h"
#include "Language.h"
#include "PathManager.h"
#include "QtTestSupport.h"
#include "Setting.h"
#include "TestSupport.h"
#include "TressloApp.h"

namespace {

using testsupport::TempDir;

// Looks the number up in the CLanguage singleton's string table, so expected captions follow
// whatever language file is loaded rather than being spelled out in the tests.
QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

// Fixture shared by the box tests. Each test gets its own settings folder through m_home, and the
// settings and path singletons are rebuilt around it.
class ShellDialogs : public ::testing::Test {
protected:
    // The order matters. XDG_CONFIG_HOME must point into the temp home before the settings
    // singleton is released and built again, so that Load works under the test's folder. The path
    // manager then loads from the build folder, where the program's data files are found.
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", m_home.file("config").c_str(), 1);
        CSetting::Release();
        CSetting* setting = CSetting::Instance();
        setting->SetExecutablePath(QString::fromStdString(testsupport::BinDir() + "korvane"));
        setting->Load({QStringLiteral("korvane")});
        CPathManager::Instance().Load(QString::fromStdString(testsupport::BinDir()));
    }
    // Puts the path manager back on its default data root and drops the settings singleton, so the
    // next test builds both afresh.
    void TearDown() override {
        CPathManager::Instance().Load(CPathManager::DefaultDataRoot());
        CSetting::Release();
    }
    TempDir m_home;
};

// Runs `act` on the modal box once it is up; the box's result.
int RunBox(CDlgMsgTip& box, const std::function<void(CDlgMsgTip&)>& act) {
    // exec() blocks in the box's own event loop, so the action cannot run before it. A zero-delay
    // timer starts a poll that retries every 10 ms until the box is visible and is the active
    // modal widget, then runs act once. If the box closes without that happening, acted stays
    // false and the EXPECT after exec fails.
    bool acted = false;
    std::function<void()> poll = [&] {
        if (box.isVisible() && QApplication::activeModalWidget() == &box) {
            acted = true;
            act(box);
            return;
        }
        QTimer::singleShot(10, poll);
    };
    QTimer::singleShot(0, poll);
    const int result = box.exec();
    EXPECT_TRUE(acted);
    return result;
}

// The ways an operator can answer a box: a key on the box, Space on a focused button, a button
// click, or the title bar's close button.
enum class Act {
    kEnter,
    kSpaceOnOk,
    kSpaceOnNo,
    kSpaceOnCancel,
    kEscape,
    kTitleClose,
    kClickNo,
    kClickCancel
};

// One row: the style bits given to CDlgMsgTip, the action taken once it is up, and the value exec
// must return.
struct ResultCase {
    const char* name;
    unsigned type;
    Act act;
    int expected;
};

// Escape and title close on an OK-only box still give IDOK. Once Cancel or No is present, they
// give IDCANCEL, or IDNO for yes/no. Icon bits added to the style leave the result unchanged.
// Style value 2 with Escape gives IDOK.
const ResultCase kResultCases[] = {
    {"ok_enter", MB_OK, Act::kEnter, IDOK},
    {"ok_space", MB_OK, Act::kSpaceOnOk, IDOK},
    {"ok_escape", MB_OK, Act::kEscape, IDOK},
    {"ok_title_close", MB_OK, Act::kTitleClose, IDOK},
    {"okcancel_enter", MB_OKCANCEL, Act::kEnter, IDOK},
    {"okcancel_escape", MB_OKCANCEL, Act::kEscape, IDCANCEL},
    {"okcancel_title_close", MB_OKCANCEL, Act::kTitleClose, IDCANCEL},
    {"okcancel_space_on_cancel", MB_OKCANCEL, Act::kSpaceOnCancel, IDCANCEL},
    {"okcancel_click_cancel", MB_OKCANCEL, Act::kClickCancel, IDCANCEL},
    {"okcancel_with_icon_bits_escape", MB_OKCANCEL | MB_ICONWARNING, Act::kEscape, IDCANCEL},
    {"yesnocancel_enter", MB_YESNOCANCEL, Act::kEnter, IDYES},
    {"yesnocancel_click_no", MB_YESNOCANCEL, Act::kClickNo, IDNO},
    {"yesnocancel_space_on_no", MB_YESNOCANCEL, Act::kSpaceOnNo, IDNO},
    {"yesnocancel_escape", MB_YESNOCANCEL, Act::kEscape, IDCANCEL},
    {"yesno_enter", MB_YESNO, Act::kEnter, IDYES},
    {"yesno_escape", MB_YESNO, Act::kEscape, IDNO},
    {"yesno_title_close", MB_YESNO, Act::kTitleClose, IDNO},
    {"yesno_click_no", MB_YESNO, Act::kClickNo, IDNO},
    {"unused_style_2_escape", 2, Act::kEscape, IDOK},
};

// Lets gtest listings and failure output show the row's name instead of raw struct bytes.
void PrintTo(const ResultCase& c, std::ostream* os) {
    *os << c.name;
}

class MessageBoxResults : public ShellDialogs, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(MessageBoxResults, KeyOrButtonGivesTheStylesResult) {
    const ResultCase& c = GetParam();
    CDlgMsgTip box(c.type);
    box.SetText(QStringLiteral("Delete the recording?"), QString());
    const int result = RunBox(box, [&](CDlgMsgTip& b) {
        // Space activates only the button that has focus, so focus is set first.
        auto space = [](QWidget* button) {
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Space);
        };
        switch (c.act) {
            case Act::kEnter:
                QTest::keyClick(&b, Qt::Key_Return);
                break;
            case Act::kSpaceOnOk:
                space(b.OkButton());
                break;
            case Act::kSpaceOnNo:
                space(b.NoButton());
                break;
            case Act::kSpaceOnCancel:
                space(b.CancelButton());
                break;
            case Act::kEscape:
                QTest::keyClick(&b, Qt::Key_Escape);
                break;
            case Act::kTitleClose:
                // The title bar's close button is found by its object name, not through an
                // accessor.
                b.findChild<QAbstractButton*>(QStringLiteral("2000"))->click();
                break;
            case Act::kClickNo:
                b.NoButton()->click();
                break;
            case Act::kClickCancel:
                b.CancelButton()->click();
                break;
        }
    });
    EXPECT_EQ(result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Styles, MessageBoxResults, ::testing::ValuesIn(kResultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Which of the three buttons each style shows, and the string number the first button's caption
// must match.
struct ButtonCase {
    const char* name;
    unsigned type;
    bool ok, no, cancel;
    int okCaption;
};

void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << c.name;
}

class MessageBoxButtons : public ShellDialogs, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MessageBoxButtons, StyleShowsItsButtonsInARow) {
    const ButtonCase& c = GetParam();
    CDlgMsgTip box(c.type);
    box.SetText(QStringLiteral("The recording folder cannot be read."), QString());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.OkButton()->isVisible(), c.ok);
    EXPECT_EQ(box.NoButton()->isVisible(), c.no);
    EXPECT_EQ(box.CancelButton()->isVisible(), c.cancel);
    // The first button's caption changes with the style. Per the table, the OK styles use one
    // string number and the Yes/No styles another.
    EXPECT_EQ(box.OkButton()->GetText(), Text(c.okCaption));
    // Visible buttons sit 12 px above the foot, left to right OK, No, Cancel, within the box.
    int lastRight = 0;
    for (QWidget* button :
         {static_cast<QWidget*>(box.OkButton()), static_cast<QWidget*>(box.NoButton()),
          static_cast<QWidget*>(box.CancelButton())}) {
        if (!button->isVisible())
            continue;
        // bottom() + 1 is the button's lower edge. For a box 174 px high, that edge must be at
        // 162.
        EXPECT_EQ(button->geometry().bottom() + 1, box.height() - 12);
        EXPECT_GT(button->x(), lastRight);
        lastRight = button->geometry().right();
    }
    EXPECT_LT(lastRight, box.width());
    EXPECT_FALSE(
        testsupport::SaveTestShot(&box, QStringLiteral("message_box_") + QLatin1String(c.name))
            .isEmpty());
    // The box was shown without exec, so done() closes it.
    box.done(IDOK);
}

const ButtonCase kButtonCases[] = {
    {"ok", MB_OK, true, false, false, 10001},
    {"ok_cancel", MB_OKCANCEL, true, false, true, 10001},
    {"yes_no_cancel", MB_YESNOCANCEL, true, true, true, 11117},
    {"yes_no", MB_YESNO, true, true, false, 11117},
};

INSTANTIATE_TEST_SUITE_P(Styles, MessageBoxButtons, ::testing::ValuesIn(kButtonCases),
                         [](const auto& info) { return std::string(info.param.name); });

// longest is the line length the box counts, lines is its counted line total, and size is what
// RuleSize derives from the two.
struct SizeCase {
    const char* name;
    QString text;
    int longest;
    int lines;
    QSize size;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class MessageBoxSizes : public ShellDialogs, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(MessageBoxSizes, LineRuleGivesTheWindowSize) {
    const SizeCase& c = GetParam();
    CDlgMsgTip box(MB_OK);
    box.SetText(c.text, QString());
    EXPECT_EQ(box.GetLongestLine(), c.longest);
    EXPECT_EQ(box.GetLineCount(), c.lines);
    EXPECT_EQ(box.RuleSize(), c.size);
}

// Builds count lines of length 'x' characters, joined with newlines and no trailing one. For
// example, Lines(2, 3) gives "xxx\nxxx".
QString Lines(int count, int length) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QString(length, QLatin1Char('x'));
    return lines.join(QLatin1Char('\n'));
}

// The rows pin the line rule. Length is counted in UTF-8 bytes, so 20 é make 40, and carriage
// returns are not counted. Length has a floor of 30 and a cap of 100. Width is 300 + 6 × (longest
// − 30): 40 gives 360, and 100 gives 720. Lines have a floor of 3 and a cap of 50. Height is 174 +
// 13 × (lines − 3): 6 lines give 213, and 50 give 785.
const SizeCase kSizeCases[] = {
    {"one_short_line", QStringLiteral("Saved."), 30, 3, {300, 174}},
    {"line_of_250_bytes", QString(250, QLatin1Char('a')), 100, 3, {720, 174}},
    {"line_of_100_bytes", QString(100, QLatin1Char('a')), 100, 3, {720, 174}},
    {"line_of_101_bytes_counts_two", QString(101, QLatin1Char('a')), 100, 3, {720, 174}},
    {"carriage_returns_not_counted",
     QStringLiteral("%1\r\n%1\r").arg(QString(40, QLatin1Char('b'))),
     40,
     3,
     {360, 174}},
    {"utf8_bytes_counted", QString(20, QChar(0x00E9)), 40, 3, {360, 174}},
    {"six_lines", Lines(6, 10), 30, 6, {300, 213}},
    {"sixty_lines_cut_to_fifty", Lines(60, 10), 30, 50, {300, 785}},
};

INSTANTIATE_TEST_SUITE_P(Texts, MessageBoxSizes, ::testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole text can be read: it fits the view or the view scrolls to its end.
void ExpectWholeTextReachable(CDlgMsgTip& box) {
    // Viewport height plus the scroll bar's maximum must reach the document height, so the last
    // line can be brought into view. The view's bottom must also stay at least 60 px above the
    // box's foot, clear of the area where the buttons sit.
    QTextEdit* view = box.TextView();
    const int documentHeight = static_cast<int>(view->document()->size().height());
    EXPECT_GE(view->viewport()->height() + view->verticalScrollBar()->maximum(), documentHeight);
    EXPECT_LE(view->geometry().bottom(), box.height() - 60);
}

// Sixty lines exceed the 50-line cap. The box is at least the 785 px the rule gives for 50 lines,
// yet no taller than the screen's available area, and the remaining lines are reached by
// scrolling.
TEST_F(ShellDialogs, SixtyLinesAreAllShownGrowingThenScrolling) {
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines
            << QStringLiteral("Line %1 of the list of recordings that could not be copied").arg(i);
    CDlgMsgTip box(MB_OK);
    box.SetText(lines.join(QLatin1Char('\n')), QString());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_GE(box.height(), 785);
    EXPECT_LE(box.height(), box.screen()->availableGeometry().height());
    ExpectWholeTextReachable(box);
    EXPECT_FALSE(
        testsupport::SaveTestShot(&box, QStringLiteral("message_box_sixty_lines")).isEmpty());
    box.done(IDOK);
}

TEST_F(ShellDialogs, LongWordWrapsInsteadOfBeingCut) {
    CDlgMsgTip box(MB_OK);
    // A 240-character path without spaces pushes the counted length to its cap of 100, so the
    // width is 720. An ideal document width within the viewport shows the path wrapped rather than
    // running past the edge.
    const QString path = QStringLiteral("/media/card/") + QString(240, QLatin1Char('d'));
    box.SetText(Text(10501) + QLatin1Char('\n') + path, QString());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.width(), 720);
    ExpectWholeTextReachable(box);
    EXPECT_LE(box.TextView()->document()->idealWidth(), box.TextView()->viewport()->width());
    EXPECT_FALSE(
        testsupport::SaveTestShot(&box, QStringLiteral("message_box_long_path")).isEmpty());
    box.done(IDOK);
}

// With a handler installed, both a box asked by string number and a direct DoMessageBox call reach
// it, and each returns its IDNO. The string number arrives already turned into its text. The
// handler is cleared before the asserts, so a failing ASSERT cannot leave it installed for later
// tests.
TEST_F(ShellDialogs, EveryBoxGoesThroughTheApplicationsSeam) {
    std::vector<std::pair<QString, unsigned>> asked;
    SetMessageBoxHandler([&](const QString& text, unsigned type, QWidget*) {
        asked.emplace_back(text, type);
        return static_cast<int>(IDNO);
    });
    EXPECT_EQ(AfxMessageBox(10501, MB_YESNO), IDNO);
    EXPECT_EQ(CTressloApp::DoMessageBox(QStringLiteral("direct"), MB_OKCANCEL, 0), IDNO);
    SetMessageBoxHandler({});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].first, Text(10501));
    EXPECT_EQ(asked[0].second, static_cast<unsigned>(MB_YESNO));
    EXPECT_EQ(asked[1].first, QStringLiteral("direct"));
}

// With no handler, the program's own CDlgMsgTip comes up with an empty title. Escape on a yes/no
// box answers IDNO, matching the result table.
TEST_F(ShellDialogs, ProgramsOwnBoxAnswersWithoutAHandler) {
    QTimer::singleShot(0, [] {
        std::function<void()> poll = [&poll] {
            if (auto* box = qobject_cast<CDlgMsgTip*>(QApplication::activeModalWidget())) {
                EXPECT_TRUE(box->windowTitle().isEmpty());
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                QTimer::singleShot(10, poll);
            }
        };
        poll();
    });
    EXPECT_EQ(AfxMessageBox(QStringLiteral("Stop the conversion?"), MB_YESNO), IDNO);
}

// The busy window's text is string 11119 followed by "...". It starts hidden and, once shown, is
// centred on its owner and transient for the owner's window.
TEST_F(ShellDialogs, BusyWindowShowsTurnsAndCounts) {
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    CDlgLoading loading(&owner);
    EXPECT_EQ(loading.GetText(), Text(11119) + QStringLiteral("..."));
    ASSERT_NE(loading.Movie(), nullptr);
    EXPECT_FALSE(loading.IsShown());
    loading.ShowLoading();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&loading));
    EXPECT_TRUE(loading.IsShown());
    EXPECT_EQ(loading.Movie()->state(), QMovie::Running);
    EXPECT_EQ(loading.frameGeometry().center(), owner.frameGeometry().center());
    // It belongs to its owner's window, so it stays above it.
    ASSERT_NE(loading.windowHandle(), nullptr);
    EXPECT_EQ(loading.windowHandle()->transientParent(), owner.windowHandle());
    // After SetFoundCount(12), the shown text keeps the base text as its prefix and carries the
    // count.
    loading.SetFoundCount(12);
    EXPECT_TRUE(loading.ShownText().startsWith(loading.GetText()));
    EXPECT_TRUE(loading.ShownText().contains(QStringLiteral("12")));
    // The keys stay with the owner: the window takes no focus, and Escape does not close it.
    EXPECT_NE(QApplication::focusWidget(), &loading);
    QTest::keyClick(&loading, Qt::Key_Escape);
    EXPECT_TRUE(loading.IsShown());
    // Gives the animation time to run and paint before the screenshot.
    QTest::qWait(100);
    EXPECT_FALSE(testsupport::SaveTestShot(&loading, QStringLiteral("busy_window")).isEmpty());
    // Hiding stops the movie and returns the shown text to the base text, dropping the count.
    loading.HideLoading();
    EXPECT_FALSE(loading.IsShown());
    EXPECT_NE(loading.Movie()->state(), QMovie::Running);
    EXPECT_EQ(loading.ShownText(), loading.GetText());
}

// The about box takes its title and rights text from the string table, and its version label from
// GetVersionText. OK closes it as accepted.
TEST_F(ShellDialogs, AboutBoxShowsVersionAndRights) {
    CAboutDlg about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.windowTitle(), Text(10201));
    EXPECT_EQ(about.VersionLabel()->text(), CAboutDlg::GetVersionText());
    EXPECT_FALSE(about.VersionLabel()->text().isEmpty());
    EXPECT_EQ(about.RightsLabel()->text(), Text(10203));
    EXPECT_FALSE(testsupport::SaveTestShot(&about, QStringLiteral("about_box")).isEmpty());
    about.OkButton()->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

// ini is written as ver.ini before reading. A null QString in expected stands for the built-in
// version.
struct VersionCase {
    const char* name;
    const char* ini;  // null: no file
    QString expected;
};

void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class AboutVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(AboutVersion, VerIniElseTheBuiltVersion) {
    const VersionCase& c = GetParam();
    TempDir dir;
    if (c.ini)
        testsupport::WriteFileText(dir.file("ver.ini"), c.ini);
    // none.ini is never written, so this read gives the built-in version, the reference for the
    // fallback rows.
    const QString built = CAboutDlg::ReadVersionText(QString::fromStdString(dir.file("none.ini")));
    EXPECT_FALSE(built.isEmpty());
    const QString text = CAboutDlg::ReadVersionText(QString::fromStdString(dir.file("ver.ini")));
    // isNull, not isEmpty: only the null QString() rows compare against the built version.
    EXPECT_EQ(text, c.expected.isNull() ? built : c.expected);
}

// Kept at namespace scope so the c_str() stored in the table points at a string that lives as long
// as the table. It is defined above the table, so it is initialized first.
const std::string kLongVersionIni = "[FILE]\nVERSION=" + std::string(300, 'v') + "\n";

// VERSION under [FILE] is used as written. An empty value, a missing file, or a VERSION in another
// section all fall back to the built version. A 300-character value comes back cut to 259.
const VersionCase kVersionCases[] = {
    {"version_from_ver_ini", "[FILE]\nVERSION=Korvane V2.3.1 build 77\n",
     QStringLiteral("Korvane V2.3.1 build 77")},
    {"empty_version_gives_built", "[FILE]\nVERSION=\n", QString()},
    {"missing_file_gives_built", nullptr, QString()},
    {"other_section_gives_built", "[INFO]\nVERSION=9\n", QString()},
    {"long_version_cut_to_259", kLongVersionIni.c_str(), QString(259, QLatin1Char('v'))},
};

INSTANTIATE_TEST_SUITE_P(Files, AboutVersion, ::testing::ValuesIn(kVersionCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
