#pragma once

// CDlgPassword: the recording-password prompt, asked for by the engine wrapper when a
// recording wants a password. The typed password is masked; the field takes at most 32
// characters and no more than fits the password entry in UTF-8 (36 bytes), so a password is
// never cut mid-character. "Remember" starts as [PASSWORD] SAVE. An empty password is refused
// with a message and the prompt stays open. The prompt only hands back what was typed: the
// wrapper decides what is saved, once the engine took the password.

#include <QString>

#include "DlgPopupBase.h"
#include "PasswordPrompt.h"

class CCxTextButton;
class QCheckBox;
class QLabel;
class QLineEdit;

class CDlgPassword : public CDlgPopupBase {
    Q_OBJECT
public:
    // Control ids.
    enum {
        IDOK = 1,
        IDCANCEL = 2,
        IDC_EDIT_PASSWORD = 1098,
        IDC_CHECK_SAVE = 1099,
        IDC_STATIC_INFO = 1102,
        IDC_STATIC_PASSWORD = 1103
    };

    explicit CDlgPassword(QWidget* parent = nullptr);
    ~CDlgPassword() override;

    // The real prompt: runs the dialog modally; true with the answer when OK was chosen.
    static bool Ask(PasswordAnswer* answer);

    const QString& GetPassword() const { return m_strPassword; }
    int GetRemember() const { return m_bRemember; }

    QLineEdit* PasswordEdit() const { return m_editPassword; }
    QCheckBox* RememberBox() const { return m_checkSave; }
    CCxTextButton* OkButton() const { return m_btnOK; }
    CCxTextButton* CancelButton() const { return m_btnCancel; }

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    QLabel* m_staticInfo;
    QLabel* m_staticPassword;
    QLineEdit* m_editPassword;
    QCheckBox* m_checkSave;
    CCxTextButton* m_btnOK;
    CCxTextButton* m_btnCancel;
    QString m_strPassword;
    int m_bRemember;
};
