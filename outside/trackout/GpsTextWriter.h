#pragma once

#include "ExportWriter.h"

// Tab-separated text, a line of column names, then one line per block with a GPS part.
class CGpsTextWriter : public CExportWriter {
protected:
    const char* Tag() const override { return "_gps"; }
    const char* Extension() const override { return ".txt"; }
    void WriteBegin(const std::string& documentName) override;
    void WriteBlock(const ExportBlock& block) override;
    void WriteEnd() override {}
};
