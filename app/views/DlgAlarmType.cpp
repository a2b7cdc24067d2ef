/*
 * A popup for ticking alarm types in a tree. FillTree, run from OnInitDialog, builds a root item
 * over an alarm item and one item per captioned type; each item holds its mask bit and is ticked
 * from m_mask. OnOK reads the ticks back into m_mask and accepts the dialog.
 */
#include "DlgAlarmType.h"

#include <algorithm>

#include "CxButton.h"
#include "DGTreeCtrl.h"
#include "Language.h"

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 380;
constexpr int kFirstTypeText = 40000;
// Check indexes for CDGTreeCtrl items. The alarm item's index 0 is neither of these, so OnOK
// neither adds its bit nor counts it as unticked.
constexpr int kUnchecked = 1;
constexpr int kChecked = 3;

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

}  // namespace

CDlgAlarmType::CDlgAlarmType(QWidget* parent) : CDlgPopupBase(parent) {
    setFixedSize(kWidth, kHeight);
    m_tree = new CDGTreeCtrl(this);
    m_tree->setObjectName(QStringLiteral("tree1211"));
    m_tree->setGeometry(12, GetTitleHeight() + 10, kWidth - 24, kHeight - GetTitleHeight() - 62);
    m_okButton = new CCxButton(this);
    m_okButton->SetImages(QString(), QString());
    m_okButton->move(kWidth - std::max(m_okButton->width(), 80) - 12, kHeight - 42);
    m_okButton->setDefault(true);
    connect(m_okButton, &QAbstractButton::clicked, this, &CDlgAlarmType::OnOK);
    // A ticked or unticked item becomes the selected one.
    connect(m_tree, &CDGTreeCtrl::checkChanged, this, [this](QTreeWidgetItem* item, int) {
        if (item)
            m_tree->setCurrentItem(item);
    });
}

CDlgAlarmType::~CDlgAlarmType() = default;

bool CDlgAlarmType::OnInitDialog() {
    SetTitleText(Text(10018));
    m_okButton->SetText(Text(10001));
    FillTree();
    return true;
}

void CDlgAlarmType::FillTree() {
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, {Text(10018)});
    root->setData(0, Qt::UserRole, 0u);
    CDGTreeCtrl::SetCheckIndex(root, kUnchecked);
    auto* alarm = new QTreeWidgetItem(root, {Text(10160)});
    alarm->setData(0, Qt::UserRole, 1u);
    CDGTreeCtrl::SetCheckIndex(alarm, 0);
    QTreeWidgetItem* type = nullptr;
    // Types 1 to 31 map to bits 1 to 31. A type whose caption is empty gets no item, so OnOK never
    // sets its bit.
    for (int i = 1; i <= 31; ++i) {
        const QString caption = Text(kFirstTypeText + i);
        if (caption.isEmpty())
            continue;
        const uint32_t bit = 1u << i;
        type = new QTreeWidgetItem(root, {caption});
        type->setData(0, Qt::UserRole, bit);
        CDGTreeCtrl::SetCheckIndex(type,
                                   (static_cast<uint32_t>(m_mask) & bit) ? kChecked : kUnchecked);
    }
    // The root's box shows its types from the start, as it does after every click: checked
    // when all are, partial when some are.
    if (type)
        m_tree->UpdateParentsCheck(type, CDGTreeCtrl::GetCheckIndex(type));
    root->setExpanded(true);
}

void CDlgAlarmType::OnOK() {
    uint32_t mask = 1;
    bool incomplete = false;
    if (QTreeWidgetItem* root = m_tree->topLevelItem(0)) {
        for (int i = 0; i < root->childCount(); ++i) {
            QTreeWidgetItem* child = root->child(i);
            const int check = CDGTreeCtrl::GetCheckIndex(child);
            if (check == kChecked)
                mask |= child->data(0, Qt::UserRole).toUInt();
            else if (check == kUnchecked)
                incomplete = true;
        }
    }
    // Bit 0 is always set. When no type is left unticked, the result is -1, with all bits set.
    // Otherwise it is the ticked bits; for example, types 2 and 5 ticked with another type
    // unticked give 0x25.
    m_mask = incomplete ? static_cast<int32_t>(mask) : -1;
    accept();
}
