/*
 * Lays out the fixed 620 by 462 export dialog: channel list, start and end pickers, an option
 * combo, an all-in-one check, output-folder and last-output fields with their buttons, and a
 * progress bar beside the start button. Each control is stored in m_controls under its id and
 * named "ctrl<id>", which Control(id) relies on. ShowFileGroup fills the list, span and pickers
 * from a recording; PickedStart and PickedEnd read the pickers back; ShowBusy swaps the start text
 * and locks inputs while a job runs. The job itself goes through OnStartStop, IsBusy and StopJob,
 * the folder through OutputFolder and StoreOutputFolder.
 */
#include "DlgExportBase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>

#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "FileManagerOpen.h"
#include "GpsExportPlan.h"
#include "Language.h"
#include "Setting.h"
#include "TextConvert.h"

namespace {

constexpr int kWidth = 620;
constexpr int kHeight = 462;
constexpr int kLabelX = 16;
constexpr int kLabelWidth = 104;
constexpr int kFieldX = 124;
constexpr int kRightX = 320;
constexpr int kRightFieldX = 420;
constexpr int kRowHeight = 24;
constexpr int kButtonWidth = 88;
constexpr int kNoteLineHeight = 18;

}  // namespace

CDlgExportBase::CDlgExportBase(const Texts& texts, const std::vector<Column>& columns,
                               QWidget* parent)
    : CDlgPopupBase(parent), m_texts(texts), m_columnCount(columns.size()) {
    setFixedSize(kWidth, kHeight);
    // A tool window of its owner: no entry of its own in the task bar.
    setWindowFlag(Qt::Tool, parent != nullptr);
    SetTitleText(Text(texts.title));

    AddLabel(IDC_STATIC_RECORDING, 11086, QRect(kLabelX, 42, kLabelWidth, kRowHeight));
    // Number 0 gives an empty label; ShowFileGroup later writes the recording's span into it.
    m_span = AddLabel(IDC_STATIC_SPAN, 0, QRect(kFieldX, 42, kWidth - kFieldX - 16, kRowHeight));
    AddLabel(IDC_STATIC_CHANNELS, 11089, QRect(kLabelX, 70, kLabelWidth, kRowHeight));

    m_list = new QTreeWidget(this);
    m_list->setGeometry(kLabelX, 96, kWidth - 2 * kLabelX, 118);
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One list column per entry in `columns`, with its heading text and width.
    m_list->setColumnCount(static_cast<int>(columns.size()));
    QStringList headings;
    for (size_t i = 0; i < columns.size(); ++i) {
        headings << Text(columns[i].heading);
        m_list->setColumnWidth(static_cast<int>(i), columns[i].width);
    }
    m_list->setHeaderLabels(headings);
    // The last column stretches, so its given width acts only as a starting width.
    m_list->header()->setStretchLastSection(true);
    m_controls[IDC_LIST] = m_list;
    // The clicked item becomes a row index for OnListDoubleClick.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        OnListDoubleClick(m_list->indexOfTopLevelItem(item));
    });

    // Both pickers are UTC with whole-second display and start at the current time until
    // ShowFileGroup sets them to the recording's span.
    const auto picker = [this](int id, int x) {
        auto* edit = new QDateTimeEdit(this);
        edit->setTimeSpec(Qt::UTC);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        edit->setCalendarPopup(true);
        edit->setGeometry(x, 224, 180, kRowHeight);
        edit->setDateTime(QDateTime::currentDateTimeUtc());
        m_controls[id] = edit;
        return edit;
    };
    AddLabel(IDC_STATIC_START, 11054, QRect(kLabelX, 224, kLabelWidth, kRowHeight));
    m_start = picker(IDC_PICKER_START, kFieldX);
    AddLabel(IDC_STATIC_END, 11061, QRect(kRightX, 224, 96, kRowHeight));
    m_end = picker(IDC_PICKER_END, kRightFieldX);

    AddLabel(IDC_STATIC_COMBO, texts.comboLabel, QRect(kLabelX, 256, kLabelWidth, kRowHeight));
    m_combo = new QComboBox(this);
    m_combo->setGeometry(kFieldX, 256, 180, kRowHeight);
    m_controls[IDC_COMBO] = m_combo;

    AddLabel(IDC_STATIC_MODE, texts.modeLabel, QRect(kLabelX, 288, kLabelWidth, kRowHeight));
    m_allInOne = new QCheckBox(Text(texts.allInOne), this);
    m_allInOne->setGeometry(kFieldX, 288, kWidth - kFieldX - 16, kRowHeight);
    // All-in-one starts checked.
    m_allInOne->setChecked(true);
    m_controls[IDC_CHECK_ALL_IN_ONE] = m_allInOne;

    // Auto-default is off so no button is pressed by Return; keyPressEvent swallows Return and
    // Enter as well.
    const auto button = [this](int id, int number, int x, int y) {
        auto* b = new CCxTextButton(this);
        b->SetImages(QString(), QString());
        b->SetText(Text(number));
        b->setGeometry(x, y, kButtonWidth, 26);
        b->setAutoDefault(false);
        m_controls[id] = b;
        connect(b, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        return b;
    };
    // 620 - 124 - 176 - 32 leaves 288: the browse button then sits at x 420 and the open-folder
    // button at 516, 8 pixels after browse ends.
    const int fieldWidth = kWidth - kFieldX - 2 * kButtonWidth - 32;
    AddLabel(IDC_STATIC_FOLDER, 11051, QRect(kLabelX, 320, kLabelWidth, kRowHeight));
    m_folder = new QLineEdit(this);
    m_folder->setReadOnly(true);
    m_folder->setGeometry(kFieldX, 320, fieldWidth, kRowHeight);
    m_controls[IDC_EDIT_FOLDER] = m_folder;
    m_btnBrowse = button(IDC_BTN_BROWSE, 11057, kFieldX + fieldWidth + 8, 319);
    m_btnOpenFolder = button(IDC_BTN_OPEN_FOLDER, 11058, kWidth - kButtonWidth - 16, 319);

    AddLabel(IDC_STATIC_LAST, 11093, QRect(kLabelX, 352, kLabelWidth, kRowHeight));
    m_last = new QLineEdit(this);
    m_last->setReadOnly(true);
    m_last->setGeometry(kFieldX, 352, fieldWidth, kRowHeight);
    m_controls[IDC_EDIT_LAST] = m_last;
    // Shares text 11058 and the right-aligned x of the open-folder and start buttons.
    m_btnShowLast = button(IDC_BTN_SHOW_LAST, 11058, kWidth - kButtonWidth - 16, 351);
    // Its own line under the file name, two lines high, so that the note of a file that is
    // not whole is read whole however long the name is.
    m_lastNote = AddLabel(IDC_STATIC_LAST_NOTE, 0,
                          QRect(kFieldX, 378, kWidth - kFieldX - 16, 2 * kNoteLineHeight));
    m_lastNote->setWordWrap(true);
    m_lastNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setGeometry(kFieldX, 422, fieldWidth, 20);
    m_controls[IDC_PROGRESS] = m_progress;
    m_btnStart = button(IDC_BTN_START, texts.start, kWidth - kButtonWidth - 16, 420);

    // Labels were already named in AddLabel; this names the other controls the same way.
    for (const auto& [id, control] : m_controls)
        control->setObjectName(QStringLiteral("ctrl%1").arg(id));
}

CDlgExportBase::~CDlgExportBase() = default;

QString CDlgExportBase::Text(int number) const {
    return CLanguage::Instance()->GetString(number);
}

QLabel* CDlgExportBase::AddLabel(int id, int number, const QRect& geometry) {
    // Number 0 means no text rather than a language lookup.
    auto* label = new QLabel(number ? Text(number) : QString(), this);
    label->setGeometry(geometry);
    m_controls[id] = label;
    label->setObjectName(QStringLiteral("ctrl%1").arg(id));
    return label;
}

QWidget* CDlgExportBase::Control(int id) const {
    const auto it = m_controls.find(id);
    // An unknown id gives null.
    return it == m_controls.end() ? nullptr : it->second;
}

QString CDlgExportBase::LastOutput() const {
    return m_lastPath;
}

void CDlgExportBase::SetLastOutput(const QString& path, const QString& note) {
    // The file's name in the field, the note on its own line under it.
    m_lastPath = path;
    // The note shows only when both note and path are non-empty: note "x" becomes "(x)", and the
    // tooltip adds it under the path.
    const QString shown =
        note.isEmpty() || path.isEmpty() ? QString() : QStringLiteral("(%1)").arg(note);
    m_last->setText(path);
    m_last->setToolTip(shown.isEmpty() ? path : path + QLatin1Char('\n') + shown);
    // Scrolls the field to the start of a long path.
    m_last->setCursorPosition(0);
    m_lastNote->setText(shown);
}

int CDlgExportBase::Message(int number, unsigned type) {
    // Returns the pressed button's id, which reject compares with IDOK.
    return AfxMessageBox(number, type, this);
}

// The check box of each row sits in column 0; rows come back in list order.
std::vector<int> CDlgExportBase::CheckedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
            rows.push_back(i);
    }
    return rows;
}

void CDlgExportBase::ShowFileGroup(const FileGroupRecord& group) {
    // Another recording: the last output of the one before is not its own.
    if (std::memcmp(&group, &m_group, sizeof group) != 0)
        SetLastOutput(QString());
    m_group = group;
    m_list->clear();
    // A negative count gives no rows, and one above AV_MAX_GROUP_FILES is cut to it, so the arrays
    // are never read past their size.
    const int count = std::clamp(group.count, 0, AV_MAX_GROUP_FILES);
    for (int i = 0; i < count; ++i) {
        auto* item = new QTreeWidgetItem(m_list);
        // Channels show one-based with a leading space: channel 0 reads " 1".
        item->setText(0, QStringLiteral(" %1").arg(group.channels[i] + 1));
        const char* path = group.paths[i];
        // A path with no terminating zero within AV_PATH_SIZE shows as empty.
        item->setText(PathColumn(), AnsiToQString(std::memchr(path, 0, AV_PATH_SIZE) ? path : ""));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Every row starts checked, so CheckedRows returns all of them until the operator unchecks
        // some.
        item->setCheckState(0, Qt::Checked);
    }
    m_fileStart = gpsexport::FileStart(group);
    m_fileEnd = gpsexport::FileEnd(group);
    // The start shows date and time, the end only its time, joined by " - ".
    m_span->setText(m_fileStart.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss - ")) +
                    m_fileEnd.toString(QStringLiteral("HH:mm:ss")));
    // Records these times as the set values Picked compares against.
    SetPickers(m_fileStart, m_fileEnd);
    m_progress->setValue(0);
}

void CDlgExportBase::SetPickers(const QDateTime& start, const QDateTime& end) {
    // Kept so Picked can tell a picker the operator has not touched.
    m_setStart = start;
    m_setEnd = end;
    m_start->setDateTime(start);
    m_end->setDateTime(end);
}

namespace {

// What a picker shows, in whole seconds from the file's start: its time with the file start's
// part of a second, unless it still holds the time the dialog set.
QDateTime Picked(const QDateTimeEdit* picker, const QDateTime& set, const QDateTime& fileStart) {
    const QDateTime held = picker->dateTime();
    // An untouched picker gives back exactly what the dialog set.
    if (held == set)
        return held;
    const QTime t = held.time();
    // An edited time takes the file start's milliseconds: with the file starting at 10:00:00.400,
    // picking 10:00:05 gives 10:00:05.400, exactly 5 seconds in.
    return QDateTime(held.date(), QTime(t.hour(), t.minute(), t.second(), fileStart.time().msec()),
                     held.timeSpec());
}

}  // namespace

QDateTime CDlgExportBase::PickedStart() const {
    return Picked(m_start, m_setStart, m_fileStart);
}

QDateTime CDlgExportBase::PickedEnd() const {
    return Picked(m_end, m_setEnd, m_fileStart);
}

void CDlgExportBase::ShowBusy(bool busy, const std::vector<QWidget*>& more) {
    m_btnStart->SetText(Text(busy ? m_texts.stop : m_texts.start));
    // Browse, both pickers, the combo and the check lock while busy; `more` adds further controls,
    // and the open-folder and show-last buttons stay usable.
    for (QWidget* w : {static_cast<QWidget*>(m_btnBrowse), static_cast<QWidget*>(m_start),
                       static_cast<QWidget*>(m_end), static_cast<QWidget*>(m_combo),
                       static_cast<QWidget*>(m_allInOne)})
        w->setEnabled(!busy);
    for (QWidget* w : more)
        w->setEnabled(!busy);
}

void CDlgExportBase::OnCommand(int id) {
    switch (id) {
        case IDC_BTN_START:
            OnStartStop();
            break;
        case IDC_BTN_BROWSE:
            BrowseFolder();
            break;
        case IDC_BTN_OPEN_FOLDER:
            OpenFolder();
            break;
        case IDC_BTN_SHOW_LAST:
            // With no last output the button does nothing.
            if (!m_lastPath.isEmpty())
                SelectFileInFileManager(m_lastPath);
            break;
        default:
            break;
    }
}

void CDlgExportBase::BrowseFolder() {
    QString from = OutputFolder(false);
    // A stored folder that is not an existing directory falls back to the application path.
    if (!QFileInfo(from).isDir())
        from = CSetting::Instance()->GetAppPath();
    QString chosen = m_browse.Browse(from, this);
    // An empty result from the folder browser changes nothing.
    if (chosen.isEmpty())
        return;
    // The stored folder always ends with a slash.
    if (!chosen.endsWith(QLatin1Char('/')))
        chosen += QLatin1Char('/');
    StoreOutputFolder(chosen);
    // The field shows the folder as OutputFolder returns it after storing.
    m_folder->setText(OutputFolder(false));
}

void CDlgExportBase::OpenFolder() {
    QString folder = OutputFolder(true);
    if (!QFileInfo(folder).isDir())
        folder = CSetting::Instance()->GetAppPath();
    OpenFolderInFileManager(folder);
}

bool CDlgExportBase::OnInitDialog() {
    m_folder->setText(OutputFolder(false));
    return true;
}

bool CDlgExportBase::CanShowFile(const QString& path) const {
    // Any non-empty path may be shown.
    return !path.isEmpty();
}

void CDlgExportBase::OnListDoubleClick(int row) {
    // A row of -1 from indexOfTopLevelItem, or any other out-of-range row, is ignored.
    if (row < 0 || row >= m_list->topLevelItemCount())
        return;
    const QString path = m_list->topLevelItem(row)->text(PathColumn());
    if (CanShowFile(path))
        SelectFileInFileManager(path);
}

void CDlgExportBase::reject() {
    // Closing during a job the dialog confirms asks with text 11084: any answer but OK keeps the
    // dialog open and the job running, OK stops the job first.
    if (IsBusy() && ConfirmsClose()) {
        if (Message(11084, MB_OKCANCEL) != IDOK)
            return;
        StopJob();
    }
    CDlgPopupBase::reject();
}

void CDlgExportBase::keyPressEvent(QKeyEvent* event) {
    // Return and Enter are consumed here, so they never reach the base dialog's handling; other
    // keys pass on.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    CDlgPopupBase::keyPressEvent(event);
}
