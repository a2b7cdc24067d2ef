#pragma once

// Saving a picture of the picture sheet: the name proposed to the operator and the copy of
// the picture file the chosen name asks for.

#include <QDateTime>
#include <QString>

// A recorder's text made fit for a file name: path separators, control characters and
// leading dots become "_".
QString SafeFileNamePart(const QString& text);

// "<plate>_YYYYMMDD_hhmmss_<number>", or "YYYY-MM-DD hh-mm-ss_<number>" without a plate.
QString ProposedPictureName(const QString& plate, const QDateTime& now, int number);

enum class PictureSaveResult {
    kSaved,
    kOtherExtension,  // neither ".jpg" nor ".bmp": nothing copied
    kFailed,          // not written (the source unreadable, the folder unwritable, ...)
};

// Copies `base` + ".jpg" or `base` + ".bmp" to `path`, by the path's extension (any case); a
// path without one gets the extension of `selectedFilter` ("JPG File (*.jpg)" or
// "BMP File(*.bmp)"). The copy is made as CopyPictureFile makes it: whole or not at all.
// `savedPath` gets the path written; `why` what failed and why ("<file>: No space left on
// device").
PictureSaveResult SavePictureCopy(const QString& base, QString path, const QString& selectedFilter,
                                  QString* savedPath = nullptr, QString* why = nullptr);
