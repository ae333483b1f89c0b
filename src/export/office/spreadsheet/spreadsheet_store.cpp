/*
 * Keeps a worksheet's cells by sending each cell that comes after the last spooled one to the
 * spool, and every other cell to an overlay map keyed by row and column; it also tracks the extent
 * and the widest text per column. Cursor merges the two sources in key order, lets the overlay win
 * on equal keys and skips nulls. Widths recorded by set() only grow, so currentTextWidths() reads
 * the cells again when values may have been overwritten.
 */
#include "export/office/spreadsheet/spreadsheet_store.h"

#include "export/office/spreadsheet/spreadsheet_layout.h"
#include "export/office/spreadsheet/spreadsheet_text.h"

#include <algorithm>
#include <charconv>

namespace {

SpreadsheetCellView viewOf(int column, int row, const SpreadsheetValue& value) {
    SpreadsheetCellView cell;
    cell.column = column;
    cell.row = row;
    if (const auto* integer = std::get_if<std::int32_t>(&value)) {
        cell.kind = SpreadsheetCellKind::Integer;
        cell.integer = *integer;
    } else if (const auto* number = std::get_if<double>(&value)) {
        cell.kind = SpreadsheetCellKind::Double;
        cell.number = *number;
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        cell.kind = SpreadsheetCellKind::String;
        cell.text = *text;
    }
    return cell;
}

} // namespace

int spreadsheetTextWidth(const SpreadsheetCellView& cell) {
    // Only the title row is measured with the bold glyph widths.
    const bool bold = cell.row == kSpreadsheetTitleRow;
    switch (cell.kind) {
    case SpreadsheetCellKind::Null:
        return 0;
    case SpreadsheetCellKind::Integer: {
        // Sixteen bytes hold any int32 in decimal; the longest, -2147483648, is eleven characters.
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, cell.integer).ptr;
        return spreadsheetTextDigits(std::string_view(digits, std::size_t(end - digits)), bold);
    }
    case SpreadsheetCellKind::Double:
        return spreadsheetTextDigits(spreadsheetNumberText(cell.number), bold);
    case SpreadsheetCellKind::String:
        return spreadsheetTextDigits(cell.text, bold);
    }
    return 0;
}

void SpreadsheetStore::set(int column, int row, SpreadsheetValue value) {
    SpreadsheetCellView cell = viewOf(column, row, value);
    // `cell.text` points into `value`, which may move below: measure first.
    const int width = spreadsheetTextWidth(cell);
    // An overwrite, or any cell at or before the last spooled address, goes to the overlay, which
    // keeps the spool's keys strictly increasing.
    if (m_spool.acceptsNext(column, row))
        m_spool.append(cell);
    else
        m_overlay.insert_or_assign(key(column, row), std::move(value));
    // A null is stored so that it hides an older value, but it never widens the extent or a
    // column.
    if (cell.kind == SpreadsheetCellKind::Null)
        return;
    if (row > m_maxRow)
        m_maxRow = row;
    if (column > m_maxColumn)
        m_maxColumn = column;
    // The width vector grows to reach the column, filling the new entries with zeros.
    if (static_cast<std::size_t>(column) > m_textWidths.size())
        m_textWidths.resize(static_cast<std::size_t>(column), 0);
    int& widest = m_textWidths[static_cast<std::size_t>(column) - 1];
    if (width > widest)
        widest = width;
}

std::vector<int> SpreadsheetStore::currentTextWidths() const {
    // maxColumn() covers every column that has ever held a value, so each cell's index fits.
    std::vector<int> widths(static_cast<std::size_t>(m_maxColumn), 0);
    Cursor cursor(*this);
    SpreadsheetCellView cell;
    while (cursor.next(cell)) {
        int& widest = widths[static_cast<std::size_t>(cell.column) - 1];
        widest = std::max(widest, spreadsheetTextWidth(cell));
    }
    return widths;
}

SpreadsheetStore::Cursor::Cursor(const SpreadsheetStore& store)
    : m_store(store)
    , m_reader(store.m_spool)
    , m_overlayAt(store.m_overlay.begin()) {}

bool SpreadsheetStore::Cursor::next(SpreadsheetCellView& cell) {
    auto overlayEnd = m_store.m_overlay.end();
    for (;;) {
        // The spool cell handed out last is read past only now, so that its
        // text stayed valid until this call.
        if (m_spoolConsumed) {
            // Decoding the next spool record may overwrite the text of the previous one, which is
            // why this waits until the caller asks for more.
            m_spoolValid = m_reader.next(m_spoolCell);
            m_spoolConsumed = false;
        }
        bool haveOverlay = m_overlayAt != overlayEnd;
        if (!m_spoolValid && !haveOverlay)
            return false;
        // When the spool is exhausted its key is the largest possible value, so every remaining
        // overlay entry comes first.
        std::uint64_t spoolKey = m_spoolValid ? key(m_spoolCell.column, m_spoolCell.row) : ~0ULL;
        if (haveOverlay && m_overlayAt->first <= spoolKey) {
            if (m_overlayAt->first == spoolKey)
                m_spoolConsumed = true; // the overlay holds the newer value
            auto entry = m_overlayAt++;
            // This reverses key(): for example 3145733 is row 3 (3145733 >> 20) and column 5 (the
            // low 20 bits).
            int row = static_cast<int>(entry->first >> 20);
            int column = static_cast<int>(entry->first & 0xFFFFF);
            cell = viewOf(column, row, entry->second);
        } else {
            cell = m_spoolCell;
            m_spoolConsumed = true;
        }
        if (cell.kind != SpreadsheetCellKind::Null)
            return true;
    }
}
