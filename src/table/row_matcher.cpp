/*
 * Finds the rows of a CSV table whose shown field texts contain a search text, with letter case
 * folded in Windows-1252. The constructor folds the search text, gives each field a kind (text,
 * integer, price or other) and a cell position, marks the bytes a candidate can start with, and
 * learns what the currency format writes around an amount. matches() makes one pass over the row's
 * stored line (lineMatches) when every searched column maps straight to a cell, and otherwise
 * tests column by column (cellMatches). Both fall back to readMatches, which reads through the
 * table under a mutex. find and allMatches hand out row chunks through an atomic counter, using up
 * to four threads when the table has no OnGetFieldData handler.
 */
#include "table/row_matcher.h"

#include "base/ascii_text.h"
#include "db/float_format.h"
#include "table/csv_data_set.h"
#include "table/csv_line.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace windows1252 {

namespace {

// Starts from the identity, then shifts A-Z and 0xC0-0xDE up by 0x20 and sets four pairs by hand;
// every byte not named keeps its own value.
constexpr std::array<unsigned char, 256> makeLowerCase() {
    std::array<unsigned char, 256> lower{};
    for (int byte = 0; byte < 256; ++byte)
        lower[byte] = static_cast<unsigned char>(byte);
    for (int byte = 'A'; byte <= 'Z'; ++byte)
        lower[byte] = static_cast<unsigned char>(byte + 0x20);
    // 0xC0-0xDE land on 0xE0-0xFE; 0xD7 is skipped, so it and 0xF7 fold to themselves.
    for (int byte = 0xC0; byte <= 0xDE; ++byte)
        if (byte != 0xD7)
            lower[byte] = static_cast<unsigned char>(byte + 0x20);
    lower[0x8A] = 0x9A; // S caron
    lower[0x8C] = 0x9C; // OE
    lower[0x8E] = 0x9E; // Z caron
    lower[0x9F] = 0xFF; // Y diaeresis
    return lower;
}

} // namespace

// Both the needle and every compared byte pass through this one table, so the two sides are always
// folded alike.
const std::array<unsigned char, 256> kLowerCase = makeLowerCase();

} // namespace windows1252

namespace {

// Bits of m_class. kFirstByte marks the bytes that fold to the needle's first byte. kSlowPath
// marks the quote, whose cell may show a text other than its stored bytes.
constexpr unsigned char kFirstByte = 1;
constexpr unsigned char kSlowPath = 2;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A cell that shows as it stands: plain decimal without sign or leading zeros.
bool plainInteger(std::string_view cell) {
    // The sign is dropped before the checks, so "42" and "-42" pass, while "", "+7", "007" and any
    // run of more than 10 characters after the sign fail.
    if (!cell.empty() && cell.front() == '-')
        cell.remove_prefix(1);
    if (cell.empty() || cell.size() > 10 || (cell.size() > 1 && cell.front() == '0'))
        return false;
    return std::all_of(cell.begin(), cell.end(), isDigit);
}

} // namespace

// An empty optional (null) shows as the empty text. The visit picks the rendering by the value's
// alternative, and for doubles also by whether the field is a currency float.
std::string fieldDisplayText(const TField& field, const std::optional<FieldValue>& value,
                             const FormatSettings& format) {
    if (!value)
        return {};
    return std::visit(
        [&](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, double>) {
                const auto* floatField = dynamic_cast<const TFloatField*>(&field);
                if (floatField && floatField->currency())
                    return formatCurrency(v, format);
                return formatFloatGeneral(v, format.decimalSeparator);
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "True" : "False";
            } else {
                // The remaining alternative is the 32-bit integer, written in plain decimal.
                return std::to_string(v);
            }
        },
        *value);
}

// A currency field is written with exactly currencyDecimals digits, a negative count being taken
// as 0. Any other field uses %.15g. With 2 decimals, 9371.57 gives "9371.57" and -0.001 gives
// "-0.00", whose sign is then dropped.
std::string plainNumberText(const TField& field, double value, const FormatSettings& format) {
    const auto* floatField = dynamic_cast<const TFloatField*>(&field);
    char text[64];
    if (floatField && floatField->currency())
        std::snprintf(text, sizeof text, "%.*f", std::max(format.currencyDecimals, 0), value);
    else
        std::snprintf(text, sizeof text, "%.15g", value);
    // A zero below the shown decimals shows without its sign.
    std::string plain = text;
    // The text consists only of minus, zeros and points, so it is a zero, and the sign goes.
    if (plain.front() == '-' && plain.find_first_not_of("-0.") == std::string::npos)
        plain.erase(0, 1);
    return plain;
}

// The order of the steps matters: the needle must be folded before the digit list, the alphabet
// check and the byte classes are derived from it. m_columns must be complete before pointers into
// it are stored.
RowMatcher::RowMatcher(const TCustomCsvDataSet& table, std::vector<const TField*> fields,
                       std::string_view text)
    : m_table(table)
    , m_format(formatSettings()) {
    for (const char c : text)
        m_needle.push_back(
            static_cast<char>(windows1252::kLowerCase[static_cast<unsigned char>(c)]));
    // The digits in order, for priceMayMatch: "9.371,57" gives "937157".
    for (const char c : m_needle)
        if (isDigit(c))
            m_needleDigits.push_back(c);
    // A number as people write it: digits with a point or a comma as the
    // decimal mark, no thousands separators ("9371,57", "9371.57").
    if (!m_needleDigits.empty() && std::all_of(m_needle.begin(), m_needle.end(), [](char c) {
            return isDigit(c) || c == '.' || c == ',' || c == '-';
        })) {
        m_plainNeedle = m_needle;
        std::replace(m_plainNeedle.begin(), m_plainNeedle.end(), ',', '.');
    }

    // The bytes a currency text can hold.
    std::string alphabet = "0123456789-() ";
    alphabet += m_format.decimalSeparator;
    alphabet += m_format.thousandSeparator;
    alphabet += m_format.currencyString;
    for (char& c : alphabet)
        c = static_cast<char>(windows1252::kLowerCase[static_cast<unsigned char>(c)]);
    m_priceAlphabetOnly = std::all_of(m_needle.begin(), m_needle.end(), [&](char c) {
        return alphabet.find(c) != std::string::npos;
    });

    // Every byte whose folded form equals the needle's first byte is marked; for a needle starting
    // with 'a' that is both 'A' and 'a'.
    if (!m_needle.empty()) {
        for (int byte = 0; byte < 256; ++byte) {
            if (windows1252::kLowerCase[byte] == static_cast<unsigned char>(m_needle[0]))
                m_class[byte] |= kFirstByte;
        }
    }
    // The quote is always marked, so a quoted cell is noticed by both lineMatches and scan.
    m_class[static_cast<unsigned char>('"')] |= kSlowPath;
    // This copies the marked bytes into m_marked. When a fifth marked byte turns up, the count is
    // reset to 0, which turns the wide scan off and leaves nextMarked to its byte-by-byte loop.
    std::size_t marked = 0;
    for (int byte = 0; byte < 256; ++byte) {
        if (m_class[byte] == 0)
            continue;
        if (marked == m_marked.size()) {
            marked = 0; // more than fit: byte by byte
            break;
        }
        m_marked[marked++] = static_cast<unsigned char>(byte);
    }
    // Unused slots repeat a marked byte.
    for (std::size_t i = marked; i > 0 && i < m_marked.size(); ++i)
        m_marked[i] = m_marked[0];
    m_wideScan = marked > 0;

    // Cell positions straight from the table's columns, unless a handler
    // may change what a read gives.
    const bool direct = !table.onGetFieldData();
    // A handler is the caller's code: it runs on the calling thread only.
    m_spreadsWork = direct;
    for (const TField* field : fields) {
        // A null field is never matched (cellMatches returns false). A calculated field has no
        // cell, so it is always read through the table.
        if (!field || field->isCalculated()) {
            m_columns.push_back({field, -1, Kind::Other, 0});
            continue;
        }
        int position = -1;
        CsvColumnKind kind = CsvColumnKind::Text;
        // The column is found by a case-insensitive name compare. A field with no such column
        // keeps position -1 and is read.
        for (const CsvColumn& column : table.columns()) {
            if (equalsIgnoreCase(column.name, field->fieldName())) {
                position = column.position;
                kind = column.kind;
                break;
            }
        }
        Kind searched = Kind::Other;
        const auto* floatField = dynamic_cast<const TFloatField*>(field);
        // Text applies only to a string field over a Text column, so a string field over a date
        // column is Other. Integer fields are Integer, currency floats are Price, and everything
        // else (booleans, dates, plain floats) is Other and always read.
        if (dynamic_cast<const TStringField*>(field) && kind == CsvColumnKind::Text)
            searched = Kind::Text;
        else if (dynamic_cast<const TIntegerField*>(field))
            searched = Kind::Integer;
        else if (floatField && floatField->currency())
            searched = Kind::Price;
        // string::npos means no cut: non-text kinds, and text fields whose size is 0 or less.
        const std::size_t maxSize = searched == Kind::Text && field->size() > 0
                                        ? static_cast<std::size_t>(field->size())
                                        : std::string::npos;
        m_columns.push_back({field, direct ? position : -1, searched, maxSize});
    }
    // Where the amount stands in the currency format.
    const std::string one =
        m_format.currencyDecimals > 0
            ? "1" + std::string(1, m_format.decimalSeparator) +
                  std::string(static_cast<std::size_t>(m_format.currencyDecimals), '0')
            : std::string("1");
    const std::string positive = formatCurrency(1.0, m_format);
    const std::string negative = formatCurrency(-1.0, m_format);
    const std::size_t atPositive = positive.find(one);
    const std::size_t atNegative = negative.find(one);
    if (atPositive != std::string::npos && atNegative != std::string::npos &&
        positive.find(one, atPositive + 1) == std::string::npos &&
        negative.find(one, atNegative + 1) == std::string::npos) {
        m_pricePlaced = true;
        m_positiveBefore = positive.substr(0, atPositive);
        m_positiveAfter = positive.substr(atPositive + one.size());
        m_negativeBefore = negative.substr(0, atNegative);
        m_negativeAfter = negative.substr(atNegative + one.size());
    }
    // A column that is read, or of kind Other, rules out the line pass. Price columns with a cell
    // stay in the line pass but go to m_prices, because their shown text is never the stored cell.
    // m_columnAtCell grows to the largest position + 1, with nullptr for unsearched cells.
    for (const Column& column : m_columns) {
        if (column.position < 0 || column.kind == Kind::Other) {
            m_allDirect = false;
            continue;
        }
        if (column.kind == Kind::Price) {
            m_prices.push_back(&column);
            continue;
        }
        if (static_cast<std::size_t>(column.position) >= m_columnAtCell.size())
            m_columnAtCell.resize(static_cast<std::size_t>(column.position) + 1, nullptr);
        m_columnAtCell[static_cast<std::size_t>(column.position)] = &column;
    }
}

// SSE2 compares 16 bytes at once against the four marked bytes. The lowest set bit of the movemask
// is the first hit in the chunk. Bytes past the last full chunk, or all bytes without the wide
// scan, are tested through m_class.
std::size_t RowMatcher::nextMarked(const unsigned char* bytes, std::size_t from,
                                   std::size_t size) const {
    std::size_t i = from;
#if defined(__SSE2__)
    if (m_wideScan) {
        const __m128i a = _mm_set1_epi8(static_cast<char>(m_marked[0]));
        const __m128i b = _mm_set1_epi8(static_cast<char>(m_marked[1]));
        const __m128i c = _mm_set1_epi8(static_cast<char>(m_marked[2]));
        const __m128i d = _mm_set1_epi8(static_cast<char>(m_marked[3]));
        for (; i + 16 <= size; i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const __m128i hits =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, a), _mm_cmpeq_epi8(chunk, b)),
                             _mm_or_si128(_mm_cmpeq_epi8(chunk, c), _mm_cmpeq_epi8(chunk, d)));
            const int mask = _mm_movemask_epi8(hits);
            if (mask != 0)
                return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
    }
#endif
    for (; i < size; ++i) {
        if (m_class[bytes[i]] != 0)
            return i;
    }
    return size;
}

// Each marked byte of the stored line is mapped to its cell and tested there. A match in a text
// cell, or in a plain-integer cell, answers at once; other integer cells confirm through the
// table's read. Price cells are checked after the pass, since their shown text is built.
bool RowMatcher::lineMatches(int row) const {
    const CsvRow& stored = m_table.rowAt(row);
    const std::string_view line = stored.lineText();
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    const auto* needle = reinterpret_cast<const unsigned char*>(m_needle.data());
    const std::size_t size = line.size();
    const std::size_t length = m_needle.size();
    const int cells = std::min(stored.slotCount(), stored.cellCount());
    for (std::size_t i = nextMarked(bytes, 0, size); i < size; i = nextMarked(bytes, i + 1, size)) {
        // The cell the byte stands in: the last whose start is not behind it.
        int cell = -1;
        // A linear walk over the cell starts for each candidate byte; the last start at or before
        // the byte wins.
        for (int c = 0; c < cells && stored.cellStart(c) <= i; ++c)
            cell = c;
        const Column* column = cell >= 0 && static_cast<std::size_t>(cell) < m_columnAtCell.size()
                                   ? m_columnAtCell[static_cast<std::size_t>(cell)]
                                   : nullptr;
        if (!column)
            continue;
        const std::string_view shown = stored.getCell(cell);
        const auto from = static_cast<std::size_t>(shown.data() - line.data());
        // getCell's view may lie inside the cell's span. Bytes before or after it are blanks that
        // are not shown.
        if (i < from || i >= from + shown.size())
            continue; // in the blanks around the value
        // A quote at the start of a quoted text cell: the whole unquoted value, cut to maxSize, is
        // searched at once.
        if (bytes[i] == '"' && i == from && column->kind == Kind::Text && isQuotedCell(shown)) {
            // A quoted cell shows its unquoted value.
            std::string value = unquoteValue(shown, m_table.enquoteBackslash());
            if (value.size() > column->maxSize)
                value.resize(column->maxSize);
            if (containsFolded(value))
                return true;
            // The next search starts after the cell's last byte, so the rest of the cell is not
            // scanned again.
            i = from + shown.size() - 1;
            continue;
        }
        // The byte may be marked only as a quote, or too few bytes may be left: with a needle of 3
        // and a line of 10, a byte at 8 cannot start a match.
        if (!(m_class[bytes[i]] & kFirstByte) || size - i < length)
            continue;
        std::size_t k = 1;
        while (k < length && windows1252::kLowerCase[bytes[i + k]] == needle[k])
            ++k;
        if (k < length)
            continue;
        // Inside the shown value: a text field shows its first maxSize characters.
        const std::size_t shownEnd = from + std::min(shown.size(), column->maxSize);
        if (i + length > shownEnd)
            continue;
        // An integer cell such as "007" holds the needle in its stored text, but the read decides
        // on its shown text "7".
        if (column->kind == Kind::Text || plainInteger(shown) || readMatches(row, *column))
            return true;
    }
    // Without digits, and with a byte that no currency text can hold, no price can show the
    // needle.
    if (m_needleDigits.empty() && !m_priceAlphabetOnly)
        return false; // no price can show the text
    for (const Column* price : m_prices) {
        const std::string_view cell = stored.getCell(price->position);
        if (!cell.empty() && priceMayMatch(cell) && priceMatches(row, *price, cell))
            return true;
    }
    return false;
}

// The shown price is built from a plain decimal cell: the format's surrounding texts, thousands
// groups, the decimal separator and zeros padded up to currencyDecimals. Cells in any other
// notation, or an unknown format layout, go to readMatches. A number needle also tries the plain
// form.
bool RowMatcher::priceMatches(int row, const Column& column, std::string_view cell) const {
    if (!m_pricePlaced)
        return readMatches(row, column);
    const bool negative = !cell.empty() && cell.front() == '-';
    std::string_view body = negative ? cell.substr(1) : cell;
    const std::size_t point = body.find('.');
    const std::string_view whole = body.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
    const auto decimals = static_cast<std::size_t>(std::max(m_format.currencyDecimals, 0));
    // Plain means 1-15 digits before the point with no leading zero, at most currencyDecimals
    // digits after it, and no bare trailing point ("12.").
    const bool plain = !whole.empty() && whole.size() <= 15 && fraction.size() <= decimals &&
                       std::all_of(whole.begin(), whole.end(), isDigit) &&
                       std::all_of(fraction.begin(), fraction.end(), isDigit) &&
                       (whole.size() == 1 || whole.front() != '0') &&
                       (point == std::string_view::npos || !fraction.empty());
    // A negative zero shows without its sign: the table's read decides.
    if (!plain || (negative && body.find_first_not_of("0.") == std::string_view::npos))
        return readMatches(row, column);
    // put drops bytes beyond the buffer. A full buffer may therefore be cut short, and the read
    // decides instead.
    char shown[96];
    std::size_t n = 0;
    auto put = [&](std::string_view text) {
        for (const char c : text) {
            if (n < sizeof shown)
                shown[n++] = c;
        }
    };
    put(negative ? m_negativeBefore : m_positiveBefore);
    // Groups are counted from the left with the first one of size whole.size() % 3. "1234567" has
    // lead 1 and gets separators before indexes 1 and 4, giving "1.234.567". "123456" has lead 0
    // and gets one before index 3.
    const std::size_t lead = whole.size() % 3;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A thousand separator of '\0' means the format writes no grouping.
        if (i != 0 && i >= lead && (i - lead) % 3 == 0 && m_format.thousandSeparator != '\0')
            put(std::string_view(&m_format.thousandSeparator, 1));
        put(whole.substr(i, 1));
    }
    if (decimals > 0) {
        put(std::string_view(&m_format.decimalSeparator, 1));
        put(fraction);
        for (std::size_t i = fraction.size(); i < decimals; ++i)
            put("0");
    }
    put(negative ? m_negativeAfter : m_positiveAfter);
    if (n == sizeof shown)
        return readMatches(row, column);
    // Example: the cell "-1234.5" with 2 decimals, '.' grouping, ',' decimals and the parts "-" /
    // " €" builds "-1.234,50 €".
    if (containsFolded(std::string_view(shown, n)))
        return true;
    if (m_plainNeedle.empty())
        return false;
    // The plain form: sign, digits, a point and every decimal.
    n = 0;
    if (negative)
        put("-");
    put(whole);
    if (decimals > 0) {
        put(".");
        put(fraction);
        for (std::size_t i = fraction.size(); i < decimals; ++i)
            put("0");
    }
    return std::string_view(shown, n).find(m_plainNeedle) != std::string_view::npos;
}

// A straightforward search of every start position, with each text byte folded and the needle
// already folded.
bool RowMatcher::containsFolded(std::string_view text) const {
    const std::size_t length = m_needle.size();
    if (text.size() < length)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const auto* needle = reinterpret_cast<const unsigned char*>(m_needle.data());
    const std::size_t last = text.size() - length;
    for (std::size_t i = 0; i <= last; ++i) {
        if (windows1252::kLowerCase[bytes[i]] != needle[0])
            continue;
        std::size_t k = 1;
        while (k < length && windows1252::kLowerCase[bytes[i + k]] == needle[k])
            ++k;
        if (k == length)
            return true;
    }
    return false;
}

// Bytes are walked through m_class. A quote met before any match gives -1; a match found before
// any quote gives 1.
int RowMatcher::scan(std::string_view cell) const {
    const std::size_t size = cell.size();
    const std::size_t length = m_needle.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(cell.data());
    const auto* needle = reinterpret_cast<const unsigned char*>(m_needle.data());
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char what = m_class[bytes[i]];
        if (what == 0)
            continue;
        if (what & kSlowPath)
            return -1;
        if (size - i < length)
            continue; // too close to the end; a quote may still follow
        std::size_t k = 1;
        while (k < length && windows1252::kLowerCase[bytes[i + k]] == needle[k])
            ++k;
        if (k == length)
            return 1;
    }
    return 0;
}

// A cheap filter before priceMatches builds text. For a cell in plain decimal, the needle's digits
// must stand together in the cell's digits padded to the currency decimals: "-1234.5" with 2
// decimals gives "123450", and "34,5" (digits "345") may match. Any other notation cannot be ruled
// out and returns true.
bool RowMatcher::priceMayMatch(std::string_view cell) const {
    if (m_needleDigits.empty())
        return m_priceAlphabetOnly;
    // The digits the currency format shows for a cell of plain decimal
    // notation ("-1234.5" shows 1234 and 50 with two decimals); for any
    // other notation the text is built.
    std::string_view body = cell;
    if (!body.empty() && body.front() == '-')
        body.remove_prefix(1);
    const std::size_t point = body.find('.');
    const std::string_view whole = body.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
    const auto decimals = static_cast<std::size_t>(std::max(m_format.currencyDecimals, 0));
    if (whole.empty() || fraction.size() > decimals ||
        !std::all_of(whole.begin(), whole.end(), isDigit) ||
        !std::all_of(fraction.begin(), fraction.end(), isDigit) ||
        (whole.size() > 1 && whole.front() == '0') || whole.size() > 15)
        return true;
    char digits[48];
    std::size_t n = 0;
    for (const char c : whole)
        digits[n++] = c;
    for (const char c : fraction)
        digits[n++] = c;
    for (std::size_t i = fraction.size(); i < decimals && n < sizeof digits; ++i)
        digits[n++] = '0';
    return std::string_view(digits, n).find(m_needleDigits) != std::string_view::npos;
}

// Reads the value through the table, tests its shown text, and for doubles and a number needle
// also tests its plain form.
bool RowMatcher::readMatches(int row, const Column& column) const {
    // The table's read keeps state of its own: one thread at a time.
    const std::lock_guard<std::mutex> lock(m_readLock);
    try {
        const std::optional<FieldValue> value = m_table.fieldValueAt(row, *column.field);
        if (containsFolded(fieldDisplayText(*column.field, value, m_format)))
            return true;
        if (m_plainNeedle.empty() || !value || !std::holds_alternative<double>(*value))
            return false;
        return plainNumberText(*column.field, std::get<double>(*value), m_format)
                   .find(m_plainNeedle) != std::string::npos;
    } catch (const std::exception&) {
        // The exception is swallowed, so that field simply does not match and the search goes on.
        return false; // a cell that cannot be read shows empty
    }
}

// Integer cells in plain decimal and text cells without quotes are matched on their stored bytes.
// Anything else goes through readMatches.
bool RowMatcher::cellMatches(int row, const Column& column) const {
    if (!column.field)
        return false;
    if (column.position < 0 || column.kind == Kind::Other)
        return readMatches(row, column);
    const std::string_view cell = m_table.rowAt(row).getCell(column.position);
    switch (column.kind) {
    case Kind::Text: {
        const int found = scan(cell);
        return found < 0 ? readMatches(row, column) : found == 1;
    }
    case Kind::Integer:
        if (cell.empty())
            return false;
        return plainInteger(cell) ? containsFolded(cell) : readMatches(row, column);
    case Kind::Price:
        if (cell.empty() || !priceMayMatch(cell))
            return false;
        return priceMatches(row, column, cell);
    case Kind::Other:
        break;
    }
    return readMatches(row, column);
}

bool RowMatcher::matches(int row) const {
    // An empty needle matches nothing, even though containsFolded would accept any text for it.
    if (m_needle.empty())
        return false;
    if (m_allDirect)
        return lineMatches(row);
    for (const Column& column : m_columns) {
        if (cellMatches(row, column))
            return true;
    }
    return false;
}

namespace {

// Rows a thread searches at a time: some milliseconds of work.
constexpr int kChunkRows = 65536;
// How far ahead of the search the rows' blocks are fetched: after a sort
// they lie scattered, and a row's cache miss costs more than its search.
constexpr int kPrefetchRows = 16;
// Below this many rows one thread is quicker than starting a second.
constexpr int kRowsWorthThreads = 4 * kChunkRows;

// Runs `work(thread)` on `threads` threads (this one among them) and waits
// for all; falls back to fewer when no thread can be started.
template <class Work> void onThreads(int threads, Work work) {
    // Starts the helpers 1..threads-1. If starting a thread fails, no more are started and the
    // work runs on fewer threads.
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work, t);
        } catch (const std::system_error&) {
            break;
        }
    }
    // The chunks are handed out by a counter, so the threads that did
    // start cover every chunk whatever their number.
    work(0);
    for (std::thread& helper : helpers)
        helper.join();
}

// Uses one thread when reads must stay on the calling thread, or for fewer than 262144 rows.
// Otherwise it uses hardware_concurrency clamped to 1-4, where an unknown count of 0 becomes 1.
int threadsFor(int rows, bool spreadsWork) {
    if (!spreadsWork || rows < kRowsWorthThreads)
        return 1;
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1U, 4U));
}

} // namespace

void RowMatcher::prefetchRow(int row) const {
    m_table.rowAt(row).prefetch();
}

// Steps count along the walk from `from`, not row numbers. The first 65536 steps run on this
// thread, and the rest in chunks whose smallest hit step wins, which is converted back to a row.
int RowMatcher::find(int from, bool forward) const {
    const int rows = m_table.rowCount();
    if (rows == 0 || m_needle.empty())
        return -1;
    if (from < 0 || from >= rows)
        from = forward ? 0 : rows - 1;
    // Step `step` of the walk from `from`, wrapping at the ends.
    const auto rowAt = [rows, from, forward](int step) {
        int row = forward ? from + step : from - step;
        if (row >= rows)
            row -= rows;
        else if (row < 0)
            row += rows;
        return row;
    };
    // A hit near the start answers before any thread starts.
    const int nearSteps = std::min(rows, kChunkRows);
    for (int step = 0; step < nearSteps; ++step) {
        // The row 16 steps ahead is fetched so its memory is loaded by the time it is tested.
        if (step + kPrefetchRows < rows)
            prefetchRow(rowAt(step + kPrefetchRows));
        if (matches(rowAt(step)))
            return rowAt(step);
    }
    if (nearSteps == rows)
        return -1;
    // The rest of the walk in chunks taken in order by every thread; a
    // chunk that starts behind the first hit found so far is skipped, so
    // the hit that remains is the first of the walk.
    std::atomic<int> nextChunk{0};
    std::atomic<int> firstHit{rows};
    onThreads(threadsFor(rows - nearSteps, m_spreadsWork), [&](int) {
        for (;;) {
            // The chunk's start is computed in long. The counter keeps rising as each thread
            // overshoots the end, and the check below then stops that thread.
            const long start = nearSteps + long(nextChunk.fetch_add(1)) * kChunkRows;
            if (start >= rows || start >= firstHit.load())
                return;
            const int end = static_cast<int>(std::min<long>(rows, start + kChunkRows));
            for (int step = static_cast<int>(start); step < end; ++step) {
                if (step + kPrefetchRows < end)
                    prefetchRow(rowAt(step + kPrefetchRows));
                if (matches(rowAt(step))) {
                    int seen = firstHit.load();
                    // The hit lowers firstHit only when it comes earlier. compare_exchange_weak
                    // reloads `seen` on failure, so a smaller hit stored meanwhile by another
                    // thread is kept. The rest of the chunk cannot hold an earlier hit.
                    while (step < seen && !firstHit.compare_exchange_weak(seen, step)) {
                    }
                    break;
                }
            }
        }
    });
    const int hit = firstHit.load();
    return hit < rows ? rowAt(hit) : -1;
}

std::vector<int> RowMatcher::allMatches() const {
    return allMatches(0, m_table.rowCount());
}

// The range is clamped to the table. Each chunk's list is written by whichever single thread took
// it, so no lock is needed, and joining the lists in chunk order keeps the rows ascending. Rows
// 0-140000 give 3 chunks.
std::vector<int> RowMatcher::allMatches(int begin, int end) const {
    std::vector<int> rows;
    begin = std::max(begin, 0);
    end = std::min(end, m_table.rowCount());
    if (m_needle.empty() || begin >= end)
        return rows;
    // Each chunk's matches in a list of its own; joined in chunk order.
    const int chunks = (end - begin + kChunkRows - 1) / kChunkRows;
    std::vector<std::vector<int>> found(static_cast<std::size_t>(chunks));
    std::atomic<int> nextChunk{0};
    onThreads(threadsFor(end - begin, m_spreadsWork), [&](int) {
        for (int chunk = nextChunk.fetch_add(1); chunk < chunks; chunk = nextChunk.fetch_add(1)) {
            const int from = begin + chunk * kChunkRows;
            const int to = std::min(end, from + kChunkRows);
            std::vector<int>& hits = found[static_cast<std::size_t>(chunk)];
            for (int row = from; row < to; ++row) {
                // Rows here are in range order without wrapping, so the row itself is fetched
                // ahead, staying inside the chunk.
                if (row + kPrefetchRows < to)
                    prefetchRow(row + kPrefetchRows);
                if (matches(row))
                    hits.push_back(row);
            }
        }
    });
    std::size_t total = 0;
    for (const std::vector<int>& hits : found)
        total += hits.size();
    rows.reserve(total);
    for (const std::vector<int>& hits : found)
        rows.insert(rows.end(), hits.begin(), hits.end());
    return rows;
}

// Builds the full list of matches and returns its size.
int RowMatcher::countMatches() const {
    return static_cast<int>(allMatches().size());
}
