/*
 * Makes a batch's pictures off the UI thread and reports each one by message. MakeThumbnailBatch
 * walks the jobs in order, and MakePicture opens each group in its own player and captures into
 * the shared cache. Each result is packed into a ResultBlock and posted as WM_THUMBNAIL_RESULT,
 * then one WM_THUMBNAIL_DONE closes the batch. ReadThumbnailResult and ReadThumbnailDone unpack
 * these on the receiving side. CThumbnailWorker owns one batch and runs it on its own thread.
 */
#include "ThumbnailWorker.h"

#include <QFile>
#include <QFileInfo>

#include "AVPlayer.h"
#include "Event.h"
#include "PasswordPrompt.h"
#include "PrivateMessages.h"
#include "ThumbnailCache.h"

namespace {

#pragma pack(push, 1)
// Packed so the block has a fixed byte layout that WBlockAs copies back on the receiving side.
struct ResultBlock {
    uint64_t run;
    int32_t status;
    int32_t durationMs;
};
#pragma pack(pop)

bool Cancelled(const ThumbnailBatch& batch, const CEvent& stop) {
    // Besides the stop event, a batch stops once the page's shared run counter no longer equals
    // its own run; with no counter, only the event ends it.
    return stop.IsSet() || (batch.currentRun && batch.currentRun->load() != batch.run);
}

int MakePicture(const ThumbnailBatch& batch, const ThumbnailJob& job, const CEvent& stop,
                QString* path, int* durationMs) {
    CAVPlayer player(CAVPlayer::kNoPrompt);
    player.SetPluginName(batch.pluginName);
    player.SetPasswords(job.passwords.data(), int(job.passwords.size()));
    // One channel on no window: the engine decodes without drawing.
    const uint32_t windows[AV_MAX_GROUP_FILES] = {};
    const int result = player.Open(job.group.group, job.group.group.channels, windows, 1, 0);
    if (result == AVPLAY_NEED_PASSWORD)
        return kThumbnailNeedsPassword;
    if (result != AVPLAY_OK)
        return kThumbnailFailed;
    // What the readers deliver, which a damaged recording's own header may overstate.
    *durationMs = player.GetDuration();
    int status = kThumbnailNoPicture;
    // Cancellation is checked before a file is created, so a stopped batch leaves no empty file
    // behind.
    if (player.PlayFirstFrame() && !Cancelled(batch, stop)) {
        const QString file = batch.cache->Create();
        if (!file.isEmpty()) {
            // Only a capture the engine reports done that left a picture counts.
            const bool captured = player.Capture(0, file, CAVPlayer::kCaptureBmp);
            if (captured && QFileInfo(file).size() > 0) {
                *path = file;
                status = kThumbnailMade;
            } else {
                batch.cache->Remove(file);
            }
            // A cache emptied meanwhile (new groups) no longer owns the name, and nothing may
            // stay behind.
            if (status == kThumbnailMade && !batch.cache->Owns(file)) {
                QFile::remove(file);
                path->clear();
                status = kThumbnailNoPicture;
            }
        }
    }
    player.Close();
    return status;
}

}  // namespace

// Passwords are wiped when the batch goes, whichever thread destroys it.
ThumbnailBatch::~ThumbnailBatch() {
    for (ThumbnailJob& job : jobs)
        for (PasswordEntry& entry : job.passwords)
            WipePassword(&entry);
}

void MakeThumbnailBatch(const ThumbnailBatch& batch, const CEvent& stop) {
    size_t done = 0;
    for (const ThumbnailJob& job : batch.jobs) {
        if (Cancelled(batch, stop))
            break;
        QString path;
        // Stays -1 when the open fails, because MakePicture returns before setting it.
        int durationMs = -1;
        const int status = MakePicture(batch, job, stop, &path, &durationMs);
        const ResultBlock block{batch.run, status, durationMs};
        if (!PostMessageTo(batch.receiver, WM_THUMBNAIL_RESULT,
                           QByteArray(reinterpret_cast<const char*>(&block), sizeof block),
                           path.toUtf8(), uintptr_t(job.index), 0) &&
            !path.isEmpty()) {
            // A result that cannot be posted would leave a picture nobody owns, so it is deleted.
            batch.cache->Remove(path);  // the page is gone
        }
        ++done;
    }
    // The undone count is jobs minus those handled; for example, 5 jobs stopped after 2 report 3.
    PostMessageTo(batch.receiver, WM_THUMBNAIL_DONE,
                  QByteArray(reinterpret_cast<const char*>(&batch.run), sizeof batch.run), {},
                  uintptr_t(batch.jobs.size() - done), batch.worker);
}

bool ReadThumbnailResult(const CMessageEvent& message, uint64_t* run, int* status, QString* path,
                         int* durationMs) {
    ResultBlock block{};
    if (message.Message() != WM_THUMBNAIL_RESULT || !message.WBlockAs(&block))
        return false;
    *run = block.run;
    *status = block.status;
    *path = QString::fromUtf8(message.LBlock());
    *durationMs = block.durationMs;
    return true;
}

bool ReadThumbnailDone(const CMessageEvent& message, uint64_t* run, int* undone, int* worker) {
    if (message.Message() != WM_THUMBNAIL_DONE || !message.WBlockAs(run))
        return false;
    *undone = int(message.WParam());
    *worker = int(message.LParam());
    return true;
}

CThumbnailWorker::CThumbnailWorker(ThumbnailBatch batch) : m_batch(std::move(batch)) {}

CThumbnailWorker::~CThumbnailWorker() {
    // The body reads the batch: it ends before the batch goes.
    Stop(kInfinite);
}

uint32_t CThumbnailWorker::Run() {
    MakeThumbnailBatch(m_batch, m_hStopEvent);
    return 0;
}
