#include "export/office/xlsx_workbook.h"

#include "base/windows1252.h"

#include "export/office/spreadsheet_file.h"
#include "export/office/stderr_capture.h"
#include "export/office/xlsx_text_escape.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xlsxwriter.h>

namespace {

// Above this many cells the sheet's XML may pass 4 GB, which a zip holds only
// with the ZIP64 extensions.
constexpr std::uint64_t kZip64Cells = 50'000'000;

} // namespace

XlsxWorkbook::XlsxWorkbook(const std::string& tempDirectory)
    : m_tempDirectory(tempDirectory) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_tempDirectory.empty() ? nullptr : m_tempDirectory.data();
    // The real name is set by close(); libxlsxwriter opens it only there.
    // Its own error lines (a temporary file it cannot create) are caught.
    StderrCapture libraryLines;
    m_workbook = workbook_new_opt("unnamed.xlsx", &options);
    if (m_workbook)
        m_sheet = workbook_add_worksheet(m_workbook, kSpreadsheetSheetName);
    const std::string reason = librarySystemError(libraryLines.finish());
    if (!m_sheet) {
        if (m_workbook)
            lxw_workbook_free(m_workbook);
        m_workbook = nullptr;
        throw SpreadsheetError("Cannot start an .xlsx workbook" +
                               (reason.empty() ? std::string() : ": " + reason));
    }
}

XlsxWorkbook::~XlsxWorkbook() {
    if (!m_workbook)
        return;
    // Only workbook_close() closes the sheet's row data file; a workbook
    // dropped unsaved (a failed export, a background writer not used) would
    // keep it open, and its disk space taken, until the process ends.
    if (m_sheet && m_sheet->optimize_tmpfile) {
        std::fclose(m_sheet->optimize_tmpfile);
        m_sheet->optimize_tmpfile = nullptr;
    }
    lxw_workbook_free(m_workbook);
}

int XlsxWorkbook::writeCell(const SpreadsheetCellView& cell) {
    auto row = static_cast<lxw_row_t>(cell.row - 1);
    auto column = static_cast<lxw_col_t>(cell.column - 1);
    switch (cell.kind) {
    case SpreadsheetCellKind::Null:
        return LXW_NO_ERROR;
    case SpreadsheetCellKind::Integer:
        return worksheet_write_number(m_sheet, row, column, cell.integer, nullptr);
    case SpreadsheetCellKind::Double:
        return worksheet_write_number(m_sheet, row, column, cell.number, nullptr);
    case SpreadsheetCellKind::String:
        windows1252::toUtf8(cell.text, m_utf8);
        escapeXlsxText(m_utf8);
        return worksheet_write_string(m_sheet, row, column, m_utf8.c_str(), nullptr);
    }
    return LXW_NO_ERROR;
}

std::string XlsxWorkbook::cellErrorText(int error, const SpreadsheetCellView& cell) {
    return "cell in row " + std::to_string(cell.row) + ", column " + std::to_string(cell.column) +
           ": " + lxw_strerror(static_cast<lxw_error>(error));
}

void XlsxWorkbook::close(const SpreadsheetAtomicFile& file, const SpreadsheetSheetLayout& layout,
                         std::uint64_t cellArea) {
    if (layout.orientation == SpreadsheetOrientation::Landscape)
        worksheet_set_landscape(m_sheet);
    else
        worksheet_set_portrait(m_sheet);
    for (std::size_t i = 0; i < layout.columnWidths.size(); ++i) {
        double width = layout.columnWidths[i];
        if (width > 0) {
            auto column = static_cast<lxw_col_t>(i);
            worksheet_set_column(m_sheet, column, column, width, nullptr);
        }
    }
    // libxlsxwriter does not check the writes of its row data file; a short
    // write there would silently truncate the sheet.
    std::FILE* rows = m_sheet->optimize_tmpfile;
    errno = 0;
    if (rows && (std::fflush(rows) != 0 || std::ferror(rows))) {
        // The flush retries what an earlier write could not store and names
        // the reason; an error with nothing left to flush names none.
        if (errno != 0)
            file.fail("cannot write the sheet's temporary data", errno);
        file.fail("cannot write the sheet's temporary data (is the disk full?)");
    }

    std::free(m_workbook->filename);
    m_workbook->filename = strdup(file.tempPath().c_str());
    m_workbook->options.use_zip64 = cellArea > kZip64Cells ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* workbook = m_workbook;
    m_workbook = nullptr; // workbook_close frees it, also on failure
    // libxlsxwriter prints its own lines on a failure ("[ERROR] workbook_close():
    // ... System error = ..."): they are caught, and the system's reason they
    // name ends the one message of the failure.
    StderrCapture libraryLines;
    const lxw_error error = workbook_close(workbook);
    const std::string reason = librarySystemError(libraryLines.finish());
    if (error != LXW_NO_ERROR)
        file.fail(std::string(lxw_strerror(error)) + (reason.empty() ? "" : ": " + reason));
}
