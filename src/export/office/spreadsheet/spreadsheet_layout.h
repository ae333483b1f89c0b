#pragma once

#include "export/office/spreadsheet/spreadsheet_workbook.h"

#include <vector>

// What the writers need besides the cells: the page orientation and the
// column widths in characters (index column - 1; 0 or missing = default).
struct SpreadsheetSheetLayout {
    SpreadsheetOrientation orientation = SpreadsheetOrientation::Portrait;
    std::vector<double> columnWidths;
};

// The name of the one worksheet a saved workbook holds.
inline constexpr const char* kSpreadsheetSheetName = "Sheet1";
