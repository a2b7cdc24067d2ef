#pragma once

// CDlgUserMgr: the list of the program's users with add, modify and delete, for the
// administrator only (it refuses to open, and every action refuses, for anyone else). The
// administrator's own entry cannot be deleted; a store or delete that fails says so.

#include <functional>

#include "DlgPopupBase.h"

class CCxTextButton;
class CDlgUserInfo;
class CUserMgr;
class QTreeWidget;

class CDlgUserMgr : public CDlgPopupBase {
    Q_OBJECT
public:
    enum { IDOK = 1, IDC_LIST_USER = 1239, IDC_BTN_MODIFY = 1240, IDC_BTN_DELETE = 1257 };

    // `users` null: the program's store.
    explicit CDlgUserMgr(QWidget* parent = nullptr, CUserMgr* users = nullptr);
    ~CDlgUserMgr() override;

    // Runs modally; for anyone but the administrator it says so and returns Rejected at once.
    int exec() override;

    // Lists the users in name order and selects the first.
    void FillList();
    // The actions of the three buttons.
    void OnAdd();
    void OnModify();
    void OnDelete();

    QTreeWidget* List() const { return m_list; }
    CCxTextButton* AddButton() const { return m_btnAdd; }
    CCxTextButton* ModifyButton() const { return m_btnModify; }
    CCxTextButton* DeleteButton() const { return m_btnDelete; }

    // Tests see the editor the dialog opens before it runs (it is run modally otherwise).
    using EditorHook = std::function<void(CDlgUserInfo&)>;
    void SetEditorHook(EditorHook hook) { m_editorHook = std::move(hook); }

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    // The selected user's name for an action; empty (the operator told why) when the
    // current user is not the administrator or no row is selected.
    QString ChosenUser();
    int RunEditor(CDlgUserInfo& editor);

    CUserMgr* m_users;
    QTreeWidget* m_list;
    CCxTextButton* m_btnAdd;
    CCxTextButton* m_btnDelete;
    CCxTextButton* m_btnModify;
    EditorHook m_editorHook;
};
