/*
 * Proposes a file name for a picture and copies the picture's JPG or BMP source to the operator's
 * chosen path. The source is picked by the path's extension or, when the path has none, by the
 * selected dialog filter.
 */
#include "PictureSave.h"

#include <QFileInfo>

#include "PictureFile.h"

QString SafeFileNamePart(const QString& text) {
    QString safe = text;
    bool leading = true;
    for (QChar& c : safe) {
        const char16_t u = c.unicode();
        // Only dots in the leading run are replaced: "..a.b/c" becomes "__a.b_c".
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
    QString extension = QFileInfo(path).suffix().toLower();
    // "pic." with the BMP filter becomes "pic.bmp" without a doubled dot; "pic.PNG" keeps its name
    // and is answered as another extension.
    if (extension.isEmpty()) {
        extension = selectedFilter.contains(QLatin1String("*.bmp"), Qt::CaseInsensitive)
                        ? QStringLiteral("bmp")
                        : QStringLiteral("jpg");
        if (!path.endsWith(QLatin1Char('.')))
            path += QLatin1Char('.');
        path += extension;
    }
    // Filled even when nothing is copied, so the caller can name the refused path.
    if (savedPath)
        *savedPath = path;
    if (extension != QLatin1String("jpg") && extension != QLatin1String("bmp"))
        return PictureSaveResult::kOtherExtension;

    if (!CopyPictureFile(base + QLatin1Char('.') + extension, path, why))
        return PictureSaveResult::kFailed;
    return PictureSaveResult::kSaved;
}
