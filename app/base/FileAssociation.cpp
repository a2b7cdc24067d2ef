/*
 * Makes the player the default opener of a file extension on a freedesktop desktop, and undoes
 * that. Associating writes korvane.desktop listing the media types the player handles and puts it
 * first under Default Applications in mimeapps.list. For the program's own video/x-korvane- types
 * it also writes a shared-mime-info package and runs update-mime-database. A Transaction snapshots
 * the four files it may touch before any change and puts them back when a step fails.
 * IsExtensionAssociated reports success only when all these pieces agree with the given program
 * path.
 */
#include "FileAssociation.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <map>
#include <vector>

#include "FileUtil.h"
#include "IniFile.h"
#include "Language.h"
#include "LogWriter.h"
#include "PathUtil.h"
#include "UiResources.h"

// Recorder extensions always get the program's own type, with the higher glob weight.
const char* const kRecorderExtensions[5] = {".264", ".grec", ".h264", ".mdv", ".mdvx"};

namespace {

constexpr char kDesktopFileName[] = "korvane.desktop";
constexpr char kOwnTypePrefix[] = "video/x-korvane-";
constexpr char kDefaultSection[] = "Default Applications";
// Starting and finishing an external tool may each take up to 30 seconds.
constexpr int kProgramWaitMs = 30000;
// Our types of the recorder extensions win over a glob another package may have for them.
constexpr int kRecorderGlobWeight = 60;
constexpr int kOtherGlobWeight = 50;

std::string Local(const QString& text) {
    return text.toStdString();
}

// $XDG_..._HOME with a trailing '/', from the program's own folder below it.
QString XdgHome(const std::string& programFolder) {
    QString folder = QString::fromStdString(programFolder);
    const QString own = QStringLiteral("korvane/");
    if (folder.endsWith(own))
        folder.chop(own.size());
    return folder;
}

QString DataHome() {
    return XdgHome(XdgDataFolder());
}

QString IconPath() {
    return QString::fromStdString(XdgDataFolder()) + QStringLiteral("korvane.png");
}

// Compared case-insensitively, so '.MDV' counts as a recorder extension.
bool IsRecorderExtension(const QString& extension) {
    for (const char* e : kRecorderExtensions)
        if (extension.compare(QLatin1String(e), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Catches characters, such as line breaks, that one line of the .desktop file could not carry as
// written. A program path holding one is refused, and a program name holding one is replaced.
bool HasControlCharacter(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    return false;
}

// ---- whole files -------------------------------------------------------------------------

bool WriteWhole(const QString& path, const QByteArray& bytes) {
    // The parent folder is created first; the write fails when the folder cannot be made.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Through a synced temporary file and a rename: a full disk is seen as a failure, and the
    // file is never left cut short.
    return WriteWholeFile(QFile::encodeName(path).toStdString(), bytes.constData(),
                          static_cast<size_t>(bytes.size()));
}

// A file as it was before a change, to put back when a later step fails.
struct Snapshot {
    QString path;
    bool existed = false;
    QByteArray bytes;

    // A missing file gives existed false; a file that exists but cannot be opened gives existed
    // true with no bytes.
    static Snapshot Take(const QString& path) {
        Snapshot s;
        s.path = path;
        QFile file(path);
        s.existed = file.exists();
        if (s.existed && file.open(QIODevice::ReadOnly))
            s.bytes = file.readAll();
        return s;
    }
    bool Unchanged() const {
        const Snapshot now = Take(path);
        return now.existed == existed && now.bytes == bytes;
    }
    // Does nothing when the file already matches. Otherwise it rewrites the old bytes, or removes
    // a file that did not exist before; a failure here is only logged.
    void Restore() const {
        if (Unchanged())
            return;
        const bool ok = existed ? WriteWhole(path, bytes) : QFile::remove(path);
        if (!ok)
            KLOG(2, "association: %s could not be put back", Local(path).c_str());
    }
};

// Runs a program found on PATH with an argument vector; true when it ended with status 0
// within the wait.
bool RunTool(const QString& name, const QStringList& arguments) {
    // Output and errors are merged, so on failure the first 400 bytes of either land in the log.
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) {
        KLOG(2, "association: %s is not installed", Local(name).c_str());
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(kProgramWaitMs)) {
        KLOG(2, "association: %s could not be started", Local(program).c_str());
        return false;
    }
    if (!process.waitForFinished(kProgramWaitMs)) {
        // A tool that overran is killed and given a second to end before the failure is reported.
        process.kill();
        process.waitForFinished(1000);
        KLOG(2, "association: %s did not finish in %d ms", Local(program).c_str(), kProgramWaitMs);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        KLOG(2, "association: %s failed (%d): %s", Local(program).c_str(), process.exitCode(),
             process.readAll().left(400).constData());
        return false;
    }
    return true;
}

bool UpdateMimeDatabase() {
    return RunTool(QStringLiteral("update-mime-database"), {DataHome() + QStringLiteral("mime")});
}

// Only for the desktop's notice of the change: its failure changes nothing here.
void UpdateDesktopDatabase() {
    // Skipped silently when the tool is not installed, so nothing is logged for it.
    if (!QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty())
        RunTool(QStringLiteral("update-desktop-database"),
                {DataHome() + QStringLiteral("applications")});
}

// ---- our media types ---------------------------------------------------------------------

struct OwnType {
    QString extension;  // lower case, with its dot
    int weight = kOtherGlobWeight;
};
using OwnTypes = std::map<QString, OwnType>;

// A missing file gives no types. Only globs of the form '*.ext' inside the program's own types
// count, and a later glob of the same type replaces an earlier one, so each type keeps one
// lower-cased extension. A weight that is absent or not a number reads as 50. On broken XML the
// types read so far are kept, and the file is rewritten whole at the next write.
OwnTypes ReadPackage() {
    OwnTypes types;
    QFile file(MimePackagePath());
    if (!file.open(QIODevice::ReadOnly))
        return types;
    QXmlStreamReader xml(&file);
    QString current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("mime-type")) {
            current = xml.attributes().value(QLatin1String("type")).toString();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("glob") &&
                   IsOwnMimeType(current)) {
            const QString pattern = xml.attributes().value(QLatin1String("pattern")).toString();
            if (pattern.startsWith(QLatin1String("*."))) {
                OwnType type;
                type.extension = pattern.mid(1).toLower();
                bool ok = false;
                const int weight = xml.attributes().value(QLatin1String("weight")).toInt(&ok);
                type.weight = ok ? weight : kOtherGlobWeight;
                types[current] = type;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("mime-type")) {
            current.clear();
        }
    }
    if (xml.hasError())
        KLOG(2, "association: %s is not readable XML, its types are written again",
             Local(MimePackagePath()).c_str());
    return types;
}

// The map is sorted by type name, so the same types give the same bytes; WritePackage relies on
// that to see an unchanged package. Each type gets a comment from DocumentType; for example '.mdv'
// gives 'MDVR.mdv'.
QByteArray PackageBytes(const OwnTypes& types) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeComment(
        QStringLiteral(" Recordings the Korvane player opens; written by the player "));
    xml.writeStartElement(QStringLiteral("mime-info"));
    xml.writeDefaultNamespace(
        QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    for (const auto& [name, type] : types) {
        xml.writeStartElement(QStringLiteral("mime-type"));
        xml.writeAttribute(QStringLiteral("type"), name);
        xml.writeTextElement(QStringLiteral("comment"), DocumentType(type.extension));
        xml.writeEmptyElement(QStringLiteral("glob"));
        xml.writeAttribute(QStringLiteral("pattern"), QLatin1Char('*') + type.extension);
        xml.writeAttribute(QStringLiteral("weight"), QString::number(type.weight));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// ---- korvane.desktop ---------------------------------------------------------------------

struct DesktopEntry {
    bool exists = false;
    QString exec;
    QStringList mimeTypes;
};

// Example: 'a.desktop; ;b.desktop;' gives a.desktop and b.desktop, with blank and empty pieces
// dropped.
QStringList SplitList(const QString& value) {
    QStringList items;
    for (const QString& piece : value.split(QLatin1Char(';'))) {
        const QString item = piece.trimmed();
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

// exists is true once the file opens. Only plain Exec and MimeType keys inside the [Desktop Entry]
// group are read, and a later key replaces an earlier one. Other groups, lines without '=' and
// lines starting with '=' are skipped.
DesktopEntry ReadDesktopEntry() {
    DesktopEntry entry;
    QFile file(DesktopFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return entry;
    entry.exists = true;
    bool inEntry = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (!inEntry || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Exec"))
            entry.exec = value;
        else if (key == QLatin1String("MimeType"))
            entry.mimeTypes = SplitList(value);
    }
    return entry;
}

// A value of type string: backslash and control characters escaped, a leading blank kept.
QString EscapeString(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QLatin1String("\\s");
        else
            out += c;
    }
    return out;
}

QByteArray DesktopBytes(const QString& exePath, const QStringList& mimeTypes) {
    // The program name is language text 10005, replaced by 'Korvane' when it is blank or holds
    // control characters.
    QString name = CLanguage::Instance()->GetString(10005);
    if (name.trimmed().isEmpty() || HasControlCharacter(name))
        name = QStringLiteral("Korvane");
    QString text;
    text += QLatin1String("[Desktop Entry]\n");
    text += QLatin1String("Type=Application\n");
    text += QLatin1String("Name=") + EscapeString(name) + QLatin1Char('\n');
    text += QLatin1String("Comment=Player of vehicle recorder recordings\n");
    text += QLatin1String("Exec=") + DesktopExecValue(exePath) + QLatin1Char('\n');
    text += QLatin1String("Icon=") + EscapeString(IconPath()) + QLatin1Char('\n');
    text += QLatin1String("Terminal=false\n");
    text += QLatin1String("Categories=AudioVideo;Video;Player;\n");
    text += QLatin1String("MimeType=") + mimeTypes.join(QLatin1Char(';')) + QLatin1String(";\n");
    return text.toUtf8();
}

QByteArray IconBytes() {
    QByteArray bytes;
    // The program icon, rendered at 256 x 256 and encoded as PNG.
    const QImage image = AppIcon().pixmap(QSize(256, 256)).toImage();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// ---- mimeapps.list -----------------------------------------------------------------------

IniFile LoadMimeApps() {
    // When there is no file to load, new lines end in '\n'.
    IniFile file;
    if (!file.Load(Local(MimeAppsListPath())))
        file.SetLineEnd("\n");
    return file;
}

bool SaveMimeApps(IniFile& file) {
    return QDir().mkpath(QFileInfo(MimeAppsListPath()).absolutePath()) && file.Save();
}

// A type with no entry gives an empty list.
QStringList DefaultsOf(const IniFile& file, const QString& mimeType) {
    return SplitList(
        QString::fromStdString(file.GetString(kDefaultSection, Local(mimeType), std::string())));
}

}  // namespace

// ---- public ------------------------------------------------------------------------------

QString RecordingExtension(const QString& path) {
    // The extension is what follows the last '.' of the last path part, with both '/' and '\' as
    // separators, and it must be 1 to 8 ASCII letters or digits. Examples: 'C:\v\clip.MDV' gives
    // '.MDV'; 'a.d/file' and 'x.' give an empty string.
    const int slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString extension = name.mid(dot + 1);
    if (extension.isEmpty() || extension.size() > 8)
        return QString();
    for (QChar c : extension) {
        const ushort u = c.unicode();
        const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (!letter && !(u >= '0' && u <= '9'))
            return QString();
    }
    return QLatin1Char('.') + extension;
}

QString DocumentType(const QString& extension) {
    return QStringLiteral("MDVR") + extension;
}

bool IsOwnMimeType(const QString& mimeType) {
    return mimeType.startsWith(QLatin1String(kOwnTypePrefix));
}

QString AssociationMimeType(const QString& extension) {
    // Only a bare extension with its dot passes: 'mdv' and 'a.mdv' both fail this test and give an
    // empty type.
    if (RecordingExtension(extension) != extension)
        return QString();
    const QString own = QLatin1String(kOwnTypePrefix) + extension.mid(1).toLower();
    if (IsRecorderExtension(extension))
        return own;
    // Other extensions take the first type the system database knows for a file named 'x.ext' that
    // is neither one of ours nor the default type. Only when none is known is our own type used;
    // for example '.ABC' then gives 'video/x-korvane-abc'.
    const QList<QMimeType> known =
        QMimeDatabase().mimeTypesForFileName(QStringLiteral("x") + extension.toLower());
    for (const QMimeType& type : known)
        if (!IsOwnMimeType(type.name()) && !type.isDefault())
            return type.name();
    return own;
}

QString DesktopFilePath() {
    return DataHome() + QStringLiteral("applications/") + QLatin1String(kDesktopFileName);
}

QString MimePackagePath() {
    return DataHome() + QStringLiteral("mime/packages/korvane-recordings.xml");
}

QString MimeAppsListPath() {
    return XdgHome(XdgConfigFolder()) + QStringLiteral("mimeapps.list");
}

QString DesktopExecValue(const QString& exePath) {
    // The path is quoted when it holds any reserved character, and inside the quotes a double
    // quote, backtick, dollar or backslash gets a backslash before it. Then '%' is doubled, the
    // whole is escaped as a string and ' %f' is appended. Example: '/opt/my app/kv' gives
    // '"/opt/my app/kv" %f'.
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (QChar c : exePath)
        if (kReserved.contains(c))
            quote = true;
    QString argument;
    if (quote) {
        argument += QLatin1Char('"');
        for (QChar c : exePath) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                argument += QLatin1Char('\\');
            argument += c;
        }
        argument += QLatin1Char('"');
    } else {
        argument = exePath;
    }
    argument.replace(QLatin1Char('%'), QLatin1String("%%"));
    return EscapeString(argument) + QLatin1String(" %f");
}

QString DesktopExecProgram(const QString& execValue) {
    // The string escapes first, then the quoting of the first argument.
    QString text;
    for (int i = 0; i < execValue.size(); ++i) {
        const QChar c = execValue.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= execValue.size()) {
            text += c;
            continue;
        }
        // A backslash at the very end is kept; an unknown escape keeps its backslash and the
        // character after it.
        const QChar n = execValue.at(++i);
        if (n == QLatin1Char('s'))
            text += QLatin1Char(' ');
        else if (n == QLatin1Char('n'))
            text += QLatin1Char('\n');
        else if (n == QLatin1Char('t'))
            text += QLatin1Char('\t');
        else if (n == QLatin1Char('r'))
            text += QLatin1Char('\r');
        else if (n == QLatin1Char('\\'))
            text += QLatin1Char('\\');
        else
            text += QLatin1Char('\\') + QString(n);
    }
    QString program;
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    // A quoted program ends at the first quote not preceded by a backslash, and with no closing
    // quote the result is empty. An unquoted program ends at the first blank, so '/usr/bin/kv %f'
    // gives '/usr/bin/kv'.
    if (i < text.size() && text.at(i) == QLatin1Char('"')) {
        bool closed = false;
        for (++i; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\\') && i + 1 < text.size()) {
                program += text.at(++i);
            } else if (c == QLatin1Char('"')) {
                closed = true;
                break;
            } else {
                program += c;
            }
        }
        if (!closed)
            return QString();
    } else {
        for (; i < text.size() && !text.at(i).isSpace(); ++i)
            program += text.at(i);
    }
    // Finally '%%' becomes '%', undoing the doubling in DesktopExecValue.
    return program.replace(QLatin1String("%%"), QLatin1String("%"));
}

// Returns 1 only when all of these hold: the extension maps to a type; korvane.desktop is the
// first default for that type; the entry exists and lists the type; its Exec program equals
// exePath exactly; and, for the program's own types, the package maps the type to this extension
// in lower case. Otherwise it returns 0.
int IsExtensionAssociated(const QString& extension, const QString& exePath) {
    const QString mimeType = AssociationMimeType(extension);
    if (mimeType.isEmpty())
        return 0;
    const IniFile apps = LoadMimeApps();
    const QStringList defaults = DefaultsOf(apps, mimeType);
    if (defaults.isEmpty() || defaults.first() != QLatin1String(kDesktopFileName))
        return 0;
    const DesktopEntry entry = ReadDesktopEntry();
    if (!entry.exists || !entry.mimeTypes.contains(mimeType) ||
        DesktopExecProgram(entry.exec) != exePath)
        return 0;
    if (IsOwnMimeType(mimeType)) {
        const OwnTypes types = ReadPackage();
        const auto it = types.find(mimeType);
        if (it == types.end() || it->second.extension != extension.toLower())
            return 0;
    }
    return 1;
}

namespace {

// The changes of one association or removal, put back together when a step fails.
class Transaction {
public:
    // The four files are read at construction, so a Transaction must be made before the first
    // write it may need to undo.
    Transaction()
        : m_files{Snapshot::Take(MimePackagePath()), Snapshot::Take(DesktopFilePath()),
                  Snapshot::Take(IconPath()), Snapshot::Take(MimeAppsListPath())} {}

    AssociationResult Fail(AssociationResult result) {
        for (const Snapshot& s : m_files)
            s.Restore();
        // The compiled database follows the package put back.
        if (m_mimeCompiled)
            UpdateMimeDatabase();
        return result;
    }
    // Writes our package and compiles it; false after putting everything back.
    bool WritePackage(const OwnTypes& types, AssociationResult* failure) {
        const QByteArray bytes = PackageBytes(types);
        // No types left means no package, and a file that is already missing counts as removed.
        const bool written =
            types.empty() ? (!QFile::exists(MimePackagePath()) || QFile::remove(MimePackagePath()))
                          : WriteWhole(MimePackagePath(), bytes);
        if (!written) {
            *failure = Fail(AssociationResult::kWriteFailed);
            return false;
        }
        // The compile is skipped when the package bytes came out as before and a compiled cache
        // exists, for example when an extension is associated a second time.
        if (m_files[0].Unchanged() && QFile::exists(DataHome() + QStringLiteral("mime/mime.cache")))
            return true;
        // The flag is set before compiling, so even a failed compile is run again over the
        // restored package.
        m_mimeCompiled = true;
        if (!UpdateMimeDatabase()) {
            *failure = Fail(AssociationResult::kMimeUpdateFailed);
            return false;
        }
        return true;
    }

private:
    Snapshot m_files[4];
    bool m_mimeCompiled = false;
};

}  // namespace

AssociationResult AssociateExtension(const QString& extension, const QString& exePath) {
    const QString mimeType = AssociationMimeType(extension);
    if (mimeType.isEmpty())
        return AssociationResult::kBadExtension;
    if (exePath.isEmpty() || HasControlCharacter(exePath))
        return AssociationResult::kBadProgramPath;
    Transaction change;
    AssociationResult failure = AssociationResult::kDone;

    // 1: the program, its icon and the types it handles.
    DesktopEntry entry = ReadDesktopEntry();
    // Types already in the entry are kept, and its Exec is rewritten to exePath.
    if (!entry.mimeTypes.contains(mimeType))
        entry.mimeTypes << mimeType;
    // The icon is written only when missing, and a failure to write it is logged but does not stop
    // the association.
    if (!QFile::exists(IconPath()) && !WriteWhole(IconPath(), IconBytes()))
        KLOG(2, "association: the icon %s could not be written", Local(IconPath()).c_str());
    if (!WriteWhole(DesktopFilePath(), DesktopBytes(exePath, entry.mimeTypes)))
        return change.Fail(AssociationResult::kWriteFailed);

    // 2: the program as the type's default; other programs stay in the list after it.
    IniFile apps = LoadMimeApps();
    QStringList defaults = DefaultsOf(apps, mimeType);
    // Example: 'other.desktop;korvane.desktop;' becomes 'korvane.desktop;other.desktop;'.
    defaults.removeAll(QLatin1String(kDesktopFileName));
    defaults.prepend(QLatin1String(kDesktopFileName));
    if (!apps.SetString(kDefaultSection, Local(mimeType), Local(defaults.join(';') + ';')) ||
        !SaveMimeApps(apps))
        return change.Fail(AssociationResult::kWriteFailed);

    // 3: our type of the extension, compiled, so that files are known by it. Last, as the
    // compiled database is the one change that cannot simply be put back.
    if (IsOwnMimeType(mimeType)) {
        OwnTypes types = ReadPackage();
        // An existing entry for the type is replaced, taking the extension in lower case.
        types[mimeType] =
            OwnType{extension.toLower(),
                    IsRecorderExtension(extension) ? kRecorderGlobWeight : kOtherGlobWeight};
        if (!change.WritePackage(types, &failure))
            return failure;
    }

    UpdateDesktopDatabase();
    KLOG(2, "association: %s (%s) opens with %s", Local(extension).c_str(), Local(mimeType).c_str(),
         Local(exePath).c_str());
    return AssociationResult::kDone;
}

AssociationResult DisassociateExtension(const QString& extension, const QString& exePath) {
    if (AssociationMimeType(extension).isEmpty())
        return AssociationResult::kBadExtension;
    // When the pieces do not all agree, including when the program path differs, nothing is
    // changed and kDone is returned.
    if (!IsExtensionAssociated(extension, exePath))
        return AssociationResult::kDone;
    const QString mimeType = AssociationMimeType(extension);
    Transaction change;
    AssociationResult failure = AssociationResult::kDone;

    // 1: no longer the default; programs listed after us stay.
    IniFile apps = LoadMimeApps();
    QStringList defaults = DefaultsOf(apps, mimeType);
    defaults.removeAll(QLatin1String(kDesktopFileName));
    // Example: 'korvane.desktop;other.desktop;' leaves 'other.desktop;'. When only ours was
    // listed, the key is deleted.
    const bool written =
        defaults.isEmpty()
            ? (apps.DeleteKey(kDefaultSection, Local(mimeType)) && SaveMimeApps(apps))
            : (apps.SetString(kDefaultSection, Local(mimeType), Local(defaults.join(';') + ';')) &&
               SaveMimeApps(apps));
    if (!written)
        return change.Fail(AssociationResult::kWriteFailed);

    // 2: the type leaves the program's list; without types the program's entry goes.
    DesktopEntry entry = ReadDesktopEntry();
    entry.mimeTypes.removeAll(mimeType);
    // The icon goes with the entry, and an icon that is already missing counts as removed.
    const bool desktopDone =
        entry.mimeTypes.isEmpty()
            ? (QFile::remove(DesktopFilePath()) &&
               (!QFile::exists(IconPath()) || QFile::remove(IconPath())))
            : WriteWhole(DesktopFilePath(), DesktopBytes(exePath, entry.mimeTypes));
    if (!desktopDone)
        return change.Fail(AssociationResult::kWriteFailed);

    // 3: our type of it.
    if (IsOwnMimeType(mimeType)) {
        OwnTypes types = ReadPackage();
        // When this was the last own type, WritePackage removes the package file.
        types.erase(mimeType);
        if (!change.WritePackage(types, &failure))
            return failure;
    }
    UpdateDesktopDatabase();
    KLOG(2, "association: %s no longer opens with %s", Local(extension).c_str(),
         Local(exePath).c_str());
    return AssociationResult::kDone;
}
