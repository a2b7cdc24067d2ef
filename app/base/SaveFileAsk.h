#pragma once

// The save-file dialog of every file the operator names (a capture, a picture of the picture
// sheet, a copy of a recording's file). The extension is part of the name that the replace
// question checks: the dialog adds the chosen filter's extension to a name typed without one
// before it asks whether to replace an existing file, and a name that still lacks the wanted
// extension afterwards gets it and is asked about again, so an existing file is replaced only
// after the operator said yes to its full name.

#include <QString>
#include <QStringList>

class QWidget;

struct SaveFileAsk {
    QString title;
    QString folder;          // where the dialog opens
    QString proposedName;    // the name proposed, with its extension
    QStringList filters;     // such as "JPG File(*.jpg)"; "*" or "*.*" for any name
    QString selectedFilter;  // the filter chosen first; empty: the first one
    // A name with another extension stays as typed (the caller refuses it); otherwise the
    // chosen filter's extension is added to it.
    bool otherExtensionsStay = false;
};

// The extension of a filter's first pattern ("jpg" of "JPG File(*.jpg)"); empty for "*", "*.*"
// or no pattern.
QString FilterSuffix(const QString& filter);

// The path the operator chose and confirmed, empty when cancelled. With a filter of an
// extension, the path ends in that extension. `selected` gets the filter chosen.
QString AskSaveFileName(QWidget* parent, const SaveFileAsk& ask, QString* selected = nullptr);

// `path` with ".`suffix`" added when it ends neither in it nor in one of `accepted` (any case),
// with `onlyWithoutExtension` only when the name has no extension at all (a trailing dot
// counts as none);
// when that name exists, the operator is asked whether to replace it (language text 93004).
// Empty when the answer was no. An empty suffix leaves the path as it is.
QString WithConfirmedSuffix(QWidget* parent, const QString& path, const QString& suffix,
                            const QStringList& accepted = {}, bool onlyWithoutExtension = false);
