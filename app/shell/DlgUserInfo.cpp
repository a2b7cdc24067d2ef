/*
 * Builds the user editor's three label-and-edit rows and the shared OK and Cancel buttons, fills
 * in the texts and values when the dialog opens, and on OK checks the entries and writes the user
 * through the user store before closing. The name and password the caller reads back are set only
 * after the store has accepted them. Local and member copies of passwords are passed to WipeText
 * on refusal, on success and in the destructor.
 */
#include "DlgUserInfo.h"

#include <QLabel>
#include <QLineEdit>

#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "Language.h"
#include "OkCancelButtons.h"
#include "UserDialogs.h"
#include "UserMgr.h"

namespace {

constexpr int kWidth = 340;
constexpr int kHeight = 214;
constexpr int kLabelLeft = 20;
constexpr int kEditLeft = 150;
constexpr int kRowTop = 46;
constexpr int kRowStep = 34;

// "A user of this name exists already."
constexpr int kTextUserExists = 93101;
// "The user could not be saved."
constexpr int kTextStoreFailed = 93102;

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

}  // namespace

CDlgUserInfo::CDlgUserInfo(QWidget* parent, CUserMgr* users)
    : CDlgPopupBase(parent), m_users(UserStoreOrDefault(users)) {
    setFixedSize(kWidth, kHeight);
    // Row n sits at 46 + 34·n, so the rows are at 46, 80 and 114; each label is 124 wide (150 − 20
    // − 6) and each edit 170 wide (340 − 150 − 20).
    auto makeRow = [this](int row, int editId, QLabel** label, QLineEdit** edit) {
        *label = new QLabel(this);
        (*label)->setGeometry(kLabelLeft, kRowTop + row * kRowStep, kEditLeft - kLabelLeft - 6, 24);
        *edit = new QLineEdit(this);
        (*edit)->setObjectName(QStringLiteral("edit%1").arg(editId));
        (*edit)->setGeometry(kEditLeft, kRowTop + row * kRowStep, kWidth - kEditLeft - 20, 24);
        // As the dialog's data exchange: more than 16 characters cannot be entered.
        (*edit)->setMaxLength(kMaxChars);
    };
    makeRow(0, IDC_EDIT_NAME, &m_staticName, &m_editName);
    makeRow(1, IDC_EDIT_PASSWORD, &m_staticPassword, &m_editPassword);
    makeRow(2, IDC_EDIT_CONFIRM, &m_staticConfirm, &m_editConfirm);
    for (QLineEdit* secret : {m_editPassword, m_editConfirm}) {
        secret->setEchoMode(QLineEdit::Password);
        secret->setContextMenuPolicy(Qt::NoContextMenu);
    }
    const OkCancelButtons buttons = MakeOkCancelButtons(this);
    m_btnOK = buttons.ok;
    m_btnCancel = buttons.cancel;
}

// The password edits are cleared as well as the stored strings, so no typed password stays in a
// widget.
CDlgUserInfo::~CDlgUserInfo() {
    WipeText(&m_strPassword);
    WipeText(&m_strConfirm);
    m_editPassword->clear();
    m_editConfirm->clear();
}

bool CDlgUserInfo::OnInitDialog() {
    // In modify mode the name is fixed: its edit is disabled, and focus goes to the password edit
    // instead.
    if (m_nMode == kModify) {
        m_editName->setEnabled(false);
        SetTitleText(Text(20105));
    } else {
        SetTitleText(Text(20113));
    }
    m_btnOK->SetText(Text(10001));
    m_btnCancel->SetText(Text(10003));
    m_staticName->setText(Text(20104));
    m_staticPassword->setText(Text(10653));
    m_staticConfirm->setText(Text(20115));
    m_editName->setText(m_strUserName);
    m_editPassword->setText(m_strPassword);
    m_editConfirm->setText(m_strConfirm);
    (m_nMode == kModify ? m_editPassword : m_editName)->setFocus();
    return true;
}

void CDlgUserInfo::accept() {
    // The administrator check is repeated at each OK; when it fails, nothing is read or stored.
    if (!CheckAdministrator(m_users, this))
        return;
    // In modify mode the name comes from SetUserName, not from the disabled edit.
    const QString name = m_nMode == kModify ? m_strUserName : m_editName->text();
    QString password = m_editPassword->text();
    QString confirm = m_editConfirm->text();
    // Each refusal wipes the local copies before its message, and the dialog stays open for
    // another try.
    auto refuse = [&](int text) {
        WipeText(&password);
        WipeText(&confirm);
        AfxMessageBox(text, MB_OK, this);
    };
    // The checks run in this order, and the first failure wins: an empty field, a mismatch, an
    // invalid name, a name already taken (add only), then a failed store.
    if (name.isEmpty() || password.isEmpty() || confirm.isEmpty())
        return refuse(20100);
    if (password != confirm)
        return refuse(20107);
    if (!CUserMgr::IsValidUserName(name))
        return refuse(92101);
    if (m_nMode == kAdd) {
        CUserMgr::UserMap users;
        m_users->GetUsers(users);
        if (users.count(name))
            return refuse(kTextUserExists);
    }
    if (!m_users->SetUser(name, password))
        return refuse(kTextStoreFailed);
    // The results for GetUserName and GetPassword are kept only now, after SetUser has succeeded;
    // the old password is wiped before it is replaced.
    m_strUserName = name;
    WipeText(&m_strPassword);
    m_strPassword = password;
    WipeText(&password);
    WipeText(&confirm);
    AfxMessageBox(20109, MB_OK, this);
    CDlgPopupBase::accept();
}
