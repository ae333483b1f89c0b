#pragma once

#include "export/office/spreadsheet/spreadsheet_workbook.h"

#include <string>
#include <vector>

// A small price list as the Excel exporter sends it: the 13 titles in row 1,
// then rows of 7 texts, 4 integers and 2 prices, with umlauts, the euro sign
// (a Windows-1252 byte outside Latin-1), XML specials, extreme integers and a
// null cell.
struct PriceListFixture {
    static constexpr int kColumns = 13;
    std::vector<std::vector<SpreadsheetValue>> rows; // row 1 = titles

    PriceListFixture();
    void fill(SpreadsheetWorkbook& workbook) const;
    // What spreadsheet_read.py prints for the cells. With `integerLines`, an
    // "int R C" line follows each integer cell (the .xlsx reader gives them
    // back as integers).
    std::string expectedCells(bool integerLines) const;
};
