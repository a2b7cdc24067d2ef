#pragma once

// What a GPS export file holds, read back and held against the recording's own blocks: the
// GPS text, the sensor text, the KML and the workbook, each in its own layout. Every reader
// gives the differences it found (at most a few, each naming the line or row), none when the
// file holds the blocks exactly: as many entries, each with the block's time, place, speed,
// direction or sensor values.

#include <QString>
#include <QStringList>
#include <vector>

#include "RecordingBlocks.h"

namespace readback {

// The file types of the export, with the file each writes.
enum class ExportType { kGpsText, kSensorText, kKml, kWorkbook };

// The differences between the file at `path` of `type` and `blocks` (the blocks of the span
// the export was asked for).
QStringList ExportDifferences(ExportType type, const QString& path,
                              const std::vector<RecordedBlock>& blocks);

// The number of entries the file holds (lines, placemarks or rows besides the heading), -1
// when it cannot be read.
int ExportEntries(ExportType type, const QString& path);

}  // namespace readback
