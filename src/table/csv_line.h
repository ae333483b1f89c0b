#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The text form of one row of the table engine: a CSV line.
//
// Syntax (Separator ',' by default, any byte accepted by validateSeparator):
//   line   := cell { SEP cell }
//   cell   := any bytes; a '"' anywhere in a cell opens quoting until the next
//             unescaped '"'; separators inside quotes do not split.
//   inside quotes: '""' is an escaped quote; in backslash mode '\x' escapes x.
//   outside quotes a backslash is an ordinary character.
// Cell texts stay in the line exactly as written (quotes and escapes kept);
// a value is unquoted only when a string field reads it (unquoteValue).
//
// Limits:
//   kMaxColumns (80) cells per line, i.e. at most 79 separators outside quotes;
//   a line that is split has at most kMaxSplitLength (2047) characters;
//   a row's line in memory is cut at kMaxLineLength (2048) characters.
// Beyond the split limits splitLine throws ERangeError(maxColumnsErrorText()).

inline constexpr int kMaxColumns = 80;
inline constexpr int kMaxSplitLength = 2047;
inline constexpr int kMaxLineLength = 2048;

// Offsets of the cells of a split line: entry k is the offset of the first
// character of cell k (entry 0 is 0). Room for kMaxColumns cells and one more.
using CellStarts = std::array<std::uint16_t, kMaxColumns + 2>;

// SplitLine: walks `text` once and fills `starts` with the offset of every
// cell; returns the cell count (an empty text gives one empty cell).
// honourQuotes false: '"' has no meaning (definition strings, empty-row template).
// backslashMode: inside quotes a backslash escapes the next character.
// Throws ERangeError when the text has 80 or more separators outside quotes
// or 2048 or more characters.
int splitLine(std::string_view text, char separator, bool backslashMode, bool honourQuotes,
              CellStarts& starts);

// The result of quoteValue: the quoted text, and whether the table must switch
// to backslash mode (EnquoteBackslash := true) so that the text reads back.
struct QuotedValue {
    std::string text;
    bool setsBackslashMode = false;
};

// QuoteValue: the value between double quotes; CR and LF become \r and \n,
// '"' is doubled, a backslash is doubled when escapes are in force
// (enquoteBackslash, or the value holds CR or LF), tab and codes >= 32 are
// kept, other control characters are dropped.
// setsBackslashMode is true whenever the text contains a backslash escape
// (\\, \r or \n): such escapes read back only in backslash mode.
QuotedValue quoteValue(std::string_view value, bool enquoteBackslash);

// True when a string value must be stored in quoted form: it contains the
// separator, CR, LF or '"', or a backslash while backslashMode is on.
bool needsQuoting(std::string_view value, char separator, bool backslashMode);

// UnquoteValue: the value of a quoted cell text. Fewer than 2 characters give
// the empty value; otherwise the enclosing characters are dropped and the
// escapes of the mode are resolved ('""' -> '"'; in backslash mode \n \r \s \t
// and \x -> x). Never fails: odd characters are taken literally.
std::string unquoteValue(std::string_view cellText, bool backslashMode);

// True when the cell text begins and ends with '"' and has at least 2 characters.
bool isQuotedCell(std::string_view cellText);
