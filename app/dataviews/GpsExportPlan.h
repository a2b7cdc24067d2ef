#pragma once

// The parts of a GPS export that need no window: checking the chosen channels and span,
// the span's offsets, and the names of the output files.

#include <QDateTime>
#include <QString>

#include "AVFileRecords.h"

namespace gpsexport {

// What a check found; the values are the language numbers of the texts to show.
enum Check {
    kCheckOk = 0,
    kCheckNoChannel = 11088,
    kCheckBadSpan = 11092,
};

// Seconds from `from` to `to`, rounded half away from zero.
int RoundedSeconds(const QDateTime& from, const QDateTime& to);
// The recording's start and end as the pickers hold them: recorder wall-clock times, UTC; the
// end is the start plus the length rounded to whole seconds, as the control bar shows it.
QDateTime FileStart(const FileGroupRecord& group);
QDateTime FileEnd(const FileGroupRecord& group);

// No checked channel; or, in whole seconds, a start after the end, a start before the
// file's start or an end after its end. A start equal to the end passes.
Check CheckExport(int checkedChannels, const QDateTime& start, const QDateTime& end,
                  const QDateTime& fileStart, const QDateTime& fileEnd);

// The span handed to the export library in milliseconds from the file's start: the end
// covers the whole last second the pickers show.
struct SpanMs {
    int start = 0;
    int end = 0;
};
SpanMs ExportSpan(const QDateTime& start, const QDateTime& end, const QDateTime& fileStart);

// The proposed output: the GPS folder (ending in '/') and the first path's file name (after
// its last '\' or '/'), or "1" when the path has no separator.
QString OutputBaseName(const QString& gpsFolder, const QString& firstPath);
// The workbook's name for try `n`: base, its extension (the text after the last '.' of its
// file name) replaced, + ".xlsx", then + "_n" + ".xlsx".
QString WorkbookPath(const QString& base, int n);
// True when the output of `base` (as 8-bit text, with the longest ending a type adds) does
// not fit the 260-byte path fields.
bool OutputPathTooLong(const QString& base);

}  // namespace gpsexport
