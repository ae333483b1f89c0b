#pragma once

#include "export/automation/ole_server_export.h"

#include <optional>

// TDBGridExcelExport hands the grid and every row of its table to the
// spreadsheet ("Excel.Application") and has it save the workbook: the column
// titles in row 1 of a new worksheet, table row k in worksheet row k + 1,
// every cell given the field's typed value.
//
// The calls, in order (app = the server's application object; sheet = the
// worksheet of call 3, held for the whole generation):
//    1  app.Visible := <visible()>                  only for a server it started
//    2  app.WorkBooks.Add()
//    3  sheet := app.ActiveWorkbook.ActiveSheet
//    4  sheet.PageSetup.Orientation := 1 portrait | 2 landscape
//    5  range := sheet.Range("<address>")           per title and exportable cell
//    6  range.Value := &<title>                     row 1, per visible column
//    7  range.Value := <value as typed>             string, integer, double or null
//    8  sheet.Columns.AutoFit()                     autoFit() only; errors ignored
//    9  app.ActiveWorkbook.SaveAs(&<fileName()>)    saveOutput()
//   10  app.Visible := true                         closeOutput(), close() scNever
//   11  app.ActiveWorkbook.Saved := true            closeOutput(), otherwise
//   12  app.ActiveWorkbook.Close()                  scAlways, or a started server
//   13  app.Quit()                                  scAlways, or a started server
// (& marks an argument passed by reference.) Addresses as excel_address.h
// gives them: a column past ZZ gets an address the spreadsheet refuses.
//
// Calls 1 to 8 are buildDocument(); the connection and call 9 are the
// skeleton of TOleServerExport.
//
// Errors (every one but call 8's goes through handleExportError(), so
// hadError() is set):
//   - a table with more rows than a sheet of the target's format holds
//     (excel_sheet_limits.h): checked first, before a server is reached; the
//     run returns false with a message that names both counts and the format
//     to choose instead, and writes nothing;
//   - no server can be reached: the run returns false and writes nothing; an
//     existing target file stays as it was;
//   - one value (reading the field or call 7): the run returns false, nothing
//     is saved, the server is still closed;
//   - calls 1 to 6: the rest of the generation is skipped, what was built is
//     saved;
//   - SaveAs, Saved, Close, Quit: recorded; after a failed 11, 12 or 13 the
//     reference stays held and the destructor tries again;
//   - call 10 made by run(): not handled, it leaves run().
// The destructor runs closeOutput() and swallows whatever it raises (call 10,
// or any error with silent() false): an exporter being destroyed has nobody
// left to report to, and the server reference is released with it anyway.
//
// Ownership: the server reference is owned; the registry is not owned and
// REQUIRES: outlives the exporter. Single-threaded: the UI thread.
class TDBGridExcelExport : public TOleServerExport {
public:
    // registry: where "Excel.Application" is found (the program's built-in
    // servers, a recording server in tests).
    TDBGridExcelExport(TComponent* owner, AutomationRegistry& registry);
    ~TDBGridExcelExport() override;

    // Whether the columns are fitted to their contents after the rows
    // (default false).
    bool autoFit() const { return m_autoFit; }
    void setAutoFit(bool autoFit) { m_autoFit = autoFit; }

    // The automation value of a field value: a string, a 32-bit integer, a
    // double or a Boolean as it is; no value gives the automation null.
    static OleVariant cellValue(std::optional<FieldValue> value);

protected:
    // Calls 1 to 8 on the connected server. A failed value sets result to
    // false and is recorded; any other failure leaves as an exception.
    void checkCapacity() override;
    void buildDocument(bool& result) override;
    void closeOutput() override;

private:
    bool m_autoFit = false;
};
