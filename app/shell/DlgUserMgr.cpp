/*
 * Builds the user list and three stacked buttons, and puts each action through the administrator
 * check before it touches the store. Add and modify run a CDlgUserInfo editor on the same store;
 * the editor writes the user itself, and this dialog only refills its list afterwards. Delete asks
 * for confirmation, refuses the administrator's entry with a message and skips the current user's
 * entry without one.
 */
#include "DlgUserMgr.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "DlgUserInfo.h"
#include "Language.h"
#include "UserDialogs.h"
#include "UserMgr.h"

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 300;
constexpr int kListWidth = 220;

// "The administrator's entry cannot be deleted."
constexpr int kTextAdministratorKept = 93104;
// "The user could not be deleted."
constexpr int kTextDeleteFailed = 93105;

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

}  // namespace

CDlgUserMgr::CDlgUserMgr(QWidget* parent, CUserMgr* users)
    : CDlgPopupBase(parent), m_users(UserStoreOrDefault(users)) {
    setFixedSize(kWidth, kHeight);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("list1239"));
    m_list->setGeometry(20, 44, kListWidth, kHeight - 64);
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(1);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setSectionsMovable(false);
    m_list->header()->resizeSection(0, 180);
    m_list->setAlternatingRowColors(true);

    m_btnAdd = new CCxTextButton(this);
    m_btnModify = new CCxTextButton(this);
    m_btnDelete = new CCxTextButton(this);
    // The buttons stack down the right edge from y 44, each 12 below the one before; with buttons
    // 24 high they sit at 44, 80 and 116.
    int top = 44;
    for (CCxTextButton* button : {m_btnAdd, m_btnModify, m_btnDelete}) {
        button->SetImages(QString(), QString());
        button->move(kWidth - button->width() - 20, top);
        top += button->height() + 12;
    }
    // The Add button is wired to accept, which this class turns into OnAdd, so OK and Add do the
    // same and neither closes the dialog.
    connect(m_btnAdd, &QAbstractButton::clicked, this, &CDlgUserMgr::accept);
    connect(m_btnModify, &QAbstractButton::clicked, this, &CDlgUserMgr::OnModify);
    connect(m_btnDelete, &QAbstractButton::clicked, this, &CDlgUserMgr::OnDelete);
}

CDlgUserMgr::~CDlgUserMgr() = default;

int CDlgUserMgr::exec() {
    // The check runs before the dialog is shown, so its message is parented to the caller's
    // window.
    if (!CheckAdministrator(m_users, parentWidget()))
        return Rejected;
    return CDlgPopupBase::exec();
}

bool CDlgUserMgr::OnInitDialog() {
    m_list->setHeaderLabels({Text(20104)});
    m_list->header()->resizeSection(0, 180);
    SetTitleText(Text(20106));
    m_btnAdd->SetText(Text(20110));
    m_btnModify->SetText(Text(20111));
    m_btnDelete->SetText(Text(20112));
    FillList();
    return true;
}

void CDlgUserMgr::FillList() {
    m_list->clear();
    CUserMgr::UserMap users;
    m_users->GetUsers(users);
    // Rows follow the iteration order of the UserMap that GetUsers fills. The first row is then
    // selected, so modify and delete have a target at once.
    for (const auto& user : users)
        m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{user.first}));
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

QString CDlgUserMgr::ChosenUser() {
    // The check is repeated for each action, not only when the dialog opens.
    if (!CheckAdministrator(m_users, this))
        return QString();
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        AfxMessageBox(20108, MB_OK, this);
        return QString();
    }
    return selected.front()->text(0);
}

int CDlgUserMgr::RunEditor(CDlgUserInfo& editor) {
    // With a hook set, the editor is never shown: the hook may drive it, and its result() is
    // returned in place of exec's.
    if (m_editorHook) {
        m_editorHook(editor);
        return editor.result();
    }
    return editor.exec();
}

// The dialog's OK button adds a user; the list stays open.
void CDlgUserMgr::accept() {
    OnAdd();
}

void CDlgUserMgr::OnAdd() {
    if (!CheckAdministrator(m_users, this))
        return;
    CDlgUserInfo editor(this, m_users);
    editor.SetMode(CDlgUserInfo::kAdd);
    // The editor stores the user itself: the list is only filled again.
    if (RunEditor(editor) == Accepted)
        FillList();
}

void CDlgUserMgr::OnModify() {
    const QString name = ChosenUser();
    if (name.isEmpty())
        return;
    CDlgUserInfo editor(this, m_users);
    editor.SetMode(CDlgUserInfo::kModify);
    editor.SetUserName(name);
    // The result is ignored: a new password does not change any name, so the list is not refilled.
    RunEditor(editor);
}

void CDlgUserMgr::OnDelete() {
    const QString name = ChosenUser();
    if (name.isEmpty())
        return;
    // The administrator's entry is refused with a message. The current user's entry is skipped
    // silently, before any confirmation is asked.
    if (m_users->IsAdministrator(name)) {
        AfxMessageBox(kTextAdministratorKept, MB_OK, this);
        return;
    }
    if (m_users->IsCurrentUser(name))
        return;
    if (AfxMessageBox(20114, MB_OKCANCEL, this) != IDOK)
        return;
    // The list is refilled only after a successful delete; a failure leaves it as it was.
    if (!m_users->DeleteUser(name)) {
        AfxMessageBox(kTextDeleteFailed, MB_OK, this);
        return;
    }
    FillList();
}
