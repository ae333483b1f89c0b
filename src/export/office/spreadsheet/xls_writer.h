#pragma once

#include "export/office/spreadsheet/spreadsheet_layout.h"

#include <string>

class SpreadsheetOutputFile;
class SpreadsheetStore;

// The largest sheet an Excel 97-2003 workbook holds.
inline constexpr int kXlsMaxRows = 65536;
inline constexpr int kXlsMaxColumns = 256;

// Throws SpreadsheetError when a sheet of this extent does not fit an .xls
// workbook; the message names the file, the limit passed and suggests .xlsx.
void checkXlsLimits(const std::string& fileName, int columnCount, int rowCount);

// Writes the cells as an Excel 97-2003 workbook: a BIFF8 "Workbook" stream in
// an OLE2 compound file, written to file.descriptor().
// REQUIRES: checkXlsLimits passed for the store's extent.
void writeXlsWorkbook(const SpreadsheetOutputFile& file, const SpreadsheetStore& store,
                      const SpreadsheetSheetLayout& layout);
