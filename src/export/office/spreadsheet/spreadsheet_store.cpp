#include "export/office/spreadsheet/spreadsheet_store.h"

#include "export/office/spreadsheet/spreadsheet_text.h"

#include <algorithm>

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
    switch (cell.kind) {
    case SpreadsheetCellKind::Null:
        return 0;
    case SpreadsheetCellKind::Integer:
        return generalNumberWidth(cell.integer);
    case SpreadsheetCellKind::Double:
        return generalNumberWidth(cell.number);
    case SpreadsheetCellKind::String:
        return static_cast<int>(cell.text.size());
    }
    return 0;
}

void SpreadsheetStore::set(int column, int row, SpreadsheetValue value) {
    SpreadsheetCellView cell = viewOf(column, row, value);
    if (m_spool.acceptsNext(column, row))
        m_spool.append(cell);
    else
        m_overlay.insert_or_assign(key(column, row), std::move(value));
    if (cell.kind == SpreadsheetCellKind::Null)
        return;
    if (row > m_maxRow)
        m_maxRow = row;
    if (column > m_maxColumn)
        m_maxColumn = column;
    if (static_cast<std::size_t>(column) > m_textWidths.size())
        m_textWidths.resize(static_cast<std::size_t>(column), 0);
    // `cell.text` may point into the moved value; the width uses only its size.
    int width = spreadsheetTextWidth(cell);
    int& widest = m_textWidths[static_cast<std::size_t>(column) - 1];
    if (width > widest)
        widest = width;
}

std::vector<int> SpreadsheetStore::currentTextWidths() const {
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
            m_spoolValid = m_reader.next(m_spoolCell);
            m_spoolConsumed = false;
        }
        bool haveOverlay = m_overlayAt != overlayEnd;
        if (!m_spoolValid && !haveOverlay)
            return false;
        std::uint64_t spoolKey = m_spoolValid ? key(m_spoolCell.column, m_spoolCell.row) : ~0ULL;
        if (haveOverlay && m_overlayAt->first <= spoolKey) {
            if (m_overlayAt->first == spoolKey)
                m_spoolConsumed = true; // the overlay holds the newer value
            auto entry = m_overlayAt++;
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
