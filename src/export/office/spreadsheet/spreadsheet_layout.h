#pragma once

#include "export/office/spreadsheet/spreadsheet_workbook.h"

#include <vector>

// What the writers need besides the cells: the page orientation and the
// column widths in characters (index column - 1; 0 or missing = default).
struct SpreadsheetSheetLayout {
    SpreadsheetOrientation orientation = SpreadsheetOrientation::Portrait;
    std::vector<double> columnWidths;
};

// The sheet's title row: its cells are bold, and it stays in view (frozen)
// while the rows below it scroll.
inline constexpr int kSpreadsheetTitleRow = 1;

// The name of the one worksheet a saved workbook holds.
inline constexpr const char* kSpreadsheetSheetName = "Sheet1";
