/*
 * libxlsxodbc: the workbook layer. It stands where the Excel driver of an ODBC installation
 * would: the installer's list of drivers (SQLGetInstalledDriversW, naming this library's
 * driver), and a connection that takes a connection text, runs CREATE TABLE and INSERT
 * statements and writes a real workbook (.xlsx) when it is closed.
 *
 * Texts are UTF-16 (char16_t), NUL-terminated. Results: XLSXODBC_OK (0), XLSXODBC_FAIL (1),
 * and XLSXODBC_EXISTS (2) from XLSXODBC_Connect when the workbook's file exists already (it
 * is never opened). Connections are named by non-zero 32-bit handles; 0, a closed handle or
 * any unknown value gives 1. A connection may be used from any thread; its calls are
 * serialised.
 *
 * What the connection text and the statements may hold is described in
 * outside/xlsxodbc/README.md.
 */
#ifndef KORVANE_XLSXODBC_H
#define KORVANE_XLSXODBC_H

#include <stdint.h>

#define XLSXODBC_API extern "C" __attribute__((visibility("default")))

enum { XLSXODBC_OK = 0, XLSXODBC_FAIL = 1, XLSXODBC_EXISTS = 2 };

/* The connect option the callers give: no dialog is shown (there never is one here). */
#define XLSXODBC_NO_DIALOG 8

/* The driver's name in the installed list. */
#define XLSXODBC_DRIVER_NAME u"Korvane Workbook Driver (*.xlsx)"

typedef uint32_t XLSXODBC_HANDLE;

/* The installed drivers: each name NUL-terminated, the list ended by a second NUL. 1 (TRUE)
 * when the list fits in `bufferMax` characters; 0 (FALSE) otherwise, with nothing written.
 * `bufferOut`, when given, receives the list's length without its last NUL. */
XLSXODBC_API int32_t SQLGetInstalledDriversW(char16_t* buffer, uint16_t bufferMax,
                                             uint16_t* bufferOut);

/* Opens a connection that creates a new workbook. `options` is 0 or XLSXODBC_NO_DIALOG. */
XLSXODBC_API int32_t XLSXODBC_Connect(const char16_t* connection, int32_t options,
                                      XLSXODBC_HANDLE* handle);
/* Runs one CREATE TABLE or INSERT statement. */
XLSXODBC_API int32_t XLSXODBC_Execute(XLSXODBC_HANDLE handle, const char16_t* statement);
/* Writes the workbook and releases the connection (also when the writing failed: 1). */
XLSXODBC_API int32_t XLSXODBC_Disconnect(XLSXODBC_HANDLE handle);
/* Why the last call of `handle` failed, or with handle 0 why the calling thread's last
 * XLSXODBC_Connect or XLSXODBC_Disconnect failed, into `size` characters (cut to fit,
 * NUL-terminated); 1 when there is nothing to tell. */
XLSXODBC_API int32_t XLSXODBC_GetErrorText(XLSXODBC_HANDLE handle, char16_t* buffer, int32_t size);

#endif
