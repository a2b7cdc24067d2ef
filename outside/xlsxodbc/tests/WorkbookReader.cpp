/*
 * Runs a Python script that loads the workbook with openpyxl and prints one tagged line per sheet
 * and per row, then parses that output into SheetView records. A "sheet" line opens a new view,
 * and each "row" line after it adds that row's JSON text to the latest view.
 */
#include "WorkbookReader.h"

#include <sstream>

#include "FileUtil.h"
#include "RunProgram.h"

namespace xlsxtest {

namespace {

const char kScript[] = R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
for sheet in book.worksheets:
    print("sheet\t" + sheet.title)
    for row in sheet.iter_rows(values_only=True):
        print("row\t" + json.dumps(list(row), ensure_ascii=False))
)";

}  // namespace

std::string Python() {
    return FileExists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

bool ReadWorkbook(const std::string& path, std::vector<SheetView>* sheets, std::string* error) {
    testsupport::ProgramResult r;
    if (!testsupport::RunProgram({Python(), "-c", kScript, path}, &r) || r.exitCode != 0) {
        *error = r.err;
        return false;
    }
    sheets->clear();
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // rfind at position 0 is a prefix test. substr(6) and substr(4) drop the tag and its tab.
        // Row lines seen before any sheet line are dropped, because no view exists yet to hold
        // them.
        if (line.rfind("sheet\t", 0) == 0)
            sheets->push_back(SheetView{line.substr(6), {}});
        else if (line.rfind("row\t", 0) == 0 && !sheets->empty())
            sheets->back().rows.push_back(line.substr(4));
    }
    return true;
}

}  // namespace xlsxtest
