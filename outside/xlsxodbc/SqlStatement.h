#pragma once

#include <string>
#include <vector>

// The two statements the driver runs (keywords in any case, any white space between the
// parts, names bare or in brackets):
//   CREATE TABLE <table> ( <column> TEXT [, <column> TEXT ...] )
//   INSERT INTO <table> ( <column> [, <column> ...] ) VALUES ( '<text>' [, '<text>' ...] )
// A value is a quoted text in which a quote is doubled. Anything else is refused.
struct SqlStatement {
    enum class Kind { kCreateTable, kInsert };
    Kind kind = Kind::kCreateTable;
    std::string table;
    std::vector<std::string> columns;
    std::vector<std::string> values;  // INSERT: one per column
};

// False, with the reason in *error, for any other text.
bool ParseSqlStatement(const std::string& text, SqlStatement* statement, std::string* error);
