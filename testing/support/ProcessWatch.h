#pragma once

// Watches other processes from a test that has no event loop running: waits on a condition
// by polling, and finds processes through /proc.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QThread>
#include <functional>
#include <vector>

namespace testsupport {

// True once `condition` holds, polled every 50 ms for at most `ms`.
template <typename Condition>
bool WaitFor(Condition condition, int ms = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!timer.hasExpired(ms)) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

// The processes whose /proc/<pid>/<file> (a list of texts ended by NUL, as cmdline and
// environ are) satisfies `match`.
inline std::vector<qint64> ProcessesWhose(
    const char* file, const std::function<bool(const QList<QByteArray>& parts)>& match) {
    std::vector<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile text(QStringLiteral("/proc/%1/%2").arg(entry, QLatin1String(file)));
        if (!text.open(QIODevice::ReadOnly))
            continue;
        if (match(text.readAll().split('\0')))
            found.push_back(pid);
    }
    return found;
}

// True once process `pid` has ended: gone from /proc, or a zombie that its parent has not
// collected yet and whose other threads are gone too. A killed process's first thread can be
// a zombie while the others are still ending, and they hold its files, locks and listening
// sockets until the last of them is gone.
inline bool ProcessEnded(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // "pid (name) state ...": the name may hold spaces and brackets, the state follows the last.
    const QByteArray text = stat.readAll();
    const int name = text.lastIndexOf(')');
    if (name < 0 || text.size() < name + 3)
        return true;
    if (text[name + 2] != 'Z' && text[name + 2] != 'X')
        return false;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    return !tasks.exists() || tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() <= 1;
}

}  // namespace testsupport
