#pragma once

// The parts of a conversion that need no window: the source name with the span's start time,
// the output file's name (after the source, or after the plate, the time and the channel),
// the output file made new under a free name, and the progress of the span.

#include <QDateTime>
#include <QString>
#include <cstdint>

#include "AVFileRecords.h"

namespace convertplan {

// Output naming choices, in the naming combo's order.
enum Naming { kNameAfterSource = 0, kNameAfterPlate = 1 };

// The first path with the span's start: when `startSeconds` > 0, the last occurrence of the
// file's start time ("hhmmss") in the path's file-name part becomes the start picker's time;
// folders and the rest of the name are left alone.
QString SourceName(const QString& firstPath, const QDateTime& fileStart, const QDateTime& start,
                   int startSeconds);
// The plate (terminal texts, bytes 40 to 59) decoded as recorder text and made safe for a
// file name: separators, control characters and leading dots become '_'.
QString PlateText(const TerminalInfo& terminal, const char* charset);
// The output's name without folder, suffix or extension: after the source, its file part
// without its extension (a leading dot is not one); after the plate, "<plate>_" (when there
// is one), the local time `now` as "YYYYMMDD_hhmmss" and "_" with the channel number + 1 in
// two digits.
QString OutputName(Naming naming, const QString& sourceName, const QString& plate,
                   const QDateTime& now, int channel);

// What making the output file found.
enum CreateResult { kCreated = 0, kPathTooLong, kCannotCreate };
// Makes a new empty file folder + name + suffix + extension, the suffix empty or "_n" with
// n = 1, 2, ... until a name is free; an existing file is never opened. A path that would not
// fit the 260-byte path field (as 8-bit text) is refused, never cut.
CreateResult CreateOutputFile(const QString& folder, const QString& name, const QString& extension,
                              QString* path);

// Percent of the span [startSeconds, endSeconds] done at `doneMs` milliseconds from the
// file's start, 0 to 100; a span of no length is done once its start is reached.
int ProgressPercent(int64_t doneMs, int startSeconds, int endSeconds);

}  // namespace convertplan
