/*
 * Table-driven checks of ParseConnectionText: each case gives a text and the path it must yield,
 * and an empty expected path means the text must be refused with a non-empty reason. Accepted
 * texts must also give the driver name without its braces. The texts are built from the shared
 * driver and middle parts, so most refused cases change one thing from the accepted form.
 */
#include "ConnectionText.h"

#include <gtest/gtest.h>

#include <ostream>

#include "TestSupport.h"

namespace {

// Ends in ';' so it can come first; where it comes last, its ';' shows that a final separator is
// accepted.
const std::string kDriver = "DRIVER={Korvane Workbook Driver (*.xlsx)};";
// The middle keys with the only values taken; the "read only" and "no names row" cases change one
// value each and are refused.
const std::string kMiddle = "DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;";

struct ConnectionCase {
    const char* name;
    std::string text;
    // Because empty marks refusal, no case expects an empty path to be accepted, matching the
    // "empty path" case.
    std::string path;  // empty: refused
};

// Lets the test framework show a failing case by its name instead of the struct's bytes.
void PrintTo(const ConnectionCase& c, std::ostream* os) {
    *os << c.name;
}

class Connection : public testing::TestWithParam<ConnectionCase> {};

TEST_P(Connection, IsTakenOnlyInItsOneForm) {
    const ConnectionCase& c = GetParam();
    ConnectionRequest request;
    std::string error;
    const bool parsed = ParseConnectionText(c.text, &request, &error);
    if (c.path.empty()) {
        EXPECT_FALSE(parsed);
        EXPECT_FALSE(error.empty());
        return;
    }
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(request.driver, "Korvane Workbook Driver (*.xlsx)");
    EXPECT_EQ(request.path, c.path);
}

// The last argument names each generated test after its case through CaseName.
INSTANTIATE_TEST_SUITE_P(
    Texts, Connection,
    testing::Values(
        ConnectionCase{"plain", kDriver + kMiddle + "CREATE_DB={/d/a.xlsx};DBQ={/d/a.xlsx}",
                       "/d/a.xlsx"},
        ConnectionCase{"final semicolon",
                       kDriver + kMiddle + "CREATE_DB={/d/a.xlsx};DBQ={/d/a.xlsx};", "/d/a.xlsx"},
        ConnectionCase{
            "keys in another order and case",
            "dbq={/d/a.xlsx};dsn='';FirstRowHasNames=1;readonly=false;Create_DB={/d/a.xlsx};" +
                kDriver,
            "/d/a.xlsx"},
        ConnectionCase{
            "path with semicolon quotes and braces",
            kDriver + kMiddle + "CREATE_DB={/d/a;b\"c'{x}}y.xlsx};DBQ={/d/a;b\"c'{x}}y.xlsx}",
            "/d/a;b\"c'{x}y.xlsx"},
        ConnectionCase{"path ending in a brace",
                       kDriver + kMiddle + "CREATE_DB={/d/}}};DBQ={/d/}}}", "/d/}"},
        ConnectionCase{"unbraced path", kDriver + kMiddle + "CREATE_DB=/d/a.xlsx;DBQ=/d/a.xlsx",
                       ""},
        ConnectionCase{"quoted path", kDriver + kMiddle + "CREATE_DB=\"/d/a.xlsx\";DBQ=/d/a.xlsx",
                       ""},
        ConnectionCase{"path smuggling a key",
                       kDriver + kMiddle + "CREATE_DB={/d/a.xlsx};DBQ={/d/a.xlsx};READONLY=TRUE",
                       ""},
        ConnectionCase{"two paths", kDriver + kMiddle + "CREATE_DB={/d/a.xlsx};DBQ={/d/b.xlsx}",
                       ""},
        ConnectionCase{"unclosed brace", kDriver + kMiddle + "CREATE_DB={/d/a.xlsx;DBQ={/d/a.xlsx}",
                       ""},
        ConnectionCase{"text after a brace",
                       kDriver + kMiddle + "CREATE_DB={/d/a.xlsx}x;DBQ={/d/a.xlsx}", ""},
        ConnectionCase{"read only",
                       kDriver + "DSN='';FIRSTROWHASNAMES=1;READONLY=TRUE;CREATE_DB={/d/"
                                 "a.xlsx};DBQ={/d/a.xlsx}",
                       ""},
        ConnectionCase{"no names row",
                       kDriver + "DSN='';FIRSTROWHASNAMES=0;READONLY=FALSE;CREATE_DB={/"
                                 "d/a.xlsx};DBQ={/d/a.xlsx}",
                       ""},
        ConnectionCase{"unknown key",
                       kDriver + kMiddle + "UID=x;CREATE_DB={/d/a.xlsx};DBQ={/d/a.xlsx}", ""},
        ConnectionCase{"no driver", kMiddle + "CREATE_DB={/d/a.xlsx};DBQ={/d/a.xlsx}", ""},
        ConnectionCase{"empty path", kDriver + kMiddle + "CREATE_DB={};DBQ={}", ""},
        ConnectionCase{"empty", "", ""}),
    [](const auto& info) { return testsupport::CaseName(info.param.name); });

}  // namespace
