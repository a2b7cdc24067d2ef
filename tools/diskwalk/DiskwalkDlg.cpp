/*
 * The main window, whose buttons list, describe, format and export one disk image through the DR_
 * disk library. Searches and the detail run on a short-lived worker inside RunBusy, whose nested
 * event loop keeps the window painting. An export runs on m_exportThread and reports through calls
 * queued to the window. m_searching and m_exportRunning turn away new commands through Refused and
 * ConfirmClose. MediaPart must fill m_table before any command reads its first entry, and tree
 * items carry kind, position, value and raw record bytes in roles that TickedItems and
 * ShowFailures read back.
 */
#include "DiskwalkDlg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "AboutDlg.h"
#include "CivilTime.h"
#include "DiskwalkText.h"
#include "MsgBox.h"
#include "OutputFiles.h"

namespace {

// Lines appended when a command arrives while an export or a search is running.
const char kBusy[] = "EXPORTING,PLS WAITING...\n";
const char kSearching[] = "SEARCHING,PLS WAITING...\n";
// How long work may take before the busy window shows.
constexpr int kBusyDelayMs = 400;

// What the disk library noted (damaged recordings it left out) on this thread since the
// last TakeNotes; every note also goes to the log.
thread_local std::string t_notes;

// Registered with DR_SetNoteCallback, so it runs on whichever thread called into the library, and
// vsnprintf cuts each note at 1023 characters. The thread-local buffer keeps a worker's notes
// apart from other threads until that same worker calls TakeNotes.
void CollectNote(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    t_notes += text;
    WriteLog("%s", text);
}

// Swapping the buffer out empties it, so each note is reported once.
std::string TakeNotes() {
    std::string notes;
    notes.swap(t_notes);
    return notes;
}

// Why the disk library's last call on this thread failed.
std::string LibraryError() {
    char text[512] = {};
    DR_GetLastErrorText(text, sizeof text);
    return text;
}

// One lock guards both test hooks. Commands copy a hook out under it, so a running command keeps
// the hook it started with even if a test replaces it.
std::mutex& HookLock() {
    static std::mutex lock;
    return lock;
}
std::function<void(int)>& FrameHook() {
    static std::function<void(int)> hook;
    return hook;
}
std::function<void()>& SearchHook() {
    static std::function<void()> hook;
    return hook;
}

// Enables a button again when the command that disabled it ends, however it ends.
struct Reenable {
    QPushButton* button;
    ~Reenable() { button->setEnabled(true); }
};

// The first column's text, which toStdString encodes as UTF-8.
std::string Text(const QTreeWidgetItem* item) {
    return item->text(0).toStdString();
}

}  // namespace

// Replaces the hook that the next export picks up, under the same lock that the readers take.
void CDiskwalkDlg::SetFrameHookForTests(std::function<void(int)> hook) {
    std::lock_guard<std::mutex> guard(HookLock());
    FrameHook() = std::move(hook);
}

void CDiskwalkDlg::SetSearchHookForTests(std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(HookLock());
    SearchHook() = std::move(hook);
}

// Every widget is built before SetImage runs at the end, because SetImage writes to the label and
// the tree.
CDiskwalkDlg::CDiskwalkDlg(const std::string& image, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Diskwalk"));
    setWindowIcon(CAboutDlg::ProgramIcon());
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    // 417 x 423 dialog units of the 8-point dialog font.
    resize(626, 688);

    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QMenu* help = menu->addMenu(QStringLiteral("&Help"));
    help->addSeparator();
    help->addAction(QStringLiteral("&About Diskwalk..."), this, &CDiskwalkDlg::OnAbout);
    layout->setMenuBar(menu);

    auto* tools = new QGroupBox(QStringLiteral("TOOLS"), this);
    auto* toolsLayout = new QGridLayout(tools);
    // AddButton names each button after its command number, so the button can be found by that id.
    m_searchByTime = AddButton("SEARCH BY TIME", IDC_SEARCH_BY_TIME);
    m_searchInOrder = AddButton("SEARCH IN ORDER", IDC_SEARCH_IN_ORDER);
    m_export = AddButton("EXPORT", IDC_EXPORT);
    QPushButton* detail = AddButton("DETAIL", IDC_DETAIL);
    QPushButton* format = AddButton("FORMAT", IDC_FORMAT);
    QPushButton* choose = AddButton("IMAGE...", IDC_IMAGE);
    // CANCEL is shown only while an export runs, together with the progress bar.
    m_cancel = AddButton("CANCEL", IDC_CANCEL_EXPORT);
    int column = 0;
    for (QPushButton* b : {m_searchByTime, m_searchInOrder, m_export, detail, format})
        toolsLayout->addWidget(b, 0, column++);
    m_imageLabel = new QLabel(tools);
    m_imageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    toolsLayout->addWidget(choose, 1, 0);
    toolsLayout->addWidget(m_imageLabel, 1, 1, 1, 4);
    m_progress = new QProgressBar(tools);
    // %v and %m are the bar's value and maximum, as in "File 3 of 7".
    m_progress->setFormat(QStringLiteral("File %v of %m"));
    toolsLayout->addWidget(m_progress, 2, 0, 1, 4);
    toolsLayout->addWidget(m_cancel, 2, 4);
    layout->addWidget(tools);

    auto* listGroup = new QGroupBox(QStringLiteral("LIST"), this);
    auto* listLayout = new QVBoxLayout(listGroup);
    m_tree = new QTreeWidget(listGroup);
    m_tree->setObjectName(QString::number(IDC_TREE));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setUniformRowHeights(true);
    // Recording texts are long: the column takes their width and the tree scrolls.
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);
    listLayout->addWidget(m_tree);
    // The list box of the window, kept empty.
    m_list = new QListWidget(listGroup);
    m_list->setObjectName(QString::number(IDC_LIST));
    m_list->hide();
    listLayout->addWidget(m_list);
    // A stretch of 3 against the information box's 2 gives the list most of the spare height.
    layout->addWidget(listGroup, 3);

    auto* infoGroup = new QGroupBox(QStringLiteral("INFORMATION"), this);
    auto* infoLayout = new QVBoxLayout(infoGroup);
    m_info = new QPlainTextEdit(infoGroup);
    m_info->setObjectName(QString::number(IDC_INFORMATION));
    m_info->setReadOnly(true);
    // Long library lines scroll sideways instead of wrapping.
    m_info->setLineWrapMode(QPlainTextEdit::NoWrap);
    infoLayout->addWidget(m_info);
    layout->addWidget(infoGroup, 2);

    connect(m_searchByTime, &QPushButton::clicked, this, &CDiskwalkDlg::OnSearchByTime);
    connect(m_searchInOrder, &QPushButton::clicked, this, &CDiskwalkDlg::OnSearchInOrder);
    connect(m_export, &QPushButton::clicked, this, &CDiskwalkDlg::OnExport);
    connect(detail, &QPushButton::clicked, this, &CDiskwalkDlg::OnDetail);
    connect(format, &QPushButton::clicked, this, &CDiskwalkDlg::OnFormat);
    connect(choose, &QPushButton::clicked, this, &CDiskwalkDlg::OnChooseImage);
    connect(m_cancel, &QPushButton::clicked, this, &CDiskwalkDlg::OnCancelExport);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { OnTreeDoubleClick(item); });

    // The log reports its own failures here, from whichever thread wrote.
    CDiskLog::Instance().SetFailureSink([this](const std::string& text) {
        // Queued to the GUI thread, since the log can fail on the export thread or a search
        // worker. With the dialog as the context, Qt drops the call if the dialog is already gone.
        QMetaObject::invokeMethod(
            this, [this, text] { OnLogFailed(text); }, Qt::QueuedConnection);
    });
    // From here on, library notes from every thread go to CollectNote.
    DR_SetNoteCallback(&CollectNote);
    // The progress bar and CANCEL start hidden.
    ShowExportControls(false);
    SetImage(image);
}

// Cancelling and joining come first, so no export thread is still running when the callbacks that
// point into this dialog are removed.
CDiskwalkDlg::~CDiskwalkDlg() {
    m_exportCancel = true;
    if (m_exportThread.joinable())
        m_exportThread.join();
    DR_SetNoteCallback(nullptr);
    CDiskLog::Instance().SetFailureSink(nullptr);
}

QPushButton* CDiskwalkDlg::AddButton(const char* text, int id) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(QString::number(id));
    // With auto-default off, pressing Enter in the window presses no command button.
    b->setAutoDefault(false);
    return b;
}

void CDiskwalkDlg::AppendInfo(const std::string& text) {
    // The cursor moves to the end first, so text lands after everything else even if the user
    // clicked inside the box.
    QTextCursor cursor = m_info->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_info->setTextCursor(cursor);
    m_info->insertPlainText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    m_info->ensureCursorVisible();
}

void CDiskwalkDlg::OnLogFailed(const std::string& text) {
    AppendInfo(text);
    // Told with a box of its own, once: during an export, when the export has ended, ahead
    // of what the export reports.
    m_logFailure = text +
                   "\nDiskwalk goes on without a log: what it does is shown under "
                   "INFORMATION only.";
    // During an export the box waits for ExportDone, which shows it before the export's own
    // failures.
    if (!m_exportRunning)
        ShowLogFailure();
}

void CDiskwalkDlg::ShowLogFailure() {
    if (m_logFailure.empty())
        return;
    // Copied and cleared before the box opens, because the box runs its own event loop. A failure
    // queued meanwhile is kept for the next call instead of being shown twice or lost.
    const std::string text = m_logFailure;
    m_logFailure.clear();
    CMsgBox::Show(this, text, "Warning", CMsgBox::kOk | CMsgBox::kIconWarning);
}

void CDiskwalkDlg::SetImage(const std::string& image) {
    m_image = image;
    DR_SetDiskImage(image.c_str());
    m_imageLabel->setText(image.empty()
                              ? QStringLiteral("No disk image: IMAGE... opens one")
                              : QStringLiteral("Disk image: ") + QString::fromUtf8(image.c_str()));
    // The old listing belongs to the previous image; dropping the tree and m_root leaves
    // TickedItems nothing from it to export.
    m_tree->clear();
    m_root = nullptr;
}

void CDiskwalkDlg::OnChooseImage() {
    if (Refused())
        return;
    QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open Disk Image"), QString(),
                                     QStringLiteral("Disk images (*.img *.bin);;All files (*)"));
    if (path.isEmpty())
        return;
    // The chosen path is stored as UTF-8 bytes.
    SetImage(path.toStdString());
    AppendInfo("Disk Image: " + m_image + "\n");
}

void CDiskwalkDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

// A search is checked before an export. True means the command is refused, and the reason has
// already been appended.
bool CDiskwalkDlg::Refused() {
    if (m_searching) {
        AppendInfo(kSearching);
        return true;
    }
    if (!m_exportRunning)
        return false;
    AppendInfo(kBusy);
    return true;
}

// Runs work on a worker thread while a nested event loop keeps the window painting; meanwhile
// m_searching refuses new commands and closing. The worker ends the loop only through a queued
// call, which is delivered even if work finishes before exec starts, so the loop cannot miss it.
void CDiskwalkDlg::RunBusy(const std::string& label, const std::function<void()>& work) {
    m_searching = true;
    QEventLoop loop;
    QProgressDialog busy(QString::fromStdString(label), QString(), 0, 0, this);
    busy.setWindowTitle(QStringLiteral("Diskwalk"));
    busy.setWindowModality(Qt::WindowModal);
    // There is no cancel button: the work cannot be stopped once begun.
    busy.setCancelButton(nullptr);
    busy.setMinimumWidth(360);
    // Shown by this timer: the dialog's own delay counts only from a progress value.
    QTimer show;
    show.setSingleShot(true);
    QObject::connect(&show, &QTimer::timeout, &busy, &QWidget::show);
    // Work shorter than 400 ms ends before the box ever shows.
    show.start(kBusyDelayMs);
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(HookLock());
        // The hook is copied under the lock, so the worker can call it without holding the lock.
        hook = SearchHook();
    }
    // The worker takes loop, hook and work by reference. They stay valid because join waits for
    // the worker before this frame ends.
    std::thread worker([&] {
        if (hook)
            hook();
        work();
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    // The timer is stopped after the join, so the box cannot appear once the work is over.
    show.stop();
    busy.hide();
    m_searching = false;
}

bool CDiskwalkDlg::MediaPart() {
    // Zeroed so that no entry from an earlier image survives a failed read.
    std::memset(&m_table, 0, sizeof m_table);
    m_partCount = DR_GetMediaPartInfo(&m_table);
    // Zero parts and a negative result both fail; m_partCount keeps the value.
    if (m_partCount == 0) {
        CMsgBox::Show(this, "No Media Part");
        AppendInfo("No Media Part\n");
        return false;
    }
    if (m_partCount < 0) {
        // Each way an image can be unusable is told as it is, with the place of the damage.
        std::string text = MediaPartMessage(m_partCount, LibraryError());
        CMsgBox::Show(this, text, "Warning", CMsgBox::kOk | CMsgBox::kIconWarning);
        std::string line = text;
        // Turns the box's text into one info line by replacing its first line break with the code.
        // Example: "A\nB" with -2 is logged as "A (ret = -2): B".
        line.replace(line.find('\n'), 1, StrPrintf(" (ret = %d): ", m_partCount));
        AppendInfo(line + "\n");
        return false;
    }
    AppendInfo(StrPrintf("Get Media Part Count = %d\n", m_partCount));
    return true;
}

// Returns empty when the image may be formatted, else the first reason found. The checks run in
// order: the open fails (errno text), it is not a regular file, the 8-byte signature at offset 0
// does not match, or no one or not this process may write it.
std::string CDiskwalkDlg::FormatRefusal() const {
    if (m_image.empty())
        return "no disk image is open";
    // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    int fd = ::open(m_image.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat st {};
    char signature[8] = {};
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // pread must return all 8 bytes, so a file shorter than the signature fails the check.
    bool ours = regular && ::pread(fd, signature, sizeof signature, 0) == 8 &&
                std::memcmp(signature, "KVDISK01", 8) == 0;
    ::close(fd);
    if (!regular)
        return "it is not a regular file";
    if (!ours)
        return "it is not a recorder disk image";
    // Both the mode bits and access() are checked: a file that no one may write, or that this
    // process may not write, is refused.
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) || ::access(m_image.c_str(), W_OK) != 0)
        return "it is read-only";
    return "";
}

// Formatting passes Refused, then FormatRefusal, then MediaPart, and then two questions that both
// default to Cancel.
void CDiskwalkDlg::OnFormat() {
    if (Refused())
        return;
    std::string refusal = FormatRefusal();
    if (!refusal.empty()) {
        std::string text = "Cannot format " + m_image + ": " + refusal;
        CMsgBox::Show(this, text, "Warning", CMsgBox::kOk | CMsgBox::kIconWarning);
        AppendInfo(text + "\n");
        return;
    }
    // MediaPart also fills m_table, whose parts DR_FormatMediaPart formats.
    if (!MediaPart())
        return;
    int first = CMsgBox::Show(this, "Are you sure you want to format it?\n\n" + m_image, "Warning",
                              CMsgBox::kOkCancel, CMsgBox::kIdCancel);
    // The second question is asked only after OK on the first; any other answer counts as Cancel.
    int second =
        first != CMsgBox::kIdOk
            ? CMsgBox::kIdCancel
            : CMsgBox::Show(
                  this, "Formatting erases every recording on\n" + m_image + "\n\nFormat it now?",
                  "Warning", CMsgBox::kOkCancel, CMsgBox::kIdCancel);
    if (second != CMsgBox::kIdOk) {
        AppendInfo("No Format Part\n");
        return;
    }
    AppendInfo("Format Media Part\n");
    int r = DR_FormatMediaPart(&m_table);
    AppendInfo(StrPrintf("Format ret = %d\n", r));
    if (r == 0) {
        // The listed recordings no longer exist after a format, so the tree is dropped.
        m_tree->clear();
        m_root = nullptr;
        CMsgBox::Show(this, "Format Finished");
    } else {
        std::string text = StrPrintf("Format Failed (ret = %d): ", r) + m_image;
        AppendInfo(text + "\n");
        CMsgBox::Show(this, text, "Warning", CMsgBox::kOk | CMsgBox::kIconWarning);
    }
}

// Only a running search refuses this command; it also runs while an export is going.
void CDiskwalkDlg::OnDetail() {
    if (m_searching) {
        AppendInfo(kSearching);
        return;
    }
    if (!MediaPart())
        return;
    std::string path, error;
    if (!CDetailFile::Open(std::time(nullptr), &path, &error)) {
        std::string text = "Disk Detail File cannot be created: " + error;
        CMsgBox::Show(this, text, "Warning", CMsgBox::kOk | CMsgBox::kIconWarning);
        AppendInfo(text + "\n");
        return;
    }
    // The worker reads this copy instead of the member.
    const MediaPartEntry e = m_table.entries[0];
    int r = 0;
    RunBusy("Describing " + m_image + "...", [&] {
        r = DR_GetDiskDetail(m_image.c_str(), e.firstSector, e.sectorCount, e.serial, e.sectorSize,
                             &WriteDiskDetail);
    });
    // The file is closed whatever the library returned, and success needs both the library call
    // and the close to succeed.
    bool closed = CDetailFile::Close(&path, &error);
    if (r == 0 && closed) {
        CMsgBox::Show(this, "Export Disk Detail Finish\n" + path);
        AppendInfo("Export Disk Detail Finish\n");
        AppendInfo("Disk Detail File: " + path + "\n");
        return;
    }
    // A library failure is reported with its code, otherwise the close's error.
    std::string text = r != 0 ? StrPrintf("Export Disk Detail Failed (ret = %d): ", r) + path
                              : "Export Disk Detail Failed: " + path + ": " + error;
    CMsgBox::Show(this, text, "Warning", CMsgBox::kOk | CMsgBox::kIconWarning);
    AppendInfo(text + "\n");
}

// The root can be selected but not ticked; AddGroup hangs days and units under it.
QTreeWidgetItem* CDiskwalkDlg::ResetTree() {
    m_tree->clear();
    m_root = new QTreeWidgetItem(m_tree, QStringList(QStringLiteral("Partition")));
    m_root->setData(0, kKindRole, kRoot);
    m_root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return m_root;
}

// Runs work on a search handle opened on the first part of m_table, with the entry and path copied
// for the worker. The handle is always quit after the work. TakeNotes runs inside the worker
// because notes are thread-local, so on the GUI thread it would find none. Returns false, after
// appending why, when the handle cannot be opened.
bool CDiskwalkDlg::WithSearch(const std::function<void(uint32_t search)>& work) {
    const MediaPartEntry e = m_table.entries[0];
    const std::string image = m_image;
    std::string error, notes;
    bool opened = false;
    RunBusy("Searching " + image + "...", [&] {
        uint32_t search =
            DR_Search_Init(image.c_str(), e.firstSector, e.sectorCount, e.serial, e.sectorSize);
        if (!search) {
            error = LibraryError();
        } else {
            opened = true;
            work(search);
            DR_Search_Quit(search);
        }
        notes = TakeNotes();
    });
    if (!opened)
        AppendInfo("Search Init Failed: " + error + "\n");
    // Damaged entries the search left out.
    AppendInfo(notes);
    return opened;
}

void CDiskwalkDlg::AddGroup(const std::string& text, int position, ItemKind kind, uint32_t value) {
    auto* item = new QTreeWidgetItem(m_root, QStringList(QString::fromStdString(text)));
    // Positions start at 1, and kValueRole keeps the day's or unit's number for later searches.
    item->setData(0, kPositionRole, position);
    item->setData(0, kKindRole, kind);
    item->setData(0, kValueRole, value);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (kind == kDay) {
        // Auto tristate makes a day show the ticks of the recordings under it.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        item->setCheckState(0, Qt::Unchecked);
    }
}

void CDiskwalkDlg::OnSearchByTime() {
    // MediaPart runs only if the command is not refused, and it refreshes m_table for WithSearch.
    if (Refused() || !MediaPart())
        return;
    m_searchByTime->setEnabled(false);
    // The button is enabled again on every return below.
    Reenable again{m_searchByTime};
    int n = 0;
    std::string error;
    std::vector<uint32_t> days;
    // The library list is copied into days and freed inside the worker, so the GUI thread never
    // touches it.
    if (!WithSearch([&](uint32_t search) {
            CCommList<uint32_t> list;
            n = DR_GetDateInfo(search, &list);
            if (n < 0)
                error = LibraryError();
            for (auto* d = list.Head(); d; d = d->next)
                days.push_back(d->value);
            DR_FreeDateInfo(&list);
        }))
        return;
    if (n < 0) {
        AppendInfo(StrPrintf("Get Days Failed (ret = %d): ", n) + error + "\n");
        return;
    }
    // The tree is replaced only after a successful query; a failure leaves the old tree as it was.
    ResetTree();
    AppendInfo(StrPrintf("Get %d Days Record\n", n));
    int position = 0;
    for (uint32_t day : days)
        AddGroup(DayText(day), ++position, kDay, day);
    m_root->setExpanded(true);
}

void CDiskwalkDlg::OnSearchInOrder() {
    if (Refused() || !MediaPart())
        return;
    m_searchInOrder->setEnabled(false);
    Reenable again{m_searchInOrder};
    int n = 0;
    std::string error;
    std::vector<UnitItem_t> units;
    if (!WithSearch([&](uint32_t search) {
            CCommList<UnitItem_t> list;
            n = DR_GetUnitList(search, &list);
            if (n < 0)
                error = LibraryError();
            for (auto* u = list.Head(); u; u = u->next)
                units.push_back(u->value);
            DR_FreeUnitList(&list);
        }))
        return;
    if (n < 0) {
        AppendInfo(StrPrintf("Get Units Failed (ret = %d): ", n) + error + "\n");
        return;
    }
    ResetTree();
    AppendInfo(StrPrintf("Get %d Units Record\n", n));
    int position = 0;
    for (const UnitItem_t& unit : units)
        AddGroup(UnitText(unit), ++position, kUnit, unit.block);
    m_root->setExpanded(true);
}

void CDiskwalkDlg::OnTreeDoubleClick(QTreeWidgetItem* item) {
    // Only leaves are searched, so a group that is already listed ignores double clicks.
    if (Refused() || !item || item->childCount() > 0)
        return;
    // A unit whose text starts with "block" is searched by unit; every other item goes to the day
    // search.
    if (item->data(0, kKindRole).toInt() == kUnit && Text(item).rfind("block", 0) == 0)
        SearchUnit(item);
    else
        SearchDay(item);
}

void CDiskwalkDlg::AddRecords(QTreeWidgetItem* parent, const std::vector<RecordItem_t>& records,
                              const std::vector<int>& infoResults) {
    AppendInfo("Getting Info of Record");
    // A ticked day passes its tick on to the recordings it now shows.
    Qt::CheckState state =
        parent->data(0, kKindRole).toInt() == kDay && parent->checkState(0) == Qt::Checked
            ? Qt::Checked
            : Qt::Unchecked;
    // A day in any state but fully ticked, such as a partial tick left by children that were just
    // deleted, is unticked so it agrees with its new unticked children.
    if (parent->data(0, kKindRole).toInt() == kDay && parent->checkState(0) != Qt::Checked)
        parent->setCheckState(0, Qt::Unchecked);
    std::string failures;
    // records and infoResults run in parallel, with one result per record, as ListRecords builds
    // them.
    for (size_t i = 0; i < records.size(); ++i) {
        const RecordItem_t& record = records[i];
        const int position = static_cast<int>(i) + 1;
        if (infoResults[i] < 0)
            failures += StrPrintf("Record %d: its information cannot be read (ret = %d)\n",
                                  position, infoResults[i]);
        auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(RecordText(record))));
        item->setData(0, kPositionRole, position);
        item->setData(0, kKindRole, kRecord);
        // TickedItems copies these raw record bytes back for the export, and ShowFailures matches
        // on them.
        item->setData(0, kRecordRole,
                      QByteArray(reinterpret_cast<const char*>(&record), sizeof record));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, state);
        parent->addChild(item);
        // One dot per record shows progress.
        AppendInfo(".");
    }
    AppendInfo("\n" + failures);
}

void CDiskwalkDlg::ListRecords(
    QTreeWidgetItem* item,
    const std::function<int(uint32_t search, CCommList<RecordItem_t>* records)>& query) {
    // Old children are deleted first, so a repeated search replaces the listing.
    qDeleteAll(item->takeChildren());
    const MediaPartEntry e = m_table.entries[0];
    const std::string image = m_image;
    int n = 0;
    std::string error;
    std::vector<RecordItem_t> records;
    std::vector<int> infoResults;
    if (!WithSearch([&](uint32_t search) {
            CCommList<RecordItem_t> list;
            n = query(search, &list);
            if (n < 0)
                error = LibraryError();
            for (auto* node = list.Head(); node; node = node->next) {
                records.push_back(node->value);
                // Each record gets its own read handle, opened and closed around DR_GetInfo. Only
                // the result is kept, and PLATTERIO_E_OPEN marks a handle that could not be
                // opened.
                uint32_t read = DR_Read_Init(image.c_str(), e.firstSector, e.sectorCount, e.serial,
                                             e.sectorSize);
                DiskRecordInfo info{};
                infoResults.push_back(read ? DR_GetInfo(read, &info, &node->value)
                                           : PLATTERIO_E_OPEN);
                if (read)
                    DR_Read_Quit(read);
            }
            DR_FreeSearch(&list);
        }))
        return;
    if (n < 0) {
        AppendInfo(StrPrintf("Search Failed (ret = %d): ", n) + error + "\n");
        return;
    }
    AppendInfo(StrPrintf("Get %d Records\n", n));
    AddRecords(item, records, infoResults);
}

void CDiskwalkDlg::SearchDay(QTreeWidgetItem* item) {
    std::string text = Text(item);
    AppendInfo(StrPrintf("Start to Search: %s\n", text.c_str()));
    int year = 0, month = 0, day = 0;
    // A text that does not parse as a day searches nothing.
    if (!ParseDayText(text, &year, &month, &day))
        return;
    uint32_t from = static_cast<uint32_t>(SecondsOfDate(year, month, day));
    ListRecords(item, [from](uint32_t search, CCommList<RecordItem_t>* records) {
        // The range runs from midnight to the day's last second: from 86400 it covers 86400 to
        // 172799.
        DiskSearchCondition condition{0, 0, from, from + 86399u, 255};
        return DR_Search(search, &condition, records);
    });
}

void CDiskwalkDlg::SearchUnit(QTreeWidgetItem* item) {
    AppendInfo(StrPrintf("Start to Search: %s\n", Text(item).c_str()));
    // The unit number comes from the item itself: "block%04d" cannot read back 10000 and up.
    uint32_t unit = item->data(0, kValueRole).toUInt();
    ListRecords(item, [unit](uint32_t search, CCommList<RecordItem_t>* records) {
        return DR_SearchUnit(search, unit, records);
    });
}

// Walks the two levels under the root. A ticked day that was never listed becomes one whole-day
// item. From a listed group, only ticked children whose stored bytes are exactly one RecordItem_t
// are taken. Unlisted units give nothing, and a ticked listed day gives only its children.
std::vector<ExportItem> CDiskwalkDlg::TickedItems() const {
    std::vector<ExportItem> items;
    if (!m_root)
        return items;
    for (int i = 0; i < m_root->childCount(); ++i) {
        QTreeWidgetItem* group = m_root->child(i);
        if (group->data(0, kKindRole).toInt() == kDay && group->childCount() == 0) {
            // A ticked day that was never listed: all its recordings.
            if (group->checkState(0) == Qt::Checked) {
                ExportItem day;
                day.kind = ExportItem::Kind::Day;
                day.position = group->data(0, kPositionRole).toInt();
                day.text = Text(group);
                day.dayStart = group->data(0, kValueRole).toUInt();
                items.push_back(day);
            }
            continue;
        }
        for (int j = 0; j < group->childCount(); ++j) {
            QTreeWidgetItem* child = group->child(j);
            QByteArray bytes = child->data(0, kRecordRole).toByteArray();
            if (child->checkState(0) != Qt::Checked || bytes.size() != sizeof(RecordItem_t))
                continue;
            ExportItem item;
            item.position = child->data(0, kPositionRole).toInt();
            item.text = Text(child);
            std::memcpy(&item.record, bytes.constData(), sizeof item.record);
            items.push_back(item);
        }
    }
    return items;
}

void CDiskwalkDlg::ShowExportControls(bool exporting) {
    m_progress->setVisible(exporting);
    m_cancel->setVisible(exporting);
    m_cancel->setEnabled(exporting);
    if (exporting) {
        // The bar shows 0 of 1 until the first progress report sets the real total.
        m_progress->setRange(0, 1);
        m_progress->setValue(0);
    }
}

// Starts the export on its own thread. The window stays usable, while Refused turns away other
// commands until ExportDone.
void CDiskwalkDlg::OnExport() {
    if (Refused())
        return;
    std::vector<ExportItem> items = TickedItems();
    if (items.empty()) {
        AppendInfo("Nothing is ticked: tick days or recordings to export them\n");
        return;
    }
    // The part of the last listing: the tree's recordings belong to it.
    MediaPartEntry part = m_table.entries[0];
    // Reset before the thread starts. The routine gets the flag's address, and OnCancelExport,
    // ConfirmClose and the destructor set the flag.
    m_exportCancel = false;
    m_exportRunning = true;
    ShowExportControls(true);
    CExportRoutine::Sink sink;
    // Queued to the GUI thread, because the routine calls its sink on the export thread.
    sink.line = [this](const std::string& text) {
        QMetaObject::invokeMethod(
            this, [this, text] { AppendInfo(text); }, Qt::QueuedConnection);
    };
    sink.progress = [this](int done, int total) {
        QMetaObject::invokeMethod(
            this,
            [this, done, total] {
                m_progress->setRange(0, total);
                m_progress->setValue(done);
            },
            Qt::QueuedConnection);
    };
    {
        std::lock_guard<std::mutex> guard(HookLock());
        // The frame hook is not queued, so it runs on the export thread.
        sink.frameWritten = FrameHook();
    }
    std::string image = m_image;
    // Image, part, sink and items are captured by copy, so the thread does not read the window's
    // own fields for them.
    m_exportThread = std::thread([this, image, part, sink, items] {
        CExportRoutine routine(image, part, sink, &m_exportCancel);
        routine.Run(items);
        // The results come back as a queued call, and ExportDone then joins the thread.
        QMetaObject::invokeMethod(
            this, [this, results = routine.Results()] { ExportDone(results); },
            Qt::QueuedConnection);
    });
}

void CDiskwalkDlg::ExportDone(const std::vector<ExportFileResult>& results) {
    // The join comes first, so m_exportRunning turns false only after the thread is gone. Then the
    // log failure box shows before the export's failures, and the signal comes last.
    if (m_exportThread.joinable())
        m_exportThread.join();
    m_exportRunning = false;
    ShowExportControls(false);
    ShowLogFailure();
    ShowFailures(results);
    emit exportFinished();
}

// Results that are ok or cancelled are skipped. Each failure is listed by the first 17 characters
// of its text and its error. Every tree recording whose stored bytes equal its record turns red,
// with the error as its tooltip.
void CDiskwalkDlg::ShowFailures(const std::vector<ExportFileResult>& results) {
    std::string text;
    int failed = 0;
    for (const ExportFileResult& r : results) {
        if (r.ok || r.cancelled)
            continue;
        ++failed;
        text += r.text.substr(0, 17) + ": " + r.error + "\n";
        QByteArray key(reinterpret_cast<const char*>(&r.record), sizeof r.record);
        for (int i = 0; m_root && i < m_root->childCount(); ++i) {
            QTreeWidgetItem* group = m_root->child(i);
            for (int j = 0; j < group->childCount(); ++j) {
                QTreeWidgetItem* child = group->child(j);
                if (child->data(0, kRecordRole).toByteArray() != key)
                    continue;
                child->setForeground(0, QColor(0xC0, 0x00, 0x00));
                child->setToolTip(
                    0, QStringLiteral("Export failed: ") + QString::fromStdString(r.error));
            }
        }
    }
    if (failed == 0)
        return;
    // All failures go into one box.
    CMsgBox::Show(this,
                  StrPrintf("%d of %d files failed to export; no file was kept for them:\n\n",
                            failed, static_cast<int>(results.size())) +
                      text,
                  "Export Failed", CMsgBox::kOk | CMsgBox::kIconWarning);
}

void CDiskwalkDlg::OnCancelExport() {
    if (!m_exportRunning)
        return;
    // The button is disabled so the cancel is asked for only once; ExportDone still runs when the
    // thread ends.
    m_exportCancel = true;
    m_cancel->setEnabled(false);
    AppendInfo("Cancelling the export...\n");
}

bool CDiskwalkDlg::ConfirmClose() {
    if (m_searching)
        return false;  // the search ends by itself; the window closes after it
    if (!m_exportRunning)
        return true;
    int answer = CMsgBox::Show(this,
                               "An export is running. Cancel it and close Diskwalk?\n"
                               "The file being written ends where the export stops.",
                               "Warning", CMsgBox::kYesNo, CMsgBox::kIdNo);
    if (answer != CMsgBox::kIdYes)
        return false;
    m_exportCancel = true;
    // The window waits here until the export thread has stopped.
    if (m_exportThread.joinable())
        m_exportThread.join();
    m_exportRunning = false;
    return true;
}

// Ignoring the event keeps the window open while a search runs or the user declines to close.
void CDiskwalkDlg::closeEvent(QCloseEvent* event) {
    if (!ConfirmClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CDiskwalkDlg::reject() {
    // Escape and the close button end the window alike.
    if (ConfirmClose())
        QDialog::reject();
}
