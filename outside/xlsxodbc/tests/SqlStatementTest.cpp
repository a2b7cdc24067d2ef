/*
 * Two parameterised suites drive ParseSqlStatement. Statement cases must parse and yield exactly
 * the expected kind, table, columns and values. RefusedStatement cases must fail with a non-empty
 * reason. The accepted texts vary case, white space, brackets and doubled quotes, and the refused
 * ones each break one rule of the two forms.
 */
#include "SqlStatement.h"

#include <gtest/gtest.h>

#include <ostream>

#include "TestSupport.h"

namespace {

using Kind = SqlStatement::Kind;

struct StatementCase {
    const char* name;
    std::string text;
    // Defaults to CREATE TABLE; CREATE cases pass {} for values, which the test compares like any
    // other field.
    Kind kind = Kind::kCreateTable;
    std::string table;
    std::vector<std::string> columns;
    std::vector<std::string> values;
};

void PrintTo(const StatementCase& c, std::ostream* os) {
    *os << c.name;
}

class Statement : public testing::TestWithParam<StatementCase> {};

TEST_P(Statement, IsParsed) {
    const StatementCase& c = GetParam();
    SqlStatement s;
    std::string error;
    const bool parsed = ParseSqlStatement(c.text, &s, &error);
    // Stops before comparing fields of a failed parse and prints the parser's reason.
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.table, c.table);
    EXPECT_EQ(s.columns, c.columns);
    EXPECT_EQ(s.values, c.values);
}

// The last case shows that ')', ',', ';' and '--' inside quotes are plain text: ')'',(;--' gives
// )',(;--.
INSTANTIATE_TEST_SUITE_P(
    Texts, Statement,
    testing::Values(StatementCase{"create",
                                  "CREATE TABLE [GPS] ( [TIME] TEXT, [VALID] TEXT, [LON] TEXT )",
                                  Kind::kCreateTable,
                                  "GPS",
                                  {"TIME", "VALID", "LON"},
                                  {}},
                    StatementCase{"create bare names lower case",
                                  "create table gps(time text,x text)",
                                  Kind::kCreateTable,
                                  "gps",
                                  {"time", "x"},
                                  {}},
                    StatementCase{"insert",
                                  "INSERT INTO GPS ( [TIME], [VALID] ) VALUES('123','1')",
                                  Kind::kInsert,
                                  "GPS",
                                  {"TIME", "VALID"},
                                  {"123", "1"}},
                    StatementCase{"insert empty and quoted values",
                                  "INSERT INTO [GPS] ([A],[B],[C]) VALUES ( '' , 'it''s' , '-5' )",
                                  Kind::kInsert,
                                  "GPS",
                                  {"A", "B", "C"},
                                  {"", "it's", "-5"}},
                    StatementCase{"value with separators",
                                  "INSERT INTO T (A) VALUES(')'',(;--')",
                                  Kind::kInsert,
                                  "T",
                                  {"A"},
                                  {")',(;--"}}),
    [](const auto& info) { return testsupport::CaseName(info.param.name); });

struct RefusedCase {
    const char* name;
    const char* text;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedStatement : public testing::TestWithParam<RefusedCase> {};

// Only failure and a non-empty reason are checked, so the wording of the reasons is not fixed by
// the tests.
TEST_P(RefusedStatement, SaysWhy) {
    SqlStatement s;
    std::string error;
    EXPECT_FALSE(ParseSqlStatement(GetParam().text, &s, &error));
    EXPECT_FALSE(error.empty());
}

// "second statement" fails at the end-of-text check, "no columns" because a list needs an item,
// and "empty brackets" because a bracketed name cannot be empty.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedStatement,
    testing::Values(RefusedCase{"other column type", "CREATE TABLE T ( A NUMBER )"},
                    RefusedCase{"unquoted value", "INSERT INTO T (A) VALUES(5)"},
                    RefusedCase{"unclosed quote", "INSERT INTO T (A) VALUES('5)"},
                    RefusedCase{"fewer values", "INSERT INTO T (A, B) VALUES('5')"},
                    RefusedCase{"second statement", "INSERT INTO T (A) VALUES('5'); DROP TABLE T"},
                    RefusedCase{"select", "SELECT * FROM T"}, RefusedCase{"drop", "DROP TABLE T"},
                    RefusedCase{"no columns", "CREATE TABLE T ()"},
                    RefusedCase{"empty brackets", "CREATE TABLE [] (A TEXT)"},
                    RefusedCase{"empty", ""}),
    [](const auto& info) { return testsupport::CaseName(info.param.name); });

}  // namespace
