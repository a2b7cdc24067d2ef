#pragma once

// The player as the desktop's handler of recording files, in the XDG form:
//   - $XDG_DATA_HOME/applications/korvane.desktop: the program (Exec this executable and %f),
//     its icon, and the media types it is the handler of (MimeType);
//   - $XDG_DATA_HOME/mime/packages/korvane-recordings.xml: a media type of our own for each
//     recorder extension (".264", ".grec", ".h264", ".mdv", ".mdvx") and for any other
//     associated extension the system does not know, commented "MDVR" + the extension and
//     compiled with update-mime-database; an extension the system knows (".avi", ".mp4")
//     keeps the system's type;
//   - $XDG_CONFIG_HOME/mimeapps.list: under [Default Applications], the type's default
//     application korvane.desktop, every other line kept.
// Every file is replaced whole (a temporary file renamed over it). When any step fails, the
// files already changed are put back as they were, so an association is made wholly or not
// at all. Runs on the UI thread: the two database programs are run with an argument vector
// and a bounded wait.

#include <QString>
#include <QStringList>

enum class AssociationResult {
    kDone = 0,
    kBadExtension,     // not 1 to 8 letters or digits after a dot
    kBadProgramPath,   // the executable's path holds a control character
    kWriteFailed,      // a file could not be written
    kMimeUpdateFailed  // update-mime-database failed, could not be run or did not finish
};

// The extensions the recorders write, which always get a media type of our own.
extern const char* const kRecorderExtensions[5];

// The extension of a file path: what follows the last "." of the last path component ('/' or
// '\' separate components), 1 to 8 ASCII letters or digits, returned with its dot and its
// case; empty for anything else.
QString RecordingExtension(const QString& path);
// "MDVR" followed by the extension (".grec" gives "MDVR.grec").
QString DocumentType(const QString& extension);
// The media type an extension is associated under: ours ("video/x-korvane-" and the lower-case
// extension) for a recorder extension or one the system does not know, else the system's.
// Empty for an extension RecordingExtension would refuse.
QString AssociationMimeType(const QString& extension);
// True for a media type of our own.
bool IsOwnMimeType(const QString& mimeType);

// 1 when the extension's type has korvane.desktop as its default in mimeapps.list,
// korvane.desktop lists the type and its Exec names `exePath` exactly (paths are
// case-sensitive), and, for a type of our own, our package maps the extension to it; else 0.
int IsExtensionAssociated(const QString& extension, const QString& exePath);
// Makes the program the extension's default handler (see above).
AssociationResult AssociateExtension(const QString& extension, const QString& exePath);
// When the extension is associated with this program, takes out our own entries for it: its
// default in mimeapps.list (other programs' entries in the same list stay), its type in
// korvane.desktop (the file goes when no type is left) and its type of our own. Otherwise
// nothing is touched.
AssociationResult DisassociateExtension(const QString& extension, const QString& exePath);

// The Exec value for a program path by the Desktop Entry rules (quoted when it holds a
// reserved character, '%' doubled, string escapes applied) followed by " %f"; and back: the
// program path an Exec value names, empty when it cannot be read.
QString DesktopExecValue(const QString& exePath);
QString DesktopExecProgram(const QString& execValue);

// The files, under the current XDG folders.
QString DesktopFilePath();
QString MimePackagePath();
QString MimeAppsListPath();
