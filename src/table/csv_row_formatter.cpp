/*
 * Chooses the cell text of string values and lays out CSV rows cell by cell, collecting finished
 * rows back to back in a Rows store. formatStringCell scans a value once against a per-thread
 * table of bytes that end it or force quoting. A CsvRowFormatter writes cells into line and start
 * buffers sized once at construction, with a separator before every cell but the first. endRow
 * copies a complete row into Rows and, like dropRow, resets the buffers for the next row.
 */
#include "table/csv_row_formatter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// needsQuoting by table lookup, together with the end of a zero-terminated
// value: the first byte of `text` that is a zero or forces the quoted form
// for this separator and mode. The table is rebuilt when either changes.
class QuotingBytes {
public:
    // The table is rebuilt only when the separator or mode differs from the last call. Flagging
    // the zero byte lets one scan find both the value's end and the first byte that needs quoting.
    std::size_t firstIn(std::string_view text, char separator, bool backslashMode) {
        if (!m_ready || separator != m_separator || backslashMode != m_backslashMode) {
            m_flags.fill(false);
            for (const char ch : {'\0', separator, '\r', '\n', '"'})
                m_flags[static_cast<unsigned char>(ch)] = true;
            if (backslashMode)
                m_flags[static_cast<unsigned char>('\\')] = true;
            m_separator = separator;
            m_backslashMode = backslashMode;
            m_ready = true;
        }
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (m_flags[static_cast<unsigned char>(text[i])])
                return i;
        }
        return std::string_view::npos;
    }

private:
    std::array<bool, 256> m_flags{};
    char m_separator = 0;
    bool m_backslashMode = false;
    bool m_ready = false;
};

// Copies n bytes as memcpy does, inline for the short texts of a cell:
// a call to the library's copy costs more than copying a few bytes. Reads
// and writes only [in, in + n) and [out, out + n).
void copyCellText(char* out, const char* in, std::size_t n) noexcept {
    // Lengths up to 32 use two fixed-size copies that overlap: for n = 20 they copy bytes 0 to 15
    // and bytes 4 to 19, so every byte is written without a loop.
    if (n > 32) {
        std::memcpy(out, in, n);
    } else if (n >= 16) {
        std::memcpy(out, in, 16);
        std::memcpy(out + n - 16, in + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(out, in, 8);
        std::memcpy(out + n - 8, in + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(out, in, 4);
        std::memcpy(out + n - 4, in + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = in[i];
    }
}

} // namespace

StringCell formatStringCell(std::string_view value, int size, bool firstCell, char separator,
                            bool backslashMode, std::string& scratch) {
    value = value.substr(0, static_cast<std::size_t>(std::max(size, 0)));
    // One thread's rows are laid out with one separator and mode at a time:
    // its table of flagged bytes is rarely rebuilt.
    static thread_local QuotingBytes quotingBytes;
    const std::size_t flagged = quotingBytes.firstIn(value, separator, backslashMode);
    // No zero lies before flagged, so a flagged zero means the value ends and goes in unquoted.
    // For "a,b\0c" with separator ',' flagged is 1, quoting is needed and the value is cut to
    // "a,b".
    const bool needsQuoting = flagged != std::string_view::npos && value[flagged] != '\0';
    if (flagged != std::string_view::npos)
        value = value.substr(0, std::min(value.find('\0', flagged), value.size()));
    if (!needsQuoting) {
        if (firstCell && value.starts_with(">>")) {
            scratch.assign(" ").append(value);
            return {scratch, false};
        }
        return {value, false};
    }
    QuotedValue quoted = quoteValue(value, backslashMode);
    scratch = std::move(quoted.text);
    return {scratch, quoted.setsBackslashMode};
}

CsvRowFormatter::Row CsvRowFormatter::Rows::operator[](std::size_t r) const noexcept {
    // Row r runs from the end recorded for row r - 1, or from 0 for the first row, to its own end,
    // in both the text and the starts.
    const std::size_t lineBegin = r == 0 ? 0 : m_lineEnds[r - 1];
    const std::size_t startsBegin = r == 0 ? 0 : m_startEnds[r - 1];
    return {
        std::string_view(m_text).substr(lineBegin, m_lineEnds[r] - lineBegin),
        std::span<const std::uint16_t>(m_starts).subspan(startsBegin, m_startEnds[r] - startsBegin),
        static_cast<char>(m_modes[r] & 0xFF), (m_modes[r] & 0x100) != 0};
}

void CsvRowFormatter::Rows::clear() noexcept {
    m_text.clear();
    m_starts.clear();
    m_lineEnds.clear();
    m_startEnds.clear();
    m_modes.clear();
}

CsvRowFormatter::CsvRowFormatter(char separator, bool backslashMode, std::vector<int> stringSizes)
    : m_separator(separator)
    , m_backslashMode(backslashMode)
    , m_stringSizes(std::move(stringSizes))
    , m_line(kMaxLineLength)
    , m_starts(kMaxColumns) {}

void CsvRowFormatter::appendCellText(std::string_view cellText) noexcept {
    const std::size_t separatorLength = m_cells > 0 ? 1 : 0;
    // With 95 of 100 characters used, a separator and a 5-character cell need 101 and mark the row
    // too long. The flag stays set until dropRow, so endRow discards the row.
    if (m_cells >= m_starts.size() ||
        m_length + separatorLength + cellText.size() > m_line.size()) {
        m_tooLong = true;
        return;
    }
    if (separatorLength)
        m_line[m_length++] = m_separator;
    m_starts[m_cells++] = static_cast<std::uint16_t>(m_length);
    copyCellText(m_line.data() + m_length, cellText.data(), cellText.size());
    m_length += cellText.size();
}

bool CsvRowFormatter::appendString(std::string_view value) {
    // Cells beyond the configured string sizes get size 0, so their value is cut to empty.
    const int size = m_cells < m_stringSizes.size() ? m_stringSizes[m_cells] : 0;
    const StringCell cell =
        formatStringCell(value, size, m_cells == 0, m_separator, m_backslashMode, m_scratch);
    // The cell is refused before anything is written, so the row in progress is unchanged.
    if (cell.setsBackslashMode && !m_backslashMode)
        return false;
    appendCellText(cell.text);
    return true;
}

bool CsvRowFormatter::endRow(Rows& rows) {
    // A row is complete only with exactly one cell per string size.
    const bool complete = !m_tooLong && m_cells == m_stringSizes.size();
    if (complete) {
        rows.m_text.append(m_line.data(), m_length);
        rows.m_starts.insert(rows.m_starts.end(), m_starts.begin(),
                             m_starts.begin() + static_cast<std::ptrdiff_t>(m_cells));
        rows.m_lineEnds.push_back(static_cast<std::uint32_t>(rows.m_text.size()));
        rows.m_startEnds.push_back(static_cast<std::uint32_t>(rows.m_starts.size()));
        rows.m_modes.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(m_separator) |
                                                          (m_backslashMode ? 0x100 : 0)));
    }
    dropRow();
    return complete;
}

void CsvRowFormatter::dropRow() noexcept {
    m_length = 0;
    m_cells = 0;
    m_tooLong = false;
}
