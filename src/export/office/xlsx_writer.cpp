#include "export/office/xlsx_writer.h"

#include "export/office/spreadsheet_file.h"
#include "export/office/spreadsheet_store.h"
#include "export/office/xlsx_workbook.h"

void writeXlsxWorkbook(const SpreadsheetAtomicFile& file, const SpreadsheetStore& store,
                       const SpreadsheetSheetLayout& layout) {
    // The temporary data lives on the target's file system: a full disk then
    // fails the final write too.
    std::string tempDirectory = file.tempPath();
    auto slash = tempDirectory.find_last_of('/');
    tempDirectory = slash == std::string::npos ? "." : tempDirectory.substr(0, slash + 1);

    XlsxWorkbook workbook(tempDirectory);
    SpreadsheetStore::Cursor cursor(store);
    SpreadsheetCellView cell;
    while (cursor.next(cell))
        if (int error = workbook.writeCell(cell))
            file.fail(XlsxWorkbook::cellErrorText(error, cell));
    workbook.close(file, layout, spreadsheetCellArea(store));
}
