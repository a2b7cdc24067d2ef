#include "GpsExportPlan.h"

#include <algorithm>

#include "ShellFunctions.h"
#include "Trackout.h"

namespace gpsexport {

int RoundedSeconds(const QDateTime& from, const QDateTime& to) {
    const qint64 ms = from.msecsTo(to);
    return static_cast<int>(ms >= 0 ? (ms + 500) / 1000 : -((-ms + 500) / 1000));
}

QDateTime FileStart(const FileGroupRecord& group) {
    const SYSTEMTIME& s = group.start;
    return QDateTime(QDate(s.wYear, s.wMonth, s.wDay),
                     QTime(s.wHour, s.wMinute, s.wSecond, s.wMilliseconds), Qt::UTC);
}

QDateTime FileEnd(const FileGroupRecord& group) {
    // The length in whole seconds as the control bar and the preview give it: a recording of
    // 500 frames at 25 a second spans 19.96 s from its first frame to its last, and ends 20 s
    // after its start for the operator.
    return FileStart(group).addSecs(::RoundedSeconds(group.durationMs));
}

Check CheckExport(int checkedChannels, const QDateTime& start, const QDateTime& end,
                  const QDateTime& fileStart, const QDateTime& fileEnd) {
    if (checkedChannels <= 0)
        return kCheckNoChannel;
    if (RoundedSeconds(start, end) < 0 || RoundedSeconds(fileStart, start) < 0 ||
        RoundedSeconds(end, fileEnd) < 0)
        return kCheckBadSpan;
    return kCheckOk;
}

SpanMs ExportSpan(const QDateTime& start, const QDateTime& end, const QDateTime& fileStart) {
    SpanMs span;
    span.start = RoundedSeconds(fileStart, start) * 1000;
    span.end = RoundedSeconds(fileStart, end) * 1000 + 999;
    return span;
}

QString OutputBaseName(const QString& gpsFolder, const QString& firstPath) {
    const qsizetype slash =
        std::max(firstPath.lastIndexOf(QLatin1Char('\\')), firstPath.lastIndexOf(QLatin1Char('/')));
    return gpsFolder + (slash < 0 ? QStringLiteral("1") : firstPath.mid(slash + 1));
}

QString WorkbookPath(const QString& base, int n) {
    // Named as the library names its files: the recording's extension gives way to the
    // workbook's.
    const qsizetype nameStart =
        std::max(base.lastIndexOf(QLatin1Char('\\')), base.lastIndexOf(QLatin1Char('/'))) + 1;
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > nameStart ? base.left(dot) : base;
    return n == 0 ? stem + QLatin1String(".xlsx")
                  : stem + QLatin1Char('_') + QString::number(n) + QLatin1String(".xlsx");
}

bool OutputPathTooLong(const QString& base) {
    // "_sensor.txt" is the longest ending an output type adds; "_<n>" for a taken name is
    // left to the writer, which refuses a name that does not fit.
    constexpr int kLongestEnding = 11;
    return base.toUtf8().size() + kLongestEnding >= GPSEXPORT_PATH_SIZE;
}

}  // namespace gpsexport
