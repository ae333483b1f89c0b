#pragma once

#include "table/csv_line.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The cell text of a string value written into a cell:
//   - the value ends at its first zero byte and is cut to `size` characters;
//   - it is quoted (quoteValue) when it holds the separator, CR, LF or '"',
//     or a backslash in backslash mode;
//   - a row's first cell (firstCell) whose text would begin with ">>" gets
//     one blank in front: such a line is a special line of the working file
//     and would not load back as a row; every read trims the blank.
// `text` is a view of `value` when it goes in unchanged, else of `scratch`.
// setsBackslashMode: the quoted text holds backslash escapes, which read back
// only once the table is in backslash mode.
struct StringCell {
    std::string_view text;
    bool setsBackslashMode = false;
};
StringCell formatStringCell(std::string_view value, int size, bool firstCell, char separator,
                            bool backslashMode, std::string& scratch);

// Lays out rows as the table stores them, cell by cell, for a run of appends
// (a price-list import): a copy of the table's separator, escape mode and
// string sizes taken when the run begins. It touches no table, so a copy may
// work on another thread while the table goes on; the table refuses a row
// laid out under a mode it no longer has (TCustomCsvDataSet::appendFormattedRow).
//
// A row is laid out in the formatter (appendCellText, appendString) and
// then ended into a Rows store, which keeps rows back to back, each as its
// line and the start of each cell in it: the layout of CsvRow (cell k begins
// at start k; separators between cells).
class CsvRowFormatter {
public:
    // One laid-out row: views into a Rows store, valid until it changes,
    // and the separator and escape mode it was laid out under.
    struct Row {
        std::string_view line;
        std::span<const std::uint16_t> starts;
        char separator = ',';
        bool backslashMode = false;
    };

    // Finished rows, in the order they were ended. Clearing keeps the
    // memory, so a store filled again and again allocates only while it
    // grows.
    class Rows {
    public:
        std::size_t size() const noexcept { return m_lineEnds.size(); }
        Row operator[](std::size_t r) const noexcept;
        void clear() noexcept;

    private:
        friend class CsvRowFormatter;
        std::string m_text;                  // the lines, back to back
        std::vector<std::uint16_t> m_starts; // the starts of every row, back to back
        std::vector<std::uint32_t> m_lineEnds;
        std::vector<std::uint32_t> m_startEnds;
        // Each row's separator (low byte) and escape mode (0x100).
        std::vector<std::uint16_t> m_modes;
    };

    // stringSizes[k]: the size that a string written into cell k is cut to.
    // At most kMaxColumns cells.
    CsvRowFormatter(char separator, bool backslashMode, std::vector<int> stringSizes);

    char separator() const noexcept { return m_separator; }
    bool backslashMode() const noexcept { return m_backslashMode; }
    int cellCount() const noexcept { return static_cast<int>(m_stringSizes.size()); }

    // Appends the next cell of the row in progress with a text that goes in
    // as it stands (the cell text of a number, or empty for null).
    void appendCellText(std::string_view cellText) noexcept;

    // Appends the next cell holding the string `value` (formatStringCell).
    // False when its quoted form would switch the table to backslash
    // escapes: such a row must go through the table itself.
    bool appendString(std::string_view value);

    // Ends the row in progress: true when it has every cell and fits a row's
    // line (kMaxLineLength), and it becomes the last of `rows`; otherwise it
    // is dropped. Either way the next cell begins a new row.
    bool endRow(Rows& rows);

    // Drops the row in progress.
    void dropRow() noexcept;

private:
    char m_separator;
    bool m_backslashMode;
    std::vector<int> m_stringSizes;
    std::string m_scratch;

    // The row in progress. A row longer than kMaxLineLength is marked too
    // long and not written further; endRow drops it.
    std::vector<char> m_line; // kMaxLineLength characters of room
    std::size_t m_length = 0;
    std::vector<std::uint16_t> m_starts; // room for kMaxColumns starts
    std::size_t m_cells = 0;
    bool m_tooLong = false;
};
