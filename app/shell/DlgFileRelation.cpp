/*
 * Builds a fixed-size popup with a one-column checkable table and OK and Cancel buttons.
 * OnInitDialog fills the table from ListedExtensions and ticks each row from the settings' current
 * association. ListedExtensions starts from the five fixed extensions and appends the extension of
 * each found group's first path when it is not already present, ignoring case. accept walks the
 * rows in order and writes only the rows whose tick differs from the stored association. The first
 * failed write shows a message, re-reads every tick from the settings and leaves the dialog open;
 * rows written before it stay written.
 */
#include "DlgFileRelation.h"

#include <QHeaderView>
#include <QTableWidget>

#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "DrawHelpers.h"
#include "FileAssociation.h"
#include "Language.h"
#include "Setting.h"
#include "TextConvert.h"

namespace {

constexpr int kWidth = 324;
constexpr int kHeight = 330;
constexpr int kColumnWidth = 280;
constexpr int kTextAssociationFailed = 92501;

// The extensions always listed, in their order.
const char* const kListed[] = {".mdv", ".mdvx", ".avi", ".264", ".grec"};

// The current language's text for a message number.
QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

}  // namespace

// Every "%s" in the language text becomes the extension; a text without one is returned unchanged.
QString AssociationFailedText(const QString& extension) {
    QString text = Text(kTextAssociationFailed);
    text.replace(QStringLiteral("%s"), extension);
    return text;
}

CDlgFileRelation::CDlgFileRelation(const std::vector<FileGroupCopy>* foundGroups, QWidget* parent)
    : CDlgPopupBase(parent), m_foundGroups(foundGroups) {
    setFixedSize(kWidth, kHeight);
    m_list = new QTableWidget(this);
    m_list->setObjectName(QStringLiteral("list1188"));
    // The list sits 10 below the title bar and 12 in from each side, and its bottom ends at 330 -
    // 66 + 10 = 274, which leaves 56 pixels below it for the buttons.
    m_list->setGeometry(12, GetTitleHeight() + 10, kWidth - 24, kHeight - GetTitleHeight() - 66);
    m_list->setColumnCount(1);
    m_list->setShowGrid(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->setColumnWidth(0, kColumnWidth);
    m_btnOK = new CCxTextButton(this);
    m_btnCancel = new CCxTextButton(this);
    m_btnOK->SetImages(QString(), QString());
    m_btnCancel->SetImages(QString(), QString());
    m_btnOK->setDefault(true);
    connect(m_btnOK, &QAbstractButton::clicked, this, &CDlgFileRelation::accept);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &CDlgFileRelation::reject);
}

CDlgFileRelation::~CDlgFileRelation() = default;

QStringList CDlgFileRelation::ListedExtensions(const std::vector<FileGroupCopy>* foundGroups) {
    QStringList extensions;
    for (const char* e : kListed)
        extensions << QString::fromLatin1(e);
    if (!foundGroups)
        return extensions;
    for (const FileGroupCopy& found : *foundGroups) {
        // A group with no channels has no first path to read, so it adds nothing.
        if (found.group.count <= 0)
            continue;
        const char* path = found.group.paths[0];
        // The path is a fixed-size char array that may fill its whole size without a terminator,
        // so qstrnlen limits the copy to the array's size before the text is converted.
        const QString extension = RecordingExtension(AnsiToQString(
            QByteArray(path, qstrnlen(path, sizeof(found.group.paths[0]))).constData()));
        // Because the comparison ignores case, a recording ending in ".AVI" adds no second row
        // beside ".avi". An empty extension adds nothing.
        if (!extension.isEmpty() && !extensions.contains(extension, Qt::CaseInsensitive))
            extensions << extension;
    }
    return extensions;
}

bool CDlgFileRelation::OnInitDialog() {
    SetTitleText(Text(10632));
    m_btnOK->SetText(Text(10001));
    m_btnCancel->SetText(Text(10003));
    CenterButtonsAtBottom(this, {m_btnOK, m_btnCancel});
    m_list->setHorizontalHeaderLabels({Text(10660)});
    m_extensions = ListedExtensions(m_foundGroups);
    // Rows follow the order of m_extensions, and IsChecked, SetChecked and accept all index it by
    // row.
    m_list->setRowCount(static_cast<int>(m_extensions.size()));
    for (int row = 0; row < m_extensions.size(); ++row) {
        auto* item = new QTableWidgetItem(m_extensions[row]);
        // Rows can be selected and ticked but not edited, so the check box is the only thing the
        // user can change.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        m_list->setItem(row, 0, item);
    }
    // The ticks are set only after every row has its item, since SetChecked quietly skips a row
    // that has none.
    ShowAssociations();
    return true;
}

void CDlgFileRelation::ShowAssociations() {
    const CSetting* setting = CSetting::Instance();
    for (int row = 0; row < m_extensions.size(); ++row)
        SetChecked(row, setting->IsAssociated(m_extensions[row]));
}

bool CDlgFileRelation::IsChecked(int row) const {
    const QTableWidgetItem* item = m_list->item(row, 0);
    return item && item->checkState() == Qt::Checked;
}

void CDlgFileRelation::SetChecked(int row, bool checked) {
    if (QTableWidgetItem* item = m_list->item(row, 0))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CDlgFileRelation::accept() {
    CSetting* setting = CSetting::Instance();
    for (int row = 0; row < m_extensions.size(); ++row) {
        const QString& extension = m_extensions[row];
        const bool on = IsChecked(row);
        // A row already as wanted is left alone: unticked ones belonging to other programs
        // are never touched, and ticked ones need no second update of the desktop's files.
        if (setting->IsAssociated(extension) == on)
            continue;
        // Stops at the first failure, so later rows are not attempted. ShowAssociations then
        // resets every tick to what the settings now report, including the rows that were already
        // written.
        if (!setting->SetAssociation(extension, on)) {
            AfxMessageBox(AssociationFailedText(extension), MB_OK | MB_ICONWARNING, this);
            ShowAssociations();
            return;
        }
    }
    // The dialog closes with IDOK only when every changed row was written.
    done(IDOK);
}
