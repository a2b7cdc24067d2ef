#pragma once

// CDlgStautsWndSetup: where the operator chooses which items the main window's status panel
// shows. The items sit under three groups in a check-box tree; every change goes into the
// settings' hidden-item set at once and the owner is told (statusItemsChanged) so that it
// rebuilds what shows the items. Made once by the title bar and hidden by its OK button.

#include "DlgPopupBase.h"

class CCxButton;
class CDGTreeCtrl;
class QTreeWidgetItem;

class CDlgStautsWndSetup : public CDlgPopupBase {
    Q_OBJECT
public:
    enum { IDD = 185, IDOK = 1, IDC_TREE = 1211 };

    explicit CDlgStautsWndSetup(QWidget* parent = nullptr);
    ~CDlgStautsWndSetup() override;

    CDGTreeCtrl* Tree() const { return m_tree; }
    CCxButton* OkButton() const { return m_btnOK; }
    // The row of an item or group id, null when there is none.
    QTreeWidgetItem* FindItem(int id) const;

    // The tree's check change (WM_CHECK_CHANGED): index 3 shows, 1 hides the item, or every
    // item of a group; then the owner is told.
    void OnCheckChanged(QTreeWidgetItem* item, int index);

signals:
    // WM_STATUS_ITEMS_CHANGED: the hidden-item set changed.
    void statusItemsChanged();

public slots:
    // Hides the dialog; it lives on with its owner.
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    CCxButton* m_btnOK;
    CDGTreeCtrl* m_tree;
};
