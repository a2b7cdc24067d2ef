/*
 * Shows a list of recordings with their spans and converts the checked ones in turn through one
 * CDlgConvert that it owns. StartRun marks the checked entries as waiting and starts the first. A
 * timer then polls every kStepMs; once the conversion dialog stops converting, OnTimer judges the
 * entry by its run serial and LastRunWhole, then starts the next waiting entry or ends the run.
 * ListModel reads m_entries and m_checks in place. The two are kept the same length, and every
 * change to them goes through the model's insert, remove, row or reset signals. While a run goes
 * on, checks, the menu, list clicks and list commands are refused.
 */
#include "DlgConvertBatch.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <algorithm>
#include <cstring>

#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "DlgConvert.h"
#include "GpsExportPlan.h"
#include "Language.h"
#include "TextConvert.h"
#include "WindowPlacement.h"

namespace {

// The dialog's fixed size; the list and the buttons are placed from these two values.
constexpr int kWidth = 760;
constexpr int kHeight = 420;

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

}  // namespace

// The list's rows: the entries, read where they are, with the list's own check boxes.
class CDlgConvertBatch::ListModel : public QAbstractTableModel {
public:
    // The owner holds the model and outlives it; the owner's destructor detaches the view first.
    explicit ListModel(CDlgConvertBatch* owner) : m_owner(owner) {}

    // A flat table: an index with a parent has no rows or columns.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_owner->m_entries.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 6; }

    QVariant data(const QModelIndex& index, int role) const override {
        const ConvertBatchEntry& e = m_owner->m_entries[static_cast<size_t>(index.row())];
        // Only column 0 carries a check box, and it reflects m_checks.
        if (role == Qt::CheckStateRole && index.column() == 0)
            return m_owner->m_checks[static_cast<size_t>(index.row())] ? Qt::Checked
                                                                       : Qt::Unchecked;
        if (role == Qt::TextAlignmentRole && index.column() == 2)
            return Qt::AlignCenter;
        if (role != Qt::DisplayRole)
            return {};
        const QDateTime start = gpsexport::FileStart(e.group);
        switch (index.column()) {
            case 0:
                // The row's number, counted from 1.
                return QString::number(index.row() + 1);
            case 1:
                return StateText(e.state);
            case 2:
                return QString::number(e.group.count);
            case 3:
                // Shows the span as clock times from the recording's start. A recording starting
                // at 08:00:00 with startSecond 90 shows 08:01:30.
                return start.addSecs(e.startSecond).toString(QStringLiteral("HH:mm:ss"));
            case 4:
                return start.addSecs(e.endSecond).toString(QStringLiteral("HH:mm:ss"));
            case 5: {
                // The first path is shown only when a terminating zero lies within AV_PATH_SIZE;
                // otherwise the cell is empty.
                const char* path = e.group.paths[0];
                return AnsiToQString(std::memchr(path, 0, AV_PATH_SIZE) ? path : "");
            }
            default:
                return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // Entry 0 is never read, because section 0 shows "#".
        static const int kHeadings[] = {0, kTextStateHeading, 11066, 11102, 11103, 11087};
        return section == 0 ? QStringLiteral("#") : Text(kHeadings[section]);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Checks can be changed only while no run goes on.
        if (index.column() == 0 && !m_owner->m_running)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        // A check toggled during a run is refused, so the run's set of entries stays fixed.
        if (role != Qt::CheckStateRole || index.column() != 0 || m_owner->m_running)
            return false;
        m_owner->m_checks[static_cast<size_t>(index.row())] =
            value.toInt() == static_cast<int>(Qt::Checked);
        emit dataChanged(index, index);
        return true;
    }

    void Reset() {
        beginResetModel();
        endResetModel();
    }
    // Repaints all six columns of the row.
    void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, 5)); }
    void BeginInsert(int row) { beginInsertRows(QModelIndex(), row, row); }
    void EndInsert() { endInsertRows(); }
    void BeginRemove(int row) { beginRemoveRows(QModelIndex(), row, row); }
    void EndRemove() { endRemoveRows(); }

private:
    CDlgConvertBatch* m_owner;
};

QString CDlgConvertBatch::StateText(int state) {
    switch (state) {
        case kWaiting:
            return Text(11071);
        case kConverting:
            return Text(11072);
        case kConverted:
            return Text(11073);
        case kLeftOver:
            // Left by a stopped run: not converted, and not shown as if it were.
            return Text(kTextLeftOver);
        case kFailed:
            return Text(kTextFailed);
        // kNotChosen falls here, so an entry that was never chosen shows no state.
        default:
            return QString();
    }
}

void CreateDlgConvert(std::unique_ptr<CDlgConvert>* dialog, QWidget* parent, bool show, bool centre,
                      IConvertEngine* engine) {
    // Does nothing without a place to store the dialog, or when one is already stored, so a second
    // call keeps the first dialog.
    if (!dialog || *dialog)
        return;
    *dialog = std::make_unique<CDlgConvert>(parent, engine);
    if (centre && parent)
        PlaceOver(dialog->get(), parent);
    if (show)
        (*dialog)->show();
}

CDlgConvertBatch::CDlgConvertBatch(QWidget* parent, IConvertEngine* engine)
    : CDlgPopupBase(parent), m_model(std::make_unique<ListModel>(this)) {
    setFixedSize(kWidth, kHeight);
    // A tool window only when there is a parent to belong to.
    setWindowFlag(Qt::Tool, parent != nullptr);
    SetTitleText(Text(11067));
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("ctrl%1").arg(IDC_LIST));
    m_view->setGeometry(16, 42, kWidth - 32, kHeight - 110);
    m_view->setModel(m_model.get());
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setShowGrid(true);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {40, 80, 80, 80, 80, 360};
    for (int i = 0; i < 6; ++i)
        m_view->setColumnWidth(i, widths[i]);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // eventFilter sees the list's mouse clicks through the viewport.
    m_view->viewport()->installEventFilter(this);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowMenu(m_view->viewport()->mapToGlobal(at)); });
    connect(m_view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { OnListDoubleClick(index.row()); });

    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("ctrl%1").arg(IDC_STATIC_INFO));
    m_info->setGeometry(16, kHeight - 56, kWidth - 260, 24);
    // Each button sends its id to OnCommand. With autoDefault off, Enter does not press it.
    const auto button = [this](int id, int number, int x) {
        auto* b = new CCxTextButton(this);
        b->SetImages(QString(), QString());
        b->SetText(Text(number));
        b->setGeometry(x, kHeight - 58, 100, 28);
        b->setAutoDefault(false);
        b->setObjectName(QStringLiteral("ctrl%1").arg(id));
        connect(b, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        return b;
    };
    m_btnShow = button(IDC_BTN_SHOW_CONVERT, 10619, kWidth - 232);
    m_btnStart = button(IDC_BTN_START, 11059, kWidth - 116);

    m_timer.setInterval(kStepMs);
    // The timer drives the run: each tick checks whether the current entry has finished.
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(kTimerStep); });
    // The conversion dialog belongs to this dialog: it is placed over it each time it opens
    // (the owner is not laid out yet here) and closes with it.
    CreateDlgConvert(&m_convert, this, false, false, engine);
}

CDlgConvertBatch::~CDlgConvertBatch() {
    // The timer is stopped so no tick reaches OnTimer while the dialog is being taken apart. The
    // view drops the model because m_model is destroyed before the child widgets are.
    m_timer.stop();
    m_view->setModel(nullptr);
}

QAbstractItemModel* CDlgConvertBatch::Model() const {
    return m_model.get();
}

void CDlgConvertBatch::SetPluginKey(const char* key) {
    // The key stays terminated; null leaves it empty for every later SetFileGroup call.
    std::memset(m_key, 0, sizeof m_key);
    if (key)
        std::strncpy(m_key, key, sizeof m_key - 1);
}

bool CDlgConvertBatch::IsChecked(int row) const {
    // A row out of range reads as unchecked.
    return row >= 0 && row < GetCount() && m_checks[static_cast<size_t>(row)];
}

void CDlgConvertBatch::SetChecked(int row, bool checked) {
    if (row < 0 || row >= GetCount())
        return;
    m_checks[static_cast<size_t>(row)] = checked;
    m_model->RowChanged(row);
}

// The list --------------------------------------------------------------------------------

void CDlgConvertBatch::AddItem(const FileGroupRecord& group, int startSecond, int endSecond) {
    // A new entry is checked and not chosen, so its state text stays empty until a run. The
    // control bar, when there is one, gets a clip mark for its span.
    ConvertBatchEntry entry{};
    entry.group = group;
    entry.startSecond = startSecond;
    entry.endSecond = endSecond;
    entry.state = kNotChosen;
    const int row = GetCount();
    m_model->BeginInsert(row);
    m_entries.push_back(entry);
    m_checks.push_back(true);
    m_model->EndInsert();
    if (m_ctrlBar)
        m_ctrlBar->AddClipMark(startSecond, endSecond);
}

void CDlgConvertBatch::RemoveAll() {
    m_entries.clear();
    m_checks.clear();
    m_model->Reset();
    if (m_ctrlBar)
        m_ctrlBar->ClearClipMarks();
}

// The rows must be ascending and free of duplicates. The clip mark at the same index goes with
// each row.
void CDlgConvertBatch::RemoveRows(const std::vector<int>& rows) {
    // From the last to the first, so the indices stay right.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int row = *it;
        m_model->BeginRemove(row);
        m_entries.erase(m_entries.begin() + row);
        m_checks.erase(m_checks.begin() + row);
        m_model->EndRemove();
        if (m_ctrlBar)
            m_ctrlBar->RemoveClipMark(row);
    }
}

void CDlgConvertBatch::OnCommand(int id) {
    if (id == IDC_BTN_START) {
        if (m_running)
            StopRun();
        else
            StartRun();
        return;
    }
    if (id == IDC_BTN_SHOW_CONVERT) {
        ToggleConvertDialog();
        return;
    }
    // Every list command below is refused while a run goes on.
    if (m_running)
        return;
    std::vector<int> rows;
    // The rows come out ascending, as RemoveRows needs. An id not handled here leaves the list
    // empty, so nothing is removed.
    for (int i = 0; i < GetCount(); ++i) {
        switch (id) {
            case ID_CHECK_ALL:
                SetChecked(i, true);
                break;
            case ID_INVERT_CHECKS:
                SetChecked(i, !IsChecked(i));
                break;
            case ID_REMOVE_CHECKED:
                if (IsChecked(i))
                    rows.push_back(i);
                break;
            case ID_REMOVE_UNCHECKED:
                if (!IsChecked(i))
                    rows.push_back(i);
                break;
            default:
                break;
        }
    }
    if (id == ID_REMOVE_SELECTED) {
        for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
            rows.push_back(index.row());
        // The selection's order is arbitrary, so it is sorted.
        std::sort(rows.begin(), rows.end());
    }
    RemoveRows(rows);
}

void CDlgConvertBatch::ShowMenu(const QPoint& at) {
    if (m_running)
        return;
    QMenu menu(this);
    const auto item = [&](int number, int id) {
        QAction* action = menu.addAction(Text(number));
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    item(11062, ID_CHECK_ALL);
    item(11063, ID_INVERT_CHECKS);
    menu.addSeparator();
    // Removing the selection is offered only when there is one.
    if (m_view->selectionModel()->hasSelection())
        item(10039, ID_REMOVE_SELECTED);
    item(11064, ID_REMOVE_CHECKED);
    item(11065, ID_REMOVE_UNCHECKED);
    menu.exec(at);
}

void CDlgConvertBatch::OnListDoubleClick(int row) {
    if (m_running || row < 0 || row >= GetCount() || !m_convert)
        return;
    ShowConvertDialog(row);
}

// A visible dialog is hidden. During a run, or a conversion started by hand, it is shown without
// loading an entry, so the running group stays in place. Otherwise the first selected entry is
// loaded.
void CDlgConvertBatch::ToggleConvertDialog() {
    if (!m_convert)
        return;
    if (m_convert->isVisible()) {
        m_convert->hide();
        return;
    }
    if (m_running || m_convert->IsConverting()) {
        ShowConvertDialog(-1);
        return;
    }
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        AfxMessageBox(kTextNoEntryChosen, MB_OK, this);
        return;
    }
    ShowConvertDialog(rows.front().row());
}

void CDlgConvertBatch::ShowConvertDialog(int row) {
    // An entry is loaded only when the row is valid and nothing converts. The dialog is placed
    // over this one only when it was hidden, so a visible dialog keeps its place.
    if (row >= 0 && row < GetCount() && !m_convert->IsConverting()) {
        const ConvertBatchEntry& e = m_entries[static_cast<size_t>(row)];
        m_convert->SetFileGroup(e.group, TerminalInfo{}, m_key);
        m_convert->SetTimeSpan(e.startSecond, e.endSecond);
    }
    if (!m_convert->isVisible())
        PlaceOver(m_convert.get(), this);
    m_convert->show();
    m_convert->raise();
    m_convert->activateWindow();
}

bool CDlgConvertBatch::eventFilter(QObject* watched, QEvent* event) {
    // Clicks in the list are refused while a run goes on.
    if (m_running && watched == m_view->viewport() &&
        (event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick ||
         event->type() == QEvent::MouseButtonRelease))
        return true;
    return CDlgPopupBase::eventFilter(watched, event);
}

// The run -----------------------------------------------------------------------------------

void CDlgConvertBatch::StartRun() {
    if (!m_convert)
        return;
    // A conversion the operator started by hand in the dialog is never cut by the list.
    if (m_convert->IsConverting()) {
        AfxMessageBox(kTextHandConversionRuns, MB_OK, this);
        return;
    }
    // Checked entries wait. Unchecked entries left waiting, converting or left over by an earlier
    // run go back to not chosen, while converted and failed ones keep their state.
    bool any = false;
    for (int i = 0; i < GetCount(); ++i) {
        ConvertBatchEntry& e = m_entries[static_cast<size_t>(i)];
        if (IsChecked(i)) {
            e.state = kWaiting;
            any = true;
        } else if (e.state == kWaiting || e.state == kConverting || e.state == kLeftOver) {
            e.state = kNotChosen;
        }
    }
    m_model->Reset();
    if (!any) {
        AfxMessageBox(11088, MB_OK, this);
        return;
    }
    m_failures = 0;
    m_info->clear();
    // The first waiting entry is the first checked one. The timer starts only after it.
    for (int i = 0; i < GetCount(); ++i) {
        if (m_entries[static_cast<size_t>(i)].state == kWaiting) {
            m_btnStart->SetText(Text(11060));
            m_running = true;
            StartEntry(i);
            m_timer.start();
            return;
        }
    }
}

// The running conversion is not stopped. The button stays disabled until OnTimer ends the run, and
// that turns the entries still waiting into left over.
void CDlgConvertBatch::StopRun() {
    // The conversion in progress finishes; the timer then ends the run.
    m_running = false;
    m_btnStart->setEnabled(false);
    m_btnStart->SetText(Text(11059));
}

void CDlgConvertBatch::StartEntry(int index) {
    m_current = index;
    ConvertBatchEntry& e = m_entries[static_cast<size_t>(index)];
    e.state = kConverting;
    m_model->RowChanged(index);
    m_convert->SetFileGroup(e.group, TerminalInfo{}, m_key);
    m_convert->SetTimeSpan(e.startSecond, e.endSecond);
    // Report 0 runs the entry silently. A refused check still advances the serial and returns
    // true; that run never ends whole, so the entry fails. A false return means a hand conversion
    // runs, and m_entryRun 0 fails the entry too.
    if (m_convert->StartFromBatch(0))
        m_entryRun = m_convert->RunSerial();
    else
        m_entryRun = 0;  // never started: the entry fails
}

void CDlgConvertBatch::OnTimer(int id) {
    // While the dialog still converts, the tick waits for the next one.
    if (id != kTimerStep || !m_convert || m_convert->IsConverting())
        return;
    m_timer.stop();
    if (m_current >= 0 && m_current < GetCount()) {
        ConvertBatchEntry& e = m_entries[static_cast<size_t>(m_current)];
        // A finished entry is unchecked, so a later run does not convert it again unless it is
        // checked anew.
        SetChecked(m_current, false);
        if (e.state == kConverting) {
            // Converted only when the entry's own run ended with its files whole; a run the
            // operator stopped, or started in its place, leaves the entry failed.
            const bool whole = m_entryRun != 0 && m_convert->RunSerial() == m_entryRun &&
                               m_convert->LastRunWhole();
            e.state = whole ? kConverted : kFailed;
            if (e.state == kFailed)
                ++m_failures;
        }
        m_model->RowChanged(m_current);
    }
    if (m_running) {
        // The search starts at the current entry, since the run takes the entries in order.
        for (int i = std::max(m_current, 0); i < GetCount(); ++i) {
            if (m_entries[static_cast<size_t>(i)].state == kWaiting) {
                StartEntry(i);
                m_timer.start();
                return;
            }
        }
    }
    // Reached when the run is stopped or no entry waits. Entries never started become left over.
    for (ConvertBatchEntry& e : m_entries) {
        if (e.state == kWaiting)
            e.state = kLeftOver;
    }
    m_model->Reset();
    m_running = false;
    m_current = -1;
    m_btnStart->SetText(Text(11059));
    m_btnStart->setEnabled(true);
    if (m_failures == 0) {
        AfxMessageBox(11082, MB_OK, this);
        return;
    }
    QString text = Text(kTextFinishedWithFailures);
    // The count of failed entries replaces the first "%s" of the text, which is also kept in the
    // info line.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, QString::number(m_failures));
    m_info->setText(text);
    AfxMessageBox(text, MB_OK, this);
}

void CDlgConvertBatch::reject() {
    // Closing during a run asks first. Confirmed, the current conversion still finishes, and the
    // timer ends the run.
    if (m_running) {
        if (AfxMessageBox(11084, MB_OKCANCEL, this) != IDOK)
            return;
        StopRun();
    }
    // The conversion dialog closes with this one; a conversion started in it by hand asks
    // first, and kept, it keeps this dialog too.
    if (m_convert && m_convert->isVisible() && !m_convert->close())
        return;
    CDlgPopupBase::reject();
}
