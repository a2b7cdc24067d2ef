#pragma once

// Making preview pictures. For each group of a batch (copies taken on the UI thread, with the
// passwords to try) an engine player of its own opens the group on no window, shows the
// first frame and captures channel 0 as a BMP into the thumbnail cache; the result is posted
// to the preview page. Nothing here touches a window or a list of the UI thread. A batch
// ends early, after the group at hand, once its stop event is set or a newer run has begun;
// its last message tells how many groups it left undone.

#include <QEvent>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "AVPlay.h"
#include "ShellFunctions.h"
#include "ThreadBase.h"

class CEvent;
class CMessageEvent;
class CThumbnailCache;

// Results of a batch, to the page's receiver. WM_THUMBNAIL_RESULT: wParam the group's index;
// blocks: the run, status and the duration the engine gives the opened group, the picture's
// path (UTF-8). WM_THUMBNAIL_DONE, the batch's last
// message: wParam the groups left undone, lParam the batch's worker number; block: the run.
enum ThumbnailMessage : int {
    WM_THUMBNAIL_RESULT = QEvent::User + 7261,
    WM_THUMBNAIL_DONE = QEvent::User + 7262,
};

struct ThumbnailJob {
    int index = -1;  // the group's index in the page's list
    FileGroupCopy group{};
    std::vector<PasswordEntry> passwords;
};

struct ThumbnailBatch {
    uint64_t run = 0;
    uintptr_t receiver = 0;
    int worker = 0;  // the page's number of the thread making the batch, 0 for another's
    char pluginName[AVPLAY_KEY_SIZE] = {};
    std::vector<ThumbnailJob> jobs;
    std::shared_ptr<CThumbnailCache> cache;
    // The page's current run; a batch of another run stops.
    std::shared_ptr<const std::atomic<uint64_t>> currentRun;

    ThumbnailBatch() = default;
    ThumbnailBatch(ThumbnailBatch&&) = default;
    ThumbnailBatch& operator=(ThumbnailBatch&&) = default;
    ~ThumbnailBatch();
};

// What became of a group: a picture; no opening; a password wanted; opened but no picture.
enum ThumbnailStatus : int {
    kThumbnailMade = 0,
    kThumbnailFailed = 1,
    kThumbnailNeedsPassword = 2,
    kThumbnailNoPicture = 3,
};

// Makes the batch's pictures on the calling thread (any thread).
void MakeThumbnailBatch(const ThumbnailBatch& batch, const CEvent& stop);

// Reads a result: false when the message is not one. `durationMs` is the length the engine
// plays of the group, -1 when it did not open.
bool ReadThumbnailResult(const CMessageEvent& message, uint64_t* run, int* status, QString* path,
                         int* durationMs);
// Reads the end of a batch: false when the message is not one.
bool ReadThumbnailDone(const CMessageEvent& message, uint64_t* run, int* undone, int* worker);

// A thread of its own making one batch's pictures.
class CThumbnailWorker : public CThreadBase {
public:
    explicit CThumbnailWorker(ThumbnailBatch batch);
    ~CThumbnailWorker() override;

    uint32_t Run() override;
    int Number() const { return m_batch.worker; }

private:
    ThumbnailBatch m_batch;
};
