/*
 * Implements the paged thumbnail view: a grid of preview cells, a navigation strip, and the run
 * that makes missing pictures on worker threads and returns results as private messages. The
 * shared counter m_run identifies a run. StopWorker increments it, so results carrying an older
 * value are dropped and their files removed from the cache. PreparePage fills the cells from the
 * paths the groups already hold and queues the rest as a pending batch. Either ThumbnailWorker
 * runs that batch on the caller's thread or MakeThumbnails hands it to a new CThumbnailWorker.
 * m_outstanding counts groups not yet answered; Settle lowers it, and RunFinished fires when it
 * reaches zero.
 */
#include "DlgPreview.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "ColorRef.h"
#include "CxTressloButton.h"
#include "Event.h"
#include "Language.h"
#include "PasswordPrompt.h"
#include "PathManager.h"
#include "Setting.h"
#include "TextConvert.h"
#include "ThumbnailCache.h"
#include "WndPreview.h"

namespace {

constexpr COLORREF kButtonText = 0xFF0000;
// The file panel's label colour.
constexpr COLORREF kHiddenColour = 0xFF6900;
// "%d hidden by the filter".
constexpr int kTextHidden = 93402;

// Looked up on every call; used for each cell that has no picture.
QString EmptyPicture() {
    return CPathManager::Instance().FindPicture(QStringLiteral("video_bk_small.bmp"));
}

// previewPath is a fixed char array, so strnlen keeps the read inside it even without a
// terminator. A path whose first byte is zero gives an empty string, which callers treat as no
// picture.
QString PathOf(const FileGroupCopy& copy) {
    return QString::fromUtf8(copy.previewPath,
                             int(strnlen(copy.previewPath, sizeof copy.previewPath)));
}

// The saved passwords, copied on the UI thread for a worker.
void AddSavedPasswords(std::vector<PasswordEntry>* passwords) {
    // A null array adds nothing, whatever count the setting reports.
    const CSetting* setting = CSetting::Instance();
    const PasswordEntry* saved = setting->GetSavedPasswords();
    for (int i = 0; saved && i < setting->GetSavedPasswordCount(); ++i)
        passwords->push_back(saved[i]);
}

}  // namespace

// Creates all kCells (16) cells, but PreparePage and ResetThumbnails only ever touch the first
// kPerPage (8). Each cell is given its slot and this page's receiver id; OnMessage relies on these
// when WM_PREVIEW_SELECT reports a slot in LParam.
CDlgPreview::CDlgPreview(QWidget* parent)
    : QWidget(parent),
      m_cache(std::make_shared<CThumbnailCache>()),
      m_run(std::make_shared<std::atomic<uint64_t>>(0)),
      m_messages(this, [this](CMessageEvent& m) { OnMessage(m); }) {
    CLanguage* language = CLanguage::Instance();
    for (int i = 0; i < kCells; ++i) {
        auto* cell = new CWndPreview(this);
        cell->setObjectName(QStringLiteral("cell%1").arg(kFirstCellId + i));
        cell->SetSlot(i);
        cell->SetNotify(m_messages.Id());
        cell->SetImageFile(EmptyPicture());
        m_cells.push_back(cell);
        m_arrange.AddWindow(cell, true);
    }
    // m_selected starts at 0, so slot 0 is marked selected before any group is shown.
    m_cells[size_t(m_selected)]->SetSelected(true);

    struct ButtonSpec {
        int id;
        const char* caption;
        int language;
        int tip;
    };
    // This order sets m_buttons' order, which the x array in resizeEvent mirrors. Only the go
    // button takes its caption from the language table.
    const ButtonSpec specs[] = {{kPrevious, "<", 0, 11172},
                                {kNext, ">", 0, 11173},
                                {kLast, ">|", 0, 11171},
                                {kGo, nullptr, 11177, 11174},
                                {kFirst, "|<", 0, 11170}};
    const QString normal =
        CPathManager::Instance().FindPicture(QStringLiteral("panel_file/btn_normal.jpg"));
    const QString active =
        CPathManager::Instance().FindPicture(QStringLiteral("panel_file/btn_sel_small.jpg"));
    for (const ButtonSpec& spec : specs) {
        auto* button = new CCxTressloButton(this, spec.id);
        button->setObjectName(QStringLiteral("button%1").arg(spec.id));
        button->SetImages(normal, active);
        button->SetTextColors(kButtonText, kButtonText);
        button->SetText(spec.caption ? QString::fromLatin1(spec.caption)
                                     : language->GetString(spec.language));
        button->setToolTip(language->GetString(spec.tip));
        button->resize(26, 22);
        const int id = spec.id;
        // The id is captured by value, so each button issues its own command.
        connect(button, &QAbstractButton::clicked, this, [this, id] { Command(id); });
        m_buttons.push_back(button);
    }
    m_pageField = new QLineEdit(this);
    m_pageField->setObjectName(QStringLiteral("page1173"));
    m_pageField->setAlignment(Qt::AlignCenter);
    m_pageField->resize(26, 22);
    // Enter in the page field acts like the go button.
    connect(m_pageField, &QLineEdit::returnPressed, this, [this] { Command(kGo); });
    auto label = [this](const QString& text, const char* name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->resize(50, 18);
        return l;
    };
    m_recordsLabel = label(language->GetString(11175), "static1178");
    m_recordsCount = label(QStringLiteral("0"), "static1179");
    m_pagesLabel = label(language->GetString(11176), "static1174");
    m_pagesCount = label(QStringLiteral("1"), "static1175");
    m_progress = label(QString(), "progress");
    // Widened from the 50-pixel default so the "made / to make" text fits.
    m_progress->resize(120, 18);
    m_hidden = label(QString(), "hidden");
    QPalette hint = m_hidden->palette();
    hint.setColor(QPalette::WindowText, ColorRefToQColor(kHiddenColour));
    m_hidden->setPalette(hint);
    // Stays hidden until SetHiddenCount receives a positive count.
    m_hidden->hide();
    SetPageFieldText(QString::number(m_page));
}

// StopWorker invalidates the run and signals every worker. ReapWorkers(true) then calls
// Stop(kInfinite) on each remaining worker, ended or not, before the members they post to are
// destroyed.
CDlgPreview::~CDlgPreview() {
    StopWorker();
    ReapWorkers(true);
}

// Zero-fills first and copies at most size − 1 bytes, so the block always ends in a zero; a null
// block leaves it all zeros.
void CDlgPreview::SetPluginName(const char* block) {
    std::memset(m_pluginName, 0, sizeof m_pluginName);
    if (block)
        std::strncpy(m_pluginName, block, sizeof m_pluginName - 1);
}

// Index −1 marks a cell without a picture; a double click on it plays nothing.
void CDlgPreview::ResetThumbnails() {
    for (int i = 0; i < kPerPage; ++i) {
        CWndPreview* cell = m_cells[size_t(i)];
        cell->SetImageFile(EmptyPicture());
        cell->ShowNoPicture(false);
        cell->SetIndex(-1);
        cell->SetRecord(nullptr);
    }
}

void CDlgPreview::SetFileGroups(const FileGroupList& list) {
    // StopWorker runs before the cache is cleared, so the run counter has already moved on; any
    // late result of the old run fails the run check in OnResult.
    StopWorker();
    // The pictures belong to the groups before; the new ones start without.
    m_cache->Clear();
    m_groups = list;
    // Paths carried in by the incoming list are wiped, so every group of the new search is
    // pictured afresh.
    for (FileGroupCopy& copy : m_groups)
        std::memset(copy.previewPath, 0, sizeof copy.previewPath);
    const int n = int(m_groups.size());
    // Eight groups per page, with at least one page: 0 groups give 1 page, 8 give 1, 9 give 2, 17
    // give 3.
    m_pageCount = std::max(1, (n + 7) / 8);
    m_page = 1;
    m_recordsCount->setText(QString::asprintf("%d", n));
    m_pagesCount->setText(QString::asprintf("%d", m_pageCount));
    SetPageFieldText(QString::number(m_page));
    // This only queues the batch; nothing is made until ThumbnailWorker or MakeThumbnails takes
    // it.
    PreparePage();
}

void CDlgPreview::SetHiddenCount(int hidden) {
    // The language string is used as a printf format with the count as its only argument.
    m_hidden->setText(
        hidden > 0 ? QString::asprintf(
                         CLanguage::Instance()->GetString(kTextHidden).toUtf8().constData(), hidden)
                   : QString());
    m_hidden->setVisible(hidden > 0);
    PlaceHiddenCount();
}

void CDlgPreview::PlaceHiddenCount() {
    // Ends a little left of the count's label, as wide as its text.
    const int width = m_hidden->sizeHint().width();
    // Reads the records label's current position, so resizeEvent calls this only after placing
    // that label.
    m_hidden->setGeometry(m_recordsLabel->x() - 12 - width, m_recordsLabel->y(), width, 18);
}

// The batch records the run value at this moment. The shared_ptr copies of the cache and the run
// counter keep both alive for the worker, independently of this widget.
ThumbnailBatch CDlgPreview::NewBatch() const {
    ThumbnailBatch batch;
    batch.run = m_run->load();
    batch.receiver = m_messages.Id();
    std::memcpy(batch.pluginName, m_pluginName, sizeof batch.pluginName);
    batch.cache = m_cache;
    batch.currentRun = m_run;
    return batch;
}

// With 13 groups on page 2, first = 8 and last = min(15, 12) = 12. Slots 0 to 4 are filled, and
// only groups with no stored path become jobs.
void CDlgPreview::PreparePage() {
    StopWorker();
    ResetThumbnails();
    m_made = 0;
    m_toMake = 0;
    const int n = int(m_groups.size());
    ThumbnailBatch batch = NewBatch();
    if (n > 0 && m_page >= 1) {
        const int first = (m_page - 1) * kPerPage;
        const int last = std::min(first + kPerPage - 1, n - 1);
        for (int j = first; j <= last; ++j) {
            FillCell(j - first, j);
            // A group with a stored path already shows its picture through FillCell and needs no
            // job.
            if (m_groups[size_t(j)].previewPath[0] != '\0')
                continue;
            ThumbnailJob job;
            job.index = j;
            job.group = m_groups[size_t(j)];
            AddSavedPasswords(&job.passwords);
            batch.jobs.push_back(std::move(job));
        }
    }
    m_toMake = int(batch.jobs.size());
    // Every job is one outstanding group until a result, a done message or a failed start settles
    // it.
    m_outstanding = m_toMake;
    {
        // Stored under the lock because ThumbnailWorker takes the batch on another thread.
        std::lock_guard<std::mutex> lock(m_pendingLock);
        m_pending = std::move(batch);
    }
    UpdateProgress();
    // A page whose pictures all exist finishes at once and posts the update without starting any
    // worker.
    if (m_outstanding == 0)
        RunFinished();
}

// Leaves m_pending empty, so the batch goes to just one caller: whichever of ThumbnailWorker or
// MakeThumbnails asks first.
ThumbnailBatch CDlgPreview::TakePending() {
    std::lock_guard<std::mutex> lock(m_pendingLock);
    ThumbnailBatch batch = std::move(m_pending);
    m_pending = ThumbnailBatch();
    return batch;
}

// With a null stop, a local CEvent that nothing here sets is passed instead; the batch still ends
// early once its run goes stale.
void CDlgPreview::ThumbnailWorker(CEvent* stop) {
    const ThumbnailBatch batch = TakePending();
    if (batch.jobs.empty())
        return;
    CEvent never;
    MakeThumbnailBatch(batch, stop ? *stop : never);
}

void CDlgPreview::MakeThumbnails() {
    ThumbnailBatch batch = TakePending();
    if (!batch.jobs.empty())
        StartWorker(std::move(batch));
}

// Incrementing m_run first makes every in-flight result and done message stale. The pending batch,
// the password queue and the typed passwords are then dropped. ReapWorkers(false) removes only
// workers that have already ended, so this call does not wait.
void CDlgPreview::StopWorker() {
    m_run->fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        m_pending = ThumbnailBatch();
    }
    for (auto& worker : m_workers)
        worker->m_hStopEvent.Set();
    m_outstanding = 0;
    m_passwordQueue.clear();
    ForgetTypedPasswords();
    ReapWorkers(false);
}

// Removes a worker when waiting for all, when it has ended, or when its number matches. Number 0
// matches none, because workers are numbered from 1.
void CDlgPreview::ReapWorkers(bool wait, int number) {
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (wait || (*it)->HasEnded() || (number != 0 && (*it)->Number() == number)) {
            (*it)->Stop(kInfinite);
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

void CDlgPreview::StartWorker(ThumbnailBatch batch) {
    const int count = int(batch.jobs.size());
    // Workers are numbered 1, 2, … in start order. The counter advances only on a successful
    // Start, and a failed start settles the groups it held, so the run can still finish.
    batch.worker = m_workersStarted + 1;
    auto worker = std::make_unique<CThumbnailWorker>(std::move(batch));
    if (worker->Start(nullptr, nullptr)) {
        ++m_workersStarted;
        m_workers.push_back(std::move(worker));
    } else {
        Settle(count);
    }
}

// On page 3, first = 16, so index 19 is slot 3 and index 24 gives −1.
int CDlgPreview::SlotOfIndex(int index) const {
    const int first = (m_page - 1) * kPerPage;
    return index >= first && index < first + kPerPage ? index - first : -1;
}

// The index is set only when a stored path exists and the image loads; otherwise the cell keeps −1
// from ResetThumbnails.
void CDlgPreview::FillCell(int slot, int index) {
    CWndPreview* cell = m_cells[size_t(slot)];
    const FileGroupCopy& copy = m_groups[size_t(index)];
    cell->SetRecord(&copy.group);
    const QString path = PathOf(copy);
    if (!path.isEmpty() && cell->SetImageFile(path))
        cell->SetIndex(index);
}

QString CDlgPreview::GetPreviewPath(int index) const {
    if (index < 0 || index >= int(m_groups.size()))
        return QString();
    return PathOf(m_groups[size_t(index)]);
}

// WParam carries the group index; a message ReadThumbnailResult cannot unpack is ignored without
// settling anything.
void CDlgPreview::OnResult(const CMessageEvent& message) {
    uint64_t run = 0;
    int status = 0;
    QString path;
    int durationMs = -1;
    if (!ReadThumbnailResult(message, &run, &status, &path, &durationMs))
        return;
    const int index = int(message.WParam());
    if (run != m_run->load() || index < 0 || index >= int(m_groups.size())) {
        // A late result of a cancelled run: its picture is not wanted.
        if (!path.isEmpty())
            m_cache->Remove(path);
        return;
    }
    // Not settled here: the group stays outstanding until its retry answers or its prompt is
    // cancelled.
    if (status == kThumbnailNeedsPassword) {
        KeepTypedPassword(index, false);
        m_passwordQueue.push_back(index);
        AskNextPassword();
        return;
    }
    // Any other status resolves a typed password for this index; it counts as opened only when the
    // status is made or no picture.
    KeepTypedPassword(index, status == kThumbnailMade || status == kThumbnailNoPicture);
    const int slot = SlotOfIndex(index);
    // The cell's length is what the engine plays of the opened group.
    if (durationMs >= 0) {
        // The length is stored in the page's copy even when the group is off the current page.
        m_groups[size_t(index)].group.durationMs = durationMs;
        if (slot >= 0)
            m_cells[size_t(slot)]->SetRecord(&m_groups[size_t(index)].group);
    }
    bool stored = false;
    // Only a made picture of a group on the current page whose file exists is recorded; a result
    // for another page is settled without a picture.
    if (status == kThumbnailMade && !path.isEmpty() && slot >= 0 && QFileInfo::exists(path)) {
        FileGroupCopy& copy = m_groups[size_t(index)];
        // A zero result from WideToAnsi means the path did not fit the char array. The group is
        // then left without a path, and the file is removed below.
        stored = WideToAnsi(path, copy.previewPath, int(sizeof copy.previewPath)) > 0;
        if (stored) {
            FillCell(slot, index);
            ++m_made;
        } else {
            std::memset(copy.previewPath, 0, sizeof copy.previewPath);
        }
    }
    // Any file not kept with a group is removed from the cache.
    if (!stored && !path.isEmpty())
        m_cache->Remove(path);
    if ((status == kThumbnailFailed || status == kThumbnailNoPicture) && slot >= 0)
        m_cells[size_t(slot)]->ShowNoPicture(true);
    // Each result answers exactly one group.
    Settle(1);
}

// The undone count is settled only for the current run; the worker is reaped either way.
void CDlgPreview::OnDone(const CMessageEvent& message) {
    uint64_t run = 0;
    int undone = 0;
    int worker = 0;
    if (!ReadThumbnailDone(message, &run, &undone, &worker))
        return;
    if (run == m_run->load())
        Settle(undone);
    // That thread has nothing left to do but end.
    ReapWorkers(false, worker);
}

// Ignores non-positive counts and does nothing once the run has settled, so a late done message
// cannot trigger RunFinished twice. The count never drops below 0.
void CDlgPreview::Settle(int groups) {
    if (groups <= 0 || m_outstanding <= 0)
        return;
    m_outstanding = std::max(0, m_outstanding - groups);
    UpdateProgress();
    if (m_outstanding == 0)
        RunFinished();
}

// m_prompting makes a call during an open prompt return at once; the loop already running picks up
// indices queued meanwhile.
void CDlgPreview::AskNextPassword() {
    if (m_prompting)
        return;
    while (!m_passwordQueue.empty()) {
        const int index = m_passwordQueue.front();
        m_passwordQueue.pop_front();
        const uint64_t run = m_run->load();
        PasswordAnswer answer;
        answer.remember = CSetting::Instance()->IsSavePassword();
        PasswordEntry typed{};
        bool usable = false;
        // The prompt runs its own event loop: results of other groups queue up meanwhile.
        m_prompting = true;
        // Asks again until a typed text makes a usable entry or the prompt is cancelled; each text
        // is wiped right after conversion.
        while (AskRecordingPassword(&answer)) {
            usable = MakePasswordEntry(answer.text, &typed);
            WipePassword(&answer.text);
            if (usable)
                break;
        }
        WipePassword(&answer.text);
        m_prompting = false;
        // A page change during the prompt increments m_run and StopWorker clears the queue, so the
        // loop stops rather than retrying a stale group.
        if (run != m_run->load() || index >= int(m_groups.size())) {
            WipePassword(&typed);
            return;  // the page changed while the prompt was open
        }
        if (!usable) {
            // Cancelled: the cell stays without a picture.
            Settle(1);
            continue;
        }
        // The prompt's remember choice becomes the global setting and is kept with the entry for
        // KeepTypedPassword.
        const int remember = answer.remember ? 1 : 0;
        CSetting::Instance()->SetSavePassword(remember);
        m_typed.push_back(TypedPassword{index, typed, remember});
        ThumbnailBatch batch = NewBatch();
        ThumbnailJob job;
        job.index = index;
        job.group = m_groups[size_t(index)];
        // The typed entry goes first in the job's list, ahead of the saved ones. The local copy is
        // wiped once the job holds its own.
        job.passwords.push_back(typed);
        AddSavedPasswords(&job.passwords);
        WipePassword(&typed);
        batch.jobs.push_back(std::move(job));
        // Each retry runs as a one-job worker of the current run; its result settles the group
        // still outstanding.
        StartWorker(std::move(batch));
    }
}

// Acts only on the first typed entry for the index; with none, nothing happens.
void CDlgPreview::KeepTypedPassword(int index, bool opened) {
    for (auto it = m_typed.begin(); it != m_typed.end(); ++it) {
        if (it->index != index)
            continue;
        // As the player keeps a typed password: only one the engine took, when asked to.
        CSetting* setting = CSetting::Instance();
        if (opened && it->remember)
            setting->AddPassword(it->entry, it->remember);
        if (setting->IsSavePassword() == 0)
            setting->AddPassword(PasswordEntry{}, 0);
        WipePassword(&it->entry);
        m_typed.erase(it);
        return;
    }
}

void CDlgPreview::ForgetTypedPasswords() {
    for (TypedPassword& typed : m_typed)
        WipePassword(&typed.entry);
    m_typed.clear();
}

// Posts WM_PREVIEW_UPDATE twice. The file panel forwards it to the main dialog; this page's own
// copy reaps ended workers once control returns to the event loop.
void CDlgPreview::RunFinished() {
    m_outstanding = 0;
    UpdateProgress();
    PostMessageTo(kReceiverFilePanel, WM_PREVIEW_UPDATE);
    PostMessageTo(m_messages.Id(), WM_PREVIEW_UPDATE);
}

// Failures do not count as made, so a finished run can read "3 / 5".
QString CDlgPreview::ProgressText() const {
    if (m_toMake == 0)
        return QString();
    return QStringLiteral("%1 / %2").arg(m_made).arg(m_toMake);
}

void CDlgPreview::UpdateProgress() {
    m_progress->setText(ProgressText());
}

// Out-of-range or unchanged slots are ignored, so exactly one cell stays selected.
void CDlgPreview::Select(int slot) {
    if (slot < 0 || slot >= kCells || slot == m_selected)
        return;
    m_cells[size_t(m_selected)]->SetSelected(false);
    m_cells[size_t(slot)]->SetSelected(true);
    m_selected = slot;
}

void CDlgPreview::OnMessage(CMessageEvent& message) {
    switch (message.Message()) {
        case WM_THUMBNAIL_RESULT:
            OnResult(message);
            break;
        case WM_THUMBNAIL_DONE:
            OnDone(message);
            break;
        case WM_PREVIEW_UPDATE:
            ReapWorkers(false);
            break;
        // A slot outside 0..15 is ignored; index is −1 for a cell without a picture.
        case WM_PREVIEW_SELECT: {
            const int slot = int(message.LParam());
            if (slot < 0 || slot >= kCells)
                break;
            const int index = m_cells[size_t(slot)]->GetIndex();
            switch (int(message.WParam())) {
                case CWndPreview::kClick:
                    Select(slot);
                    break;
                case CWndPreview::kDoubleClick:
                    Select(slot);
                    // Only a cell with a picture switches to the video panel and asks for its
                    // group to be played.
                    if (index >= 0) {
                        PostMessageTo(kReceiverMainDialog, WM_SWITCH_PANEL, kSwitchToVideo, 0);
                        PostMessageTo(kReceiverMainDialog, WM_PREVIEW_NOTIFY, kPlayEntry, index);
                    }
                    break;
                case CWndPreview::kRightClick:
                    // The index is sent as it is, −1 included.
                    PostMessageTo(kReceiverMainDialog, WM_SHOW_MENU, uintptr_t(intptr_t(index)), 0);
                    break;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
}

void CDlgPreview::SetPageFieldText(const QString& text) {
    m_pageField->setText(text);
}

QString CDlgPreview::GetPageFieldText() const {
    return m_pageField->text();
}

// With 5 pages on page 2: previous gives 1, next 3, and go with "12" is clamped to 5; non-numeric
// text restores "2". The field is rewritten with the result, and the page reloads only if it
// changed.
void CDlgPreview::Command(int id) {
    int page = m_page;
    switch (id) {
        case kPrevious:
            page = std::max(1, m_page - 1);
            break;
        case kNext:
            page = std::min(m_pageCount, m_page + 1);
            break;
        case kFirst:
            page = 1;
            break;
        case kLast:
            page = m_pageCount;
            break;
        case kGo: {
            bool ok = false;
            const qlonglong typed = GetPageFieldText().trimmed().toLongLong(&ok);
            if (!ok) {
                // Not a number: the page stays.
                SetPageFieldText(QString::number(m_page));
                return;
            }
            page = int(std::clamp<qlonglong>(typed, 1, m_pageCount));
            break;
        }
        default:
            return;
    }
    SetPageFieldText(QString::number(page));
    if (page != m_page)
        ShowPage(page);
}

// Otherwise cancels the run, fills the page and starts a worker of the page's own for its missing
// pictures.
void CDlgPreview::ShowPage(int page) {
    if (page < 1 || page > m_pageCount)
        return;
    m_page = page;
    PreparePage();
    MakeThumbnails();
}

// Index 17 lies on page 17 / 8 + 1 = 3. When that is already the current page, nothing happens and
// no run is cancelled.
void CDlgPreview::ShowPreviewID(int index) {
    if (index < 0)
        return;
    const int page = index / kPerPage + 1;
    if (page != m_page) {
        SetPageFieldText(QString::number(page));
        ShowPage(page);
    }
}

// The cells share the area above a 40-pixel strip, with 20-pixel side margins. From left to right
// the strip reads first, previous, next, go, the page field and last, all placed from the right
// edge.
void CDlgPreview::resizeEvent(QResizeEvent*) {
    const QRect client = rect();
    if (m_cells.empty() || client.isEmpty())
        return;
    const int L = client.left();
    const int T = client.top();
    const int R = client.left() + client.width();
    const int B = client.top() + client.height();
    m_arrange.Arrange(ArrangeRect{L + 20, T, R - 20, B - 40}, 40, CArrangeWindow::kShow, true, true,
                      4, 2);
    m_strip = QRect(L, B - 40, R - L, 40);
    const int x[] = {R - 168, R - 140, R - 112, R - 56, R - 196};  // as m_buttons
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->move(x[i], B - 36);
    m_pageField->move(R - 84, B - 36);
    m_pagesCount->move(R - 248, B - 32);
    m_recordsCount->move(R - 352, B - 32);
    // A label longer than its 50 pixels grows to the left, ending where it would.
    const auto placeLabel = [B](QLabel* label, int left) {
        const int width = std::max(50, label->sizeHint().width());
        label->setGeometry(left + 50 - width, B - 32, width, 18);
    };
    placeLabel(m_pagesLabel, R - 300);
    placeLabel(m_recordsLabel, R - 404);
    PlaceHiddenCount();
    // The progress text sits at the strip's left, under the cells' margin.
    m_progress->move(L + 20, B - 32);
}

void CDlgPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xF3, 0xF3, 0xF3));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QColor(0xC8, 0xC8, 0xC8));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel antialiased outline on pixel centres, so it stays
    // sharp.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}
