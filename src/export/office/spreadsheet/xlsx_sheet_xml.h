#pragma once

#include "export/office/spreadsheet/spreadsheet_layout.h"
#include "export/office/spreadsheet/spreadsheet_spool.h"
#include "export/output/deflate_pipeline.h"

#include <memory>
#include <string>

// The worksheet part of an .xlsx package (xl/worksheets/sheet1.xml) in three
// pieces, each deflated on its own so that they concatenate (see
// DeflatePipeline):
//   head  the XML declaration, <worksheet>, the dimension, the sheet view
//         (the title row frozen),
//         the column widths (<cols>) and <sheetData>: known only at save
//   body  the rows, generated and compressed while the cells arrive
//   tail  </sheetData>, the page margins and the page setup (orientation)
//
// The body, cells in row order, as the readers (Excel, LibreOffice,
// openpyxl) take it:
//   <row r="N">   one per row that holds a non-null cell
//   <c><v>42</v></c>
//                 a number: int32 as is, a double in its shortest text that
//                 reads back as the same double (std::to_chars)
//   s="N"         the cell's format in xl/styles.xml, written where it is
//                 not 0 (General): doubles kXlsxNumberStyle, cells of the
//                 title row kXlsxBoldStyle, the two added for both
//   <c t="inlineStr"><is><t>text</t></is></c>
//                 a text, Windows-1252 decoded to UTF-8, _xHHHH_ sequences
//                 and CR escaped (escapeXlsxText), every other control
//                 character but TAB and LF as _xHHHH_ (0x01 as _x0001_),
//                 & < > as entities; xml:space="preserve" on <t> when the
//                 text starts or ends with white space
//   r="B7"        the cell's reference, written only where the cell does not
//                 follow the previous cell of its row (or start the row in
//                 column A): readers number a cell without one by position
// Null cells are skipped.
//
// Memory: one output buffer and the pipeline's chunks in flight; the
// compressed body goes to a DeflatedSpool (a temporary file past a few MB).
// Threads: one thread calls a body at a time; the pipeline compresses on its
// own workers.
class XlsxSheetBody {
public:
    // `spoolDirectory`: where the compressed body's temporary file goes
    // (empty: the temporary directory). `workers`: compressing threads.
    explicit XlsxSheetBody(std::string spoolDirectory = {}, int workers = 1);
    ~XlsxSheetBody();
    XlsxSheetBody(const XlsxSheetBody&) = delete;
    XlsxSheetBody& operator=(const XlsxSheetBody&) = delete;

    // REQUIRES: cells in strictly increasing (row, column) order.
    void add(const SpreadsheetCellView& cell);

    // Ends the last row and the compression (not final: the tail follows).
    // Throws EOutputError when the compressed body cannot be stored.
    void finish();

    // After finish(): the compressed rows.
    const DeflatedSpool& deflated() const { return m_deflated; }
    bool hasRows() const { return m_lastRow > 0; }
    // The cell range holding values, "A1" for an empty sheet.
    std::string dimension() const;

private:
    void appendText(std::string_view cp1252);
    void flushXml();

    DeflatedSpool m_deflated;
    std::unique_ptr<DeflatePipeline> m_pipeline;
    std::string m_xml;  // generated, not yet handed to the pipeline
    std::string m_utf8; // scratch for a text cell
    int m_lastRow = 0;
    int m_lastColumn = 0;
    int m_minRow = 0;
    int m_minColumn = 0;
    int m_maxColumn = 0;
};

// Indexes into the cell formats of xl/styles.xml, added up for a cell that
// has both: 1 the number format (spreadsheet_text.h), 2 the bold font.
inline constexpr int kXlsxNumberStyle = 1;
inline constexpr int kXlsxBoldStyle = 2;

// The head and the tail around the body (see above). A sheet with rows has
// its title row frozen (a pane split below row 1).
std::string xlsxSheetHead(const SpreadsheetSheetLayout& layout, const std::string& dimension,
                          bool hasRows);
std::string xlsxSheetTail(const SpreadsheetSheetLayout& layout, bool hasRows);

// The column's letters: 1 -> "A", 27 -> "AA".
std::string xlsxColumnName(int column);
