#pragma once

#include "export/office/spreadsheet_layout.h"

class SpreadsheetAtomicFile;
class SpreadsheetStore;

// Writes the cells as an Office Open XML workbook (.xlsx) with one worksheet
// (see XlsxWorkbook). Landscape sets the page setup's orientation; a column
// width other than 0 becomes the column's width.
// The content goes to file.tempPath(), which the caller commits; errors throw
// SpreadsheetError through file.fail().
// REQUIRES: file.descriptor() closed (libxlsxwriter opens the path itself).
// For .xlsx from cells written in row order, see XlsxBackgroundWriter.
void writeXlsxWorkbook(const SpreadsheetAtomicFile& file, const SpreadsheetStore& store,
                       const SpreadsheetSheetLayout& layout);
