#pragma once

// The workbook layer (libxlsxodbc), bound at run time by name like an ODBC installation's
// Excel driver: its installer list and its connection calls. When the library or one of its
// calls is missing, IsLoaded() is false and the workbook export is not offered.

#include <cstdint>
#include <mutex>
#include <string>

#include "Xlsxodbc.h"

class CWorkbookDriver {
public:
    // The program's binding, made on first use from "libxlsxodbc.so" beside the executable or
    // the program's libraries, else wherever the loader finds it.
    static CWorkbookDriver& Instance();

    // Binds the library at `path` instead (tests; a path that does not load leaves the
    // binding empty). Call only while no connection is open.
    void Load(const std::string& path);
    bool IsLoaded() const { return m_installedDrivers != nullptr && m_connect != nullptr; }

    decltype(&SQLGetInstalledDriversW) InstalledDrivers() const { return m_installedDrivers; }
    decltype(&XLSXODBC_Connect) Connect() const { return m_connect; }
    decltype(&XLSXODBC_Execute) Execute() const { return m_execute; }
    decltype(&XLSXODBC_Disconnect) Disconnect() const { return m_disconnect; }
    decltype(&XLSXODBC_GetErrorText) ErrorText() const { return m_errorText; }

    CWorkbookDriver(const CWorkbookDriver&) = delete;
    CWorkbookDriver& operator=(const CWorkbookDriver&) = delete;

private:
    CWorkbookDriver();
    void Bind(void* module);

    void* m_module = nullptr;
    decltype(&SQLGetInstalledDriversW) m_installedDrivers = nullptr;
    decltype(&XLSXODBC_Connect) m_connect = nullptr;
    decltype(&XLSXODBC_Execute) m_execute = nullptr;
    decltype(&XLSXODBC_Disconnect) m_disconnect = nullptr;
    decltype(&XLSXODBC_GetErrorText) m_errorText = nullptr;
};
