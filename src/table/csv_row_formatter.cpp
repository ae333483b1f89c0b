#include "table/csv_row_formatter.h"

#include <algorithm>
#include <array>

namespace {

// needsQuoting by table lookup, together with the end of a zero-terminated
// value: the first byte of `text` that is a zero or forces the quoted form
// for this separator and mode. The table is rebuilt when either changes.
class QuotingBytes {
public:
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

} // namespace

StringCell formatStringCell(std::string_view value, int size, bool firstCell, char separator,
                            bool backslashMode, std::string& scratch) {
    value = value.substr(0, static_cast<std::size_t>(std::max(size, 0)));
    // One thread's rows are laid out with one separator and mode at a time:
    // its table of flagged bytes is rarely rebuilt.
    static thread_local QuotingBytes quotingBytes;
    const std::size_t flagged = quotingBytes.firstIn(value, separator, backslashMode);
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
    const std::size_t lineBegin = r == 0 ? 0 : m_lineEnds[r - 1];
    const std::size_t startsBegin = r == 0 ? 0 : m_startEnds[r - 1];
    return {std::string_view(m_text).substr(lineBegin, m_lineEnds[r] - lineBegin),
            std::span<const std::uint16_t>(m_starts).subspan(startsBegin,
                                                             m_startEnds[r] - startsBegin)};
}

void CsvRowFormatter::Rows::clear() noexcept {
    m_text.clear();
    m_starts.clear();
    m_lineEnds.clear();
    m_startEnds.clear();
    m_rowText = 0;
    m_rowStarts = 0;
}

void CsvRowFormatter::appendCellText(Rows& rows, std::string_view cellText) const {
    if (rows.m_starts.size() > rows.m_rowStarts)
        rows.m_text.push_back(m_separator);
    // Past 2048 characters the row is dropped by endRow: the start kept
    // here only has to fit.
    rows.m_starts.push_back(static_cast<std::uint16_t>(
        std::min<std::size_t>(rows.m_text.size() - rows.m_rowText, 0xFFFF)));
    rows.m_text.append(cellText);
}

bool CsvRowFormatter::appendString(Rows& rows, std::string_view value) {
    const std::size_t k = rows.m_starts.size() - rows.m_rowStarts;
    const int size = k < m_stringSizes.size() ? m_stringSizes[k] : 0;
    const StringCell cell =
        formatStringCell(value, size, k == 0, m_separator, m_backslashMode, m_scratch);
    if (cell.setsBackslashMode && !m_backslashMode)
        return false;
    appendCellText(rows, cell.text);
    return true;
}

bool CsvRowFormatter::endRow(Rows& rows) const {
    const std::size_t cells = rows.m_starts.size() - rows.m_rowStarts;
    const std::size_t length = rows.m_text.size() - rows.m_rowText;
    if (cells != m_stringSizes.size() || length > static_cast<std::size_t>(kMaxLineLength)) {
        dropRow(rows);
        return false;
    }
    rows.m_lineEnds.push_back(static_cast<std::uint32_t>(rows.m_text.size()));
    rows.m_startEnds.push_back(static_cast<std::uint32_t>(rows.m_starts.size()));
    rows.m_rowText = rows.m_text.size();
    rows.m_rowStarts = rows.m_starts.size();
    return true;
}

void CsvRowFormatter::dropRow(Rows& rows) const {
    rows.m_text.resize(rows.m_rowText);
    rows.m_starts.resize(rows.m_rowStarts);
}
