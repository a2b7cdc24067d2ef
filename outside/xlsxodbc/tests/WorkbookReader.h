#pragma once

#include <string>
#include <vector>

namespace xlsxtest {

// A workbook as python3-openpyxl reads it: each sheet's title and its rows, each row the
// JSON list of its cells (null for an empty cell), e.g. ["TIME", null, "-5"].
struct SheetView {
    std::string title;
    std::vector<std::string> rows;
};

// False, with openpyxl's complaint in *error, when the file is no workbook it can read.
bool ReadWorkbook(const std::string& path, std::vector<SheetView>* sheets, std::string* error);

// The Debian python, which has openpyxl (a python of the user's own may not).
std::string Python();

}  // namespace xlsxtest
