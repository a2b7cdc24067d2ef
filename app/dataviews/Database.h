#pragma once

// A database connection through the workbook layer: open with a connection text, run
// statements, close. Every failure is thrown as a CDBException; the connection may be used
// from another thread than the one that opened it (the layer serialises its calls), but not
// closed while a statement runs.

#include <QString>
#include <cstdint>

#include "DBException.h"

class CDatabase {
public:
    // The open option the program gives: no driver dialog.
    enum { noOdbcDialog = 8 };

    CDatabase() = default;
    // Closes an open connection; a failure then is only logged.
    virtual ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // Throws when the driver is missing, refuses the text, or the workbook cannot be made
    // (code kExists when its file exists).
    void OpenEx(const QString& connect, unsigned options);
    void ExecuteSQL(const QString& sql);
    // Writes the workbook; the connection is released whether or not that worked, and a
    // failure is thrown.
    void Close();
    bool IsOpen() const { return m_handle != 0; }

private:
    QString ErrorText(uint32_t handle) const;

    uint32_t m_handle = 0;
};
