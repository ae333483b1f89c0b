#include "table/csv_row.h"

#include "base/ascii_text.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

struct CsvRow::Header {
    std::uint16_t length;
    std::uint16_t capacity;
    std::uint16_t slots;
    std::uint16_t flags;

    static constexpr std::uint16_t kArenaBlock = 1;

    std::uint16_t* starts() noexcept { return reinterpret_cast<std::uint16_t*>(this + 1); }
    char* chars() noexcept { return reinterpret_cast<char*>(starts() + slots); }
};

static_assert(sizeof(CsvRow) <= 16, "a row is a pointer and two 32-bit numbers");

namespace {} // namespace

CsvRow::Header* CsvRow::header() const noexcept {
    return reinterpret_cast<Header*>(m_block);
}

unsigned char* CsvRow::allocateBlock(std::size_t bytes, CsvRowArena* arena) {
    if (arena)
        return static_cast<unsigned char*>(arena->allocate(bytes));
    return static_cast<unsigned char*>(::operator new(bytes));
}

void CsvRow::releaseBlock(unsigned char* block) noexcept {
    if (block && !(reinterpret_cast<Header*>(block)->flags & Header::kArenaBlock))
        ::operator delete(block);
}

CsvRow CsvRow::build(std::string_view line, const std::uint16_t* starts, int slots, int capacity,
                     CsvRowArena* arena) {
    CsvRow row;
    if (slots == 0 && line.empty())
        return row;
    capacity = std::max<int>(capacity, static_cast<int>(line.size()));
    const std::size_t bytes = sizeof(Header) + sizeof(std::uint16_t) * slots + capacity;
    row.m_block = allocateBlock(bytes, arena);
    Header* h = row.header();
    h->length = static_cast<std::uint16_t>(line.size());
    h->capacity = static_cast<std::uint16_t>(capacity);
    h->slots = static_cast<std::uint16_t>(slots);
    h->flags = arena ? Header::kArenaBlock : 0;
    if (slots > 0)
        std::memcpy(h->starts(), starts, sizeof(std::uint16_t) * slots);
    if (!line.empty())
        std::memcpy(h->chars(), line.data(), line.size());
    return row;
}

bool CsvRow::assignInPlace(const CsvRow& other) noexcept {
    if (!m_block || inArena() || !other.m_block)
        return false;
    const Header* source = other.header();
    const std::size_t room = heapBytes();
    const std::size_t startBytes = sizeof(std::uint16_t) * source->slots;
    if (sizeof(Header) + startBytes + source->length > room)
        return false;
    Header* h = header();
    h->slots = source->slots;
    h->length = source->length;
    h->capacity = static_cast<std::uint16_t>(
        std::min<std::size_t>(room - sizeof(Header) - startBytes, 0xFFFF));
    std::memcpy(h->starts(), const_cast<Header*>(source)->starts(), startBytes);
    std::memcpy(h->chars(), const_cast<Header*>(source)->chars(), source->length);
    m_cellCount = other.m_cellCount;
    m_loadPosition = other.m_loadPosition;
    return true;
}

CsvRow CsvRow::fittedCopy(const CsvRow& row, CsvRowArena* arena) {
    CsvRow copy;
    if (row.m_block)
        copy = build(row.lineText(), row.header()->starts(), row.header()->slots, 0, arena);
    copy.m_cellCount = row.m_cellCount;
    copy.m_loadPosition = row.m_loadPosition;
    return copy;
}

CsvRow::CsvRow(const CsvRow& other)
    : CsvRow(fittedCopy(other, nullptr)) {}

CsvRow::CsvRow(CsvRow&& other) noexcept
    : m_block(std::exchange(other.m_block, nullptr))
    , m_cellCount(other.m_cellCount)
    , m_loadPosition(other.m_loadPosition) {}

CsvRow& CsvRow::operator=(const CsvRow& other) {
    if (this != &other && !assignInPlace(other)) {
        CsvRow copy(other);
        swap(*this, copy);
    }
    return *this;
}

CsvRow& CsvRow::operator=(CsvRow&& other) noexcept {
    if (this != &other) {
        releaseBlock(m_block);
        m_block = std::exchange(other.m_block, nullptr);
        m_cellCount = other.m_cellCount;
        m_loadPosition = other.m_loadPosition;
    }
    return *this;
}

CsvRow::~CsvRow() {
    releaseBlock(m_block);
}

void swap(CsvRow& a, CsvRow& b) noexcept {
    std::swap(a.m_block, b.m_block);
    std::swap(a.m_cellCount, b.m_cellCount);
    std::swap(a.m_loadPosition, b.m_loadPosition);
}

CsvRow CsvRow::fromLine(std::string_view text, char separator, bool backslashMode,
                        bool honourQuotes, CsvRowArena* arena) {
    CellStarts starts;
    const int count = splitLine(text, separator, backslashMode, honourQuotes, starts);
    CsvRow row = build(text, starts.data(), count, 0, arena);
    row.m_cellCount = count;
    return row;
}

namespace {

// Room for a typical row so that filling the cells rarely reallocates; a
// stored copy is fitted to the line again.
int newRecordCapacity(std::string_view emptyRowText) {
    return std::min<int>(kMaxLineLength, static_cast<int>(emptyRowText.size()) + 128);
}

} // namespace

CsvRow CsvRow::newRecord(std::string_view emptyRowText, int columnCount) {
    CellStarts starts;
    columnCount = std::clamp(columnCount, 0, kMaxColumns);
    for (int k = 0; k < columnCount; ++k)
        starts[k] = static_cast<std::uint16_t>(k);
    CsvRow row = build(emptyRowText, starts.data(), columnCount, newRecordCapacity(emptyRowText));
    row.m_cellCount = 0;
    return row;
}

void CsvRow::resetToNewRecord(std::string_view emptyRowText, int columnCount) {
    columnCount = std::clamp(columnCount, 0, kMaxColumns);
    const std::size_t needed = sizeof(Header) + sizeof(std::uint16_t) * columnCount +
                               static_cast<std::size_t>(newRecordCapacity(emptyRowText));
    if (!m_block || inArena() || heapBytes() < needed ||
        (columnCount == 0 && emptyRowText.empty())) {
        *this = newRecord(emptyRowText, columnCount);
        return;
    }
    Header* h = header();
    const std::size_t room = heapBytes();
    h->slots = static_cast<std::uint16_t>(columnCount);
    h->length = static_cast<std::uint16_t>(emptyRowText.size());
    h->capacity =
        static_cast<std::uint16_t>(room - sizeof(Header) - sizeof(std::uint16_t) * columnCount);
    for (int k = 0; k < columnCount; ++k)
        h->starts()[k] = static_cast<std::uint16_t>(k);
    std::memcpy(h->chars(), emptyRowText.data(), emptyRowText.size());
    m_cellCount = 0;
    m_loadPosition = -1;
}

CsvRow CsvRow::fromCells(std::span<const std::string_view> cells, char separator,
                         CsvRowArena* arena) {
    const int count = static_cast<int>(std::min<std::size_t>(cells.size(), kMaxColumns));
    std::size_t total = count > 0 ? static_cast<std::size_t>(count - 1) : 0;
    for (int k = 0; k < count; ++k)
        total += cells[k].size();
    if (total > static_cast<std::size_t>(kMaxLineLength)) {
        // The cut at 2048 characters moves cells out of reach one by one;
        // replay the cell writes so the outcome is the same.
        CsvRow row = newRecord(std::string(count > 0 ? count - 1 : 0, separator), count);
        for (int k = 0; k < count; ++k)
            row.setCell(k, cells[k], separator);
        return fittedCopy(row, arena);
    }
    CsvRow row;
    row.m_cellCount = count;
    if (count == 0)
        return row;
    // Lay the line out directly in the new block.
    row.m_block = allocateBlock(sizeof(Header) + sizeof(std::uint16_t) * count + total, arena);
    Header* h = row.header();
    h->length = static_cast<std::uint16_t>(total);
    h->capacity = static_cast<std::uint16_t>(total);
    h->slots = static_cast<std::uint16_t>(count);
    h->flags = arena ? Header::kArenaBlock : 0;
    std::uint16_t* starts = h->starts();
    char* out = h->chars();
    const char* const begin = out;
    for (int k = 0; k < count; ++k) {
        if (k > 0)
            *out++ = separator;
        starts[k] = static_cast<std::uint16_t>(out - begin);
        const std::string_view cell = cells[static_cast<std::size_t>(k)];
        if (!cell.empty())
            std::memcpy(out, cell.data(), cell.size());
        out += cell.size();
    }
    return row;
}

CsvRow CsvRow::fromLayout(std::string_view line, std::span<const std::uint16_t> starts,
                          CsvRowArena* arena) {
    const int count = static_cast<int>(starts.size());
    CsvRow row = build(line, starts.data(), count, static_cast<int>(line.size()), arena);
    row.m_cellCount = count;
    return row;
}

CsvRow CsvRow::copyInto(const CsvRow& row, CsvRowArena& arena) {
    return fittedCopy(row, &arena);
}

bool CsvRow::inArena() const noexcept {
    return m_block && (header()->flags & Header::kArenaBlock);
}

std::string_view CsvRow::lineText() const noexcept {
    if (!m_block)
        return {};
    Header* h = header();
    return {h->chars(), h->length};
}

int CsvRow::slotCount() const noexcept {
    return m_block ? header()->slots : 0;
}

std::uint16_t CsvRow::cellStart(int k) const noexcept {
    if (k < 0 || k >= slotCount())
        return kEndMarker;
    return header()->starts()[k];
}

std::string_view CsvRow::getCell(int k) const noexcept {
    if (k < 0 || k >= m_cellCount || k >= slotCount())
        return {};
    Header* h = header();
    const std::size_t length = h->length;
    const std::size_t start = h->starts()[k];
    if (start >= length)
        return {};
    std::size_t end = length;
    if (k + 1 < h->slots)
        end = std::min<std::size_t>(length, h->starts()[k + 1] - 1u);
    if (end <= start)
        return {};
    return trimBlanks(std::string_view(h->chars() + start, end - start));
}

void CsvRow::setCell(int k, std::string_view text, char separator) {
    if (k < 0 || k >= kMaxColumns)
        return;
    if (m_block && text.data() >= reinterpret_cast<const char*>(m_block) &&
        text.data() < reinterpret_cast<const char*>(m_block) + heapBytes()) {
        // The text lies in this row's own block, which the write may move.
        const std::string copy(text);
        setCell(k, copy, separator);
        return;
    }
    if (k >= slotCount()) {
        // The line has fewer cells than k + 1: append the missing separators
        // (each opens an empty cell) so the value is not lost.
        const std::string_view old = lineText();
        const int slots = slotCount();
        if (slots > 0 && old.size() + static_cast<std::size_t>(k + 1 - slots) >
                             static_cast<std::size_t>(kMaxLineLength))
            return;
        CellStarts starts;
        if (slots > 0)
            std::memcpy(starts.data(), header()->starts(), sizeof(std::uint16_t) * slots);
        std::string line(old);
        int first = slots;
        if (slots == 0) {
            starts[0] = 0;
            first = 1;
        }
        for (int s = first; s <= k; ++s) {
            line.push_back(separator);
            starts[s] = static_cast<std::uint16_t>(line.size());
        }
        CsvRow grown =
            build(line, starts.data(), k + 1, static_cast<int>(line.size() + text.size()));
        std::swap(m_block, grown.m_block);
    }

    Header* h = header();
    std::uint16_t* starts = h->starts();
    const int slots = h->slots;
    const std::size_t length = h->length;
    const std::size_t start = starts[k];
    if (start > static_cast<std::size_t>(kMaxLineLength))
        return;
    if (k >= m_cellCount)
        m_cellCount = k + 1;

    // The old cell runs from its start to the separator that ends it, or to
    // the end of the line for the last cell.
    const bool last = k + 1 >= slots;
    std::size_t oldEnd = last ? length : static_cast<std::size_t>(starts[k + 1]) - 1u;
    oldEnd = std::clamp(oldEnd, std::min(start, length), length);
    const std::size_t head = std::min(start, length);
    // Characters past 2048 would be cut anyway.
    text = text.substr(0, std::min(text.size(), static_cast<std::size_t>(kMaxLineLength) - head));
    const std::string_view tail =
        last ? std::string_view{} : std::string_view(h->chars() + oldEnd, length - oldEnd);
    std::size_t newLength = head + text.size() + tail.size();
    newLength = std::min<std::size_t>(newLength, kMaxLineLength);

    const long delta = static_cast<long>(text.size()) - static_cast<long>(oldEnd - start);
    if (newLength <= h->capacity) {
        char* chars = h->chars();
        // Splice in place: move the tail, then write the text.
        const std::size_t tailAt = head + text.size();
        if (tailAt < newLength)
            std::memmove(chars + tailAt, tail.data(), newLength - tailAt);
        const std::size_t textRoom = std::min(text.size(), newLength - std::min(head, newLength));
        std::memcpy(chars + head, text.data(), textRoom);
        h->length = static_cast<std::uint16_t>(newLength);
    } else {
        std::string line;
        line.reserve(head + text.size() + tail.size());
        line.append(h->chars(), head).append(text).append(tail);
        line.resize(newLength);
        // Leave room to grow when the row is filled cell by cell.
        const int capacity =
            std::min<int>(kMaxLineLength, static_cast<int>(newLength + newLength / 2));
        CsvRow grown = build(line, starts, slots, capacity);
        std::swap(m_block, grown.m_block);
        h = header();
        starts = h->starts();
    }
    if (delta != 0) {
        // A start pushed past the cut line only needs to stay past it.
        for (int s = k + 1; s < slots; ++s)
            starts[s] = static_cast<std::uint16_t>(
                std::min<long>(static_cast<long>(starts[s]) + delta, kMaxLineLength + 1));
    }
}

std::size_t CsvRow::heapBytes() const noexcept {
    if (!m_block)
        return 0;
    const Header* h = header();
    return sizeof(Header) + sizeof(std::uint16_t) * h->slots + h->capacity;
}
