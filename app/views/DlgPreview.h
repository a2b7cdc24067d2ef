#pragma once

// The thumbnail pages of the file panel: pages of eight file groups, each cell showing the
// recording's first picture and its texts, and a navigation strip (first, previous, next,
// last, a page field and go) with the count of pictures made. Pictures a group does not have
// yet are made on a worker (ThumbnailWorker.h) and posted back; the UI thread fills the cell
// and keeps the path with the page's copy of the group, so each picture is made once per
// search. The thumbnail cache owns the picture files.
//
// The page keeps its own copy of the groups; a worker gets copies of the groups it is to
// picture, never the page's list or a window. A page change, new groups or closing cancel
// the run at once without waiting (the old run's results are dropped and their files
// deleted), so the page stays usable. A group that needs a password comes back to the UI
// thread, which asks for one (one prompt at a time) and has the group tried again with the
// typed password; a cancelled prompt leaves the cell without a picture.
//
// The first page of a new search is made on the main dialog's thumbnail worker
// (IPreviewPage::ThumbnailWorker); other pages on workers of the page's own.

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "ArrangeWindow.h"
#include "PreviewPage.h"
#include "PrivateMessages.h"
#include "ShellFunctions.h"
#include "ThumbnailWorker.h"

class CCxTressloButton;
class CThumbnailCache;
class CWndPreview;
class QLabel;
class QLineEdit;

class CDlgPreview : public QWidget, public IPreviewPage {
    Q_OBJECT
public:
    enum { kCells = 16, kPerPage = 8, kFirstCellId = 802 };
    enum { kPrevious = 1160, kNext = 1161, kFirst = 1162, kLast = 1163, kGo = 1164 };
    enum { kSwitchToVideo = 1114, kPlayEntry = 1002 };

    explicit CDlgPreview(QWidget* parent = nullptr);
    ~CDlgPreview() override;

    // The plug-in name block of the folder the groups come from (the main dialog's).
    void SetPluginName(const char* block);

    // The first eight cells show the empty picture and no group.
    void ResetThumbnails() override;
    // A copy of the groups: cancels the run before, deletes its pictures, shows page 1 of
    // (n + 7) / 8 with its texts. Its pictures are made by ThumbnailWorker or
    // MakeThumbnails.
    void SetFileGroups(const FileGroupList& list) override;
    void SetHiddenCount(int hidden) override;
    // Makes the pictures of the page SetFileGroups showed, on the calling thread (the main
    // dialog's thumbnail worker); returns once `stop` is set or the page has moved on.
    void ThumbnailWorker(CEvent* stop) override;
    // Cancels the run without waiting.
    void StopWorker() override;

    // The same pictures on a worker of the page's own.
    void MakeThumbnails();
    // Shows the page holding the group, cancelling a run that is making another page.
    void ShowPreviewID(int index);
    // The picture made for a group, empty when there is none.
    QString GetPreviewPath(int index) const;

    int GetCurrentPage() const { return m_page; }
    int GetPageCount() const { return m_pageCount; }
    int GetSelected() const { return m_selected; }
    CWndPreview* Cell(int slot) const { return m_cells[size_t(slot)]; }
    CThumbnailCache& Cache() { return *m_cache; }
    // True while pictures of the current page are being made or asked a password for.
    bool IsBusy() const { return m_outstanding > 0; }
    int PicturesMade() const { return m_made; }
    int PicturesToMake() const { return m_toMake; }
    // "made / to make" while the page has pictures to make.
    QString ProgressText() const;
    uintptr_t ReceiverId() const { return m_messages.Id(); }
    // The navigation, as a click on the button does; go reads the page field.
    void Command(int id);
    void SetPageFieldText(const QString& text);
    QString GetPageFieldText() const;
    // Worker threads the page started (a page whose pictures exist starts none).
    int WorkersStarted() const { return m_workersStarted; }
    // Worker threads of the page's own not yet ended.
    int WorkersRunning() const { return int(m_workers.size()); }
    // Groups waiting for the password prompt.
    int PasswordsWaiting() const { return int(m_passwordQueue.size()); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct TypedPassword {
        int index;
        PasswordEntry entry;
        int remember;
    };

    void OnMessage(CMessageEvent& message);
    void OnResult(const CMessageEvent& message);
    void OnDone(const CMessageEvent& message);
    void Settle(int groups);
    void Select(int slot);
    void ShowPage(int page);
    // Cancels the run, fills the current page's cells and keeps the batch of the pictures
    // it lacks for a worker.
    void PreparePage();
    void PlaceHiddenCount();
    ThumbnailBatch NewBatch() const;
    ThumbnailBatch TakePending();
    void FillCell(int slot, int index);
    void StartWorker(ThumbnailBatch batch);
    void AskNextPassword();
    // Saves or drops the password typed for a group once the engine answered.
    void KeepTypedPassword(int index, bool opened);
    void ForgetTypedPasswords();
    void RunFinished();
    void ReapWorkers(bool wait, int number = 0);
    void UpdateProgress();
    int SlotOfIndex(int index) const;

    std::vector<CCxTressloButton*> m_buttons;
    QLineEdit* m_pageField = nullptr;
    QLabel* m_recordsLabel = nullptr;
    QLabel* m_recordsCount = nullptr;
    QLabel* m_pagesLabel = nullptr;
    QLabel* m_pagesCount = nullptr;
    QLabel* m_progress = nullptr;
    // What the filters leave out of the day, left of the count; hidden when nothing.
    QLabel* m_hidden = nullptr;
    int m_page = 1;
    std::vector<CWndPreview*> m_cells;
    CArrangeWindow m_arrange;
    QRect m_strip;
    int m_selected = 0;
    FileGroupList m_groups;
    int m_pageCount = 1;
    char m_pluginName[AVPLAY_KEY_SIZE] = {};
    std::shared_ptr<CThumbnailCache> m_cache;
    std::shared_ptr<std::atomic<uint64_t>> m_run;
    std::mutex m_pendingLock;
    ThumbnailBatch m_pending;
    std::vector<std::unique_ptr<CThumbnailWorker>> m_workers;
    int m_outstanding = 0;
    int m_made = 0;
    int m_toMake = 0;
    int m_workersStarted = 0;
    std::deque<int> m_passwordQueue;
    std::vector<TypedPassword> m_typed;
    bool m_prompting = false;
    CMessageReceiver m_messages;
};
