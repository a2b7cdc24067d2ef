#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FrameInfoParts.h"
#include "OutputFile.h"
#include "SystemTime.h"

// One block of the span as the writers see it.
struct ExportBlock {
    const FrameInfoParts* parts = nullptr;
    uint64_t offsetUs = 0;                 // from the recording's start
    const SYSTEMTIME* wallTime = nullptr;  // recorder wall clock; null when unknown
};

// Writes one output file of an export: its beginning, one piece per block, its end. Every
// type names its file from the proposed path and a suffix of its own.
class CExportWriter {
public:
    // The writer of an output type (GPSEXPORT_TYPE_*); null for another value.
    static std::unique_ptr<CExportWriter> Make(int type);

    virtual ~CExportWriter() = default;

    // Creates the output: `proposed` with the text after the last '.' of its file name (and
    // the '.') replaced by the type's tag and extension, "_<n>" added before the extension
    // when that name is taken. False when the proposed path has no file name or no such file can be
    // made within `pathSize` bytes.
    bool Create(const std::string& proposed, size_t pathSize);
    const std::string& Path() const { return m_file.Path(); }

    void Begin(const std::string& documentName) { WriteBegin(documentName); }
    void Add(const ExportBlock& block) { WriteBlock(block); }
    // Writes the end and closes; false when anything could not be written. A `partial` file
    // (the export was stopped) is named so (COutputFile::Close).
    bool Finish(bool partial = false);
    // Deletes a file nothing was written to.
    void Discard() { m_file.Remove(); }
    bool Failed() const { return m_file.Failed(); }
    // Why the file could not be written; empty while nothing failed.
    const std::string& Error() const { return m_file.Error(); }

protected:
    // "_gps" in "CH01_gps.txt"; "" for none.
    virtual const char* Tag() const = 0;
    // ".txt".
    virtual const char* Extension() const = 0;
    virtual void WriteBegin(const std::string& documentName) = 0;
    virtual void WriteBlock(const ExportBlock& block) = 0;
    virtual void WriteEnd() = 0;

    COutputFile m_file;
};

// True for a fix worth drawing: valid, with finite coordinates on the globe.
bool IsDrawableFix(const GpsInfo& gps);
// "km/h" or "mph" (speed unit 2).
const char* SpeedUnitText(int32_t speedUnit);
// The stored speed (hundredths) with two decimals.
std::string SpeedText(uint16_t speed);
// A coordinate with seven decimals, empty when it is not finite.
std::string CoordinateText(double degrees);
