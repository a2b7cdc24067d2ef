/*
 * Builds the about box at a fixed 320 by 180: two centred plain-text labels sit above an OK button
 * that accepts the dialog. OnInitDialog fills in the texts from language numbers and from the
 * version text. ReadVersionText reads that text from an ini file, trims it, cuts it to 259
 * characters and falls back to the built-in version when it is empty.
 */
#include "AboutDlg.h"

#include <QLabel>

#include "CxTextButton.h"
#include "IniFile.h"
#include "Language.h"
#include "PathUtil.h"

#ifndef KORVANE_VERSION
#define KORVANE_VERSION ""
#endif

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr int kMaxVersionChars = 259;

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : CDlgPopupBase(parent),
      m_btnOK(new CCxTextButton(this)),
      m_version(new QLabel(this)),
      m_rights(new QLabel(this)) {
    setFixedSize(kWidth, kHeight);
    // The object names are the header's control ids written as text: 1 for OK, 1201 for the
    // version and 1202 for the rights line.
    m_btnOK->setObjectName(QStringLiteral("1"));
    m_version->setObjectName(QStringLiteral("1201"));
    m_rights->setObjectName(QStringLiteral("1202"));
    m_version->setGeometry(20, 56, kWidth - 40, 24);
    m_rights->setGeometry(20, 88, kWidth - 40, 24);
    for (QLabel* label : {m_version, m_rights}) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        // Plain text, so a version read from the ini file is always shown literally and never as
        // rich text.
        label->setTextFormat(Qt::PlainText);
    }
    m_btnOK->SetImages(QString(), QString());
    m_btnOK->setDefault(true);
    m_btnOK->move((kWidth - m_btnOK->width()) / 2, kHeight - 12 - m_btnOK->height());
    connect(m_btnOK, &QAbstractButton::clicked, this, &QDialog::accept);
}

CAboutDlg::~CAboutDlg() = default;

QString CAboutDlg::ReadVersionText(const QString& iniPath) {
    IniFile ini(iniPath.toStdString());
    QString text = QString::fromStdString(ini.GetString("FILE", "VERSION", "")).trimmed();
    // The cut happens after trimming, so whitespace around the value does not count toward the 259
    // characters.
    if (text.size() > kMaxVersionChars)
        text.truncate(kMaxVersionChars);
    // This check comes after the cut, so a missing, empty or all-blank value takes the built-in
    // version.
    if (text.isEmpty())
        text = QStringLiteral(KORVANE_VERSION);
    return text;
}

QString CAboutDlg::GetVersionText() {
    return ReadVersionText(QString::fromStdString(FindDataFile("ver.ini")));
}

bool CAboutDlg::OnInitDialog() {
    CLanguage* language = CLanguage::Instance();
    m_btnOK->SetText(language->GetString(10001));
    SetTitleText(language->GetString(10201));
    m_version->setText(GetVersionText());
    m_rights->setText(language->GetString(10203));
    m_btnOK->setFocus();
    return true;
}
