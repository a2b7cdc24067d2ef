#pragma once

// CDlgAlarmType: the popup in which the operator ticks the alarm types the file-type panel
// filters by. A check-box tree: the root, an "alarm" item without a box, and one item per
// alarm type the language file names (40001 to 40031); the root's box shows the types' state
// (checked, partial or unchecked). On OK the mask holds bit 0 (recordings flagged as alarms)
// and the bit of each ticked type, or -1 when every type is ticked.

#include <QTreeWidgetItem>
#include <cstdint>

#include "DlgPopupBase.h"

class CCxButton;
class CDGTreeCtrl;

class CDlgAlarmType : public CDlgPopupBase {
    Q_OBJECT
public:
    enum : int { IDC_TREE = 1211 };

    explicit CDlgAlarmType(QWidget* parent = nullptr);
    ~CDlgAlarmType() override;

    void SetMask(int32_t mask) { m_mask = mask; }
    int32_t GetMask() const { return m_mask; }

    // Fills the tree from the language file and the mask (the dialog's start-up does it).
    void FillTree();
    // The OK button: the mask from the ticks, then the dialog closes accepted.
    void OnOK();
    CDGTreeCtrl* GetTree() const { return m_tree; }
    CCxButton* GetOkButton() const { return m_okButton; }

protected:
    bool OnInitDialog() override;

private:
    CCxButton* m_okButton = nullptr;
    CDGTreeCtrl* m_tree = nullptr;
    int32_t m_mask = 1;
};
