#include "table/sort_order.h"

#include "base/ascii_text.h"
#include "base/large_block.h"
#include "table/csv_error.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace {

// The order of texts folds a-z to A-Z (so that "_" sorts after the letters
// in both cases): asciiUpper, not a lower-case fold.
inline unsigned char foldByte(unsigned char ch, bool caseInsensitive) {
    return caseInsensitive ? asciiUpper(ch) : ch;
}

// Numbers are equal only when they are equal, so the order is transitive and
// a sorted price list is in price order to the last cent. NumberForCompare
// never gives NaN (it keeps no letters but 'E'), so the order is total.
inline int compareNumbers(double a, double b) {
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    return 0;
}

// Byte-wise comparison by unsigned code, a-z folded when asked; a prefix first.
int compareTexts(const char* a, std::size_t aLength, const char* b, std::size_t bLength,
                 bool caseInsensitive) {
    const std::size_t n = std::min(aLength, bLength);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = foldByte(static_cast<unsigned char>(a[i]), caseInsensitive);
        const unsigned char y = foldByte(static_cast<unsigned char>(b[i]), caseInsensitive);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

// The sort key of one cell, computed once per sort.
// Text: the first 16 (folded) bytes packed big-endian into two integers, so
// that comparing them orders them like the bytes (zeros stand for the end of a
// shorter text), and the text's length; a tie beyond 16 bytes reads the rest
// of both cells from their rows.
// Number: NumberForCompare of the cell.
struct Key {
    union {
        struct {
            std::uint64_t high;
            std::uint64_t low;
        } prefix;
        double number;
    };
    std::uint32_t length;
    std::uint32_t row;
};

static_assert(sizeof(Key) == 24);
static_assert(std::is_trivially_copyable_v<Key>, "keys live in raw memory");

std::uint64_t packBytes(std::string_view text, std::size_t from, bool caseInsensitive) {
    std::uint64_t packed = 0;
    for (std::size_t i = from; i < from + 8; ++i) {
        const unsigned char ch =
            i < text.size() ? foldByte(static_cast<unsigned char>(text[i]), caseInsensitive) : 0;
        packed = (packed << 8) | ch;
    }
    return packed;
}

Key makeKey(std::string_view cell, bool isNumber, bool caseInsensitive, std::uint32_t row) {
    Key key;
    key.length = static_cast<std::uint32_t>(cell.size());
    key.row = row;
    if (isNumber) {
        key.prefix.low = 0;
        key.number = numberForCompare(cell);
    } else {
        key.prefix.high = packBytes(cell, 0, caseInsensitive);
        key.prefix.low = packBytes(cell, 8, caseInsensitive);
    }
    return key;
}

constexpr std::uint32_t kPrefixBytes = 16;

// The part of a cell's text that its key's prefix does not hold.
inline std::string_view textAfterPrefix(std::string_view cell) {
    return cell.substr(std::min<std::size_t>(cell.size(), kPrefixBytes));
}

// Compares the keys of one sort column; `rows` and `cellPosition` give the
// cells themselves for texts that tie in their first 16 bytes.
inline int compareKeys(const Key& a, const Key& b, bool isNumber, bool caseInsensitive,
                       const CsvRow* rows, int cellPosition) {
    if (isNumber)
        return compareNumbers(a.number, b.number);
    if (a.prefix.high != b.prefix.high)
        return a.prefix.high < b.prefix.high ? -1 : 1;
    if (a.prefix.low != b.prefix.low)
        return a.prefix.low < b.prefix.low ? -1 : 1;
    // The first 16 bytes are equal.
    if (a.length <= kPrefixBytes && b.length <= kPrefixBytes)
        return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
    // The same cell: a row against its own copy as the pivot.
    if (a.row == b.row)
        return 0;
    const std::string_view aRest = textAfterPrefix(rows[a.row].getCell(cellPosition));
    const std::string_view bRest = textAfterPrefix(rows[b.row].getCell(cellPosition));
    return compareTexts(aRest.data(), aRest.size(), bRest.data(), bRest.size(), caseInsensitive);
}

// The common price and quantity forms ([sign] up to 15 digits with an optional
// fraction) read exactly without the general reader: the digits form an
// integer below 2^53 and one division by a power of ten rounds correctly.
bool readShortDecimal(std::string_view text, double& value) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = -1; // digits after the point, -1 before the point
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch >= '0' && ch <= '9') {
            mantissa = mantissa * 10 + static_cast<unsigned>(ch - '0');
            if (++digits > 15)
                return false;
            if (fraction >= 0)
                ++fraction;
        } else if (ch == '.' && fraction < 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    if (digits == 0 || fraction == 0)
        return false;
    const double magnitude = static_cast<double>(mantissa) / kPowers[fraction > 0 ? fraction : 0];
    value = negative ? -magnitude : magnitude;
    return true;
}

// Whether `text` reads as: [sign] digits ["." digits] [("E"|"e") [sign] digits],
// with at least one digit before the exponent. Stores the value in `value`.
bool readPlainNumber(std::string_view text, double& value) {
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t bodyStart = i;
    int digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        int fraction = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++fraction;
        }
        if (fraction == 0)
            return false;
        digits += fraction;
    }
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        int exponent = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++exponent;
        }
        if (exponent == 0)
            return false;
    }
    if (i != text.size())
        return false;
    // from_chars reads no leading sign other than '-'; read the body alone.
    const std::string_view body = text.substr(bodyStart);
    double magnitude = 0.0;
    const auto result = std::from_chars(body.data(), body.data() + body.size(), magnitude);
    if (result.ec == std::errc::result_out_of_range) {
        const std::size_t e = body.find_first_of("eE");
        magnitude = e != std::string_view::npos && e + 1 < body.size() && body[e + 1] == '-'
                        ? 0.0
                        : std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc()) {
        return false;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

std::optional<std::vector<std::string>> splitNames(std::string_view text, char separator, int max) {
    std::vector<std::string> names(1);
    for (const char ch : text) {
        if (ch == separator) {
            if (static_cast<int>(names.size()) >= max)
                return std::nullopt;
            names.emplace_back();
        } else {
            names.back().push_back(ch);
        }
    }
    return names;
}

std::vector<SortListEntry> parseSortList(std::string_view fieldList, bool ascending, char separator,
                                         const std::vector<std::string>& columnNames,
                                         std::string_view fileName) {
    if (fieldList.empty())
        throw ECsvDataSetError(csvErrorText(fileName, csvmsg::kSortEmptyList));
    const auto names = splitNames(fieldList, separator, static_cast<int>(columnNames.size()));
    if (!names)
        throw ERangeError(std::string(csvmsg::kRangeCheck));

    std::vector<SortListEntry> entries;
    entries.reserve(names->size());
    for (std::string_view name : *names) {
        bool descending = !ascending;
        if (name.empty())
            throw ECsvDataSetError(csvErrorText(fileName, csvmsg::kSortEmptyName));
        if (name.front() == '!') {
            descending = !descending;
            name.remove_prefix(1);
        }
        const auto found =
            std::find_if(columnNames.begin(), columnNames.end(),
                         [&](const std::string& column) { return equalsIgnoreCase(column, name); });
        if (found == columnNames.end())
            throw ECsvDataSetError(
                csvErrorText(fileName, std::string(csvmsg::kSortInvalidName) + std::string(name)));
        entries.push_back({static_cast<int>(found - columnNames.begin()), descending});
    }
    return entries;
}

double numberForCompare(std::string_view text) {
    // Cells are at most 2048 characters; the kept characters fit on the stack.
    char kept[kMaxLineLength + 2];
    std::size_t n = 0;
    for (const char ch : text) {
        if ((ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == 'E' || ch == 'e' ||
            ch == '.') {
            if (n < kMaxLineLength)
                kept[n++] = ch;
        }
    }
    if (n == 0)
        return kNoNumberForCompare;
    if (kept[n - 1] == '-' || kept[n - 1] == '.')
        kept[n++] = '0';
    double value = 0.0;
    const std::string_view number(kept, n);
    if (readShortDecimal(number, value))
        return value;
    if (!readPlainNumber(number, value))
        return kNoNumberForCompare;
    return value;
}

int compareCells(std::string_view a, std::string_view b, bool isNumber, bool caseInsensitive) {
    if (isNumber)
        return compareNumbers(numberForCompare(a), numberForCompare(b));
    return compareTexts(a.data(), a.size(), b.data(), b.size(), caseInsensitive);
}

int compareRows(const CsvRow& a, const CsvRow& b, std::span<const SortColumn> columns,
                bool caseInsensitive) {
    for (const SortColumn& column : columns) {
        const int result =
            compareCells(a.getCell(column.cellPosition), b.getCell(column.cellPosition),
                         column.isNumber, caseInsensitive);
        if (result != 0)
            return column.descending ? -result : result;
    }
    return 0;
}

SortScratch::~SortScratch() {
    release();
}

void* SortScratch::room(std::size_t bytes, std::size_t likely) {
    waitForTouch();
    if (bytes > m_size) {
        release();
        const std::size_t size = std::max(bytes, likely);
        m_block = allocateLargeBlock(size);
        m_size = size;
        constexpr std::size_t kWorthAThread = std::size_t{2} << 20;
        if (size - bytes >= kWorthAThread)
            m_touch = touchPagesInBackground(static_cast<char*>(m_block) + bytes, size - bytes);
    }
    return m_block;
}

void SortScratch::waitForTouch() noexcept {
    if (m_touch.valid())
        m_touch.wait();
    m_touch = {};
}

void SortScratch::release() noexcept {
    waitForTouch();
    freeLargeBlock(m_block);
    m_block = nullptr;
    m_size = 0;
}

namespace {

// The scratch of one sort: the rows in their new order first, then the keys
// (so that a sort by more columns than the last one touches only new pages
// at the end). Both point into the same block.
struct SortSpace {
    CsvRow* ordered; // room for `count` rows, not yet constructed
    Key* keys;       // room for `count` items of `stride` keys each
};

static_assert(alignof(CsvRow) >= alignof(Key) && sizeof(CsvRow) % alignof(Key) == 0);
static_assert(sizeof(Key) % alignof(Key) == 0);

// Lays the sort's memory out in `scratch`. `keep`: the scratch is kept for
// later sorts, so it reserves room for a sort by a few more columns.
SortSpace layOutScratch(SortScratch& scratch, std::size_t count, std::size_t stride, bool keep) {
    constexpr std::size_t kLikelyColumns = 4;
    const std::size_t rowBytes = count * sizeof(CsvRow);
    const std::size_t likelyBytes = keep ? rowBytes + count * kLikelyColumns * sizeof(Key) : 0;
    auto* memory = static_cast<unsigned char*>(
        scratch.room(rowBytes + count * stride * sizeof(Key), likelyBytes));
    return {reinterpret_cast<CsvRow*>(memory), reinterpret_cast<Key*>(memory + rowBytes)};
}

// Writes the keys of every row: item r holds the keys of all sort columns of
// row r side by side, so that a comparison and a swap touch one place; the
// row index rides in the keys.
void buildKeys(std::span<const CsvRow> rows, std::span<const SortColumn> columns,
               bool caseInsensitive, Key* keys) {
    const std::size_t stride = columns.size();
    constexpr std::size_t kPrefetchDistance = 48;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r + kPrefetchDistance < rows.size())
            rows[r + kPrefetchDistance].prefetch();
        const auto row = static_cast<std::uint32_t>(r);
        for (std::size_t c = 0; c < stride; ++c) {
            const SortColumn& column = columns[c];
            keys[r * stride + c] = makeKey(rows[r].getCell(column.cellPosition), column.isNumber,
                                           caseInsensitive, row);
        }
    }
}

// Sorts items of one key each: the common case, without the column loop.
void sortItemsByOneColumn(Key* keys, std::size_t count, const SortColumn column,
                          bool caseInsensitive, const CsvRow* rows) {
    const int direction = column.descending ? -1 : 1;
    middlePivotQuicksort(
        0, static_cast<std::ptrdiff_t>(count) - 1, [keys](std::ptrdiff_t i) { return keys[i]; },
        [keys, direction, column, caseInsensitive, rows](std::ptrdiff_t i, const Key& pivot) {
            return direction * compareKeys(keys[i], pivot, column.isNumber, caseInsensitive, rows,
                                           column.cellPosition);
        },
        [keys](std::ptrdiff_t i, std::ptrdiff_t j) { std::swap(keys[i], keys[j]); });
}

// Sorts items of columns.size() keys each: the first column that differs
// decides.
void sortItemsByColumns(Key* keys, std::size_t count, std::span<const SortColumn> columns,
                        bool caseInsensitive, const CsvRow* rows) {
    const std::size_t stride = columns.size();
    // The pivot is used only while its pass partitions, before any nested
    // pass starts, so one buffer serves every pass.
    std::vector<Key> pivotKeys(stride);
    Key* pivot = pivotKeys.data();
    const SortColumn* cols = columns.data();
    const SortColumn head = columns.front();
    const int headDirection = head.descending ? -1 : 1;
    middlePivotQuicksort(
        0, static_cast<std::ptrdiff_t>(count) - 1,
        [keys, stride, pivot](std::ptrdiff_t i) {
            std::copy_n(keys + i * stride, stride, pivot);
            return static_cast<const Key*>(pivot);
        },
        [keys, stride, cols, head, headDirection, caseInsensitive, rows](std::ptrdiff_t i,
                                                                         const Key* p) {
            const Key* item = keys + i * stride;
            int result =
                compareKeys(item[0], p[0], head.isNumber, caseInsensitive, rows, head.cellPosition);
            if (result != 0)
                return headDirection * result;
            for (std::size_t c = 1; c < stride; ++c) {
                result = compareKeys(item[c], p[c], cols[c].isNumber, caseInsensitive, rows,
                                     cols[c].cellPosition);
                if (result != 0)
                    return cols[c].descending ? -result : result;
            }
            return 0;
        },
        [keys, stride](std::ptrdiff_t i, std::ptrdiff_t j) {
            std::swap_ranges(keys + i * stride, keys + (i + 1) * stride, keys + j * stride);
        });
}

// Moves the rows into the order of the sorted items through `ordered`: the
// reads from the old positions are independent of each other, so the
// processor overlaps their cache misses.
void applyOrder(std::span<CsvRow> rows, const Key* keys, std::size_t stride, CsvRow* ordered) {
    const std::size_t count = rows.size();
    constexpr std::size_t kRowPrefetchDistance = 16;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kRowPrefetchDistance < count)
            __builtin_prefetch(&rows[keys[(i + kRowPrefetchDistance) * stride].row]);
        new (&ordered[i]) CsvRow(std::move(rows[keys[i * stride].row]));
    }
    for (std::size_t i = 0; i < count; ++i) {
        rows[i] = std::move(ordered[i]);
        ordered[i].~CsvRow();
    }
}

} // namespace

void sortRows(std::span<CsvRow> rows, std::span<const SortColumn> columns, bool caseInsensitive,
              SortScratch* scratch) {
    const std::size_t count = rows.size();
    if (count < 2 || columns.empty())
        return;
    // A scratch of this sort's own is not kept: no room for later sorts.
    SortScratch ownScratch;
    const SortSpace space =
        layOutScratch(scratch ? *scratch : ownScratch, count, columns.size(), scratch != nullptr);
    buildKeys(rows, columns, caseInsensitive, space.keys);
    if (columns.size() == 1)
        sortItemsByOneColumn(space.keys, count, columns.front(), caseInsensitive, rows.data());
    else
        sortItemsByColumns(space.keys, count, columns, caseInsensitive, rows.data());
    applyOrder(rows, space.keys, columns.size(), space.ordered);
}
