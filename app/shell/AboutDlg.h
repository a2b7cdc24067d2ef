#pragma once

// CAboutDlg: the about box: the program's version and its rights line, closed by OK.
// The version is [FILE] VERSION of "ver.ini" among the program's read-only files (at most 259
// characters), else the version the program was built as.

#include <QString>

#include "DlgPopupBase.h"

class CCxTextButton;
class QLabel;

class CAboutDlg : public CDlgPopupBase {
    Q_OBJECT
public:
    enum { IDOK = 1, IDC_STATIC_VERSION = 1201, IDC_STATIC_RIGHTS = 1202 };

    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // The version text from the "ver.ini" at `iniPath`, else the built version.
    static QString ReadVersionText(const QString& iniPath);
    // The same from the program's own "ver.ini".
    static QString GetVersionText();

    QLabel* VersionLabel() const { return m_version; }
    QLabel* RightsLabel() const { return m_rights; }
    CCxTextButton* OkButton() const { return m_btnOK; }

protected:
    bool OnInitDialog() override;

private:
    CCxTextButton* m_btnOK;
    QLabel* m_version;
    QLabel* m_rights;
};
