/*
 * Copies a picture by reading the source whole into memory and handing the bytes to
 * ReplaceRegularFile, which replaces the target. Copying a file onto itself and an empty or
 * unreadable source are refused before anything is written, and each failure names the file
 * concerned with an errno-based reason.
 */
#include "PictureFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "FileUtil.h"
#include "LogWriter.h"

bool CopyPictureFile(const QString& source, const QString& target, QString* why) {
    // A zero errno is reported as EIO, so the reason never reads as success.
    const auto failed = [why](const QString& file, int error) {
        if (why)
            *why = QStringLiteral("%1: %2").arg(
                file, QString::fromLocal8Bit(std::strerror(error ? error : EIO)));
        return false;
    };
    const QFileInfo sourceInfo(source);
    const QFileInfo targetInfo(target);
    // canonicalFilePath is empty for a missing file, so both must exist first; a relative path or
    // symlink to the source still matches.
    if (targetInfo.exists() && sourceInfo.exists() &&
        targetInfo.canonicalFilePath() == sourceInfo.canonicalFilePath()) {
        KLOG(2, "picture: %s is the picture itself", qPrintable(target));
        return failed(target, EEXIST);
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        KLOG(2, "picture: %s cannot be read", qPrintable(source));
        return failed(source, errno);
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return failed(source, errno);
    if (bytes.isEmpty()) {
        KLOG(2, "picture: %s is empty", qPrintable(source));
        return failed(source, ENODATA);
    }
    // Written whole to a temporary file and synced before the rename: a write buffered in
    // memory that a full disk refuses at its end is still seen as a failure.
    errno = 0;
    const FileReplace written = ReplaceRegularFile(QFile::encodeName(target).toStdString(),
                                                   bytes.constData(), size_t(bytes.size()));
    if (written != FileReplace::kWritten) {
        const int error = errno;
        KLOG(2, "picture: %s cannot be written: %s", qPrintable(target),
             std::strerror(error ? error : EIO));
        return failed(target, error);
    }
    return true;
}
