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
#include <system_error>
#include <thread>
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
// Text: the first 32 (folded) bytes packed big-endian into four integers, so
// that comparing them orders them like the bytes (zeros stand for the end of
// a shorter text), and the text's length. Every field of a price list fits
// in 32 bytes; a tie beyond them reads the rest of both cells from their
// rows.
// Number: NumberForCompare of the cell.
constexpr std::size_t kPrefixWords = 4;
constexpr std::uint32_t kPrefixBytes = kPrefixWords * 8;

struct Key {
    union {
        std::uint64_t prefix[kPrefixWords];
        double number;
    };
    std::uint32_t length;
    std::uint32_t row;
};

// The key of a number cell alone, for sorts whose first column is a number:
// sixteen bytes to move instead of forty.
struct NumberKey {
    double number;
    std::uint32_t row;
    std::uint32_t unused;
};

static_assert(sizeof(Key) == 40 && sizeof(NumberKey) == 16);
static_assert(std::is_trivially_copyable_v<Key> && std::is_trivially_copyable_v<NumberKey>,
              "keys live in raw memory");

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
        std::fill(std::begin(key.prefix), std::end(key.prefix), 0);
        key.number = numberForCompare(cell);
    } else {
        for (std::size_t w = 0; w < kPrefixWords; ++w)
            key.prefix[w] = w * 8 < cell.size() ? packBytes(cell, w * 8, caseInsensitive) : 0;
    }
    return key;
}

// The part of a cell's text that its key's prefix does not hold.
inline std::string_view textAfterPrefix(std::string_view cell) {
    return cell.substr(std::min<std::size_t>(cell.size(), kPrefixBytes));
}

// Compares two text keys of one column; `rows` and `cellPosition` give the
// cells themselves for texts that tie in their first 32 bytes.
inline int compareTextKeys(const Key& a, const Key& b, bool caseInsensitive, const CsvRow* rows,
                           int cellPosition) {
    for (std::size_t w = 0; w < kPrefixWords; ++w) {
        if (a.prefix[w] != b.prefix[w])
            return a.prefix[w] < b.prefix[w] ? -1 : 1;
    }
    // The first 32 bytes are equal.
    if (a.length <= kPrefixBytes && b.length <= kPrefixBytes)
        return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
    // The same cell: an item against itself.
    if (a.row == b.row)
        return 0;
    const std::string_view aRest = textAfterPrefix(rows[a.row].getCell(cellPosition));
    const std::string_view bRest = textAfterPrefix(rows[b.row].getCell(cellPosition));
    return compareTexts(aRest.data(), aRest.size(), bRest.data(), bRest.size(), caseInsensitive);
}

// Compares the keys of one sort column.
inline int compareKeys(const Key& a, const Key& b, bool isNumber, bool caseInsensitive,
                       const CsvRow* rows, int cellPosition) {
    if (isNumber)
        return compareNumbers(a.number, b.number);
    return compareTextKeys(a, b, caseInsensitive, rows, cellPosition);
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
    if (bytes > m_size) {
        release();
        const std::size_t size = std::max(bytes, likely);
        m_block = allocateLargeBlock(size);
        m_size = size;
    }
    return m_block;
}

void SortScratch::release() noexcept {
    freeLargeBlock(m_block);
    m_block = nullptr;
    m_size = 0;
}

namespace {

// The scratch of one sort: the rows in their new order first, then the
// items that are sorted (one key of the first sort column per row), then
// the keys of the other sort columns (by row, read only on a tie), then the
// merged order of two sorted halves. All point into the same block.
template <class Item> struct SortSpace {
    CsvRow* ordered;         // room for `count` rows, not yet constructed
    Item* items;             // room for `count` items
    Key* rest;               // room for `count` times (columns - 1) keys
    std::uint32_t* sequence; // room for `count` row indices
};

static_assert(alignof(CsvRow) >= alignof(Key) && sizeof(CsvRow) % alignof(Key) == 0);

// Lays the sort's memory out in `scratch`, which keeps it for the next sort.
template <class Item>
SortSpace<Item> layOutScratch(SortScratch& scratch, std::size_t count, std::size_t columns) {
    const std::size_t rowBytes = count * sizeof(CsvRow);
    const std::size_t itemBytes = count * sizeof(Item);
    const std::size_t restBytes = count * (columns - 1) * sizeof(Key);
    const std::size_t sequenceBytes = count * sizeof(std::uint32_t);
    // A later sort by one text column finds its room.
    const std::size_t likelyBytes = rowBytes + count * sizeof(Key) + sequenceBytes;
    auto* memory = static_cast<unsigned char*>(
        scratch.room(rowBytes + itemBytes + restBytes + sequenceBytes, likelyBytes));
    return {reinterpret_cast<CsvRow*>(memory), reinterpret_cast<Item*>(memory + rowBytes),
            reinterpret_cast<Key*>(memory + rowBytes + itemBytes),
            reinterpret_cast<std::uint32_t*>(memory + rowBytes + itemBytes + restBytes)};
}

inline void makeItem(Key& item, std::string_view cell, const SortColumn& column,
                     bool caseInsensitive, std::uint32_t row) {
    item = makeKey(cell, column.isNumber, caseInsensitive, row);
}

inline void makeItem(NumberKey& item, std::string_view cell, const SortColumn&, bool,
                     std::uint32_t row) {
    item = {numberForCompare(cell), row, 0};
}

// Writes the keys of rows [from, to): the first column's key of row r to
// items[r], the other columns' keys side by side to rest[r * (columns - 1)].
// Each key carries its row index.
template <class Item>
void buildKeys(std::span<const CsvRow> rows, std::size_t from, std::size_t to,
               std::span<const SortColumn> columns, bool caseInsensitive,
               const SortSpace<Item>& space) {
    const std::size_t restStride = columns.size() - 1;
    constexpr std::size_t kPrefetchDistance = 48;
    for (std::size_t r = from; r < to; ++r) {
        if (r + kPrefetchDistance < to)
            rows[r + kPrefetchDistance].prefetch();
        const auto row = static_cast<std::uint32_t>(r);
        const CsvRow& source = rows[r];
        makeItem(space.items[r], source.getCell(columns[0].cellPosition), columns[0],
                 caseInsensitive, row);
        for (std::size_t c = 1; c <= restStride; ++c) {
            const SortColumn& column = columns[c];
            space.rest[r * restStride + c - 1] =
                makeKey(source.getCell(column.cellPosition), column.isNumber, caseInsensitive, row);
        }
    }
}

// The order of the sorted items: the sort columns in list order, each
// negated when descending, and for rows equal on every column their old
// position, so that the sort is stable and no two items are ever equal.
// The first column decides most comparisons; the rest lies out of line.
template <class Item> class ItemOrder {
public:
    ItemOrder(std::span<const SortColumn> columns, bool caseInsensitive, const CsvRow* rows,
              const Key* rest)
        : m_head(columns[0])
        , m_columns(columns)
        , m_caseInsensitive(caseInsensitive)
        , m_rows(rows)
        , m_rest(rest)
        , m_restStride(columns.size() - 1) {}

    [[gnu::always_inline]] bool operator()(const Item& a, const Item& b) const {
        return compare(a, b) < 0;
    }

    [[gnu::always_inline]] int compare(const Item& a, const Item& b) const {
        const int result = compareHead(a, b);
        if (result != 0)
            return m_head.descending ? -result : result;
        return compareRest(a.row, b.row);
    }

private:
    int compareHead(const NumberKey& a, const NumberKey& b) const {
        return compareNumbers(a.number, b.number);
    }
    int compareHead(const Key& a, const Key& b) const {
        return compareKeys(a, b, m_head.isNumber, m_caseInsensitive, m_rows, m_head.cellPosition);
    }

    [[gnu::noinline]] int compareRest(std::uint32_t a, std::uint32_t b) const {
        for (std::size_t c = 1; c <= m_restStride; ++c) {
            const SortColumn& column = m_columns[c];
            const int result =
                compareKeys(m_rest[a * m_restStride + c - 1], m_rest[b * m_restStride + c - 1],
                            column.isNumber, m_caseInsensitive, m_rows, column.cellPosition);
            if (result != 0)
                return column.descending ? -result : result;
        }
        return a < b ? -1 : (a > b ? 1 : 0);
    }

    SortColumn m_head;
    std::span<const SortColumn> m_columns;
    bool m_caseInsensitive;
    const CsvRow* m_rows;
    const Key* m_rest;
    std::size_t m_restStride;
};

// Below this many rows a second thread costs more than it saves.
constexpr std::size_t kRowsWorthTwoThreads = 50'000;

// Runs `first` on a second thread and `second` on this one, and waits for
// both; runs them one after the other when no thread can be started.
template <class First, class Second> void runBoth(bool twoThreads, First&& first, Second&& second) {
    std::thread helper;
    if (twoThreads) {
        try {
            helper = std::thread(first);
        } catch (const std::system_error&) {
        }
    }
    if (!helper.joinable())
        first();
    second();
    if (helper.joinable())
        helper.join();
}

constexpr std::size_t kRowPrefetchDistance = 8;

// Merges the sorted runs items[0, middle) and items[middle, count) from the
// front: the rows of the first `take` items, in order, to sequence[0, take).
// Only compares: a tie of long texts reads both rows, so no row may move
// while a merge runs.
template <class Item>
void mergeFront(const Item* items, std::size_t middle, std::size_t count, std::size_t take,
                const ItemOrder<Item>& order, std::uint32_t* sequence) {
    std::size_t a = 0;
    std::size_t b = middle;
    for (std::size_t out = 0; out < take; ++out) {
        if (b == count || (a < middle && order.compare(items[a], items[b]) < 0))
            sequence[out] = items[a++].row;
        else
            sequence[out] = items[b++].row;
    }
}

// The same from the back: the rows of the last count - take items to
// sequence[take, count).
template <class Item>
void mergeBack(const Item* items, std::size_t middle, std::size_t count, std::size_t take,
               const ItemOrder<Item>& order, std::uint32_t* sequence) {
    std::size_t a = middle; // one past the next item of the first run
    std::size_t b = count;  // one past the next item of the second run
    for (std::size_t out = count; out > take; --out) {
        if (a == 0 || (b > middle && order.compare(items[a - 1], items[b - 1]) < 0))
            sequence[out - 1] = items[--b].row;
        else
            sequence[out - 1] = items[--a].row;
    }
}

// Moves the rows named by `rowOf` into ordered[from, to): the reads from the
// old positions are independent of each other, so the processor overlaps
// their cache misses.
template <class RowOf>
void placeInOrder(std::span<CsvRow> rows, RowOf rowOf, std::size_t from, std::size_t to,
                  CsvRow* ordered) {
    for (std::size_t i = from; i < to; ++i) {
        if (i + kRowPrefetchDistance < to)
            __builtin_prefetch(&rows[rowOf(i + kRowPrefetchDistance)]);
        new (&ordered[i]) CsvRow(std::move(rows[rowOf(i)]));
    }
}

// Moves the placed rows back into the row list, [from, to).
void takeBack(std::span<CsvRow> rows, CsvRow* ordered, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        rows[i] = std::move(ordered[i]);
        ordered[i].~CsvRow();
    }
}

// Two threads where the rows are many: each builds the keys of one half of
// the rows and sorts that half; then one merges the halves from the front
// and the other from the back, each ordering half of the rows, and each
// places half of the rows in that order. Because no two items are equal
// (the old position decides a tie), the two merges meet exactly in the
// middle and the result does not depend on the split.
template <class Item>
void sortItems(std::span<CsvRow> rows, std::span<const SortColumn> columns, bool caseInsensitive,
               SortScratch& scratch) {
    const std::size_t count = rows.size();
    const SortSpace<Item> space = layOutScratch<Item>(scratch, count, columns.size());
    const bool twoThreads =
        count >= kRowsWorthTwoThreads && std::thread::hardware_concurrency() > 1;
    const std::size_t middle = twoThreads ? count / 2 : count;
    const ItemOrder<Item> order(columns, caseInsensitive, rows.data(), space.rest);

    runBoth(
        twoThreads,
        [&] {
            buildKeys(rows, middle, count, columns, caseInsensitive, space);
            std::sort(space.items + middle, space.items + count, order);
        },
        [&] {
            buildKeys(rows, 0, middle, columns, caseInsensitive, space);
            std::sort(space.items, space.items + middle, order);
        });
    if (middle == count) {
        const Item* items = space.items;
        placeInOrder(
            rows, [items](std::size_t i) { return items[i].row; }, 0, count, space.ordered);
        takeBack(rows, space.ordered, 0, count);
        return;
    }
    // Each phase reads rows anywhere in the list, so the next one starts
    // only once both threads have ended theirs.
    const std::size_t half = count / 2;
    std::uint32_t* sequence = space.sequence;
    runBoth(
        true, [&] { mergeBack(space.items, middle, count, half, order, sequence); },
        [&] { mergeFront(space.items, middle, count, half, order, sequence); });
    const auto rowOf = [sequence](std::size_t i) { return sequence[i]; };
    runBoth(
        true, [&] { placeInOrder(rows, rowOf, half, count, space.ordered); },
        [&] { placeInOrder(rows, rowOf, 0, half, space.ordered); });
    runBoth(
        true, [&] { takeBack(rows, space.ordered, half, count); },
        [&] { takeBack(rows, space.ordered, 0, half); });
}

} // namespace

void sortRows(std::span<CsvRow> rows, std::span<const SortColumn> columns, bool caseInsensitive,
              SortScratch* scratch) {
    if (rows.size() < 2 || columns.empty())
        return;
    // A scratch of this sort's own is let go at the end.
    SortScratch ownScratch;
    SortScratch& space = scratch ? *scratch : ownScratch;
    if (columns.front().isNumber)
        sortItems<NumberKey>(rows, columns, caseInsensitive, space);
    else
        sortItems<Key>(rows, columns, caseInsensitive, space);
}
