/*
 * Wraps one connection of the workbook driver, kept as a handle where zero means closed. OpenEx
 * gets the handle through the driver's Connect entry, ExecuteSQL passes statements through
 * Execute, and Close gives the handle back through Disconnect. Each result other than XLSXODBC_OK
 * becomes a CDBException that carries the driver's own error text. The destructor closes a
 * connection still open, and only logs a failure there.
 */
#include "Database.h"

#include "LogWriter.h"
#include "WorkbookDriver.h"

CDatabase::~CDatabase() {
    if (!m_handle)
        return;
    // A destructor must not let an exception out, so a failed close is caught here and logged.
    try {
        Close();
    } catch (const CDBException& e) {
        KLOG(2, "workbook close failed: %s", e.what());
    }
}

// Returns an empty text when the driver has no error entry or that call fails. Otherwise the
// buffer is read as terminated UTF-16.
QString CDatabase::ErrorText(uint32_t handle) const {
    auto errorText = CWorkbookDriver::Instance().ErrorText();
    char16_t buffer[1024];
    if (!errorText || errorText(handle, buffer, 1024) != XLSXODBC_OK)
        return QString();
    return QString::fromUtf16(buffer);
}

void CDatabase::OpenEx(const QString& connect, unsigned options) {
    if (m_handle)
        throw CDBException(CDBException::kFailed, QStringLiteral("the database is open"));
    auto open = CWorkbookDriver::Instance().Connect();
    if (!open)
        throw CDBException(CDBException::kFailed, QStringLiteral("no workbook driver"));
    uint32_t handle = 0;
    const int result = open(reinterpret_cast<const char16_t*>(connect.utf16()),
                            static_cast<int32_t>(options), &handle);
    // A zero handle counts as a failure even when the result is OK. Handle 0 is passed for the
    // error text because no connection exists yet.
    if (result != XLSXODBC_OK || !handle)
        throw CDBException(
            result == XLSXODBC_EXISTS ? CDBException::kExists : CDBException::kFailed,
            ErrorText(0));
    m_handle = handle;
}

void CDatabase::ExecuteSQL(const QString& sql) {
    if (!m_handle)
        throw CDBException(CDBException::kFailed, QStringLiteral("the database is closed"));
    // The failure text is read with this connection's own handle.
    if (CWorkbookDriver::Instance().Execute()(
            m_handle, reinterpret_cast<const char16_t*>(sql.utf16())) != XLSXODBC_OK)
        throw CDBException(CDBException::kFailed, ErrorText(m_handle));
}

void CDatabase::Close() {
    if (!m_handle)
        return;
    // The handle is cleared before Disconnect, so the connection counts as released even when
    // Disconnect fails and throws. The destructor then does not try again, and the error text is
    // read with handle 0.
    const uint32_t handle = m_handle;
    m_handle = 0;
    if (CWorkbookDriver::Instance().Disconnect()(handle) != XLSXODBC_OK)
        throw CDBException(CDBException::kFailed, ErrorText(0));
}
