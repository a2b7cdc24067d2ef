/*
 * Window-free helpers for a conversion: the source name with the span's start time, a plate made
 * safe for file names, the output name, and the output file. CreateOutputFile picks a free name
 * and creates an empty file under its partial name. The conversion writes that file, then
 * PutInPlace syncs it and renames it to the final name. ProgressPercent maps engine time onto the
 * span.
 */
#include "ConvertPlan.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "NewFile.h"
#include "TextConvert.h"

namespace convertplan {

namespace {

// Byte size of the engine's path field; a path of 260 bytes or more leaves no room for the
// terminating null.
constexpr int kPathField = 260;
// Free names tried before giving up.
constexpr int kMaxTries = 10000;

// Index just after the last '/' or '\\'; with no separator, -1 + 1 gives 0.
qsizetype FileNameStart(const QString& path) {
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))) + 1;
}

QString Hms(const QDateTime& time) {
    return time.toString(QStringLiteral("HHmmss"));
}

}  // namespace

QString SourceName(const QString& firstPath, const QDateTime& fileStart, const QDateTime& start,
                   int startSeconds) {
    if (startSeconds <= 0)
        return firstPath;
    const qsizetype nameStart = FileNameStart(firstPath);
    // A result before nameStart covers both "not found" (-1) and a match inside the folders.
    // Example: "/r/120000/cam_120000.h264" with a start 5 minutes 30 seconds later becomes
    // "/r/120000/cam_120530.h264".
    const qsizetype at = firstPath.lastIndexOf(Hms(fileStart));
    if (at < nameStart)
        return firstPath;
    QString name = firstPath;
    name.replace(at, 6, Hms(start));
    return name;
}

QString PlateText(const TerminalInfo& terminal, const char* charset) {
    QString plate = DecodeRecorderText(terminal.text3, sizeof terminal.text3, charset);
    bool leading = true;
    for (QChar& c : plate) {
        // A dot is unsafe only while every earlier character was a dot: "..a.b" becomes "__a.b".
        const bool unsafe = c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
                            c.unicode() == 0x7F || (leading && c == QLatin1Char('.'));
        leading = leading && c == QLatin1Char('.');
        if (unsafe)
            c = QLatin1Char('_');
    }
    return plate;
}

QString OutputName(Naming naming, const QString& sourceName, const QString& plate,
                   const QDateTime& now, int channel, bool oneChannel) {
    if (naming == kNameAfterSource) {
        QString name = sourceName.mid(FileNameStart(sourceName));
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // dot > 0 keeps a name starting with a dot whole. Example: "cam_120530.h264" for channel 0
        // of one channel becomes "cam_120530_CH1".
        if (dot > 0)
            name.truncate(dot);
        if (oneChannel)
            name += QStringLiteral("_CH%1").arg(channel + 1);
        return name;
    }
    QString name = plate.isEmpty() ? QString() : plate + QLatin1Char('_');
    name += now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // Channel 2 gives "_03".
    name += QStringLiteral("_%1").arg(channel + 1, 2, 10, QLatin1Char('0'));
    return name;
}

CreateResult CreateOutputFile(const QString& folder, const QString& name, const QString& extension,
                              QString* path) {
    // The first try has no suffix, then "_1" through "_9999".
    for (int n = 0; n < kMaxTries; ++n) {
        const QString suffix = n == 0 ? QString() : QStringLiteral("_%1").arg(n);
        const QString candidate = folder + name + suffix + extension;
        const QByteArray bytes = QFile::encodeName(PartialPath(candidate));
        // The partial form is measured because that is the file created. Longer suffixes only grow
        // the path, so a path that is too long ends the search.
        if (bytes.size() >= kPathField)
            return kPathTooLong;
        // exists() follows links, so isSymLink() also skips a dangling link under the final name.
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
            continue;
        // O_EXCL fails on any existing entry under the partial name, so no existing file is opened
        // or truncated.
        const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            *path = candidate;
            return kCreated;
        }
        // Only a name taken at the same moment moves on to the next suffix; any other error stops
        // the search.
        if (errno != EEXIST)
            return kCannotCreate;
    }
    return kCannotCreate;
}

QString PartialPath(const QString& path) {
    return QFile::decodeName(
        QByteArray::fromStdString(CNewFile::PartialPath(QFile::encodeName(path).toStdString())));
}

bool PutInPlace(const QString& partial, const QString& path, QString* why) {
    const QByteArray from = QFile::encodeName(partial);
    const QByteArray to = QFile::encodeName(path);
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    // errno is saved before close can change it, for when open or fsync failed.
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced || !CNewFile::RenameNoReplace(from.toStdString(), to.toStdString())) {
        *why = QStringLiteral("%1: %2").arg(
            path, QString::fromLocal8Bit(std::strerror(synced ? errno : error)));
        return false;
    }
    return true;
}

int ProgressPercent(int64_t doneMs, int startSeconds, int endSeconds) {
    const int64_t from = static_cast<int64_t>(startSeconds) * 1000;
    // 64-bit arithmetic keeps seconds × 1000 from overflowing. Example: span 10 s to 20 s at
    // doneMs 15000 gives (15000 − 10000) × 100 / 10000 = 50.
    const int64_t span = (static_cast<int64_t>(endSeconds) - startSeconds) * 1000;
    if (span <= 0)
        return doneMs >= from ? 100 : 0;
    return static_cast<int>(std::clamp<int64_t>((doneMs - from) * 100 / span, 0, 100));
}

}  // namespace convertplan
