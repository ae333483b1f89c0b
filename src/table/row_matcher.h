#pragma once

#include "db/field.h"
#include "db/format_settings.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TCustomCsvDataSet;

// Finds the rows of a table whose shown texts contain a search text.
//
// A row matches when the text of one of the searched fields, as the grid
// shows it (fieldDisplayText below), contains the search text, or when the
// search text is a number as people write it (digits, a point or a comma as
// the decimal mark, no thousands separators) and the plain form of a number
// field (plainNumberText below) contains it with the point as decimal
// mark: "9371,57", "9371.57" and "9.371,57" all find 9.371,57 €. Letter case
// is ignored in the table's code page Windows-1252: A-Z and a-z, and the
// accented letters 0xC0-0xDE and 0xE0-0xFE (not the multiplication and
// division signs 0xD7, 0xF7), Š/š, Œ/œ, Ž/ž and Ÿ/ÿ. Sharp s has no
// capital and matches itself only. A match never spans two fields.
//
// Speed: the cells are searched as the row stores them, byte for byte,
// without building the shown text, as long as that text is the cell itself:
// a text cell without quotes or backslashes, an integer cell in plain
// decimal. A quoted cell, any other integer, and a table with an
// OnGetFieldData handler take the table's own read. A price is shown in the
// currency format, so its text is built, but only when the search text can
// occur in it: its digits must stand together in the price's digits, and a
// search text without digits must consist of characters the currency format
// writes. Rows of the pending insert are not searched. The table writes
// integers in plain decimal; an integer cell of another spelling (a
// hand-edited working file: "+7", "007") is matched by its shown text only
// where its stored text holds the search text too.
//
// A matcher holds the fields, the folded search text and the format settings
// of its construction; it reads the table on every call. Called from one
// thread (the UI thread); find and allMatches spread their work over more
// threads themselves and read cells through the table one thread at a time.
// The table must not change while a call runs.
// REQUIRES: the table and the fields outlive the matcher; every field
// belongs to the table.
class RowMatcher {
public:
    // `text` is in Windows-1252; an empty text matches no row.
    RowMatcher(const TCustomCsvDataSet& table, std::vector<const TField*> fields,
               std::string_view text);

    // Whether row `row` matches. REQUIRES: 0 <= row < table.rowCount().
    bool matches(int row) const;

    // The first matching row from `from` in the direction given (`from`
    // itself included), wrapping at the end (or at the start, backwards);
    // -1 when no row matches. A `from` out of range starts at the first row
    // (forwards) or the last (backwards). The rows near `from` are searched
    // first on the calling thread; the rest of a big table on up to four
    // threads.
    int find(int from, bool forward) const;

    // The matching rows, ascending: of the whole table, or of the rows
    // [begin, end). A big table is searched on up to four threads.
    std::vector<int> allMatches() const;
    std::vector<int> allMatches(int begin, int end) const;
    // How many rows match.
    int countMatches() const;

private:
    enum class Kind { Text, Integer, Price, Other };
    struct Column {
        const TField* field;
        int position; // the cell of the field in the row; -1: read through the table
        Kind kind;
        std::size_t maxSize; // a text field shows at most this many characters
    };

    // 1: `cell` contains the search text; 0: it does not; -1: it holds a
    // quote or backslash, so its shown text must come from the table.
    int scan(std::string_view cell) const;
    bool containsFolded(std::string_view text) const;
    bool cellMatches(int row, const Column& column) const;
    bool priceMayMatch(std::string_view cell) const;
    // The text the currency format shows for a price cell: built from the
    // cell's digits when it is in plain decimal notation, else through the
    // table's read.
    bool priceMatches(int row, const Column& column, std::string_view cell) const;
    bool readMatches(int row, const Column& column) const;
    // Asks the processor to fetch the block of row `row` (in range).
    void prefetchRow(int row) const;
    mutable std::mutex m_readLock; // held while readMatches reads the table
    // More threads may search: the table has no OnGetFieldData handler.
    bool m_spreadsWork = false;
    // matches() by one pass over the row's line: a candidate counts when it
    // lies inside the shown part of a searched text or integer cell.
    bool lineMatches(int row) const;

    const TCustomCsvDataSet& m_table;
    std::vector<Column> m_columns;
    std::string m_needle; // folded
    std::string m_needleDigits;
    // The search text with the point as decimal mark when it is a plain
    // number, else empty.
    std::string m_plainNeedle;
    bool m_priceAlphabetOnly = false; // every byte of the text can stand in a price
    FormatSettings m_format;
    // Every column is read from its cell: lineMatches() applies.
    bool m_allDirect = true;
    // The searched column of each cell position (nullptr: not searched),
    // and the price columns, which lineMatches() checks by themselves.
    std::vector<const Column*> m_columnAtCell;
    std::vector<const Column*> m_prices;
    // What the currency format puts around the amount of a positive and of
    // a negative price (from formatting 1 and -1); empty `m_pricePlaced`
    // when the amount could not be found in them.
    bool m_pricePlaced = false;
    std::string m_positiveBefore, m_positiveAfter, m_negativeBefore, m_negativeAfter;
    // Per byte: bit 0 folds to the needle's first byte, bit 1 is a quote.
    std::array<unsigned char, 256> m_class{};
    // The bytes m_class marks (at most four: the cases of the first byte and
    // the quote), for a scan sixteen bytes at a time.
    std::array<unsigned char, 4> m_marked{};
    bool m_wideScan = false;
    // The first marked byte of bytes[from, size), `size` when none.
    std::size_t nextMarked(const unsigned char* bytes, std::size_t from, std::size_t size) const;
};

// The text the grid shows for `value` of `field` (nullopt: null): empty for
// null; a currency float in the currency format of `format`, other floats in
// the general format with its decimal separator, integers in decimal, True
// and False, texts unchanged.
std::string fieldDisplayText(const TField& field, const std::optional<FieldValue>& value,
                             const FormatSettings& format);

// The plain form of a number `value` of `field`: a minus sign, the digits
// without thousands separators, a point and, for a currency field, every
// decimal the currency format shows ("9371.57", "-12.50"); other numbers in
// the shortest form that reads back ("0.25", "1e+20").
std::string plainNumberText(const TField& field, double value, const FormatSettings& format);

// Windows-1252 letter case folded to lower case, one byte at a time.
namespace windows1252 {
extern const std::array<unsigned char, 256> kLowerCase;
}
