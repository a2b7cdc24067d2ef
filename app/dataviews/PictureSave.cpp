#include "PictureSave.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "FileUtil.h"
#include "LogWriter.h"

QString SafeFileNamePart(const QString& text) {
    QString safe = text;
    bool leading = true;
    for (QChar& c : safe) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u < 0x20 || u == 0x7F || (leading && u == u'.'))
            c = QLatin1Char('_');
        else
            leading = false;
    }
    return safe;
}

QString ProposedPictureName(const QString& plate, const QDateTime& now, int number) {
    const QDate d = now.date();
    const QTime t = now.time();
    if (plate.isEmpty()) {
        return QString::asprintf("%04d-%02d-%02d %02d-%02d-%02d_%d", d.year(), d.month(), d.day(),
                                 t.hour(), t.minute(), t.second(), number);
    }
    return SafeFileNamePart(plate) + QString::asprintf("_%04d%02d%02d_%02d%02d%02d_%d", d.year(),
                                                       d.month(), d.day(), t.hour(), t.minute(),
                                                       t.second(), number);
}

PictureSaveResult SavePictureCopy(const QString& base, QString path, const QString& selectedFilter,
                                  QString* savedPath, QString* why) {
    const auto failed = [why](const QString& file, int error) {
        if (why)
            *why = QStringLiteral("%1: %2").arg(
                file, QString::fromLocal8Bit(std::strerror(error ? error : EIO)));
        return PictureSaveResult::kFailed;
    };
    QString extension = QFileInfo(path).suffix().toLower();
    if (extension.isEmpty()) {
        extension = selectedFilter.contains(QLatin1String("*.bmp"), Qt::CaseInsensitive)
                        ? QStringLiteral("bmp")
                        : QStringLiteral("jpg");
        if (!path.endsWith(QLatin1Char('.')))
            path += QLatin1Char('.');
        path += extension;
    }
    if (savedPath)
        *savedPath = path;
    if (extension != QLatin1String("jpg") && extension != QLatin1String("bmp"))
        return PictureSaveResult::kOtherExtension;

    const QString source = base + QLatin1Char('.') + extension;
    const QFileInfo sourceInfo(source);
    const QFileInfo targetInfo(path);
    if (targetInfo.exists() && sourceInfo.exists() &&
        targetInfo.canonicalFilePath() == sourceInfo.canonicalFilePath()) {
        KLOG(2, "picture sheet: %s is the picture itself", qPrintable(path));
        return failed(path, EEXIST);
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        KLOG(2, "picture sheet: %s cannot be read", qPrintable(source));
        return failed(source, errno);
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return failed(source, errno);
    if (bytes.isEmpty()) {
        KLOG(2, "picture sheet: %s is empty", qPrintable(source));
        return failed(source, ENODATA);
    }
    // Written whole to a temporary file and synced before the rename: a write buffered in
    // memory that a full disk refuses at its end is still seen as a failure.
    errno = 0;
    const FileReplace written = ReplaceRegularFile(QFile::encodeName(path).toStdString(),
                                                   bytes.constData(), size_t(bytes.size()));
    if (written != FileReplace::kWritten) {
        const int error = errno;
        KLOG(2, "picture sheet: %s cannot be written: %s", qPrintable(path),
             std::strerror(error ? error : EIO));
        return failed(path, error);
    }
    return PictureSaveResult::kSaved;
}
