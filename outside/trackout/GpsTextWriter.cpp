/*
 * Writes a header line of column names, then one tab-separated line for each block that has a GPS
 * part. Blocks without a GPS part add nothing.
 */
#include "GpsTextWriter.h"

#include "ExportText.h"

void CGpsTextWriter::WriteBegin(const std::string&) {
    m_file.Write("TIME\tDATE\tVALID\tLONGITUDE\tLATITUDE\tDIRECTION\tSPEED\tUNIT\n");
}

void CGpsTextWriter::WriteBlock(const ExportBlock& block) {
    if (!block.parts->hasGps)
        return;
    const GpsInfo& gps = block.parts->gps;
    std::string line = SecondsText(block.offsetUs) + "\t";
    // Without a wall time the date column is left empty, and its tabs are still written, so the
    // columns stay aligned.
    if (block.wallTime)
        line += DateTimeText(*block.wallTime);
    line += "\t" + std::to_string(gps.valid) + "\t" + CoordinateText(gps.longitude) + "\t" +
            CoordinateText(gps.latitude) + "\t" + std::to_string(gps.direction) + "\t" +
            SpeedText(gps.speed) + "\t" + SpeedUnitText(gps.speedUnit) + "\n";
    m_file.Write(line);
}
