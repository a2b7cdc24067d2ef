#pragma once

// CDlgUserInfo: a user's name with a password and its confirmation, for a new user (mode 0)
// or for a new password of an existing one (mode 1, the name fixed). OK stores the user at
// once; the caller only reads back what was stored. Only the administrator may store users;
// a name that exists already is never overwritten by an add. The password edits never show
// what is typed, and the texts are wiped when the dialog goes.

#include <QString>

#include "DlgPopupBase.h"

class CCxTextButton;
class CUserMgr;
class QLabel;
class QLineEdit;

class CDlgUserInfo : public CDlgPopupBase {
    Q_OBJECT
public:
    enum {
        IDOK = 1,
        IDCANCEL = 2,
        IDC_STATIC_NAME = 1241,
        IDC_STATIC_PASSWORD = 1242,
        IDC_STATIC_CONFIRM = 1243,
        IDC_EDIT_NAME = 1244,
        IDC_EDIT_PASSWORD = 1245,
        IDC_EDIT_CONFIRM = 1246,
    };
    enum Mode { kAdd = 0, kModify = 1 };
    static constexpr int kMaxChars = 16;

    // `users` null: the program's store.
    explicit CDlgUserInfo(QWidget* parent = nullptr, CUserMgr* users = nullptr);
    ~CDlgUserInfo() override;

    void SetMode(int mode) { m_nMode = mode; }
    int GetMode() const { return m_nMode; }
    void SetUserName(const QString& name) { m_strUserName = name; }
    QString GetUserName() const { return m_strUserName; }
    QString GetPassword() const { return m_strPassword; }

    QLineEdit* NameEdit() const { return m_editName; }
    QLineEdit* PasswordEdit() const { return m_editPassword; }
    QLineEdit* ConfirmEdit() const { return m_editConfirm; }
    CCxTextButton* OkButton() const { return m_btnOK; }
    CCxTextButton* CancelButton() const { return m_btnCancel; }

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    CUserMgr* m_users;
    CCxTextButton* m_btnOK;
    CCxTextButton* m_btnCancel;
    QLabel* m_staticName;
    QLabel* m_staticPassword;
    QLabel* m_staticConfirm;
    QLineEdit* m_editName;
    QLineEdit* m_editPassword;
    QLineEdit* m_editConfirm;
    QString m_strPassword;
    QString m_strConfirm;
    QString m_strUserName;
    int m_nMode = kAdd;
};
