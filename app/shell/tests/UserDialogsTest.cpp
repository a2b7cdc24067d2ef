// The user dialogs over a users file of the test's own, with the message box answered here.

#include <gtest/gtest.h>

#include <sodium.h>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "DlgUserInfo.h"
#include "DlgUserMgr.h"
#include "Language.h"
#include "PathManager.h"
#include "TestSupport.h"
#include "UserMgr.h"
#include "ViewTestSettings.h"

namespace {

using testsupport::TempDir;

const QString kAdmin = QStringLiteral("admin");

// Returns false when the name is absent. Otherwise it reads the stored value as a libsodium
// password-hash string and checks the typed password against it; crypto_pwhash_str_verify returns
// 0 only on a match, so a password stored as plain text would not pass.
bool Verifies(CUserMgr& users, const QString& name, const QString& password) {
    CUserMgr::UserMap map;
    users.GetUsers(map);
    if (!map.count(name))
        return false;
    const QByteArray hash = map[name].toLatin1();
    const QByteArray secret = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), secret.constData(),
                                    static_cast<unsigned long long>(secret.size())) == 0;
}

class UserDialogs : public ::testing::Test {
protected:
    // The users file lives in the test's temporary home, seeded with the administrator and a known
    // password. The administrator is made current because the dialogs refuse anyone else, as the
    // last test shows.
    void SetUp() override {
        LoadTestSettings(m_home);
        CPathManager::Instance().Load(QString::fromStdString(testsupport::BinDir()));
        m_users = std::make_unique<CUserMgr>(QString::fromStdString(m_home.file("users.ini")));
        ASSERT_TRUE(m_users->SetUser(kAdmin, QStringLiteral("root-pass")));
        m_users->SetCurrentUser(kAdmin);
        // The handler records every message text in order. OK/Cancel boxes are recognised by the
        // button-set bits in the low nibble of the type and get m_okCancelAnswer; every other box
        // gets IDOK.
        SetMessageBoxHandler([this](const QString& text, unsigned type, QWidget*) {
            m_boxes.push_back(text);
            return (type & 0xF) == MB_OKCANCEL ? m_okCancelAnswer : static_cast<int>(IDOK);
        });
    }
    // The handler is cleared first so no later test writes into this destroyed fixture; then the
    // data root and the settings singleton are restored.
    void TearDown() override {
        SetMessageBoxHandler({});
        CPathManager::Instance().Load(CPathManager::DefaultDataRoot());
        CSetting::Release();
    }

    // Opens an editor as the list would, types into it and presses OK.
    void RunEditor(CDlgUserInfo& editor, const QString& name, const QString& password,
                   const QString& confirm) {
        // Shown so the later isVisible checks can tell whether OK closed the editor or a refusal
        // left it open.
        editor.show();
        // The name edit is disabled when an existing user is modified; its prefilled name is then
        // kept and the name argument is ignored, which is why Modify passes an empty QString.
        if (editor.NameEdit()->isEnabled()) {
            // Cleared so the typed name replaces any prefilled text instead of being appended to
            // it.
            editor.NameEdit()->clear();
            QTest::keyClicks(editor.NameEdit(), name);
        }
        QTest::keyClicks(editor.PasswordEdit(), password);
        QTest::keyClicks(editor.ConfirmEdit(), confirm);
        QTest::mouseClick(editor.OkButton(), Qt::LeftButton);
    }

    // User names in the map's own iteration order; the Delete test expects admin before driver.
    std::vector<QString> Names() {
        std::vector<QString> names;
        CUserMgr::UserMap map;
        m_users->GetUsers(map);
        for (const auto& user : map)
            names.push_back(user.first);
        return names;
    }

    // An empty QString when no box has been shown yet.
    QString LastBox() const { return m_boxes.empty() ? QString() : m_boxes.back(); }

    TempDir m_home;
    std::unique_ptr<CUserMgr> m_users;
    // Every message box text in the order shown; tests clear it when they need a fresh count.
    std::vector<QString> m_boxes;
    // The answer returned to OK/Cancel boxes; tests switch it to IDCANCEL to decline a question.
    int m_okCancelAnswer = IDOK;
};

// Tests compare against the language table's text for a number, not against literal wording.
QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

// One editor input and the single message it must produce; the name also names the generated test
// through PrintTo and the name generator.
struct EditorCase {
    const char* name;
    QString user;
    QString password;
    QString confirm;
    int message;  // the text shown; 20109 when stored
};

void PrintTo(const EditorCase& c, std::ostream* os) {
    *os << c.name;
}

class UserEditorCases : public UserDialogs, public ::testing::WithParamInterface<EditorCase> {};

// Each run must show exactly one box, whether the user is stored or refused. Only message 20109
// counts as stored: the dialog is then Accepted and hidden, otherwise Rejected and still visible.
TEST_P(UserEditorCases, AddsOrRefusesWithItsMessage) {
    const EditorCase& c = GetParam();
    CDlgUserInfo editor(nullptr, m_users.get());
    RunEditor(editor, c.user, c.password, c.confirm);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(LastBox(), Text(c.message));
    const bool stored = c.message == 20109;
    EXPECT_EQ(editor.result(), stored ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(editor.isVisible(), !stored) << "a refusal keeps the editor open";
    if (stored) {
        EXPECT_EQ(editor.GetUserName(), c.user);
        EXPECT_EQ(editor.GetPassword(), c.password);
        EXPECT_TRUE(Verifies(*m_users, c.user, c.password));
    } else if (c.user != kAdmin) {
        EXPECT_EQ(Names(), std::vector<QString>{kAdmin});
    }
    EXPECT_TRUE(Verifies(*m_users, kAdmin, QStringLiteral("root-pass")))
        << "the administrator's password never changes here";
}

// ConfirmationDiffersInCase proves the confirmation comparison is case-sensitive. An empty name,
// password or confirmation all give the same 20100.
INSTANTIATE_TEST_SUITE_P(
    UserDialogs, UserEditorCases,
    ::testing::Values(EditorCase{"NewUser", "driver", "s3cret", "s3cret", 20109},
                      EditorCase{"EmptyName", "", "s3cret", "s3cret", 20100},
                      EditorCase{"EmptyPassword", "driver", "", "s3cret", 20100},
                      EditorCase{"EmptyConfirmation", "driver", "s3cret", "", 20100},
                      EditorCase{"ConfirmationDiffers", "driver", "s3cret", "s3cret2", 20107},
                      EditorCase{"ConfirmationDiffersInCase", "driver", "s3cret", "S3cret", 20107},
                      EditorCase{"ExistingNameRefused", "admin", "taken", "taken", 93101}),
    [](const auto& info) { return std::string(info.param.name); });

// Seventeen characters are typed into each edit and sixteen are kept. The add title 20113 differs
// from the modify title 20105 checked below.
TEST_F(UserDialogs, EditsTakeAtMostSixteenCharactersAndHideThePassword) {
    CDlgUserInfo editor(nullptr, m_users.get());
    editor.show();
    for (QLineEdit* edit : {editor.NameEdit(), editor.PasswordEdit(), editor.ConfirmEdit()}) {
        QTest::keyClicks(edit, QStringLiteral("abcdefghijklmnopq"));
        EXPECT_EQ(edit->text(), QStringLiteral("abcdefghijklmnop")) << "17th character refused";
    }
    EXPECT_EQ(editor.NameEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(editor.PasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(editor.ConfirmEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(editor.windowTitle(), Text(20113));
}

// The hook runs in place of the list's own editor run. Reading the file into a fresh CUserMgr
// shows the new password reached the disk and is not only held in memory.
TEST_F(UserDialogs, ModifyStoresTheNewPasswordAtOnce) {
    ASSERT_TRUE(m_users->SetUser(QStringLiteral("driver"), QStringLiteral("old")));
    CDlgUserMgr list(nullptr, m_users.get());
    list.show();
    // findItems()[0] requires the row to exist; SetUser above created it before the list was
    // built.
    list.List()->setCurrentItem(
        list.List()->findItems(QStringLiteral("driver"), Qt::MatchExactly)[0]);
    QString title;
    bool nameLocked = false;
    list.SetEditorHook([&](CDlgUserInfo& editor) {
        RunEditor(editor, QString(), QStringLiteral("new"), QStringLiteral("new"));
        title = editor.windowTitle();
        nameLocked = !editor.NameEdit()->isEnabled();
        EXPECT_EQ(editor.NameEdit()->text(), QStringLiteral("driver"));
    });
    QTest::mouseClick(list.ModifyButton(), Qt::LeftButton);
    EXPECT_EQ(title, Text(20105));
    EXPECT_TRUE(nameLocked);
    EXPECT_EQ(LastBox(), Text(20109));
    EXPECT_TRUE(Verifies(*m_users, QStringLiteral("driver"), QStringLiteral("new")));
    CUserMgr reloaded(QString::fromStdString(m_home.file("users.ini")));
    EXPECT_TRUE(Verifies(reloaded, QStringLiteral("driver"), QStringLiteral("new")));
}

// Bob sorts before admin because 'B' has a lower code unit than 'a'. A single box shows the list
// does not store the user again after the editor has.
TEST_F(UserDialogs, AddFromTheListStoresOnceAndListsTheUser) {
    CDlgUserMgr list(nullptr, m_users.get());
    list.show();
    EXPECT_EQ(list.windowTitle(), Text(20106));
    EXPECT_EQ(list.List()->headerItem()->text(0), Text(20104));
    list.SetEditorHook([&](CDlgUserInfo& editor) {
        RunEditor(editor, QStringLiteral("Bob"), QStringLiteral("pw"), QStringLiteral("pw"));
    });
    QTest::mouseClick(list.AddButton(), Qt::LeftButton);
    ASSERT_EQ(list.List()->topLevelItemCount(), 2);
    EXPECT_EQ(list.List()->topLevelItem(0)->text(0), QStringLiteral("Bob")) << "code-unit order";
    EXPECT_EQ(list.List()->topLevelItem(1)->text(0), kAdmin);
    EXPECT_EQ(m_boxes, std::vector<QString>{Text(20109)}) << "stored once, one message";
    EXPECT_TRUE(list.isVisible()) << "the list stays open after an add";
}

TEST_F(UserDialogs, DeleteAsksAndRefusesTheAdministrator) {
    ASSERT_TRUE(m_users->SetUser(QStringLiteral("driver"), QStringLiteral("pw")));
    CDlgUserMgr list(nullptr, m_users.get());
    list.show();
    auto select = [&](const QString& name) {
        list.List()->setCurrentItem(list.List()->findItems(name, Qt::MatchExactly)[0]);
    };

    // The administrator's row is refused with 93104 and no question is asked.
    select(kAdmin);
    QTest::mouseClick(list.DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(LastBox(), Text(93104));
    EXPECT_EQ(Names(), (std::vector<QString>{kAdmin, QStringLiteral("driver")}));

    select(QStringLiteral("driver"));
    // Declining the 20114 question must leave driver in place.
    m_okCancelAnswer = IDCANCEL;
    QTest::mouseClick(list.DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(LastBox(), Text(20114));
    EXPECT_EQ(Names().size(), 2u) << "cancel keeps the user";

    m_okCancelAnswer = IDOK;
    // With OK answered, driver is removed from the file and from the tree.
    QTest::mouseClick(list.DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(Names(), std::vector<QString>{kAdmin});
    EXPECT_EQ(list.List()->topLevelItemCount(), 1);

    // With nothing selected, both Delete and Modify show 20108.
    list.List()->clearSelection();
    m_boxes.clear();
    QTest::mouseClick(list.DeleteButton(), Qt::LeftButton);
    QTest::mouseClick(list.ModifyButton(), Qt::LeftButton);
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(20108), Text(20108)}));
}

TEST_F(UserDialogs, TheCurrentUserCannotDeleteHimself) {
    // Only reachable if the administrator's name ever changed: his own row does nothing.
    ASSERT_TRUE(m_users->SetUser(QStringLiteral("driver"), QStringLiteral("pw")));
    CDlgUserMgr list(nullptr, m_users.get());
    list.show();
    // The current user changes after the list is built, so the check runs when Delete is clicked.
    m_users->SetCurrentUser(QStringLiteral("driver"));
    list.List()->setCurrentItem(
        list.List()->findItems(QStringLiteral("driver"), Qt::MatchExactly)[0]);
    QTest::mouseClick(list.DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(Names().size(), 2u);
}

TEST_F(UserDialogs, ANonAdministratorIsRefusedEverywhere) {
    // The empty name, a differently cased "Admin" and an ordinary user are all refused, so the
    // administrator check is an exact, case-sensitive match.
    for (const QString& who : {QString(), QStringLiteral("Admin"), QStringLiteral("driver")}) {
        m_users->SetCurrentUser(who);
        m_boxes.clear();
        CDlgUserMgr list(nullptr, m_users.get());
        // exec returns Rejected straight away; if the dialog entered its event loop, the test
        // would block.
        EXPECT_EQ(list.exec(), QDialog::Rejected);
        EXPECT_FALSE(list.isVisible());
        CDlgUserInfo editor(nullptr, m_users.get());
        RunEditor(editor, QStringLiteral("intruder"), QStringLiteral("pw"), QStringLiteral("pw"));
        list.OnDelete();
        // One 93103 box each from the list, the editor and OnDelete, and "intruder" is never
        // stored.
        EXPECT_EQ(m_boxes, std::vector<QString>(3, Text(93103))) << who.toStdString();
        EXPECT_EQ(Names(), std::vector<QString>{kAdmin});
    }
}

}  // namespace
