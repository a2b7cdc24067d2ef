/*
 * Builds and runs the find-file chooser: drive and folder combos, two UTC date-time pickers and a
 * checkable channel list whose last row stands for all channels. Callers set the channel names,
 * the I/O name source, the drives and the time range, and then OnInitDialog fills the widgets.
 * Changing the drive refills the folder list, and changing either combo renames the channel rows
 * through the I/O name source. The m_updating flag is raised around every change the code makes
 * itself, so the signal handlers ignore those changes instead of looping. accept validates the
 * input, then copies the pickers, ticks and folder path back into the members that the getters
 * return.
 */
#include "DlgSearchFile.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>

#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "Language.h"
#include "Setting.h"
#include "ShellFunctions.h"
#include "TextConvert.h"

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 430;
// Every input field starts at kFieldX. kFieldWidth leaves a 20-pixel right margin, so with the
// 420-pixel width a field spans 280 pixels.
constexpr int kFieldX = 120;
constexpr int kFieldWidth = kWidth - kFieldX - 20;
// Channels listed until the main dialog names its own.
constexpr size_t kDefaultChannels = 11;

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

// Labels sit at x 20 and end 4 pixels before the fields; the caller gives the language text number
// and the top edge.
QLabel* Label(QWidget* parent, int number, int y) {
    auto* label = new QLabel(Text(number), parent);
    label->setGeometry(20, y, kFieldX - 24, 24);
    return label;
}

// A drive path with doubled separators made single and one at its end.
QString DriveFolder(QString drive) {
    while (drive.contains(QLatin1String("//")))
        drive.replace(QLatin1String("//"), QLatin1String("/"));
    if (!drive.endsWith(QLatin1Char('/')))
        drive += QLatin1Char('/');
    return drive;
}

}  // namespace

// The default range covers one whole day in UTC. Every channel starts ticked (1 in m_ticks), with
// numbers 0 to 10.
CDlgSearchFile::CDlgSearchFile(QWidget* parent)
    : CDlgPopupBase(parent),
      m_startTime(QDate(2011, 3, 26), QTime(0, 0, 1), Qt::UTC),
      m_endTime(QDate(2011, 3, 26), QTime(23, 59, 59), Qt::UTC),
      m_names(kDefaultChannels),
      m_numbers(kDefaultChannels),
      m_ticks(kDefaultChannels, 1) {
    setFixedSize(kWidth, kHeight);
    for (size_t i = 0; i < m_numbers.size(); ++i)
        m_numbers[i] = static_cast<int>(i);

    Label(this, 11100, 44);
    m_driveCombo = new QComboBox(this);
    m_driveCombo->setEditable(true);
    m_driveCombo->setGeometry(kFieldX, 44, kFieldWidth, 24);
    Label(this, 11101, 76);
    m_folderCombo = new QComboBox(this);
    m_folderCombo->setEditable(true);
    m_folderCombo->setGeometry(kFieldX, 76, kFieldWidth, 24);
    // Both pickers run in UTC, matching the UTC default range, and share one display format and a
    // calendar popup.
    const auto picker = [this](int y) {
        auto* edit = new QDateTimeEdit(this);
        edit->setTimeSpec(Qt::UTC);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        edit->setCalendarPopup(true);
        edit->setGeometry(kFieldX, y, 180, 24);
        return edit;
    };
    Label(this, 11102, 108);
    m_start = picker(108);
    Label(this, 11103, 140);
    m_end = picker(140);
    Label(this, 10017, 172);
    m_list = new QTreeWidget(this);
    m_list->setGeometry(20, 198, kWidth - 40, 170);
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(1);
    m_list->header()->setStretchLastSection(true);

    m_btnOK = new CCxTextButton(this);
    m_btnCancel = new CCxTextButton(this);
    // Button images are cleared and each width is raised to at least 80. OK is placed using its
    // own width twice plus gaps, which puts it left of Cancel.
    for (CCxTextButton* b : {m_btnOK, m_btnCancel}) {
        b->SetImages(QString(), QString());
        b->resize(std::max(b->width(), 80), b->height());
    }
    m_btnOK->move(kWidth - 2 * m_btnOK->width() - 30, kHeight - 46);
    m_btnCancel->move(kWidth - m_btnCancel->width() - 20, kHeight - 46);
    m_btnOK->setDefault(true);
    connect(m_btnOK, &QAbstractButton::clicked, this, &CDlgSearchFile::accept);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &CDlgSearchFile::reject);

    const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
    // A drive change refills the folders and renames the channels, while a folder change only
    // renames. Both do nothing while the code itself is filling the combos.
    connect(m_driveCombo, changed, this, [this] {
        if (m_updating)
            return;
        FillFolders();
        RefreshChannelNames();
    });
    connect(m_folderCombo, changed, this, [this] {
        if (!m_updating)
            RefreshChannelNames();
    });
    connect(m_list, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { OnItemChanged(item); });
}

CDlgSearchFile::~CDlgSearchFile() = default;

// Null arrays copy zero entries; resize then pads names with empty strings and numbers with 0 up
// to count. Existing ticks keep their values and new rows start ticked. For example, count 14 is
// clamped to 12, and with the 11 default ticks the twelfth becomes 1.
void CDlgSearchFile::SetIONames(const QString* names, const int* numbers, int count) {
    count = std::clamp(count, 0, kMaxChannels);
    m_names.assign(names, names + (names ? count : 0));
    m_numbers.assign(numbers, numbers + (numbers ? count : 0));
    m_names.resize(static_cast<size_t>(count));
    m_numbers.resize(static_cast<size_t>(count));
    m_ticks.resize(static_cast<size_t>(count), 1);
}

void CDlgSearchFile::SetTimeRange(const QDateTime& start, const QDateTime& end) {
    m_startTime = start;
    m_endTime = end;
    m_start->setDateTime(start);
    m_end->setDateTime(end);
}

std::vector<QString> CDlgSearchFile::SearchDrives() {
    // Optical discs are left out there: they are not recorder cards.
    std::vector<QString> drives;
    GetLocalDrives(&drives);
    return drives;
}

std::vector<QString> CDlgSearchFile::DateFolders(const QString& drive) {
    // Only subfolders whose whole name is four digits, a dash, two digits, a dash and two digits
    // are kept, hidden ones included, sorted by name. An empty drive gives an empty list.
    static const QRegularExpression kDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    std::vector<QString> folders;
    if (drive.isEmpty())
        return folders;
    const QStringList names =
        QDir(drive).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (kDate.match(name).hasMatch())
            folders.push_back(name);
    }
    return folders;
}

// m_updating stays raised while the combos and rows are filled, so their signals do nothing.
// Without a saved drive text the last drive offered is selected; otherwise the saved text is put
// back into the field.
bool CDlgSearchFile::OnInitDialog() {
    m_updating = true;
    m_btnOK->SetText(Text(10001));
    m_btnCancel->SetText(Text(10003));
    m_start->setDateTime(m_startTime);
    m_end->setDateTime(m_endTime);

    m_driveCombo->clear();
    for (const QString& drive : m_drivesSet ? m_drives : SearchDrives())
        m_driveCombo->addItem(drive);
    if (m_driveText.isEmpty() && m_driveCombo->count() > 0)
        m_driveCombo->setCurrentIndex(m_driveCombo->count() - 1);
    else
        m_driveCombo->setEditText(m_driveText);
    FillFolders();

    m_list->clear();
    m_list->setHeaderLabels({Text(10018)});
    bool all = true;
    // The loop runs one past m_names, so the extra All row is created last and left unticked here.
    // All starts ticked only if every channel row is ticked; ticks {1,0} leave All unticked.
    for (size_t i = 0; i <= m_names.size(); ++i) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool ticked = i < m_names.size() && m_ticks[i] == 1;
        all = all && (i == m_names.size() || ticked);
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    }
    QTreeWidgetItem* allItem = m_list->topLevelItem(static_cast<int>(m_names.size()));
    allItem->setText(0, Text(10019));
    allItem->setCheckState(0, all ? Qt::Checked : Qt::Unchecked);
    m_allFlag = all ? 1 : 0;
    m_updating = false;
    SetTitleText(Text(11104));
    // Names are refreshed after m_updating is lowered; RefreshChannelNames raises the flag itself
    // for its text changes.
    RefreshChannelNames();
    return true;
}

QString CDlgSearchFile::CurrentDrive() const {
    // The selected drive, or what was typed into the field.
    return m_driveCombo->currentText();
}

// Saves and restores m_updating rather than clearing it, so a call from OnInitDialog keeps the
// guard up. The first folder is selected so that BuildFolderPath has one to use.
void CDlgSearchFile::FillFolders() {
    const bool was = m_updating;
    m_updating = true;
    m_folderCombo->clear();
    const QString drive = CurrentDrive().trimmed();
    if (!drive.isEmpty()) {
        for (const QString& folder : DateFolders(DriveFolder(drive)))
            m_folderCombo->addItem(folder);
    }
    if (m_folderCombo->count() > 0)
        m_folderCombo->setCurrentIndex(0);
    m_updating = was;
}

// Empty when no folder is listed or no drive is given. Otherwise drive "E:" and folder F give
// "E:/F".
QString CDlgSearchFile::BuildFolderPath() const {
    const QString drive = CurrentDrive().trimmed();
    if (m_folderCombo->count() == 0 || drive.isEmpty())
        return QString();
    return DriveFolder(drive) + m_folderCombo->currentText().trimmed();
}

// The fields start zeroed, so a source that fills fewer of them, or no source at all, yields empty
// names, which become I/O_n. Only channel rows are renamed, never the All row, and at most 16 of
// them. Each name is decoded with the recorder charset from the settings and cut to 259
// characters.
void CDlgSearchFile::RefreshChannelNames() {
    char names[kIoNameCount][kIoNameSize];
    std::memset(names, 0, sizeof names);
    if (m_ioNames)
        m_ioNames(BuildFolderPath(), names);
    const QByteArray charset = CSetting::Instance()->GetRecorderCharset();
    const bool was = m_updating;
    m_updating = true;
    const int count = std::min<int>(static_cast<int>(m_names.size()), kIoNameCount);
    for (int i = 0; i < count && i < m_list->topLevelItemCount() - 1; ++i) {
        QString name = DecodeRecorderText(names[i], kIoNameSize, charset.constData());
        if (name.isEmpty())
            name = QStringLiteral("I/O_%1").arg(i + 1);
        m_list->topLevelItem(i)->setText(0, name.left(259));
    }
    m_updating = was;
}

void CDlgSearchFile::SetTick(int row, bool ticked) {
    m_list->topLevelItem(row)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

// The All row ticks or unticks every channel only when its new state differs from m_allFlag; the
// row changes made here come back with m_updating raised and are ignored. Unticking any channel
// while All is ticked unticks All alone. Ticking every channel by hand does not tick All.
void CDlgSearchFile::OnItemChanged(QTreeWidgetItem* item) {
    if (m_updating)
        return;
    const int allRow = m_list->topLevelItemCount() - 1;
    const int row = m_list->indexOfTopLevelItem(item);
    const bool ticked = item->checkState(0) == Qt::Checked;
    m_updating = true;
    if (row == allRow) {
        if (ticked && m_allFlag == 0) {
            for (int i = 0; i < allRow; ++i)
                SetTick(i, true);
            m_allFlag = 1;
        } else if (!ticked && m_allFlag == 1) {
            for (int i = 0; i < allRow; ++i)
                SetTick(i, false);
            m_allFlag = 0;
        }
    } else if (!ticked && m_list->topLevelItem(allRow)->checkState(0) == Qt::Checked) {
        m_allFlag = 0;
        SetTick(allRow, false);
    }
    m_updating = false;
}

// Shows a message and leaves the dialog open when the drive is empty or not a readable folder, or
// when the end comes before the start; equal times pass. Only on success are the pickers, the
// ticks (every row except All, stored as 1 or 0) and the folder path copied out.
void CDlgSearchFile::accept() {
    m_driveText = CurrentDrive().trimmed();
    const QFileInfo drive(m_driveText.isEmpty() ? QString() : DriveFolder(m_driveText));
    if (m_driveText.isEmpty() || !drive.isDir() || !drive.isReadable() ||
        !QDir(drive.filePath()).isReadable()) {
        AfxMessageBox(11108, MB_OK, this);
        return;
    }
    if (m_end->dateTime() < m_start->dateTime()) {
        AfxMessageBox(11092, MB_OK, this);
        return;
    }
    m_startTime = m_start->dateTime();
    m_endTime = m_end->dateTime();
    for (size_t i = 0; i < m_ticks.size() && static_cast<int>(i) < m_list->topLevelItemCount() - 1;
         ++i)
        m_ticks[i] = m_list->topLevelItem(static_cast<int>(i))->checkState(0) == Qt::Checked;
    m_folderPath = BuildFolderPath();
    CDlgPopupBase::accept();
}
