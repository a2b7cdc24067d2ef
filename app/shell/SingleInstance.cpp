/*
 * Keeps one running instance per user and display. TryBecomeFirst takes a lock file, and Listen
 * then opens a local socket beside it. A later start that finds the lock held calls SendHandOver,
 * which writes one framed message and waits for a one-byte answer. The listening side collects
 * each connection's bytes on its socket until a whole message has arrived. It then queues a valid
 * path in m_pending, answers, and posts WM_OPEN_PATH to the receiver, which drains the queue with
 * TakeHandOver. Both file names come from the folder and the display key, so instances on
 * different displays never meet.
 */
#include "SingleInstance.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "PrivateMessages.h"
#include "UiLog.h"

namespace {

constexpr char kMagic[4] = {'K', 'V', 'H', '1'};
constexpr int kHeaderSize = 12;  // magic, type, length of the UTF-8 path
// Upper bound on a whole message: 12 + 4096 * 4 = 16396 bytes, allowing 4 bytes of UTF-8 for each
// of kMaxPathChars characters.
constexpr int kMaxMessage = kHeaderSize + CSingleInstance::kMaxPathChars * 4;
// The single byte the receiver writes back once it has handled a message; SendHandOver succeeds
// only on exactly this byte.
constexpr char kTaken = 'A';
constexpr int kPeerTimeoutMs = 5000;
// Dynamic property on each server-side socket that holds the bytes received so far, so a message
// split over several readyRead signals is put back together.
const char* const kBufferProperty = "handOverBuffer";
// Characters of a display's host name kept in its lock's name.
constexpr int kMaxHostChars = 64;

// Set only by NoteDisplayArgument, which must run before a CSingleInstance is built with the
// default display, since that default reads this through CurrentDisplayName.
QString g_displayArgument;

// Layout: bytes 0-3 magic, 4-7 type, 8-11 the path's byte count (both little-endian), then the
// UTF-8 path; the path "ab" gives 14 bytes with 2 at offset 8.
QByteArray Encode(const CSingleInstance::HandOver& handOver) {
    const QByteArray path = handOver.path.toUtf8();
    QByteArray message(kHeaderSize, '\0');
    std::memcpy(message.data(), kMagic, 4);
    qToLittleEndian<qint32>(handOver.type, message.data() + 4);
    qToLittleEndian<quint32>(static_cast<quint32>(path.size()), message.data() + 8);
    return message + path;
}

}  // namespace

// The display key is fixed here, so later changes to the display argument or $DISPLAY do not move
// this object's files.
CSingleInstance::CSingleInstance(const QString& folder, const QString& display, QObject* parent)
    : QObject(parent),
      m_folder(folder.isEmpty() ? DefaultFolder() : folder),
      m_displayKey(DisplayKey(display)) {
    // SocketPath and LockPath join folder and file name by plain concatenation, so the folder must
    // end in '/'.
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

// Key "1" with ".sock" gives "instance-1.sock"; an empty key gives "instance.sock".
QString CSingleInstance::FileName(const QString& extension) const {
    return (m_displayKey.isEmpty() ? QStringLiteral("instance")
                                   : QStringLiteral("instance-") + m_displayKey) +
           extension;
}

QString CSingleInstance::CurrentDisplayName() {
    return g_displayArgument.isEmpty() ? qEnvironmentVariable("DISPLAY") : g_displayArgument;
}

void CSingleInstance::NoteDisplayArgument(int argc, char** argv) {
    // Stopping before argc - 1 ensures each option found has a value after it; if the option
    // repeats, the last one wins.
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray option(argv[i]);
        if (option == "-display" || option == "--display")
            g_displayArgument = QString::fromLocal8Bit(argv[i + 1]);
    }
}

// Traces: "unix:1.0" gives host "unix" (cleared) and number "1", so key "1"; "tcp/myhost:10.2"
// keeps "myhost" and yields "myhost-10"; "node::0" splits at the last colon into "node:" and "0",
// drops the trailing colon, and gives "node-0".
QString CSingleInstance::DisplayKey(const QString& displayName) {
    // [protocol/][host]:number[.screen]
    QString name = displayName.trimmed();
    const int colon = name.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return QString();
    QString host = name.left(colon);
    host = host.mid(host.lastIndexOf(QLatin1Char('/')) + 1);
    if (host.endsWith(QLatin1Char(':')))  // DECnet's "host::number"
        host.chop(1);
    if (host == QLatin1String("unix"))
        host.clear();
    QString number = name.mid(colon + 1);
    if (const int dot = number.indexOf(QLatin1Char('.')); dot >= 0)
        number.truncate(dot);
    // An empty number, or one containing any non-ASCII-digit, yields the same empty key as no
    // display.
    bool digits = !number.isEmpty();
    for (const QChar c : number)
        digits = digits && c.isDigit() && c.unicode() < 128;
    if (!digits)
        return QString();
    QString key;
    // Only the first kMaxHostChars characters are kept, and every character other than an ASCII
    // letter, digit, '.' or '-' becomes '_', so the key is valid in a file name.
    for (const QChar c : host.left(kMaxHostChars)) {
        const bool plain = c.unicode() < 128 &&
                           (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-'));
        key += plain ? c : QLatin1Char('_');
    }
    return key.isEmpty() ? number : key + QLatin1Char('-') + number;
}

// The lock is released afterwards, when m_lock is destroyed after this body.
CSingleInstance::~CSingleInstance() {
    if (m_server)
        m_server->close();
}

// Failures of mkpath or chmod are not reported here; TryBecomeFirst checks the folder again.
QString CSingleInstance::DefaultFolder() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QString folder = QDir(base).filePath(QStringLiteral("korvane")) + QLatin1Char('/');
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

bool CSingleInstance::TryBecomeFirst(QString* error, bool* unusable) {
    if (unusable)
        *unusable = false;
    // A repeat call after success returns true without touching the files.
    if (m_lock)
        return true;
    const auto refuse = [&](const QString& why) {
        if (unusable)
            *unusable = true;
        if (error)
            *error = why;
        return false;
    };
    if (!QDir().mkpath(m_folder) || !QFileInfo(m_folder).isDir())
        return refuse(QStringLiteral("the folder %1 cannot be made").arg(m_folder));
    // Another user's folder (a runtime folder shared by mistake) leads to no instance of ours.
    if (QFileInfo(m_folder).ownerId() != ::getuid())
        return refuse(QStringLiteral("the folder %1 belongs to another user").arg(m_folder));
    ::chmod(QFile::encodeName(m_folder).constData(), 0700);
    auto lock = std::make_unique<QLockFile>(LockPath());
    // A lock whose holder is no longer running is taken over at once.
    lock->setStaleLockTime(0);
    // LockFailedError means another live process holds the lock, which is an ordinary second
    // start; every other error marks the lock unusable.
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError)
            return refuse(QStringLiteral("cannot lock %1").arg(LockPath()));
        if (error)
            *error = QStringLiteral("another instance runs");
        return false;
    }
    m_lock = std::move(lock);
    return true;
}

bool CSingleInstance::Listen(uintptr_t receiver, QString* error) {
    if (!m_lock) {
        if (error)
            *error = QStringLiteral("not the first instance");
        return false;
    }
    // The receiver is stored before the early return, so a repeat Listen redirects WM_OPEN_PATH
    // without reopening the socket.
    m_receiver = receiver;
    if (m_server)
        return m_server->isListening();
    // Only the lock holder gets here: a socket file left by a crashed instance is removed.
    QLocalServer::removeServer(SocketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(SocketPath())) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
    return true;
}

bool CSingleInstance::IsListening() const {
    return m_server && m_server->isListening();
}

void CSingleInstance::OnNewConnection() {
    // One newConnection signal may stand for several connections, so all pending ones are taken.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // The time-out below uses the socket as its context, so it never runs for a socket already
        // deleted here.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        // A peer that sends nothing whole in time is dropped.
        QTimer::singleShot(kPeerTimeoutMs, socket, [socket] { socket->abort(); });
        // Bytes that arrived before readyRead was connected would otherwise wait for a later
        // signal.
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void CSingleInstance::OnReadyRead(QLocalSocket* socket) {
    QByteArray buffer = socket->property(kBufferProperty).toByteArray();
    // Limiting each read to kMaxMessage + 1 - buffer.size() keeps the buffer at most one byte over
    // the largest message.
    buffer += socket->read(kMaxMessage + 1 - buffer.size());
    socket->setProperty(kBufferProperty, buffer);
    if (buffer.size() < kHeaderSize)
        return;
    const qint32 type = qFromLittleEndian<qint32>(buffer.constData() + 4);
    const quint32 length = qFromLittleEndian<quint32>(buffer.constData() + 8);
    // Unknown types and lengths above 16384 bytes abort the connection with no answer, so the
    // sender reports a failure.
    if (std::memcmp(buffer.constData(), kMagic, 4) != 0 || type < 0 || type > 2 ||
        length > static_cast<quint32>(kMaxMessage - kHeaderSize)) {
        LogText(2, QStringLiteral("hand-over message refused"));
        socket->abort();
        return;
    }
    if (buffer.size() < kHeaderSize + static_cast<int>(length))
        return;
    HandOver handOver;
    handOver.type = type;
    handOver.path = QString::fromUtf8(buffer.constData() + kHeaderSize, length);
    // A type-0 message, an empty path or one over 4096 characters becomes a plain type-0 request:
    // nothing is queued, but the sender is still answered and the window is still told, with
    // wParam 0.
    if (handOver.type == 0 || handOver.path.isEmpty() || handOver.path.size() > kMaxPathChars) {
        handOver.type = 0;
        handOver.path.clear();
    }
    socket->setProperty(kBufferProperty, QByteArray());
    if (handOver.type != 0)
        m_pending.push_back(handOver);
    LogText(2,
            QStringLiteral("hand-over received: type %1 %2").arg(handOver.type).arg(handOver.path));
    // The answer follows the queueing, so a sender that sees it knows the path is held.
    socket->write(&kTaken, 1);
    socket->flush();
    socket->disconnectFromServer();
    if (m_receiver)
        PostMessageTo(m_receiver, WM_OPEN_PATH, handOver.type != 0 ? 1 : 0, 0);
}

bool CSingleInstance::SendHandOver(const HandOver& handOver, int timeoutMs, QString* error) const {
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The first instance may still be starting: it listens once it holds the lock.
    while (true) {
        socket.connectToServer(SocketPath());
        // Each wait is at least 1 ms, because a remaining time of -1 would mean waiting without
        // limit.
        if (socket.waitForConnected(
                static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1))))
            break;
        if (deadline.hasExpired()) {
            if (error)
                *error = QStringLiteral("the running instance does not answer (%1)")
                             .arg(socket.errorString());
            return false;
        }
        // A failed attempt is retried every 50 ms until the deadline.
        socket.abort();
        QThread::msleep(50);
    }
    socket.write(Encode(handOver));
    while (socket.bytesToWrite() > 0 && !deadline.hasExpired())
        socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
    QByteArray answer;
    while (answer.isEmpty() && !deadline.hasExpired()) {
        if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(static_cast<int>(
                                               std::max<qint64>(deadline.remainingTime(), 1))))
            answer = socket.read(1);
        else if (socket.state() != QLocalSocket::ConnectedState)
            break;
    }
    // Catches a byte that was already buffered when the receiver disconnected right after writing
    // it.
    if (answer.isEmpty() && socket.bytesAvailable() > 0)
        answer = socket.read(1);
    // Anything other than exactly one kTaken byte, including a close with no answer, counts as not
    // taken.
    if (answer.size() != 1 || answer.at(0) != kTaken) {
        if (error)
            *error = QStringLiteral("the running instance did not take the path in time");
        return false;
    }
    return true;
}

// First in, first out; a null `out` simply drops the oldest entry.
bool CSingleInstance::TakeHandOver(HandOver* out) {
    if (m_pending.empty())
        return false;
    if (out)
        *out = m_pending.front();
    m_pending.pop_front();
    return true;
}
