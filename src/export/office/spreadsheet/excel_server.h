#pragma once

#include "export/automation/automation_registry.h"
#include "export/automation/dispatch_object.h"
#include "export/office/spreadsheet/spreadsheet_workbook.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The built-in spreadsheet: an in-process automation server registered as
// "Excel.Application". It accepts exactly the members the Excel export calls
// and refuses every other name with "Method '%s' not supported by
// automation object". Its object tree (any case for the names):
//
//   Application  Visible (read, assign Boolean)
//                WorkBooks                -> Workbooks
//                ActiveWorkbook           -> Workbook (the last one added
//                                            that is still open)
//                Quit()
//   Workbooks    Add()                    -> Workbook, which becomes active
//   Workbook     ActiveSheet              -> Worksheet (its only sheet)
//                SaveAs(Filename)
//                Saved (read, assign Boolean)
//                Close([SaveChanges], [Filename], [RouteWorkbook])
//   Worksheet    PageSetup                -> PageSetup
//                Range(Cell1)             -> Range of one cell
//                Columns                  -> Columns
//   PageSetup    Orientation (read, assign 1 portrait, 2 landscape)
//   Columns      AutoFit()                fits every column to its contents
//   Range        Value (read, assign)
//
// Cell addresses: one or two column letters (A to ZZ, any case) and a row
// number from 1 to 1,048,576, nothing else ("B7", "AA12", "ZZ1"). Anything
// else is refused with a message that quotes the address; in particular an
// address whose first character lies past Z ("[A1", the text a column past
// ZZ gets) is refused, as are "$A$1", "A1:B2" and "A0".
//
// Values: a string is stored as text (Windows-1252 bytes, decoded when the
// workbook is written; a text that looks like a number stays text); an
// integer and a double as numbers; null and empty clear the cell. Booleans,
// objects and the missing marker are refused with "Type mismatch".
//
// Behaviour:
//   - SaveAs writes by the file name's extension: ".xls" (any case) as an
//     Excel 97-2003 workbook (BIFF8), any other name as .xlsx content; a
//     sheet that .xls cannot hold is refused with the writer's message. The
//     file name is a native path and is used unchanged; a failed write leaves
//     an existing file as it was. A successful SaveAs sets Saved to true;
//     every change of the workbook sets it to false.
//   - Close with SaveChanges true saves to the name of the last SaveAs first
//     (refused when there is none; a Filename argument names the file
//     instead); false or missing close without saving (this server has no
//     user to ask).
//   - Quit closes every workbook without saving; afterwards every call on the
//     application or any object of it fails with "The RPC server is
//     unavailable". Calls on the objects of a closed workbook fail with
//     "Object has been deleted".
//   - Lifetime: each start makes a new, independent application; none is
//     registered as running, so attaching always fails ("Operation
//     unavailable") and every export works on its own server.
// Threads: one thread at a time.

struct ExcelServerState;
struct ExcelWorkbookState;

// A parsed cell address: 1-based column and row.
struct ExcelCellAddress {
    int column = 0;
    int row = 0;
};

// Parses "B7" as described above; nullopt for anything else.
std::optional<ExcelCellAddress> parseExcelCellAddress(std::string_view address);

class ExcelApplication : public DispatchObject {
public:
    static constexpr const char* progId = "Excel.Application";

    ExcelApplication();
    ~ExcelApplication() override;

    // Inspection for tests and diagnostics (not reachable by automation).
    bool visible() const;
    bool hasQuit() const;
    // Workbooks still open, in the order they were added.
    std::size_t workbookCount() const;
    // REQUIRES: index < workbookCount().
    const SpreadsheetWorkbook& workbook(std::size_t index) const;
    bool workbookSaved(std::size_t index) const;

protected:
    void checkAvailable() const override;

private:
    static const MemberTable& members();

    std::shared_ptr<ExcelServerState> m_state;
};

// Registers the built-in spreadsheet's factory under "Excel.Application".
void registerExcelServer(AutomationRegistry& registry);
