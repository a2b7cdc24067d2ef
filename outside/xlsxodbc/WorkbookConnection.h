#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "NewFile.h"

struct lxw_workbook;
struct lxw_worksheet;
struct SqlStatement;

// One connection: a new workbook, its tables (one sheet each, the first row the column
// names) and their rows, written in constant-memory mode. The workbook is written under a
// temporary name beside its own and put under its name when the connection closes; an
// existing file is never touched, and a failure leaves nothing. Calls are serialised.
class CWorkbookConnection {
public:
    CWorkbookConnection() = default;
    ~CWorkbookConnection();
    CWorkbookConnection(const CWorkbookConnection&) = delete;
    CWorkbookConnection& operator=(const CWorkbookConnection&) = delete;

    enum Result { kOk = 0, kFailed = 1, kExists = 2 };

    // Creates the workbook at `path` (UTF-8).
    Result Open(const std::string& path);
    Result Execute(const std::string& statement);
    // Writes the workbook; false leaves no file behind.
    Result Close();

    std::string LastError();

private:
    struct Table {
        std::string name;
        std::vector<std::string> columns;
        lxw_worksheet* sheet = nullptr;
        unsigned row = 1;  // the next row to write; row 0 holds the names
    };

    Result Fail(const std::string& error);
    Result CreateTable(const SqlStatement& statement);
    Result Insert(const SqlStatement& statement);
    // False (and the connection broken) once rows were lost on their way to the disk.
    bool RowsKept(const Table& table);
    void Discard();

    std::mutex m_lock;
    CNewFile m_file;  // the workbook, under its temporary name until it is whole
    lxw_workbook* m_workbook = nullptr;
    std::vector<Table> m_tables;
    std::string m_error;
    bool m_broken = false;  // rows were lost: nothing more is taken, the close fails
    int m_systemError = 0;  // why they were lost, as the system said (errno)
};
