/*
 * Writes the sensor text: a header line from WriteBegin, then one line from WriteBlock for each
 * G-sensor entry of a block.
 */
#include "SensorTextWriter.h"

#include "ExportText.h"

void CSensorTextWriter::WriteBegin(const std::string&) {
    m_file.Write("TIME\tDATE\tENTRY\tX\tY\tZ\tDIVISOR\n");
}

void CSensorTextWriter::WriteBlock(const ExportBlock& block) {
    // The time and date columns are built once per block. The date column stays empty when the
    // block has no wall time.
    const std::string time = SecondsText(block.offsetUs) + "\t" +
                             (block.wallTime ? DateTimeText(*block.wallTime) : std::string());
    std::string lines;
    for (int k = 0; k < block.parts->gsensorCount; ++k) {
        const GSensorInfo& g = block.parts->gsensor[k];
        lines += time + "\t" + std::to_string(k + 1) + "\t" + std::to_string(g.x) + "\t" +
                 std::to_string(g.y) + "\t" + std::to_string(g.z) + "\t" +
                 std::to_string(g.divisor) + "\n";
    }
    m_file.Write(lines);
}
