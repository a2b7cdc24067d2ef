/*
 * Builds the writer for an output type and holds the steps every writer shares: naming and
 * creating its file, and finishing it. Make picks the subclass. Create builds the file name from
 * the subclass's tag and extension. Finish has the subclass write its end before the file is
 * closed. The free functions make the field texts the writers put in their output.
 */
#include "ExportWriter.h"

#include <cmath>
#include <cstdio>

#include "ExportText.h"
#include "GpsTextWriter.h"
#include "KmlWriter.h"
#include "SensorTextWriter.h"
#include "Trackout.h"

std::unique_ptr<CExportWriter> CExportWriter::Make(int type) {
    switch (type) {
        case GPSEXPORT_TYPE_KML:
            return std::make_unique<CKmlWriter>();
        case GPSEXPORT_TYPE_GPS_TEXT:
            return std::make_unique<CGpsTextWriter>();
        case GPSEXPORT_TYPE_SENSOR_TEXT:
            return std::make_unique<CSensorTextWriter>();
        default:
            return nullptr;
    }
}

// Example: "/d/CH01.mp4" has its name start at 3 and its dot at 7, so it becomes "/d/CH01" +
// "_gps" + ".txt". A dot that lies only in a directory name ("/a.b/CH01") comes before the name's
// start, so the whole path is kept. A path ending in a slash has no name and fails.
bool CExportWriter::Create(const std::string& proposed, size_t pathSize) {
    const size_t slash = proposed.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (nameStart >= proposed.size())
        return false;
    const size_t dot = proposed.rfind('.');
    const size_t stemEnd = dot != std::string::npos && dot > nameStart ? dot : proposed.size();
    return m_file.Create(proposed.substr(0, stemEnd) + Tag(), Extension(), pathSize);
}

bool CExportWriter::Finish(bool partial) {
    // A file never opened gets no end; the result is a failure only when its creation failed.
    if (!m_file.IsOpen())
        return !m_file.Failed();
    WriteEnd();
    return m_file.Close(partial);
}

bool IsDrawableFix(const GpsInfo& gps) {
    return gps.valid != 0 && std::isfinite(gps.latitude) && std::isfinite(gps.longitude) &&
           std::fabs(gps.latitude) <= 90.0 && std::fabs(gps.longitude) <= 180.0;
}

const char* SpeedUnitText(int32_t speedUnit) {
    return speedUnit == GPS_SPEED_UNIT_MPH ? "mph" : "km/h";
}

// 1234 hundredths give "12.34", and "%02u" turns 5 into "0.05".
std::string SpeedText(uint16_t speed) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%02u", speed / 100u, speed % 100u);
    return text;
}

std::string CoordinateText(double degrees) {
    return std::isfinite(degrees) ? FixedText(degrees, 7) : std::string();
}
