#pragma once

#include "export/office/spreadsheet/spreadsheet_layout.h"

class SpreadsheetOutputFile;
class SpreadsheetStore;
class XlsxSheetBody;

// Writes an Office Open XML workbook (.xlsx) of one worksheet to
// file.descriptor() through our ZipWriter. The parts, in this order:
//   [Content_Types].xml, _rels/.rels, xl/_rels/workbook.xml.rels,
//   xl/worksheets/sheet1.xml (see xlsx_sheet_xml.h), xl/workbook.xml (the
//   sheet "Sheet1"), xl/theme/theme1.xml and xl/styles.xml (the Office
//   theme, Calibri 11, one cell format: the look every reader shows by
//   default), docProps/core.xml (created and modified now, UTC),
//   docProps/app.xml.
// Landscape sets the page setup's orientation; a column width other than 0
// becomes the column's width.
// The caller commits the file; errors throw SpreadsheetError through
// file.fail() with the system's reason.

// The sheet from a body whose rows were compressed before (the workbook's
// background writer); finishes the body. REQUIRES: body.add() is done.
void writeXlsxPackage(const SpreadsheetOutputFile& file, XlsxSheetBody& body,
                      const SpreadsheetSheetLayout& layout);

// The sheet from the store's cells (spool and overlay), compressed here.
void writeXlsxWorkbook(const SpreadsheetOutputFile& file, const SpreadsheetStore& store,
                       const SpreadsheetSheetLayout& layout);
