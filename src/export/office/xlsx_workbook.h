#pragma once

#include "export/office/spreadsheet_layout.h"
#include "export/office/spreadsheet_spool.h"

#include <cstdint>
#include <string>

struct lxw_workbook;
struct lxw_worksheet;
class SpreadsheetAtomicFile;

// One libxlsxwriter workbook with the one worksheet "Sheet1", in
// constant-memory mode: cells must come in row order, only the current row is
// held, and strings are stored inline (decoded from Windows-1252 to UTF-8).
// The output file is chosen only when the workbook is closed, so cells can
// be written before the target is known.
// Threads: used by one thread at a time.
class XlsxWorkbook {
public:
    // `tempDirectory`: where libxlsxwriter keeps the sheet data until close
    // ("" = libxlsxwriter's choice, tmpfile() in /tmp whatever $TMPDIR says;
    // callers pass a directory). Throws SpreadsheetError when
    // the workbook cannot be started.
    explicit XlsxWorkbook(const std::string& tempDirectory);
    // Frees the workbook; writes nothing unless close() ran.
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    // Writes one non-null cell. REQUIRES: after every cell written so far.
    // Returns libxlsxwriter's error code (0 = none).
    int writeCell(const SpreadsheetCellView& cell);

    // The text of an error code of writeCell, with the cell's position.
    static std::string cellErrorText(int error, const SpreadsheetCellView& cell);

    // Applies the layout and writes the workbook to file.tempPath().
    // `cellArea` (rows x columns) decides the ZIP64 extensions. Throws
    // SpreadsheetError through file.fail(), also when the sheet's temporary
    // data could not be written completely; the lines libxlsxwriter prints
    // to standard error meanwhile are caught (stderr_capture.h), and the
    // system's reason they name ends the message.
    // REQUIRES: no other thread writes to standard error meanwhile.
    void close(const SpreadsheetAtomicFile& file, const SpreadsheetSheetLayout& layout,
               std::uint64_t cellArea);

private:
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    std::string m_tempDirectory;
    std::string m_utf8; // conversion buffer
};
