#include "WorkbookConnection.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "PathUtil.h"
#include "SqlStatement.h"
#include "TextUtil.h"

namespace {

// libxlsxwriter prints the numbers of the workbook's own parts (margins, widths) with the C
// library's printf, so a locale with a decimal comma gives a workbook no reader accepts. Its
// calls run with the C locale on the calling thread.
class CNumbersInCLocale {
public:
    CNumbersInCLocale() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        if (c)
            m_previous = uselocale(c);
    }
    ~CNumbersInCLocale() {
        if (m_previous)
            uselocale(m_previous);
    }
    CNumbersInCLocale(const CNumbersInCLocale&) = delete;
    CNumbersInCLocale& operator=(const CNumbersInCLocale&) = delete;

private:
    locale_t m_previous = static_cast<locale_t>(0);
};

// The characters a cell holds at most.
constexpr size_t kCellCharacters = 32767;

bool SameName(const std::string& a, const std::string& b) {
    return EqualsNoCase(a, b);
}

size_t Characters(const std::string& utf8) {
    size_t count = 0;
    for (char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// The writer's errors of a file it made or wrote, for which the system's errno says why (the
// terminal test of a stream's first write leaves ENOTTY behind, which says nothing).
bool FileError(lxw_error e) {
    switch (e) {
        case LXW_ERROR_CREATING_XLSX_FILE:
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_READING_TMPFILE:
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE:
            return errno != ENOTTY;
        default:
            return false;
    }
}

}  // namespace

CWorkbookConnection::~CWorkbookConnection() {
    CNumbersInCLocale numbers;
    Discard();
}

CWorkbookConnection::Result CWorkbookConnection::Fail(const std::string& error) {
    m_error = error;
    return kFailed;
}

std::string CWorkbookConnection::LastError() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_error;
}

CWorkbookConnection::Result CWorkbookConnection::Open(const std::string& path) {
    std::lock_guard<std::mutex> guard(m_lock);
    CNumbersInCLocale numbers;
    if (m_workbook)
        return Fail("the connection is open");
    // The workbook is made under a name of its own in the same folder and put under its name
    // when it is whole, never over a file that has the name.
    if (!m_file.Create(path)) {
        m_error = m_file.Error();
        return m_file.ErrorCode() == EEXIST ? kExists : kFailed;
    }
    // Rows go to temporary files while the workbook is open, in the workbook's folder rather
    // than a possibly small /tmp.
    std::string folder = PathFolder(path);
    if (folder.empty())
        folder = "./";
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = folder.data();
    m_workbook = workbook_new_opt(m_file.TemporaryPath().c_str(), &options);
    if (!m_workbook) {
        Discard();
        return Fail("the workbook cannot be made");
    }
    return kOk;
}

CWorkbookConnection::Result CWorkbookConnection::Execute(const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    CNumbersInCLocale numbers;
    if (!m_workbook)
        return Fail("the connection is closed");
    if (m_broken)
        return kFailed;  // the error that broke it stays
    SqlStatement statement;
    std::string error;
    if (!ParseSqlStatement(text, &statement, &error))
        return Fail(error);
    return statement.kind == SqlStatement::Kind::kCreateTable ? CreateTable(statement)
                                                              : Insert(statement);
}

CWorkbookConnection::Result CWorkbookConnection::CreateTable(const SqlStatement& s) {
    for (const Table& table : m_tables) {
        if (SameName(table.name, s.table))
            return Fail("table " + s.table + " exists");
    }
    for (size_t i = 0; i < s.columns.size(); ++i) {
        for (size_t k = 0; k < i; ++k) {
            if (SameName(s.columns[i], s.columns[k]))
                return Fail("column " + s.columns[i] + " is named twice");
        }
    }
    if (s.columns.size() > LXW_COL_MAX)
        return Fail("too many columns");
    const lxw_error valid = workbook_validate_sheet_name(m_workbook, s.table.c_str());
    if (valid != LXW_NO_ERROR)
        return Fail("table " + s.table + ": " + lxw_strerror(valid));
    Table table;
    table.name = s.table;
    table.columns = s.columns;
    table.sheet = workbook_add_worksheet(m_workbook, s.table.c_str());
    if (!table.sheet)
        return Fail("table " + s.table + " cannot be made");
    for (size_t c = 0; c < s.columns.size(); ++c) {
        const lxw_error e = worksheet_write_string(table.sheet, 0, static_cast<lxw_col_t>(c),
                                                   s.columns[c].c_str(), nullptr);
        if (e != LXW_NO_ERROR)
            return Fail(std::string("column names: ") + lxw_strerror(e));
    }
    m_tables.push_back(std::move(table));
    return kOk;
}

CWorkbookConnection::Result CWorkbookConnection::Insert(const SqlStatement& s) {
    Table* table = nullptr;
    for (Table& t : m_tables) {
        if (SameName(t.name, s.table))
            table = &t;
    }
    if (!table)
        return Fail("no table " + s.table);
    std::vector<int> places;
    for (const std::string& column : s.columns) {
        int place = -1;
        for (size_t c = 0; c < table->columns.size(); ++c) {
            if (SameName(table->columns[c], column))
                place = static_cast<int>(c);
        }
        if (place < 0)
            return Fail("table " + s.table + " has no column " + column);
        for (int p : places) {
            if (p == place)
                return Fail("column " + column + " is given twice");
        }
        places.push_back(place);
    }
    if (table->row >= LXW_ROW_MAX)
        return Fail("table " + s.table + " is full");
    // In constant-memory mode rows go out in order: a row is written whole or not at all.
    for (size_t i = 0; i < s.values.size(); ++i) {
        if (Characters(s.values[i]) > kCellCharacters)
            return Fail("a value is longer than a cell holds");
    }
    for (size_t i = 0; i < s.values.size(); ++i) {
        if (s.values[i].empty())
            continue;  // an empty text is an empty cell
        const lxw_error e =
            worksheet_write_string(table->sheet, table->row, static_cast<lxw_col_t>(places[i]),
                                   s.values[i].c_str(), nullptr);
        if (e != LXW_NO_ERROR)
            return Fail(std::string("row: ") + lxw_strerror(e));
    }
    ++table->row;
    return kOk;
}

bool CWorkbookConnection::RowsKept(const Table& table) {
    // The writer keeps the rows in a temporary file without looking whether they arrived
    // (a full disk loses them and still gives a workbook): its error flag tells.
    FILE* rows = table.sheet->optimize_tmpfile;
    if (m_broken || (rows && ferror(rows))) {
        m_broken = true;
        // Why, as the system says it: the rows still held are offered once more.
        errno = 0;
        if (!m_systemError && rows && std::fflush(rows) != 0)
            m_systemError = errno;
        m_error = "the rows of table " + table.name + " cannot be kept: " +
                  (m_systemError ? std::strerror(m_systemError) : "is the disk full?");
        return false;
    }
    return true;
}

CWorkbookConnection::Result CWorkbookConnection::Close() {
    std::lock_guard<std::mutex> guard(m_lock);
    CNumbersInCLocale numbers;
    if (!m_workbook)
        return Fail("the connection is closed");
    // The last row of each table is still held in memory: out with it, and all rows checked.
    for (const Table& table : m_tables) {
        lxw_worksheet_write_single_row(table.sheet);
        if (table.sheet->optimize_tmpfile && fflush(table.sheet->optimize_tmpfile) != 0) {
            m_broken = true;
            m_systemError = errno;
        }
        if (!RowsKept(table)) {
            const std::string error = m_error;
            Discard();
            m_error = error;
            return kFailed;
        }
    }
    lxw_workbook* workbook = m_workbook;
    m_workbook = nullptr;
    // The writer says what it did (writing its zip file); the system, why that failed.
    errno = 0;
    const lxw_error e = workbook_close(workbook);
    if (e != LXW_NO_ERROR) {
        const int error = FileError(e) ? errno : 0;
        m_error = std::string("the workbook cannot be written: ") +
                  (error ? std::strerror(error) : lxw_strerror(e));
        Discard();
        return kFailed;
    }
    if (!m_file.Commit()) {
        m_error = m_file.Error();
        Discard();
        return kFailed;
    }
    m_tables.clear();
    return kOk;
}

void CWorkbookConnection::Discard() {
    if (m_workbook) {
        // Closing is the only way to free a workbook: it writes to the temporary file, which
        // goes next.
        workbook_close(m_workbook);
        m_workbook = nullptr;
    }
    m_file.Discard();
    m_tables.clear();
}
