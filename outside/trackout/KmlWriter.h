#pragma once

#include <string>

#include "ExportWriter.h"

// KML 2.2: a Document named after the recording holding a folder of placemarks, one per
// drawable fix (its time, speed with unit, direction and position), and a placemark with the
// track: a LineString through the same fixes, when there are at least two.
class CKmlWriter : public CExportWriter {
protected:
    const char* Tag() const override { return ""; }
    const char* Extension() const override { return ".kml"; }
    void WriteBegin(const std::string& documentName) override;
    void WriteBlock(const ExportBlock& block) override;
    void WriteEnd() override;

private:
    std::string m_track;  // "lon,lat,0" tuples, one per line
    int m_fixes = 0;
};
