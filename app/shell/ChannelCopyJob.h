#pragma once

// CChannelCopyJob: saves a copy of one file of a recording through its plug-in
// (AVPLAY_CopyFile) on a worker thread, while a progress box shows how much is written and
// offers Cancel; the window stays live meanwhile.
//
// The plug-in writes into a folder of the job's own beside the target (so on the same file
// system); when the copy is whole it is renamed onto the target, which replaces a file there
// only because the operator said yes to that name in the save dialog. A failed or cancelled
// copy leaves nothing under the target's name. The engine's copy cannot be interrupted: a
// cancelled copy runs to its end on its worker and is then removed.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "PrivateMessages.h"

class QProgressDialog;
class QWidget;

class CChannelCopyJob : public QObject {
    Q_OBJECT
public:
    enum class Result { kCopied, kFailed, kCancelled };
    using Done = std::function<void(Result)>;

    explicit CChannelCopyJob(QWidget* parent);
    // Waits for a copy still running and removes what it left.
    ~CChannelCopyJob() override;

    // Starts copying `source` to `target` through the plug-in named by `key`; `done` is called
    // on the UI thread once with the outcome (at once with kCancelled when the operator
    // cancels). False, without a call, when a copy runs already or the job's folder cannot be
    // made beside the target.
    bool Start(const QByteArray& key, const QString& source, const QString& target, Done done);
    // True from Start until the worker ended (also after a cancel).
    bool IsRunning() const { return m_worker.joinable(); }
    // The operator's Cancel.
    void Cancel();
    // The progress box while a copy runs (null otherwise).
    QProgressDialog* Progress() const { return m_progress.get(); }
    // Percent of the source written so far.
    int WrittenPercent() const;
    // Why the last copy failed, or could not start ("<target>: No space left on device");
    // empty after a copy that did not fail.
    const QString& FailureReason() const { return m_why; }

private:
    void OnMessage(CMessageEvent& message);
    void Finish(int32_t engineResult);
    void RemoveStaging();
    // Why the copy failed: the rename's error, else what the target's folder lacks.
    QString WhyFailed(int renameError) const;
    void ShowProgress();

    QWidget* m_parent;
    std::unique_ptr<QProgressDialog> m_progress;
    QTimer m_poll;
    std::thread m_worker;
    QString m_staging;  // the job's folder beside the target
    QString m_staged;   // the copy in it
    QString m_target;
    QString m_why;
    qint64 m_sourceSize = 0;
    Done m_done;
    bool m_cancelled = false;
    CMessageReceiver m_messages{this, [this](CMessageEvent& m) { OnMessage(m); }};
};
