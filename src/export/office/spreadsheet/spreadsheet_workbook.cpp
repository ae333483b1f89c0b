#include "export/office/spreadsheet/spreadsheet_workbook.h"

#include "base/ascii_text.h"
#include "export/office/spreadsheet/spreadsheet_file.h"
#include "export/office/spreadsheet/spreadsheet_layout.h"
#include "export/office/spreadsheet/spreadsheet_store.h"
#include "export/office/spreadsheet/xls_writer.h"
#include "export/office/spreadsheet/xlsx_background_writer.h"
#include "export/office/spreadsheet/xlsx_writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Past this row, a sheet whose cells arrive in row order has its .xlsx
// worksheet written by a worker thread while the cells still arrive. It is
// the last row an .xls file holds, so the worker only runs for sheets that
// can be saved as nothing but .xlsx: an .xls export never pays for it, and a
// smaller .xlsx is written at save time quickly enough.
constexpr int kBackgroundWriterFromRow = 65536;

// The longest text Excel keeps in a cell.
constexpr std::size_t kMaxTextLength = 32767;
// The widest column both formats hold, in characters.
constexpr int kMaxColumnWidth = 255;

std::string addressText(int column, int row) {
    return "column " + std::to_string(column) + ", row " + std::to_string(row);
}

bool hasXlsExtension(const std::string& fileName) {
    auto slash = fileName.find_last_of('/');
    auto dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    return equalsIgnoreCase(std::string_view(fileName).substr(dot), ".xls");
}

} // namespace

SpreadsheetWorkbook::SpreadsheetWorkbook()
    : m_store(std::make_unique<SpreadsheetStore>()) {}

SpreadsheetWorkbook::~SpreadsheetWorkbook() = default;

// From here on the sheet's .xlsx worksheet is written as the cells arrive.
void SpreadsheetWorkbook::startBackgroundWriter() {
    try {
        m_background =
            std::make_unique<XlsxBackgroundWriter>(m_store->spool(), m_store->spool().fileSize());
        m_store->setSpoolListener([this](std::string_view records) { onSpoolBlock(records); });
        m_store->flushSpoolListener();
    } catch (...) {
        // Without the worker, saveAs() writes the sheet itself.
        dropBackgroundWriter();
    }
}

void SpreadsheetWorkbook::onSpoolBlock(std::string_view records) {
    if (!m_background)
        return;
    try {
        m_background->push(records);
    } catch (...) {
        dropBackgroundWriter();
    }
}

void SpreadsheetWorkbook::dropBackgroundWriter() {
    m_background.reset();
    m_backgroundUsable = false;
}

void SpreadsheetWorkbook::setCell(int column, int row, SpreadsheetValue value) {
    if (column < 1 || column > maxColumns || row < 1 || row > maxRows)
        throw SpreadsheetError("Cell address out of range: " + addressText(column, row) +
                               " (a sheet has columns 1 to " + std::to_string(maxColumns) +
                               " and rows 1 to " + std::to_string(maxRows) + ")");
    if (const auto* text = std::get_if<std::string>(&value); text && text->size() > kMaxTextLength)
        throw SpreadsheetError(
            "Text of " + std::to_string(text->size()) +
            " characters does not fit a cell (at most 32767): " + addressText(column, row));
    if (const auto* number = std::get_if<double>(&value); number && !std::isfinite(*number))
        throw SpreadsheetError("A cell cannot hold an infinite number or NaN: " +
                               addressText(column, row));
    // A spreadsheet keeps no empty text: the cell becomes empty, as with null.
    if (const auto* text = std::get_if<std::string>(&value); text && text->empty())
        value = std::monostate();
    m_store->set(column, row, std::move(value));
    if (!m_backgroundUsable)
        return;
    if (!m_store->inRowOrder())
        dropBackgroundWriter();
    else if (!m_background && row > kBackgroundWriterFromRow)
        startBackgroundWriter();
}

SpreadsheetValue SpreadsheetWorkbook::cell(int column, int row) const {
    SpreadsheetValue found;
    forEachCell([&](int c, int r, const SpreadsheetValue& value) {
        if (c == column && r == row)
            found = value;
    });
    return found;
}

void SpreadsheetWorkbook::forEachCell(
    const std::function<void(int column, int row, const SpreadsheetValue& value)>& visit) const {
    SpreadsheetStore::Cursor cursor(*m_store);
    SpreadsheetCellView cell;
    while (cursor.next(cell)) {
        switch (cell.kind) {
        case SpreadsheetCellKind::Null:
            break;
        case SpreadsheetCellKind::Integer:
            visit(cell.column, cell.row, SpreadsheetValue(cell.integer));
            break;
        case SpreadsheetCellKind::Double:
            visit(cell.column, cell.row, SpreadsheetValue(cell.number));
            break;
        case SpreadsheetCellKind::String:
            visit(cell.column, cell.row, SpreadsheetValue(std::string(cell.text)));
            break;
        }
    }
}

int SpreadsheetWorkbook::rowCount() const {
    return m_store->maxRow();
}

int SpreadsheetWorkbook::columnCount() const {
    return m_store->maxColumn();
}

std::vector<double> SpreadsheetWorkbook::fittedWidths() const {
    const std::vector<int> texts =
        m_store->inRowOrder() ? m_store->textWidths() : m_store->currentTextWidths();
    std::vector<double> widths(texts.size(), 0);
    for (std::size_t i = 0; i < texts.size(); ++i)
        widths[i] = texts[i] > 0 ? std::min(texts[i] + 1, kMaxColumnWidth) : 0;
    return widths;
}

void SpreadsheetWorkbook::autoFit() {
    const std::vector<double> widths = fittedWidths();
    if (m_columnWidths.size() < widths.size())
        m_columnWidths.resize(widths.size(), 0);
    std::copy(widths.begin(), widths.end(), m_columnWidths.begin());
}

double SpreadsheetWorkbook::columnWidth(int column) const {
    if (column < 1 || static_cast<std::size_t>(column) > m_columnWidths.size())
        return 0;
    return m_columnWidths[static_cast<std::size_t>(column) - 1];
}

void SpreadsheetWorkbook::saveAs(const std::string& fileName) {
    // Columns whose width autoFit() did not fix are fitted to what they
    // hold now.
    SpreadsheetSheetLayout layout{m_orientation, fittedWidths()};
    if (layout.columnWidths.size() < m_columnWidths.size())
        layout.columnWidths.resize(m_columnWidths.size(), 0);
    for (std::size_t i = 0; i < m_columnWidths.size(); ++i)
        if (m_columnWidths[i] > 0)
            layout.columnWidths[i] = m_columnWidths[i];
    if (hasXlsExtension(fileName)) {
        // The worker's .xlsx worksheet is not needed: stop it before the
        // .xls file is written.
        dropBackgroundWriter();
        checkXlsLimits(fileName, m_store->maxColumn(), m_store->maxRow());
        SpreadsheetOutputFile file(fileName);
        writeXlsWorkbook(file, *m_store, layout);
        file.commit();
    } else {
        SpreadsheetOutputFile file(fileName);
        bool written = false;
        if (m_background) {
            m_store->flushSpoolListener();
            std::unique_ptr<XlsxBackgroundWriter> background = std::move(m_background);
            m_backgroundUsable = false;
            written = background->finish(file, layout);
        }
        if (!written)
            writeXlsxWorkbook(file, *m_store, layout);
        file.commit();
    }
}
