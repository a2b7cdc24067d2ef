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
// without its extension (a leading dot is not one), followed for the file of `oneChannel`
// by "_CH" and the channel number + 1 (the channels of one source file each get a file of
// their own); after the plate, "<plate>_" (when there is one), the local time `now` as
// "YYYYMMDD_hhmmss" and "_" with the channel number + 1 in two digits.
QString OutputName(Naming naming, const QString& sourceName, const QString& plate,
                   const QDateTime& now, int channel, bool oneChannel = false);

// What making the output file found.
enum CreateResult { kCreated = 0, kPathTooLong, kCannotCreate };
// The output's final name is folder + name + suffix + extension, the suffix empty or "_n"
// with n = 1, 2, ... until that name and its partial name are both free; `path` gets it. The
// conversion writes the new empty file made under the partial name (PartialPath), which
// PutInPlace renames to the final name once the file is whole; a file cut short keeps the
// partial name. An existing file is never opened; the file has the ordinary permissions of
// a new file (0666 less the umask). A path that would not fit the 260-byte path field (as
// 8-bit text) is refused, never cut.
CreateResult CreateOutputFile(const QString& folder, const QString& name, const QString& extension,
                              QString* path);
// The name of an output that holds less than was asked: "-partial" before the extension.
QString PartialPath(const QString& path);
// Puts the whole file written under `partial` on the disk and under `path`, never over a
// file; false (`why` says why, and the file keeps its partial name) when it cannot.
bool PutInPlace(const QString& partial, const QString& path, QString* why);

// Percent of the span [startSeconds, endSeconds] done at `doneMs` milliseconds from the
// file's start, 0 to 100; a span of no length is done once its start is reached.
int ProgressPercent(int64_t doneMs, int startSeconds, int endSeconds);

}  // namespace convertplan
