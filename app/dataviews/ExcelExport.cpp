/*
 * Builds a workbook of GPS and G-sensor rows through the database layer. GetExcelDriver finds the
 * workbook driver in the installed driver list, and OpenExcel puts it into a connection text and
 * creates the GPS table. Each InsertExcelRow then adds one row built by ExcelRowStatement from an
 * information block, and CloseExcel ends the work. OpenExcel must come first: the database it
 * returns is passed to each insert and finally handed over to CloseExcel. Failures of the layer
 * arrive as CDBException, are logged, and become a null or false result with the layer's reason.
 */
#include "ExcelExport.h"

#include <QStringList>
#include <charconv>
#include <vector>

#include "FrameInfoParts.h"
#include "LogWriter.h"
#include "WorkbookDriver.h"

const char16_t ExcelGpsTable[] =
    u"CREATE TABLE [GPS] ( [TIME] TEXT, [VALID] TEXT, [LON] TEXT, [LAT] TEXT, [ANGLE] TEXT, "
    u"[SPEED] TEXT, [SPEEDUNIT] TEXT, [X] TEXT, [Y] TEXT, [Z] TEXT, [UNIT] TEXT )";

namespace {

// The size of the list buffer the program gives the installer call, in characters.
constexpr uint16_t kDriverListSize = 2000;

// A '}' inside the value is doubled so it cannot close the braces early: a}b becomes {a}}b}.
QString Braced(const QString& value) {
    QString text = value;
    text.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + text + QLatin1Char('}');
}

// printf's "%lf" in the C locale, whatever the program's locale says.
QString DegreesText(double value) {
    // 400 characters hold any double in fixed form with six decimals, since the largest needs a
    // little over 300. On an error the text is empty.
    char buffer[400];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return r.ec == std::errc() ? QString::fromLatin1(buffer, static_cast<int>(r.ptr - buffer))
                               : QString();
}

QString Quoted(const QString& value) {
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

}  // namespace

QString GetExcelDriver() {
    auto installed = CWorkbookDriver::Instance().InstalledDrivers();
    if (!installed)
        return QString();
    std::vector<char16_t> list(kDriverListSize, 0);
    uint16_t length = 0;
    if (!installed(list.data(), kDriverListSize, &length))
        return QString();
    // The list holds names one after another, each ended by a zero character, and a zero where a
    // name would start ends the list. Each step skips one name and its terminator.
    for (size_t at = 0; at < list.size() && list[at] != 0;) {
        const QString name = QString::fromUtf16(list.data() + at);
        if (name.contains(QLatin1String("*.xls"), Qt::CaseInsensitive))
            return name;
        at += static_cast<size_t>(name.size()) + 1;
    }
    return QString();
}

bool IsExcelAvailable() {
    return !GetExcelDriver().isEmpty() && CWorkbookDriver::Instance().IsLoaded();
}

QString ExcelConnectionText(const QString& driver, const QString& path) {
    return QLatin1String("DRIVER=") + Braced(driver) +
           QLatin1String(";DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=") + Braced(path) +
           QLatin1String(";DBQ=") + Braced(path);
}

std::unique_ptr<CDatabase> OpenExcel(const QString& path, bool* exists, QString* why) {
    if (exists)
        *exists = false;
    if (why)
        why->clear();
    const QString driver = GetExcelDriver();
    if (path.isEmpty() || driver.isEmpty()) {
        if (why)
            *why = path.isEmpty() ? QStringLiteral("no file name")
                                  : QStringLiteral("no workbook driver");
        return nullptr;
    }
    auto database = std::make_unique<CDatabase>();
    try {
        database->OpenEx(ExcelConnectionText(driver, path), CDatabase::noOdbcDialog);
        // The table is made at once, so a workbook that cannot take it fails here and is never
        // returned.
        database->ExecuteSQL(QString::fromUtf16(ExcelGpsTable));
    } catch (const CDBException& e) {
        if (exists)
            *exists = e.Code() == CDBException::kExists;
        KLOG(2, "workbook %s: %s", path.toUtf8().constData(), e.what());
        if (why)
            *why = e.Reason();
        // The layer may already be open when the table failed. It is closed, and an error of the
        // close is dropped so the first reason stays in `why`.
        if (database->IsOpen()) {
            try {
                database->Close();
            } catch (const CDBException&) {
            }
        }
        return nullptr;
    }
    return database;
}

QString ExcelRowStatement(const void* block, int length, uint64_t time) {
    const FrameInfoParts parts =
        DecodeFrameInfoParts(block, length > 0 ? static_cast<uint32_t>(length) : 0);
    QStringList values;
    if (parts.hasGps) {
        const GpsInfo& gps = parts.gps;
        // The time column is the integer quotient by 100000: 12,345,678 gives 123.
        values << QString::number(time / 100000) << QString::number(gps.valid)
               << DegreesText(gps.longitude) << DegreesText(gps.latitude)
               << QString::number(gps.direction) << QString::number(gps.speed)
               << QString::number(gps.speedUnit);
    } else {
        // Empty values keep every row at the table's eleven columns, seven for the GPS part and
        // four for the sensor part, whichever part is missing.
        for (int i = 0; i < 7; ++i)
            values << QString();
    }
    if (parts.gsensorCount > 0) {
        const GSensorInfo& g = parts.gsensor[0];
        values << QString::number(g.x) << QString::number(g.y) << QString::number(g.z)
               << QString::number(g.divisor);
    } else {
        for (int i = 0; i < 4; ++i)
            values << QString();
    }
    for (QString& value : values)
        value = Quoted(value);
    return QLatin1String(
               "INSERT INTO GPS ( [TIME], [VALID], [LON], [LAT], [ANGLE], [SPEED], [SPEEDUNIT], "
               "[X], [Y], [Z], [UNIT] ) VALUES(") +
           values.join(QLatin1Char(',')) + QLatin1Char(')');
}

bool InsertExcelRow(CDatabase* database, const void* block, int length, uint64_t time,
                    QString* why) {
    // No workbook counts as success, so an export can run without one.
    if (!database)
        return true;
    try {
        database->ExecuteSQL(ExcelRowStatement(block, length, time));
    } catch (const CDBException& e) {
        KLOG(2, "workbook row: %s", e.what());
        if (why)
            *why = e.Reason();
        return false;
    }
    return true;
}

bool CloseExcel(std::unique_ptr<CDatabase> database, QString* why) {
    if (!database)
        return true;
    try {
        database->Close();
    } catch (const CDBException& e) {
        KLOG(2, "workbook close: %s", e.what());
        if (why)
            *why = e.Reason();
        return false;
    }
    return true;
}
