// The password prompt under Xvfb: its texts, what the field takes, the refused empty
// password, and the prompt as the engine wrapper asks it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "DlgPassword.h"
#include "Language.h"
#include "PasswordPrompt.h"
#include "PathManager.h"
#include "QtTestSupport.h"
#include "Setting.h"
#include "TestSupport.h"
#include "ViewTestSettings.h"

namespace {

using testsupport::TempDir;

class PasswordPrompt : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings are loaded with the temporary directory as home, so changes such as
        // SetSavePassword stay out of real files.
        LoadTestSettings(m_home);
        // The skin beside the executable, as the program finds it.
        CPathManager::Instance().Load(QString::fromStdString(testsupport::BinDir()));
        // The handler replaces the real message box so no test blocks on it. It records each text
        // and returns IDOK; type & 0xF keeps the button-set bits, which must be plain OK.
        SetMessageBoxHandler([this](const QString& text, unsigned type, QWidget*) {
            m_boxes.push_back(text);
            EXPECT_EQ(type & 0xF, static_cast<unsigned>(MB_OK));
            return static_cast<int>(IDOK);
        });
    }
    void TearDown() override {
        // The default data root is restored, the handler removed and the settings singleton
        // released, so the next test starts from fresh settings.
        CPathManager::Instance().Load(CPathManager::DefaultDataRoot());
        SetMessageBoxHandler({});
        CSetting::Release();
    }

    TempDir m_home;
    std::vector<QString> m_boxes;
};

// Expected texts are looked up through the language singleton, so they follow whichever language
// file is loaded.
QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

// Types the text one character at a time as a keyboard would (QTest types ASCII only).
void Type(QWidget* widget, const QString& text) {
    for (int i = 0; i < text.size(); ++i) {
        // A high surrogate and its low surrogate go as one two-unit event, and i is moved onto the
        // low one so the loop's ++i steps past it.
        const int length = text.at(i).isHighSurrogate() ? 2 : 1;
        const QString character = text.mid(i, length);
        i += length - 1;
        // Key_unknown carrying text makes the field insert the text rather than act on a key code.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

TEST_F(PasswordPrompt, ShowsItsTextsAndMasksTheField) {
    CDlgPassword dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), Text(10651));
    std::vector<QString> labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels.push_back(label->text());
    EXPECT_NE(std::find(labels.begin(), labels.end(), Text(10652)), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), Text(10653)), labels.end());
    EXPECT_EQ(dialog.RememberBox()->text(), Text(10654));
    EXPECT_EQ(dialog.OkButton()->GetText(), Text(10001));
    EXPECT_EQ(dialog.CancelButton()->GetText(), Text(10003));
    EXPECT_EQ(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.focusWidget(), dialog.PasswordEdit());
    EXPECT_TRUE(dialog.RememberBox()->isChecked()) << "SAVE is 1 by default";
    Type(dialog.PasswordEdit(), QStringLiteral("secret"));
    // The masked display has the same length, six characters, but not the typed text.
    EXPECT_EQ(dialog.PasswordEdit()->displayText().size(), 6);
    EXPECT_NE(dialog.PasswordEdit()->displayText(), QStringLiteral("secret"));
    // The pause lets the dialog finish painting before the screenshot.
    QTest::qWait(100);
    EXPECT_FALSE(testsupport::SaveTestShot(&dialog, QStringLiteral("password_prompt")).isEmpty());
}

TEST_F(PasswordPrompt, RememberStartsAsTheSaveSetting) {
    CSetting::Instance()->SetSavePassword(0);
    CDlgPassword dialog;
    dialog.show();
    EXPECT_FALSE(dialog.RememberBox()->isChecked());
}

struct TypingCase {
    const char* name;
    std::string typed;  // UTF-8
    std::string kept;
};

void PrintTo(const TypingCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Repeat(const char* piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

class PasswordTyping : public PasswordPrompt, public ::testing::WithParamInterface<TypingCase> {};

// The field refuses what the 40-byte entry could not hold whole.
TEST_P(PasswordTyping, TheFieldTakesOnlyWhatTheEntryHolds) {
    const TypingCase& c = GetParam();
    CDlgPassword dialog;
    dialog.show();
    Type(dialog.PasswordEdit(), QString::fromStdString(c.typed));
    // The field holds only what it accepted.
    EXPECT_EQ(dialog.PasswordEdit()->text().toStdString(), c.kept);
    // Clicking OK accepts the dialog, GetPassword then returns the accepted text and the field
    // itself is emptied.
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPassword().toStdString(), c.kept);
    EXPECT_TRUE(dialog.PasswordEdit()->text().isEmpty()) << "the field is cleared";
}

// Across the cases, 32 single-byte characters are kept and a 33rd is dropped, 18 two-byte
// characters are kept and a 19th is dropped, and 12 three-byte characters are kept and a 13th is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Inputs, PasswordTyping,
    ::testing::Values(
        TypingCase{"short", "abc", "abc"},
        TypingCase{"thirty_two", Repeat("x", 32), Repeat("x", 32)},
        TypingCase{"thirty_third_refused", Repeat("y", 33), Repeat("y", 32)},
        TypingCase{"thirty_six_bytes", Repeat("\xC3\xA9", 18), Repeat("\xC3\xA9", 18)},
        TypingCase{"nineteenth_two_byte_refused", Repeat("\xC3\xA9", 19), Repeat("\xC3\xA9", 18)},
        TypingCase{"three_byte_characters", Repeat("\xE5\xAF\x86", 13),
                   Repeat("\xE5\xAF\x86", 12)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PasswordPrompt, AnEmptyPasswordIsRefusedWithAMessage) {
    CDlgPassword dialog;
    dialog.show();
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    // Exactly one message box, carrying text 10655.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], Text(10655));
    EXPECT_TRUE(dialog.isVisible()) << "the prompt stays open";
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    // Cancel after the refusal rejects the dialog, and no password is returned.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.GetPassword().isEmpty());
}

// The real prompt as the wrapper asks it, answered by typing.
TEST_F(PasswordPrompt, AskReturnsWhatWasTypedAndTheChoice) {
    // The timer fires only once an event loop runs, which is the modal prompt inside
    // AskRecordingPassword, so activeModalWidget is the prompt. An ASSERT inside the lambda leaves
    // only the lambda.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CDlgPassword*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // QTest::keyClicks works here because the text is plain ASCII.
        QTest::keyClicks(dialog->PasswordEdit(), QStringLiteral("right"));
        dialog->RememberBox()->setChecked(false);
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    });
    PasswordAnswer answer;
    // remember starts at 1, so reading 0 afterwards shows it was taken from the unchecked box.
    answer.remember = 1;
    ASSERT_TRUE(AskRecordingPassword(&answer));
    EXPECT_EQ(answer.text, QStringLiteral("right"));
    EXPECT_EQ(answer.remember, 0);

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CDlgPassword*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    });
    // The second prompt is cancelled, so the call returns false.
    EXPECT_FALSE(AskRecordingPassword(&answer));
}

}  // namespace
