#pragma once

// The workbook export of the GPS data: the driver name, the workbook with its one table
// "GPS", one row per information block, and the close that writes it.

#include <QString>
#include <cstdint>
#include <memory>

#include "AVFileRecords.h"
#include "Database.h"

// The statement that makes the table: eleven text columns.
extern const char16_t ExcelGpsTable[];

// The name of the installed workbook driver (the first whose name holds "*.xls"), empty
// when the layer or its list is missing.
QString GetExcelDriver();
// True when the workbook export can be offered.
bool IsExcelAvailable();

// The connection text for a workbook file: every value braced, a '}' in it doubled.
QString ExcelConnectionText(const QString& driver, const QString& path);
// Creates the workbook at `path` with its table; null for an empty path, no driver or any
// failure (logged). *exists tells whether the failure was a file already there; `why` gets
// the layer's reason ("<path>: Read-only file system").
std::unique_ptr<CDatabase> OpenExcel(const QString& path, bool* exists = nullptr,
                                     QString* why = nullptr);
// The INSERT statement of one block: the `length` bytes delivered (a part is read only when
// they cover it) and its time in microseconds from the recording's start.
QString ExcelRowStatement(const void* block, int length, uint64_t time);
// Writes the block's row; true for a null database, false when the statement failed (`why`
// gets the layer's reason).
bool InsertExcelRow(CDatabase* database, const void* block, int length, uint64_t time,
                    QString* why = nullptr);
// Writes and closes the workbook; false when it could not be written (`why` gets the layer's
// reason, such as "the workbook cannot be written: No space left on device"). Null does
// nothing.
bool CloseExcel(std::unique_ptr<CDatabase> database, QString* why = nullptr);
