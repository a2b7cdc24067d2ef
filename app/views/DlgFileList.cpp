/*
 * Builds a panel with two tab buttons that switch between a file list and an alarm list lying in
 * the same rectangle, plus two find buttons on the right. The find buttons post menu commands to
 * the main dialog. A click on a valid file-list row posts its row number as WM_FILELIST_NOTIFY. A
 * double click posts a play request for the row, then a switch to the video panel. Both lists come
 * from MakeList, which takes (language number, width) pairs for the columns. resizeEvent lays
 * everything out.
 */
#include "DlgFileList.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "CxTressloButton.h"
#include "Language.h"
#include "PrivateMessages.h"
#include "Setting.h"

namespace {

constexpr COLORREF kListBack = 0x464646;
constexpr COLORREF kListText = 0xA2A2A2;
constexpr int kTabWidth = 100;
constexpr int kTabHeight = 24;
constexpr int kFindWidth = 90;

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

}  // namespace

CDlgFileList::CDlgFileList(QWidget* parent) : QWidget(parent) {
    // Auto-fill paints the white palette colour behind the children.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    const QString theme = CSetting::Instance()->GetThemePath();
    // Both tabs share one picture pair and black text in both states.
    const auto makeTab = [&](int id, int text) {
        auto* tab = new CCxTressloButton(this, id);
        tab->SetImages(theme + QStringLiteral("btn_file_list_normal.jpg"),
                       theme + QStringLiteral("btn_file_list_over.jpg"));
        tab->SetTextColors(RGB(0, 0, 0), RGB(0, 0, 0));
        tab->SetText(Text(text));
        return tab;
    };
    m_fileTab = makeTab(IDC_BTN_FILE_TAB, 10151);
    m_alarmTab = makeTab(IDC_BTN_ALARM_TAB, 10020);
    connect(m_fileTab, &QAbstractButton::clicked, this, &CDlgFileList::ShowFileList);
    connect(m_alarmTab, &QAbstractButton::clicked, this, &CDlgFileList::ShowAlarmList);

    // The two buttons keep the captions they were designed with.
    m_findFolder = new QPushButton(QString::fromUtf8("查找文件夹"), this);
    m_findFolder->setObjectName(QStringLiteral("button1137"));
    m_findFile = new QPushButton(QString::fromUtf8("查找文件"), this);
    m_findFile->setObjectName(QStringLiteral("button1138"));
    connect(m_findFolder, &QPushButton::clicked, this,
            [] { PostMessageTo(kReceiverMainDialog, WM_COMMAND, ID_OPEN_FOLDER, 0); });
    connect(m_findFile, &QPushButton::clicked, this,
            [] { PostMessageTo(kReceiverMainDialog, WM_COMMAND, ID_FIND_FILE, 0); });

    // Column 3 has width 0 and is hidden right after, so it takes no room.
    m_fileList =
        MakeList(IDC_LIST_FILE, {{10152, 68}, {10153, 68}, {10156, 55}, {10157, 0}, {10154, 68}});
    m_alarmList = MakeList(IDC_LIST_ALARM, {{10022, 130}, {10018, 68}});
    m_fileList->setColumnHidden(3, true);
    m_alarmList->hide();
    // An invalid index is passed as -1, and the range check rejects it.
    connect(m_fileList, &QTableWidget::clicked, this, [this](const QModelIndex& index) {
        OnFileListClick(index.isValid() ? index.row() : -1);
    });
    connect(m_fileList, &QTableWidget::doubleClicked, this, [this](const QModelIndex& index) {
        OnFileListDoubleClick(index.isValid() ? index.row() : -1);
    });
    // A double click on the alarm list does nothing.
}

CDlgFileList::~CDlgFileList() = default;

QTableWidget* CDlgFileList::MakeList(int id,
                                     const std::initializer_list<std::pair<int, int>>& columns) {
    // The list starts with no rows and one column per pair.
    auto* list = new QTableWidget(0, static_cast<int>(columns.size()), this);
    list->setObjectName(QStringLiteral("list%1").arg(id));
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are selected whole, one at a time, and cells cannot be edited.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(true);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    int column = 0;
    for (const auto& [text, width] : columns) {
        list->setHorizontalHeaderItem(column, new QTableWidgetItem(Text(text)));
        list->setColumnWidth(column, width);
        ++column;
    }
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, ColorRefToQColor(kListBack));
    palette.setColor(QPalette::Text, ColorRefToQColor(kListText));
    list->setPalette(palette);
    return list;
}

QWidget* CDlgFileList::GetControl(int id) const {
    // Unknown ids give nullptr.
    switch (id) {
        case IDC_LIST_ALARM:
            return m_alarmList;
        case IDC_LIST_FILE:
            return m_fileList;
        case IDC_BTN_FILE_TAB:
            return m_fileTab;
        case IDC_BTN_ALARM_TAB:
            return m_alarmTab;
        case IDC_BTN_FIND_FOLDER:
            return m_findFolder;
        case IDC_BTN_FIND_FILE:
            return m_findFile;
        default:
            return nullptr;
    }
}

void CDlgFileList::OnFileListClick(int row) {
    // Rows outside the list are ignored.
    if (row < 0 || row >= m_fileList->rowCount())
        return;
    PostMessageTo(kReceiverMainDialog, WM_FILELIST_NOTIFY, kRowClick, row);
}

void CDlgFileList::OnFileListDoubleClick(int row) {
    if (row < 0 || row >= m_fileList->rowCount())
        return;
    // The play request is posted before the panel switch, so the main dialog receives them in that
    // order.
    PostMessageTo(kReceiverMainDialog, WM_FILELIST_NOTIFY, kRowPlay, row);
    PostMessageTo(kReceiverMainDialog, WM_SWITCH_PANEL, kVideoPanel, 0);
}

// Only one list is visible at a time, since both have the same geometry.
void CDlgFileList::ShowFileList() {
    m_fileList->show();
    m_alarmList->hide();
}

void CDlgFileList::ShowAlarmList() {
    m_alarmList->show();
    m_fileList->hide();
}

void CDlgFileList::resizeEvent(QResizeEvent*) {
    m_fileTab->setGeometry(0, 0, kTabWidth, kTabHeight);
    m_alarmTab->setGeometry(kTabWidth + 2, 0, kTabWidth, kTabHeight);
    // On a 600-pixel panel, the find-file button stands at 510 and the find-folder button at 416,
    // 4 pixels to its left.
    m_findFile->setGeometry(width() - kFindWidth, 0, kFindWidth, kTabHeight);
    m_findFolder->setGeometry(width() - 2 * kFindWidth - 4, 0, kFindWidth, kTabHeight);
    // The list starts 2 pixels below the tabs; on a panel shorter than 26 pixels its height is 0.
    m_fileList->setGeometry(0, kTabHeight + 2, width(), std::max(0, height() - kTabHeight - 2));
    // The alarm list lies exactly over the file list.
    m_alarmList->setGeometry(m_fileList->geometry());
}
