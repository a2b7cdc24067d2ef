/*
 * Replaces xdg-open with a shell script in the folder that appends each argument as a line to
 * asked.txt, and puts the folder first on PATH. Requests are read back from those lines, polling
 * with events running until a new one appears.
 */
#include "DesktopOpener.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

namespace readback {

DesktopOpener::DesktopOpener(const QString& folder) {
    QDir().mkpath(folder);
    m_log = QDir(folder).filePath(QStringLiteral("asked.txt"));
    // Clears requests left from an earlier run so counting starts at zero.
    QFile::remove(m_log);
    QFile script(QDir(folder).filePath(QStringLiteral("xdg-open")));
    if (script.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n").arg(m_log).toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // Prepends the folder only when it is not already first, so repeated construction does not
    // stack PATH entries.
    if (!path.startsWith(QFile::encodeName(folder) + ':'))
        qputenv("PATH", QFile::encodeName(folder) + ":" + path);
}

QStringList DesktopOpener::Asked() const {
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList asked;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QUrl url = QUrl::fromUserInput(QString::fromUtf8(line));
        // file URLs become local paths, and other lines are kept as written.
        asked << QDir::cleanPath(url.isLocalFile() ? url.toLocalFile() : QString::fromUtf8(line));
    }
    return asked;
}

QString DesktopOpener::WaitForRequest(int before, int ms) const {
    QStringList asked;
    const bool came = QTest::qWaitFor(
        [&] {
            asked = Asked();
            return asked.size() > before;
        },
        ms);
    // Index `before` is the first request after the ones already counted.
    return came ? asked.at(before) : QString();
}

}  // namespace readback
