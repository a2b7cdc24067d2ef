#pragma once

// One running player per user and X display: the first start on a display holds a lock file
// and listens on a local socket, both named after the display, in the user's runtime folder
// ($XDG_RUNTIME_DIR/korvane/, owner-only; a folder of another user is not used). A start on
// another display (another seat, a remote session) finds no lock of its own display and runs
// as the first there. A second start finds the lock held and hands its path over through the
// socket: a message of (type,
// path), type 1 a file, 2 a folder, 0 nothing (only show the window). The running instance
// queues every path it gets, in arrival order, answers the sender once the path is queued,
// and tells its main window (WM_OPEN_PATH, wParam 1 with a path, 0 without), which takes the
// paths off the queue one by one (TakeHandOver). A second start waits a bounded time for the
// answer.
//
// The lock holder removes a socket a crashed instance left behind before it listens. Socket
// messages are bounded (a path of at most 4096 characters); a peer that sends nothing whole
// within the time-out is dropped.

#include <QLockFile>
#include <QObject>
#include <QString>
#include <deque>
#include <memory>

class QLocalServer;
class QLocalSocket;

class CSingleInstance : public QObject {
    Q_OBJECT
public:
    // What a second start sends.
    struct HandOver {
        int type = 0;  // 0 none, 1 a file, 2 a folder
        QString path;
    };

    // `folder`: the folder of the lock and the socket; empty: the user's runtime folder.
    // `display`: the X display the instance shows its windows on (CurrentDisplayName).
    explicit CSingleInstance(const QString& folder = QString(),
                             const QString& display = CurrentDisplayName(),
                             QObject* parent = nullptr);
    ~CSingleInstance() override;

    // $XDG_RUNTIME_DIR/korvane/ (Qt's fallback when the variable is not set), created
    // owner-only; with a trailing '/'.
    static QString DefaultFolder();

    // Takes the lock; true when this process is the first. False when another live process
    // holds it, or when the folder or the lock file cannot be used at all: `unusable` tells
    // the second case (no instance can be reached there either), `error` says why.
    bool TryBecomeFirst(QString* error = nullptr, bool* unusable = nullptr);
    // The first instance's listening; the receiver id gets WM_OPEN_PATH for each message.
    bool Listen(uintptr_t receiver, QString* error = nullptr);
    bool IsListening() const;

    // A second start: sends the hand-over and waits up to `timeoutMs` for the first instance
    // to take it. False with `error` when no instance answered in time.
    bool SendHandOver(const HandOver& handOver, int timeoutMs, QString* error) const;

    // The oldest path handed over and not yet taken; false when none is waiting.
    bool TakeHandOver(HandOver* out);
    size_t PendingCount() const { return m_pending.size(); }

    QString SocketPath() const { return m_folder + FileName(QStringLiteral(".sock")); }
    QString LockPath() const { return m_folder + FileName(QStringLiteral(".lock")); }

    // The X display of this process: the "-display" argument the program was started with
    // (NoteDisplayArgument), else $DISPLAY.
    static QString CurrentDisplayName();
    // Remembers a "-display" argument before Qt takes it out of the command line.
    static void NoteDisplayArgument(int argc, char** argv);
    // What names a display's lock and socket: the server's host (none for a local server)
    // and its number, without the screen, in characters a file name takes; empty for no
    // display. ":1", ":1.0" and "unix:1" are one display, "host:1" another.
    static QString DisplayKey(const QString& displayName);

    static constexpr int kMaxPathChars = 4096;

private:
    QString FileName(const QString& extension) const;
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    QString m_folder;
    QString m_displayKey;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    uintptr_t m_receiver = 0;
    std::deque<HandOver> m_pending;
};
