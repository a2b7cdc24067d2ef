/*
 * Builds the prompt that asks to associate the recorder extensions, and decides at start-up
 * whether to show it. IsCheckNeeded reads the auto-check setting and scans kRecorderExtensions,
 * and RunStartupCheck runs the dialog modally only when that returns true. The constructor places
 * the controls. OnInitDialog then fills their texts and sets the box from the setting. accept
 * writes each association and closes the dialog only when every one succeeds.
 */
#include "DlgRelation.h"

#include <QCheckBox>
#include <QLabel>

#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "DlgFileRelation.h"
#include "DrawHelpers.h"
#include "FileAssociation.h"
#include "Language.h"
#include "Setting.h"

namespace {

constexpr int kWidth = 380;
constexpr int kHeight = 200;

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

}  // namespace

CDlgRelation::CDlgRelation(QWidget* parent) : CDlgPopupBase(parent) {
    setFixedSize(kWidth, kHeight);
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("ctl1031"));
    m_prompt->setGeometry(20, GetTitleHeight() + 12, kWidth - 40, 72);
    m_prompt->setWordWrap(true);
    m_prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_checkAuto = new QCheckBox(this);
    m_checkAuto->setObjectName(QStringLiteral("ctl1035"));
    m_checkAuto->setGeometry(20, GetTitleHeight() + 90, kWidth - 40, 22);
    m_btnOK = new CCxTextButton(this);
    m_btnCancel = new CCxTextButton(this);
    m_btnOK->SetImages(QString(), QString());
    m_btnCancel->SetImages(QString(), QString());
    m_btnOK->setDefault(true);
    connect(m_btnOK, &QAbstractButton::clicked, this, &CDlgRelation::accept);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &CDlgRelation::reject);
    // The setting is written on every click, so cancelling the prompt afterwards keeps the new
    // value.
    connect(m_checkAuto, &QAbstractButton::clicked, this,
            [](bool checked) { CSetting::Instance()->SetAutoCheck(checked ? 1 : 0); });
}

CDlgRelation::~CDlgRelation() = default;

bool CDlgRelation::IsCheckNeeded() {
    const CSetting* setting = CSetting::Instance();
    // With the check off, no extension is looked at.
    if (!setting->GetAutoCheck())
        return false;
    // Returns true at the first extension that is not associated.
    for (const char* extension : kRecorderExtensions)
        if (!setting->IsAssociated(QString::fromLatin1(extension)))
            return true;
    return false;
}

int CDlgRelation::RunStartupCheck(QWidget* parent) {
    if (!IsCheckNeeded())
        return 0;
    // Lives on the stack; exec blocks until the dialog ends and returns its result code.
    CDlgRelation dialog(parent);
    return dialog.exec();
}

bool CDlgRelation::OnInitDialog() {
    SetTitleText(Text(10701));
    m_prompt->setText(Text(10702));
    m_checkAuto->setText(Text(10703));
    m_btnOK->SetText(Text(10001));
    m_btnCancel->SetText(Text(10003));
    CenterButtonsAtBottom(this, {m_btnOK, m_btnCancel});
    // The box shows the setting as it is when the prompt opens.
    m_checkAuto->setChecked(CSetting::Instance()->GetAutoCheck() != 0);
    return true;
}

void CDlgRelation::accept() {
    CSetting* setting = CSetting::Instance();
    for (const char* e : kRecorderExtensions) {
        const QString extension = QString::fromLatin1(e);
        // Extensions earlier in the list that were already associated are not undone here; the
        // early return skips done, so the prompt stays open.
        if (!setting->SetAssociation(extension, true)) {
            AfxMessageBox(AssociationFailedText(extension), MB_OK | MB_ICONWARNING, this);
            return;
        }
    }
    // Reached only after every extension was written; closes with result 1.
    done(IDOK);
}
