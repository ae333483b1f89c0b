#pragma once

#include "export/office/spreadsheet/spreadsheet_error.h"
#include "export/office/spreadsheet/spreadsheet_value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The workbook that the built-in "Excel.Application" server fills: one
// worksheet of typed cells, a page orientation and column widths, saved by
// the file name's extension.
//
// How the saved sheet shows its cells (the reader's locale decides the
// separators): doubles in kSpreadsheetNumberFormat (two decimals at least,
// thousands grouped), integers and texts in General; the first row
// (kSpreadsheetTitleRow) bold and frozen above the rows that scroll; every
// column that holds a value as wide as its widest text, fitted at save
// unless autoFit() fixed its width before.
//
// Cells are addressed by 1-based column and row. Values keep their type:
//   std::monostate   null: the cell is empty (a null written over a value
//                    empties the cell again)
//   std::int32_t     a 32-bit integer, saved as a number
//   double           a double-precision number
//   std::string      text as Windows-1252 bytes, decoded to Unicode on save;
//                    an empty text empties the cell like null
//
// Storage. Cells that arrive in row order (row 1 columns 1..n, then row 2,
// ...) are appended to a compact spool that moves to an anonymous temporary
// file once it grows past a few megabytes, so a million-row sheet does not
// live in memory. A cell written at or before the last spooled position goes
// to an in-memory overlay that wins over the spool on save. Either order
// gives the same saved workbook.
//
// A sheet that passes 65,536 rows (more than .xls holds) while its cells
// still come in row order is also written to an .xlsx worksheet on a worker
// thread as the cells arrive (see XlsxBackgroundWriter), so that saving it as
// .xlsx only has to finish that work; the file is the same either way.
//
// Threads: one thread at a time calls a workbook; the workbook's own worker
// is joined before saveAs() returns and on destruction.

enum class SpreadsheetOrientation { Portrait, Landscape };

class SpreadsheetStore;
class XlsxBackgroundWriter;

class SpreadsheetWorkbook {
public:
    // The largest sheet any saved format holds (the .xlsx limits). The .xls
    // format holds less: see saveAs().
    static constexpr int maxColumns = 16384;
    static constexpr int maxRows = 1048576;

    SpreadsheetWorkbook();
    ~SpreadsheetWorkbook();
    SpreadsheetWorkbook(const SpreadsheetWorkbook&) = delete;
    SpreadsheetWorkbook& operator=(const SpreadsheetWorkbook&) = delete;

    // Sets one cell. REQUIRES: 1 <= column <= maxColumns and
    // 1 <= row <= maxRows, else SpreadsheetError and nothing changes.
    void setCell(int column, int row, SpreadsheetValue value);

    // The cell's current value (null when never set). Reads the spool, so it
    // costs a pass over the sheet: meant for tests and rare lookups.
    SpreadsheetValue cell(int column, int row) const;

    // Calls visit(column, row, value) for every non-null cell in row order
    // (row by row, columns ascending within a row). Costs a pass over the sheet.
    void forEachCell(
        const std::function<void(int column, int row, const SpreadsheetValue& value)>& visit) const;

    // The highest row and column that were ever given a non-null value;
    // 0 for an empty sheet.
    int rowCount() const;
    int columnCount() const;

    SpreadsheetOrientation orientation() const { return m_orientation; }
    void setOrientation(SpreadsheetOrientation orientation) { m_orientation = orientation; }

    // Fits the width of every column that holds a value to the widest text
    // it holds now as the sheet shows it (spreadsheetTextWidth: in digit
    // widths, numbers in their format, the title row bold), plus one, at
    // most 255. Columns without values get the default width. Cells written
    // later do not change the widths (call autoFit() again for that).
    void autoFit();

    // The column's width in characters; 0 means the format's default width.
    double columnWidth(int column) const;

    // Writes the workbook to fileName. A name ending in ".xls" (any case) is
    // written as an Excel 97-2003 workbook (BIFF8 in a compound file); every
    // other name as an Office Open XML workbook (.xlsx content). The file is
    // written to a temporary file in the target's directory and renamed over
    // the target only when complete; on any failure the target is left as it
    // was and SpreadsheetError is thrown. A sheet that .xls cannot hold (more
    // than 65,536 rows or 256 columns) is refused with a message naming the
    // limit and suggesting .xlsx. saveAs() can be called more than once.
    void saveAs(const std::string& fileName);

    // True while the worker writes the .xlsx sheet as cells arrive (for tests
    // and diagnostics).
    bool writesXlsxInBackground() const { return m_background != nullptr; }

private:
    void startBackgroundWriter();
    void onSpoolBlock(std::string_view records);
    void dropBackgroundWriter();
    // The widths autoFit() gives, index column - 1.
    std::vector<double> fittedWidths() const;

    std::unique_ptr<SpreadsheetStore> m_store;
    // Writes the .xlsx sheet while cells arrive in row order; null until the
    // sheet has a few thousand rows and once it cannot be used any more.
    std::unique_ptr<XlsxBackgroundWriter> m_background;
    bool m_backgroundUsable = true;
    SpreadsheetOrientation m_orientation = SpreadsheetOrientation::Portrait;
    std::vector<double> m_columnWidths; // index column - 1; 0 = default
};
