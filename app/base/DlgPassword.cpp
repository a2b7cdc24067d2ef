/*
 * Builds the password prompt with fixed geometry in the constructor and fills its texts and the
 * remember box in OnInitDialog. On OK it keeps the typed text and the box state in members, which
 * Ask copies into the caller's answer. Each copy of the password goes through WipePassword before
 * it is replaced or dropped, and the edit field is cleared.
 */
#include "DlgPassword.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "Language.h"
#include "OkCancelButtons.h"
#include "Setting.h"

namespace {

constexpr int kWidth = 340;
constexpr int kHeight = 196;

// Refuses input the password entry cannot hold whole.
class PasswordValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Empty input is only intermediate, so the field can be emptied while typing; accept then
    // refuses it.
    State validate(QString& input, int&) const override {
        if (input.isEmpty())
            return Intermediate;
        return IsAcceptablePassword(input) ? Acceptable : Invalid;
    }
};

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

}  // namespace

CDlgPassword::CDlgPassword(QWidget* parent)
    : CDlgPopupBase(parent), m_bRemember(CSetting::Instance()->IsSavePassword() ? 1 : 0) {
    setFixedSize(kWidth, kHeight);
    m_staticInfo = new QLabel(this);
    m_staticInfo->setGeometry(20, 44, kWidth - 40, 36);
    m_staticInfo->setWordWrap(true);
    m_staticPassword = new QLabel(this);
    m_staticPassword->setGeometry(20, 90, 90, 24);
    m_editPassword = new QLineEdit(this);
    m_editPassword->setObjectName(QStringLiteral("edit1098"));
    m_editPassword->setGeometry(115, 90, kWidth - 135, 24);
    m_editPassword->setEchoMode(QLineEdit::Password);
    m_editPassword->setMaxLength(kPasswordMaxChars);
    m_editPassword->setValidator(new PasswordValidator(m_editPassword));
    m_checkSave = new QCheckBox(this);
    m_checkSave->setGeometry(115, 122, kWidth - 135, 22);
    const OkCancelButtons buttons = MakeOkCancelButtons(this);
    m_btnOK = buttons.ok;
    m_btnCancel = buttons.cancel;
}

CDlgPassword::~CDlgPassword() {
    WipePassword(&m_strPassword);
    m_editPassword->clear();
}

bool CDlgPassword::OnInitDialog() {
    SetTitleText(Text(10651));
    m_staticInfo->setText(Text(10652));
    m_staticPassword->setText(Text(10653));
    m_checkSave->setText(Text(10654));
    m_checkSave->resize(std::min(m_checkSave->sizeHint().width(), kWidth - 135),
                        m_checkSave->height());
    m_btnOK->SetText(Text(10001));
    m_btnCancel->SetText(Text(10003));
    // m_bRemember is read here, at show time, so a value Ask sets after construction overrides the
    // [PASSWORD] SAVE default.
    m_checkSave->setChecked(m_bRemember != 0);
    m_editPassword->setFocus();
    return true;
}

void CDlgPassword::accept() {
    QString typed = m_editPassword->text();
    // An empty field shows message 10655 and returns without closing.
    if (typed.isEmpty()) {
        AfxMessageBox(10655, MB_OK, this);
        m_editPassword->setFocus();
        return;
    }
    WipePassword(&m_strPassword);
    m_strPassword = typed;
    WipePassword(&typed);
    m_bRemember = m_checkSave->isChecked() ? 1 : 0;
    m_editPassword->clear();
    CDlgPopupBase::accept();
}

bool CDlgPassword::Ask(PasswordAnswer* answer) {
    CDlgPassword dialog;
    // A null answer still shows the prompt, but the call then returns false.
    if (answer)
        dialog.m_bRemember = answer->remember ? 1 : 0;
    if (dialog.exec() != QDialog::Accepted || !answer)
        return false;
    answer->text = dialog.m_strPassword;
    answer->remember = dialog.m_bRemember;
    return true;
}
