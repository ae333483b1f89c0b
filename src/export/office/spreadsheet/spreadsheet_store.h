#pragma once

#include "export/office/spreadsheet/spreadsheet_spool.h"
#include "export/office/spreadsheet/spreadsheet_value.h"

#include <cstdint>
#include <map>
#include <vector>

// The cells of one worksheet: a spool for the cells that arrive in row order
// and an in-memory overlay for the rest.
//
// Invariants:
//   - the spool's keys (row, column) strictly increase;
//   - every overlay key is at or before the spool's last key when it was
//     stored, so a cell appended to the spool later is never in the overlay;
//   - where both hold a key, the overlay's value is the newer one.
// A null value is stored like any other (it empties the cell) and is skipped
// when the cells are read.
class SpreadsheetStore {
public:
    // REQUIRES: the address is in range (the workbook checks it).
    void set(int column, int row, SpreadsheetValue value);

    // See SpreadsheetSpool::setBlockListener and flushToListener.
    void setSpoolListener(SpreadsheetSpool::BlockListener listener) {
        m_spool.setBlockListener(std::move(listener));
    }
    void flushSpoolListener() { m_spool.flushToListener(); }
    const SpreadsheetSpool& spool() const { return m_spool; }

    // Highest row and column ever given a non-null value; 0 when none.
    int maxRow() const { return m_maxRow; }
    int maxColumn() const { return m_maxColumn; }

    // True when every cell went to the spool in order.
    bool inRowOrder() const { return m_overlay.empty(); }

    // The widest text (in digit widths, see spreadsheetTextWidth) that each
    // column has held, index column - 1; exact while inRowOrder().
    const std::vector<int>& textWidths() const { return m_textWidths; }

    // The widest text each column holds now, by a pass over the cells.
    std::vector<int> currentTextWidths() const;

    // Reads the non-null cells in row order, merging spool and overlay.
    class Cursor {
    public:
        explicit Cursor(const SpreadsheetStore& store);
        // Decodes the next non-null cell; false at the end.
        bool next(SpreadsheetCellView& cell);

    private:
        const SpreadsheetStore& m_store;
        SpreadsheetSpool::Reader m_reader;
        SpreadsheetCellView m_spoolCell;
        bool m_spoolValid = false;
        bool m_spoolConsumed = true; // m_spoolCell is used up: read the next
        std::map<std::uint64_t, SpreadsheetValue>::const_iterator m_overlayAt;
    };

private:
    static std::uint64_t key(int column, int row) {
        return (static_cast<std::uint64_t>(row) << 20) | static_cast<std::uint64_t>(column);
    }
    void noteValue(int column, int row, const SpreadsheetValue& value);

    SpreadsheetSpool m_spool;
    std::map<std::uint64_t, SpreadsheetValue> m_overlay;
    std::vector<int> m_textWidths;
    int m_maxRow = 0;
    int m_maxColumn = 0;
};

// Rows x columns of the store's extent.
inline std::uint64_t spreadsheetCellArea(const SpreadsheetStore& store) {
    return static_cast<std::uint64_t>(store.maxRow()) *
           static_cast<std::uint64_t>(store.maxColumn());
}

// The width of one value as the sheet shows it, in widths of the digit '0'
// (spreadsheetTextDigits): a double in the sheet's number format, an
// integer in General, the title row bold; 0 for null.
int spreadsheetTextWidth(const SpreadsheetCellView& cell);
