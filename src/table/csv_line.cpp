/*
 * Splits, quotes and unquotes CSV cells. splitLine records where each cell of a line starts.
 * quoteValue and unquoteValue convert between a value and its quoted cell, with needsQuoting
 * telling when a value must be quoted. In backslash mode, backslash escapes stand beside the
 * doubled quote.
 */
#include "table/csv_line.h"

#include "table/csv_error.h"

namespace {
constexpr char kQuote = '"';
constexpr char kBackslash = '\\';
} // namespace

// Fills starts with each cell's offset and returns the cell count; separators inside quotes do not
// split. For "a""b",c with ',' the doubled quote stays inside the quotes, the comma at offset 6
// starts cell 1 at 7, and 2 is returned.
int splitLine(std::string_view text, char separator, bool backslashMode, bool honourQuotes,
              CellStarts& starts) {
    // The length is checked first, so every offset fits the 16-bit starts entries.
    if (text.size() > static_cast<std::size_t>(kMaxSplitLength))
        throw ERangeError(maxColumnsErrorText());

    bool inQuotes = false;
    bool escaped = false;
    int cell = 0;
    starts[0] = 0;
    const std::size_t length = text.size();
    for (std::size_t i = 0; i < length; ++i) {
        const char ch = text[i];
        if (inQuotes && honourQuotes) {
            if (!escaped && backslashMode && ch == kBackslash) {
                escaped = true;
                continue;
            }
            // A doubled quote marks the next quote as escaped, so it does not end the quoted part.
            if (!escaped && ch == kQuote && i + 1 < length && text[i + 1] == kQuote) {
                escaped = true;
                continue;
            }
            if (escaped) {
                escaped = false;
                continue;
            }
        }
        if (ch == kQuote && honourQuotes) {
            inQuotes = !inQuotes;
        } else if (ch == separator && !inQuotes) {
            ++cell;
            // A line with kMaxColumns or more cells raises before starts is written out of range.
            if (cell >= kMaxColumns)
                throw ERangeError(maxColumnsErrorText());
            starts[cell] = static_cast<std::uint16_t>(i + 1);
        }
    }
    return cell + 1;
}

// Always wraps the value in quotes. Backslashes are doubled only in backslash mode or when the
// value holds CR or LF. For example, "x\ny" becomes "x\ny" with setsBackslashMode set.
QuotedValue quoteValue(std::string_view value, bool enquoteBackslash) {
    bool forced = enquoteBackslash;
    if (!forced && value.find_first_of("\r\n") != std::string_view::npos)
        forced = true;

    QuotedValue result;
    result.text.reserve(value.size() + 2);
    result.text.push_back(kQuote);
    for (const char ch : value) {
        const auto code = static_cast<unsigned char>(ch);
        if (ch == '\r') {
            result.text.append("\\r");
            result.setsBackslashMode = true;
        } else if (ch == '\n') {
            result.text.append("\\n");
            result.setsBackslashMode = true;
        } else if (ch == kBackslash && forced) {
            // Only doubled backslashes, \r and \n set setsBackslashMode, because such text reads
            // back correctly only in that mode.
            result.text.append("\\\\");
            result.setsBackslashMode = true;
        } else if (ch == kQuote) {
            result.text.append(2, kQuote);
        } else if (ch == '\t' || code >= 32) {
            result.text.push_back(ch);
        }
        // Other control characters are dropped.
    }
    result.text.push_back(kQuote);
    return result;
}

bool needsQuoting(std::string_view value, char separator, bool backslashMode) {
    for (const char ch : value) {
        if (ch == separator || ch == '\r' || ch == '\n' || ch == kQuote ||
            (backslashMode && ch == kBackslash))
            return true;
    }
    return false;
}

// The first and last characters are dropped unchecked, so callers test isQuotedCell first. A cell
// shorter than 2 gives an empty value.
std::string unquoteValue(std::string_view cellText, bool backslashMode) {
    std::string value;
    if (cellText.size() < 2)
        return value;
    const std::string_view inner = cellText.substr(1, cellText.size() - 2);
    value.reserve(inner.size());
    bool escaped = false;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const char ch = inner[i];
        if (backslashMode) {
            if (!escaped && ch == kBackslash) {
                escaped = true;
                continue;
            }
            if (escaped) {
                switch (ch) {
                case 'n':
                    value.push_back('\n');
                    break;
                case 'r':
                    value.push_back('\r');
                    break;
                case 's':
                    value.push_back(' ');
                    break;
                case 't':
                    value.push_back('\t');
                    break;
                default:
                    value.push_back(ch);
                    break;
                }
                escaped = false;
                continue;
            }
        }
        // The first quote of a pair is skipped and the second is kept, so "a""b" gives a"b.
        if (!escaped && ch == kQuote && i + 1 < inner.size() && inner[i + 1] == kQuote) {
            escaped = true;
            continue;
        }
        value.push_back(ch);
        escaped = false;
    }
    return value;
}

bool isQuotedCell(std::string_view cellText) {
    return cellText.size() >= 2 && cellText.front() == kQuote && cellText.back() == kQuote;
}
