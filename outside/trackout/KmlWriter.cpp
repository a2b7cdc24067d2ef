/*
 * Writes a KML document: a folder with one placemark for each drawable GPS fix, and at the end a
 * track line through those fixes. WriteBlock gathers the fixes' positions in m_track and counts
 * them in m_fixes. WriteEnd reads both after closing the folder, so it must come after the last
 * WriteBlock.
 */
#include "KmlWriter.h"

#include "ExportText.h"

void CKmlWriter::WriteBegin(const std::string& documentName) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
        "<Document>\n"
        "<name>";
    // The document name is escaped because it is taken from a file name and may hold '<', '&' or
    // bytes that are not UTF-8.
    AppendXmlEscaped(&text, documentName);
    text +=
        "</name>\n"
        "<Folder>\n"
        "<name>Fixes</name>\n";
    m_file.Write(text);
}

void CKmlWriter::WriteBlock(const ExportBlock& block) {
    if (!block.parts->hasGps || !IsDrawableFix(block.parts->gps))
        return;
    const GpsInfo& gps = block.parts->gps;
    // KML puts longitude first. IsDrawableFix has already checked that both coordinates are
    // finite, so neither text is empty here.
    const std::string position = CoordinateText(gps.longitude) + "," + CoordinateText(gps.latitude);
    const std::string speed = SpeedText(gps.speed);
    const char* unit = SpeedUnitText(gps.speedUnit);
    const std::string direction = std::to_string(gps.direction);

    std::string text = "<Placemark>\n<name>";
    if (block.wallTime) {
        // Drops the first 11 characters ("YYYY-MM-DD "), so the name is just "hh:mm:ss".
        text += DateTimeText(*block.wallTime).substr(11);
        text += "</name>\n<TimeStamp><when>" + XmlDateTimeText(*block.wallTime) +
                "</when></TimeStamp>\n";
    } else {
        // With no wall time there is no TimeStamp, and the name is the offset: 12345678
        // microseconds give "12.345 s".
        text += SecondsText(block.offsetUs) + " s</name>\n";
    }
    text += "<description>Speed " + speed + " " + unit + ", direction " + direction +
            "</description>\n"
            "<ExtendedData>\n"
            "<Data name=\"speed\"><value>" +
            speed +
            "</value></Data>\n"
            "<Data name=\"speedUnit\"><value>" +
            unit +
            "</value></Data>\n"
            "<Data name=\"direction\"><value>" +
            direction +
            "</value></Data>\n"
            "</ExtendedData>\n"
            "<Point><coordinates>" +
            position +
            "</coordinates></Point>\n"
            "</Placemark>\n";
    m_file.Write(text);
    // Each track point gets an altitude of 0 and its own line.
    m_track += position + ",0\n";
    ++m_fixes;
}

void CKmlWriter::WriteEnd() {
    std::string text = "</Folder>\n";
    // A line needs two points.
    if (m_fixes >= 2) {
        text +=
            "<Placemark>\n"
            "<name>Track</name>\n"
            "<LineString>\n"
            "<tessellate>1</tessellate>\n"
            "<coordinates>\n" +
            m_track +
            "</coordinates>\n"
            "</LineString>\n"
            "</Placemark>\n";
    }
    text += "</Document>\n</kml>\n";
    m_file.Write(text);
}
