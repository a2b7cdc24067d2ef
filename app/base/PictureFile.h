#pragma once

// A picture file copied to the name the operator chose, as every picture the program saves is
// (the capture button's and the picture sheet's).

#include <QString>

// Copies the picture file `source` to `target`. The copy is written to a temporary file beside
// `target`, synced and renamed over it, so a failure (a full disk included) leaves what was
// there and nothing new; it is never written onto the source itself, and an empty or missing
// source is a failure. False with `why` saying which file failed and why ("<file>: No space
// left on device").
bool CopyPictureFile(const QString& source, const QString& target, QString* why = nullptr);
