/*
 * Runs one engine copy per job. Start makes a private mkdtemp folder beside the target, then
 * starts a worker that calls AVPLAY_CopyFile into that folder and posts WM_COPY_DONE to the job's
 * message receiver. It also shows a window-modal progress box that a 200 ms timer refreshes.
 * Finish handles that message: it joins the worker, renames a whole copy onto the target, records
 * any failure reason and removes the folder. Cancel calls done at once while the worker runs on.
 * m_done is moved out before each call, so done runs at most once per Start.
 */
#include "ChannelCopyJob.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProgressDialog>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AVPlay.h"
#include "Language.h"
#include "UiLog.h"

namespace {

constexpr int kPollMs = 200;
// The box's own texts: its label (with the file's name) and its button.
constexpr int kTextSavingCopy = 93305;
constexpr int kTextCancel = 10003;

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

}  // namespace

CChannelCopyJob::CChannelCopyJob(QWidget* parent) : QObject(parent), m_parent(parent) {
    m_poll.setInterval(kPollMs);
    // The timer keeps the bar current while the worker runs; the box itself has no other source of
    // progress.
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (m_progress)
            m_progress->setValue(WrittenPercent());
    });
}

CChannelCopyJob::~CChannelCopyJob() {
    // Joining waits for an engine copy that cannot be interrupted; only after that can the folder
    // be removed without the worker still writing into it. The destructor never calls done.
    m_poll.stop();
    if (m_worker.joinable())
        m_worker.join();
    RemoveStaging();
}

bool CChannelCopyJob::Start(const QByteArray& key, const QString& source, const QString& target,
                            Done done) {
    if (IsRunning())
        return false;
    const QFileInfo targetInfo(target);
    QByteArray pattern =
        QDir(targetInfo.absolutePath()).filePath(QStringLiteral(".korvane-save-XXXXXX")).toUtf8();
    m_why.clear();
    // mkdtemp replaces the XXXXXX in place, so after success pattern holds the path of the folder
    // it created.
    if (!mkdtemp(pattern.data())) {
        m_why = QStringLiteral("%1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno)));
        LogText(2, QStringLiteral("copy: no folder of its own can be made beside %1").arg(target));
        return false;
    }
    m_staging = QString::fromUtf8(pattern);
    m_staged = QDir(m_staging).filePath(targetInfo.fileName());
    m_target = targetInfo.absoluteFilePath();
    m_sourceSize = QFileInfo(source).size();
    m_done = std::move(done);
    m_cancelled = false;
    const QByteArray from = source.toUtf8();
    const QByteArray to = m_staged.toUtf8();
    const uintptr_t receiver = m_messages.Id();
    // The length compared is the UTF-8 byte length of the staged path that is passed to the
    // engine.
    if (to.size() >= AVPLAY_PATH_SIZE) {
        // No room for the job's folder in the engine's path: fails as a copy that went wrong.
        m_worker = std::thread([receiver] { PostMessageTo(receiver, WM_COPY_DONE, 0, 1); });
    } else {
        // The key and paths are captured by value, so the worker never touches the job's members.
        // An empty key is passed as a null pointer.
        m_worker = std::thread([key, from, to, receiver] {
            const int32_t result = AVPLAY_CopyFile(key.isEmpty() ? nullptr : key.constData(),
                                                   from.constData(), to.constData(), 1);
            PostMessageTo(receiver, WM_COPY_DONE, 0, result);
        });
    }
    ShowProgress();
    return true;
}

void CChannelCopyJob::ShowProgress() {
    // Auto close and auto reset are off, and WrittenPercent never reports 100, so the box stays up
    // until Finish resets it.
    m_progress = std::make_unique<QProgressDialog>(m_parent);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setLabelText(Text(kTextSavingCopy) + QStringLiteral("\n") +
                             QFileInfo(m_target).fileName());
    m_progress->setCancelButtonText(Text(kTextCancel));
    m_progress->setRange(0, 100);
    m_progress->setMinimumDuration(0);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setValue(0);
    connect(m_progress.get(), &QProgressDialog::canceled, this, [this] { Cancel(); });
    m_progress->show();
    m_poll.start();
}

int CChannelCopyJob::WrittenPercent() const {
    if (m_staging.isEmpty() || m_sourceSize <= 0)
        return 0;
    // Whatever the plug-in has written in the job's folder, under any name.
    qint64 written = 0;
    QDirIterator files(m_staging, QDir::Files | QDir::Hidden);
    while (files.hasNext())
        written += QFileInfo(files.next()).size();
    // The value is capped at 99, so the bar cannot show a copy as done before Finish has checked
    // it. For example, a 1,000,000-byte source with 1,000,000 bytes written still shows 99.
    return static_cast<int>(std::min<qint64>(99, written * 100 / m_sourceSize));
}

void CChannelCopyJob::Cancel() {
    // Calling Cancel twice, or after Finish, does nothing. The worker keeps running, and its later
    // Finish finds m_cancelled set and m_done already empty.
    if (!IsRunning() || m_cancelled)
        return;
    m_cancelled = true;
    m_poll.stop();
    if (m_progress)
        m_progress->hide();
    LogText(2, QStringLiteral("copy to %1 cancelled").arg(m_target));
    if (Done done = std::move(m_done))
        done(Result::kCancelled);
}

void CChannelCopyJob::OnMessage(CMessageEvent& message) {
    if (message.Message() == WM_COPY_DONE)
        Finish(static_cast<int32_t>(message.LParam()));
}

void CChannelCopyJob::Finish(int32_t engineResult) {
    if (m_worker.joinable())
        m_worker.join();
    m_poll.stop();
    m_progress.reset();
    // A cancelled copy stays kCancelled and is never renamed onto the target; m_why keeps what it
    // held.
    Result result = Result::kCancelled;
    if (!m_cancelled) {
        // Renamed onto the target only when whole; rename replaces the file the operator
        // agreed to replace.
        const bool staged = engineResult == 0 && QFileInfo(m_staged).isFile();
        // errno is read right after a failed rename. When the staged file was never whole, 0 is
        // passed instead, so WhyFailed looks at the folder.
        const bool copied = staged && std::rename(m_staged.toUtf8().constData(),
                                                  m_target.toUtf8().constData()) == 0;
        result = copied ? Result::kCopied : Result::kFailed;
        // A successful copy clears m_why, which gives FailureReason its empty value.
        m_why = copied ? QString() : WhyFailed(staged ? errno : 0);
        LogText(2, QStringLiteral("copy to %1: engine %2, %3")
                       .arg(m_target)
                       .arg(engineResult)
                       .arg(copied ? QStringLiteral("saved") : QStringLiteral("failed")));
    }
    RemoveStaging();
    if (Done done = std::move(m_done))
        done(result);
}

// Checks run in order: an unwritable folder gives access's errno, then too little free space gives
// ENOSPC, else EIO. For example, with a 10 MB source and 4 MB staged, 6 MB are left; 2 MB free
// gives ENOSPC. The left amount is at least 1 byte.
QString CChannelCopyJob::WhyFailed(int renameError) const {
    int error = renameError;
    if (!error) {
        // The plug-in says only that it failed: what it left and the folder tell why.
        const QByteArray folder = QFileInfo(m_target).absolutePath().toUtf8();
        struct statvfs disk {};
        const qint64 left = m_sourceSize - QFileInfo(m_staged).size();
        if (access(folder.constData(), W_OK) != 0)
            error = errno;
        else if (statvfs(folder.constData(), &disk) == 0 &&
                 static_cast<qint64>(disk.f_bavail) * static_cast<qint64>(disk.f_frsize) <
                     std::max<qint64>(left, 1))
            error = ENOSPC;
        else
            error = EIO;
    }
    return QStringLiteral("%1: %2").arg(m_target, QString::fromLocal8Bit(std::strerror(error)));
}

// Both Finish and the destructor call this. Clearing the paths makes the second call a no-op and
// makes WrittenPercent report 0.
void CChannelCopyJob::RemoveStaging() {
    if (!m_staging.isEmpty())
        QDir(m_staging).removeRecursively();
    m_staging.clear();
    m_staged.clear();
}
