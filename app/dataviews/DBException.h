#pragma once

#include <QString>
#include <stdexcept>

// A failure of the workbook database, with the driver's reason.
class CDBException : public std::runtime_error {
public:
    // Codes: the workbook layer's results (1 failed, 2 the file exists).
    enum { kFailed = 1, kExists = 2 };

    CDBException(int code, const QString& reason)
        : std::runtime_error(reason.toStdString()), m_code(code), m_reason(reason) {}

    int Code() const { return m_code; }
    const QString& Reason() const { return m_reason; }

private:
    int m_code;
    QString m_reason;
};
