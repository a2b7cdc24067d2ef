#pragma once

// CDlgRelation: the prompt the start-up shows when the association check is on and a
// recorder extension (".264", ".grec", ".h264", ".mdv", ".mdvx") is not opened with this
// program. OK associates those extensions; ".avi" and ".mp4", which other players own, are
// associated only from the file-association list, where the operator ticks them. The box
// "check at every start" writes [SYSTEM] AUTOCHK as soon as it is clicked, whether the prompt
// is then accepted or not. When an association cannot be written a message names the
// extension and the prompt stays open.

#include "DlgPopupBase.h"

class CCxTextButton;
class QCheckBox;
class QLabel;

class CDlgRelation : public CDlgPopupBase {
    Q_OBJECT
public:
    enum { IDOK = 1, IDCANCEL = 2, IDC_STATIC_PROMPT = 1031, IDC_CHECK_AUTOCHECK = 1035 };

    explicit CDlgRelation(QWidget* parent = nullptr);
    ~CDlgRelation() override;

    // True when the check is on and a recorder extension is not associated with this program.
    static bool IsCheckNeeded();
    // The start-up's check: runs the prompt modally when IsCheckNeeded; the dialog's result,
    // or 0 when it was not needed.
    static int RunStartupCheck(QWidget* parent = nullptr);

    QLabel* Prompt() const { return m_prompt; }
    QCheckBox* AutoCheckBox() const { return m_checkAuto; }
    CCxTextButton* OkButton() const { return m_btnOK; }
    CCxTextButton* CancelButton() const { return m_btnCancel; }

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    QLabel* m_prompt;
    QCheckBox* m_checkAuto;
    CCxTextButton* m_btnOK;
    CCxTextButton* m_btnCancel;
};
