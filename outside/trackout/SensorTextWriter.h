#pragma once

#include "ExportWriter.h"

// Tab-separated text, a line of column names, then one line per G-sensor entry: the block's
// time, the entry's number within its block (from 1) and its raw values.
class CSensorTextWriter : public CExportWriter {
protected:
    const char* Tag() const override { return "_sensor"; }
    const char* Extension() const override { return ".txt"; }
    void WriteBegin(const std::string& documentName) override;
    void WriteBlock(const ExportBlock& block) override;
    void WriteEnd() override {}
};
