#include "PictureSave.h"

#include <QFile>
#include <QFileInfo>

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
                                  QString* savedPath) {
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
        return PictureSaveResult::kFailed;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        KLOG(2, "picture sheet: %s cannot be read", qPrintable(source));
        return PictureSaveResult::kFailed;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return PictureSaveResult::kFailed;
    if (bytes.isEmpty()) {
        KLOG(2, "picture sheet: %s is empty", qPrintable(source));
        return PictureSaveResult::kFailed;
    }
    // Written whole to a temporary file and synced before the rename: a write buffered in
    // memory that a full disk refuses at its end is still seen as a failure.
    const FileReplace written = ReplaceRegularFile(QFile::encodeName(path).toStdString(),
                                                   bytes.constData(), size_t(bytes.size()));
    if (written != FileReplace::kWritten) {
        KLOG(2, "picture sheet: %s cannot be written", qPrintable(path));
        return PictureSaveResult::kFailed;
    }
    return PictureSaveResult::kSaved;
}
