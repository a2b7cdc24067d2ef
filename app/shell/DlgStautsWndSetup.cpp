/*
 * Builds the status-item chooser and writes each of the operator's choices into the settings.
 * OnInitDialog fills the tree from StatusGroups with one top-level row per group and one child per
 * entry, each holding its id under Qt::UserRole. It connects checkChanged only after filling.
 * OnCheckChanged turns a row's id into a list of ids, shows or hides each one in CSetting, then
 * emits statusItemsChanged. accept only hides the dialog.
 */
#include "DlgStautsWndSetup.h"

#include <QHeaderView>
#include <QTreeWidgetItem>
#include <vector>

#include "CxButton.h"
#include "DGTreeCtrl.h"
#include "Language.h"
#include "Setting.h"
#include "StatusItems.h"
#include "UiResources.h"

namespace {

constexpr int kWidth = 280;
constexpr int kHeight = 400;

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

}  // namespace

CDlgStautsWndSetup::CDlgStautsWndSetup(QWidget* parent) : CDlgPopupBase(parent) {
    setFixedSize(kWidth, kHeight);
    m_tree = new CDGTreeCtrl(this);
    m_tree->setObjectName(QStringLiteral("tree1211"));
    m_tree->setGeometry(15, 42, kWidth - 30, kHeight - 100);
    m_tree->setHeaderHidden(true);
    m_btnOK = new CCxButton(this);
    m_btnOK->SetImages(QString(), QString());
    m_btnOK->move((kWidth - m_btnOK->width()) / 2, kHeight - m_btnOK->height() - 16);
    m_btnOK->setDefault(true);
    connect(m_btnOK, &QAbstractButton::clicked, this, &CDlgStautsWndSetup::accept);
}

CDlgStautsWndSetup::~CDlgStautsWndSetup() = default;

bool CDlgStautsWndSetup::OnInitDialog() {
    SetTitleText(Text(10330));
    m_btnOK->SetText(Text(10001));
    // Our own 13 x 13 boxes (bitmap 186), white see-through.
    m_tree->SetStateImages(CheckStateBitmap(), Qt::white);

    const CSetting* setting = CSetting::Instance();
    for (const StatusGroup& group : StatusGroups()) {
        auto* header = new QTreeWidgetItem(m_tree, QStringList{Text(group.header.text)});
        header->setData(0, Qt::UserRole, group.header.id);
        // Headers get check index 0, the same as entries that cannot be hidden.
        CDGTreeCtrl::SetCheckIndex(header, 0);
        for (const StatusEntry& entry : group.entries) {
            auto* item = new QTreeWidgetItem(header, QStringList{StatusEntryCaption(entry)});
            item->setData(0, Qt::UserRole, entry.id);
            if (!entry.hideable) {
                CDGTreeCtrl::SetCheckIndex(item, 0);
                continue;
            }
            // 1 stands for hidden and 3 for shown; OnCheckChanged reads back these same values.
            const int index = setting->IsStatusItemHidden(entry.id) ? 1 : 3;
            // The index goes into bits 12 to 15 under mask 0xF000: for a shown item, 3 << 12 gives
            // 0x3000.
            m_tree->SetCheckState(item, static_cast<uint32_t>(index) << 12, 0xF000, true);
        }
        header->setExpanded(true);
    }
    // Only the operator's changes from here on: the start states are the set's own.
    connect(m_tree, &CDGTreeCtrl::checkChanged, this, &CDlgStautsWndSetup::OnCheckChanged);
    return true;
}

// Searches only two levels, each group row and then its children, in tree order. It returns the
// first row whose stored id matches.
QTreeWidgetItem* CDlgStautsWndSetup::FindItem(int id) const {
    for (int g = 0; g < m_tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = m_tree->topLevelItem(g);
        if (group->data(0, Qt::UserRole).toInt() == id)
            return group;
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->data(0, Qt::UserRole).toInt() == id)
                return group->child(i);
    }
    return nullptr;
}

void CDlgStautsWndSetup::OnCheckChanged(QTreeWidgetItem* item, int index) {
    if (!item)
        return;
    m_tree->setCurrentItem(item);
    const int id = item->data(0, Qt::UserRole).toInt();
    // By default only the changed row's own id is acted on.
    std::vector<int> ids{id};
    for (const StatusGroup& group : StatusGroups()) {
        // When the id is a group header's, the list becomes that group's hideable entries only, so
        // a group click never touches items that must stay.
        if (group.header.id != id)
            continue;
        ids.clear();
        for (const StatusEntry& entry : group.entries)
            if (entry.hideable)
                ids.push_back(entry.id);
    }
    CSetting* setting = CSetting::Instance();
    // Any index other than 3 or 1 changes no setting.
    for (int each : ids) {
        if (index == 3)
            setting->ShowStatusItem(each);
        else if (index == 1)
            setting->HideStatusItem(each);
    }
    // Emitted after every check change, even when the index changed no setting.
    emit statusItemsChanged();
}

// Does not call done, so the dialog object stays alive for the next time it is shown.
void CDlgStautsWndSetup::accept() {
    hide();
}
