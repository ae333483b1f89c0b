/*
 * Keeps one CSV row as a single pointer to a variable-length block: an 8-byte Header, then an
 * optional 32-bit LoadPosition, optional 16-bit cell starts, and room for the line's characters.
 * Heap blocks always carry both optional parts. Blocks built in a CsvRowArena leave out a negative
 * LoadPosition, and leave out the starts whenever the line's separators reproduce them, which
 * makes the row packed. Packed starts are recomputed on demand into a thread-local cache, and
 * getCell on a packed row scans separators directly. setCell first turns a packed row into a heap
 * copy, then splices the new text in place or into a larger block and shifts the later starts.
 */
#include "table/csv_row.h"

#include "base/ascii_text.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

// length counts the line's characters and capacity the room for characters after the optional
// parts. slots is the number of starts; cellCount is the number of cells counted as present, which
// can be below slots (0 for a new record).
struct CsvRow::Header {
    std::uint16_t length;
    std::uint16_t capacity;
    std::uint8_t cellCount;
    std::uint8_t slots;
    std::uint8_t flags;
    // A packed row's separator, which gives its starts.
    char separator;

    // kArenaBlock: the block lives in an arena and is never freed on its own; kStoredStarts: the
    // starts follow the LoadPosition; kLoadPosition: a 32-bit LoadPosition follows the header.
    static constexpr std::uint8_t kArenaBlock = 1;
    static constexpr std::uint8_t kStoredStarts = 2;
    static constexpr std::uint8_t kLoadPosition = 4;

    unsigned char* bytes() noexcept { return reinterpret_cast<unsigned char*>(this); }
    // The optional parts keep a fixed order, LoadPosition first and then the starts, so each
    // offset is the header size plus the sizes of the parts before it.
    std::size_t loadPositionBytes() const noexcept {
        return (flags & kLoadPosition) ? sizeof(std::int32_t) : 0;
    }
    std::size_t startBytes() const noexcept {
        return (flags & kStoredStarts) ? sizeof(std::uint16_t) * slots : 0;
    }
    // Only when flags has kStoredStarts.
    std::uint16_t* starts() noexcept {
        return reinterpret_cast<std::uint16_t*>(bytes() + sizeof(Header) + loadPositionBytes());
    }
    char* chars() noexcept {
        return reinterpret_cast<char*>(bytes() + sizeof(Header) + loadPositionBytes() +
                                       startBytes());
    }
    // For a heap block with 3 slots and capacity 10: 8 + 4 + 6 + 10 = 28 bytes.
    std::size_t blockBytes() const noexcept {
        return sizeof(Header) + loadPositionBytes() + startBytes() + capacity;
    }
    int loadPosition() noexcept {
        if (!(flags & kLoadPosition))
            return -1;
        std::int32_t position;
        // memcpy rather than a direct read, because arena blocks are aligned to 2 bytes only and
        // the 32-bit value may sit at an unaligned address.
        std::memcpy(&position, bytes() + sizeof(Header), sizeof(position));
        return position;
    }
    void storeLoadPosition(int position) noexcept {
        const std::int32_t value = position;
        std::memcpy(bytes() + sizeof(Header), &value, sizeof(value));
    }
};

// Moving or swapping a row exchanges one pointer; a null pointer is the empty row.
static_assert(sizeof(CsvRow) == sizeof(void*), "a row is one pointer");

namespace {

// Blocks in an arena are aligned for their 16-bit fields only.
constexpr std::size_t kArenaAlignment = alignof(std::uint16_t);

// The starts a packed row stands for: CellStart[0] = 0, CellStart[k] one past
// the k-th `separator` of the line, kBeyondLine where the line has no k-th
// separator.
void separatorStarts(std::string_view line, char separator, int slots, std::uint16_t* starts) {
    // For line "a,b", separator ',' and 3 slots: starts become 0, 2 and kBeyondLine, because the
    // line has no second separator.
    if (slots <= 0)
        return;
    starts[0] = 0;
    std::size_t at = 0;
    int k = 1;
    for (; k < slots; ++k) {
        const void* found =
            at < line.size() ? std::memchr(line.data() + at, separator, line.size() - at) : nullptr;
        if (!found)
            break;
        at = static_cast<std::size_t>(static_cast<const char*>(found) - line.data()) + 1;
        starts[k] = static_cast<std::uint16_t>(at);
    }
    // Once the separators run out, every remaining slot is marked as lying beyond the line.
    for (; k < slots; ++k)
        starts[k] = CsvRow::kBeyondLine;
}

// The separator a row's line was split at: the character before its second
// cell (',' when there is none; then no separator matters).
char separatorOf(std::string_view line, const std::uint16_t* starts, int slots) {
    // starts[1] must lie within 1..length for the character before it to exist; for line "a;b"
    // with starts 0,2 this gives ';'.
    if (slots >= 2 && starts[1] >= 1 && starts[1] <= line.size())
        return line[starts[1] - 1u];
    return ',';
}

// Whether the separators of the line put every start where it is, so that
// the row need not store them.
bool startsFollowSeparators(std::string_view line, const std::uint16_t* starts, int slots) {
    if (slots == 0)
        return true;
    // For `"x,y",z` split with quotes honoured, the starts are 0,6, while the separators give 0,3;
    // they differ, so such a row keeps its starts.
    CellStarts found;
    separatorStarts(line, separatorOf(line, starts, slots), slots, found.data());
    return std::memcmp(found.data(), starts, sizeof(std::uint16_t) * slots) == 0;
}

// The starts of the packed row read last on this thread, by its block. A
// block in an arena does not change while it lives, and arena memory is
// given back only with whole chunks, which counts as a new generation.
struct PackedStartsCache {
    const unsigned char* block = nullptr;
    std::uint64_t generation = 0;
    CellStarts starts;
};
// One cache per thread, so threads never overwrite each other's entry; a pointer taken from it
// stays valid only until another packed row's starts are read on the same thread.
thread_local PackedStartsCache t_packedStarts;

} // namespace

CsvRow::Header* CsvRow::header() const noexcept {
    static_assert(sizeof(Header) == 8, "the block's fixed part, drawn in csv_row.h");
    return reinterpret_cast<Header*>(m_block);
}

// Arena blocks are aligned only for 16-bit fields; heap blocks get the alignment of operator new.
unsigned char* CsvRow::allocateBlock(std::size_t bytes, CsvRowArena* arena) {
    if (arena)
        return static_cast<unsigned char*>(arena->allocate(bytes, kArenaAlignment));
    return static_cast<unsigned char*>(::operator new(bytes));
}

// Arena blocks are left alone: their memory goes back only with the arena's chunks.
void CsvRow::releaseBlock(unsigned char* block) noexcept {
    if (block && !(reinterpret_cast<Header*>(block)->flags & Header::kArenaBlock))
        ::operator delete(block);
}

CsvRow CsvRow::build(std::string_view line, const std::uint16_t* starts, int slots, int capacity,
                     int cellCount, int loadPosition, CsvRowArena* arena) {
    CsvRow row;
    // A row with no slots, no text, no cells and no LoadPosition needs no block and stays a null
    // pointer.
    if (slots == 0 && line.empty() && cellCount == 0 && loadPosition < 0)
        return row;
    // The capacity is at least the line length, so a capacity of 0 gives a block fitted exactly to
    // the line.
    capacity = std::max<int>(capacity, static_cast<int>(line.size()));
    // Heap blocks always keep both optional parts, so that setCell can rewrite starts and
    // setLoadPosition can store a position without reallocating.
    std::uint8_t flags = Header::kStoredStarts | Header::kLoadPosition;
    if (arena) {
        flags = Header::kArenaBlock;
        if (loadPosition >= 0)
            flags |= Header::kLoadPosition;
        if (!startsFollowSeparators(line, starts, slots))
            flags |= Header::kStoredStarts;
    }
    const std::size_t bytes =
        sizeof(Header) + ((flags & Header::kLoadPosition) ? sizeof(std::int32_t) : 0) +
        ((flags & Header::kStoredStarts) ? sizeof(std::uint16_t) * slots : 0) +
        static_cast<std::size_t>(capacity);
    row.m_block = allocateBlock(bytes, arena);
    Header* h = row.header();
    h->length = static_cast<std::uint16_t>(line.size());
    h->capacity = static_cast<std::uint16_t>(capacity);
    // cellCount is clamped to 0..255 to fit its single byte.
    h->cellCount = static_cast<std::uint8_t>(std::clamp(cellCount, 0, 255));
    h->slots = static_cast<std::uint8_t>(slots);
    h->flags = flags;
    // The separator is recorded even when the starts are stored; only packed reads use it.
    h->separator = separatorOf(line, starts, slots);
    if (flags & Header::kLoadPosition)
        h->storeLoadPosition(loadPosition);
    if ((flags & Header::kStoredStarts) && slots > 0)
        std::memcpy(h->starts(), starts, sizeof(std::uint16_t) * slots);
    if (!line.empty())
        std::memcpy(h->chars(), line.data(), line.size());
    return row;
}

const std::uint16_t* CsvRow::starts(CellStarts& scratch) const noexcept {
    Header* h = header();
    // A null row has no slots, so the scratch array is returned without being read.
    if (!h)
        return scratch.data(); // no slots to read
    if (h->flags & Header::kStoredStarts)
        return h->starts();
    // Packed starts are recomputed from the separator unless the cache already holds this block
    // under the current arena generation.
    PackedStartsCache& cache = t_packedStarts;
    const std::uint64_t generation = CsvRowArena::generation();
    if (cache.block != m_block || cache.generation != generation) {
        separatorStarts({h->chars(), h->length}, h->separator, h->slots, cache.starts.data());
        cache.block = m_block;
        cache.generation = generation;
    }
    return cache.starts.data();
}

void CsvRow::unpack() {
    // Only a packed row changes: it is replaced by a heap copy that stores its starts, and the
    // arena block stays where it is.
    if (!m_block || (header()->flags & Header::kStoredStarts))
        return;
    *this = fittedCopy(*this, nullptr);
}

bool CsvRow::assignInPlace(const CsvRow& other) noexcept {
    // Only this row's own heap block is reused; with no block, an arena block or a null source the
    // caller falls back to a full copy.
    if (!m_block || inArena() || !other.m_block)
        return false;
    Header* source = other.header();
    const std::size_t room = heapBytes();
    const std::size_t startBytes = sizeof(std::uint16_t) * source->slots;
    // A heap block always holds the LoadPosition and the starts, so both count as fixed; with 3
    // source slots that is 8 + 4 + 6 = 18 bytes before the characters.
    const std::size_t fixed = sizeof(Header) + sizeof(std::int32_t) + startBytes;
    if (fixed + source->length > room)
        return false;
    CellStarts scratch;
    // The source may be packed, so its starts come through starts(), possibly from the thread
    // cache.
    const std::uint16_t* sourceStarts = other.starts(scratch);
    Header* h = header();
    h->slots = source->slots;
    h->length = source->length;
    h->cellCount = source->cellCount;
    // The capacity takes all remaining room, so a larger old block keeps its spare space for later
    // growth.
    h->capacity = static_cast<std::uint16_t>(std::min<std::size_t>(room - fixed, 0xFFFF));
    h->storeLoadPosition(source->loadPosition());
    std::memcpy(h->starts(), sourceStarts, startBytes);
    std::memcpy(h->chars(), source->chars(), source->length);
    return true;
}

CsvRow CsvRow::fittedCopy(const CsvRow& row, CsvRowArena* arena) {
    if (!row.m_block)
        return CsvRow();
    CellStarts scratch;
    const std::uint16_t* starts = row.starts(scratch);
    Header* h = row.header();
    // Capacity 0 fits the new block to the line; cellCount and LoadPosition carry over unchanged.
    return build(row.lineText(), starts, h->slots, 0, h->cellCount, h->loadPosition(), arena);
}

// A copy always lands on the heap, even when the source lives in an arena.
CsvRow::CsvRow(const CsvRow& other)
    : CsvRow(fittedCopy(other, nullptr)) {}

CsvRow::CsvRow(CsvRow&& other) noexcept
    : m_block(std::exchange(other.m_block, nullptr)) {}

CsvRow& CsvRow::operator=(const CsvRow& other) {
    // The block is reused when it is large enough; otherwise the copy is swapped in and the old
    // block is freed along with it.
    if (this != &other && !assignInPlace(other)) {
        CsvRow copy(other);
        swap(*this, copy);
    }
    return *this;
}

CsvRow& CsvRow::operator=(CsvRow&& other) noexcept {
    if (this != &other) {
        // The row's own block is freed first; an arena block is left to its chunk.
        releaseBlock(m_block);
        m_block = std::exchange(other.m_block, nullptr);
    }
    return *this;
}

CsvRow::~CsvRow() {
    releaseBlock(m_block);
}

void swap(CsvRow& a, CsvRow& b) noexcept {
    std::swap(a.m_block, b.m_block);
}

CsvRow CsvRow::fromLine(std::string_view text, char separator, bool backslashMode,
                        bool honourQuotes, CsvRowArena* arena, int loadPosition) {
    CellStarts starts;
    // splitLine can throw here before any block is allocated; its count serves as both the slots
    // and the cellCount.
    const int count = splitLine(text, separator, backslashMode, honourQuotes, starts);
    return build(text, starts.data(), count, 0, count, loadPosition, arena);
}

namespace {

// Room for a typical row so that filling the cells rarely reallocates; a
// stored copy is fitted to the line again.
int newRecordCapacity(std::string_view emptyRowText) {
    // A template ",," (2 characters) gives room for 130, capped at 2048.
    return std::min<int>(kMaxLineLength, static_cast<int>(emptyRowText.size()) + 128);
}

} // namespace

CsvRow CsvRow::newRecord(std::string_view emptyRowText, int columnCount) {
    CellStarts starts;
    columnCount = std::clamp(columnCount, 0, kMaxColumns);
    // starts[k] = k fits a template of columnCount - 1 separators: ",," for 3 columns gives cells
    // at 0, 1 and 2.
    for (int k = 0; k < columnCount; ++k)
        starts[k] = static_cast<std::uint16_t>(k);
    // cellCount 0 makes getCell return empty for every cell until setCell writes one.
    return build(emptyRowText, starts.data(), columnCount, newRecordCapacity(emptyRowText), 0, -1);
}

void CsvRow::resetToNewRecord(std::string_view emptyRowText, int columnCount) {
    columnCount = std::clamp(columnCount, 0, kMaxColumns);
    const std::size_t fixed =
        sizeof(Header) + sizeof(std::int32_t) + sizeof(std::uint16_t) * columnCount;
    // A new block is built when there is no reusable heap block, when it is smaller than the
    // template plus the room newRecord would give, or when the result is the null empty row.
    if (!m_block || inArena() || heapBytes() < fixed + newRecordCapacity(emptyRowText) ||
        (columnCount == 0 && emptyRowText.empty())) {
        *this = newRecord(emptyRowText, columnCount);
        return;
    }
    // A heap block: it stores its starts and its LoadPosition.
    Header* h = header();
    const std::size_t room = heapBytes();
    h->slots = static_cast<std::uint8_t>(columnCount);
    h->length = static_cast<std::uint16_t>(emptyRowText.size());
    // The capacity takes the whole rest of the block, which the size check above keeps at least
    // newRecordCapacity.
    h->capacity = static_cast<std::uint16_t>(room - fixed);
    h->cellCount = 0;
    h->storeLoadPosition(-1);
    for (int k = 0; k < columnCount; ++k)
        h->starts()[k] = static_cast<std::uint16_t>(k);
    std::memcpy(h->chars(), emptyRowText.data(), emptyRowText.size());
}

CsvRow CsvRow::fromCells(std::span<const std::string_view> cells, char separator,
                         CsvRowArena* arena) {
    const int count = static_cast<int>(std::min<std::size_t>(cells.size(), kMaxColumns));
    // total counts count - 1 separators plus the cell texts; for cells "a", "bc", "" that is 2 + 3
    // = 5, giving "a,bc," with starts 0, 2, 5.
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
    if (count == 0)
        return CsvRow();
    // Lay the line out, then store it in one block.
    char line[kMaxLineLength];
    CellStarts starts;
    char* out = line;
    for (int k = 0; k < count; ++k) {
        if (k > 0)
            *out++ = separator;
        starts[k] = static_cast<std::uint16_t>(out - line);
        const std::string_view cell = cells[static_cast<std::size_t>(k)];
        if (!cell.empty())
            std::memcpy(out, cell.data(), cell.size());
        out += cell.size();
    }
    return build({line, total}, starts.data(), count, 0, count, -1, arena);
}

CsvRow CsvRow::fromLayout(std::string_view line, std::span<const std::uint16_t> starts,
                          CsvRowArena* arena) {
    // The starts are taken as given; their count serves as both the slots and the cellCount.
    const int count = static_cast<int>(starts.size());
    return build(line, starts.data(), count, 0, count, -1, arena);
}

CsvRow CsvRow::copyInto(const CsvRow& row, CsvRowArena& arena) {
    // An arena copy that may drop its starts and a negative LoadPosition when the line allows.
    return fittedCopy(row, &arena);
}

bool CsvRow::inArena() const noexcept {
    return m_block && (header()->flags & Header::kArenaBlock);
}

bool CsvRow::packed() const noexcept {
    return m_block && !(header()->flags & Header::kStoredStarts);
}

int CsvRow::cellCount() const noexcept {
    return m_block ? header()->cellCount : 0;
}

void CsvRow::setCellCount(int count) {
    count = std::clamp(count, 0, 255);
    // A null row given a nonzero count gets a heap block with no text and no slots, so getCell
    // still returns empty for every cell.
    if (!m_block) {
        if (count == 0)
            return;
        *this = build({}, nullptr, 0, 0, count, -1);
        return;
    }
    header()->cellCount = static_cast<std::uint8_t>(count);
}

int CsvRow::loadPosition() const noexcept {
    return m_block ? header()->loadPosition() : -1;
}

void CsvRow::setLoadPosition(int position) {
    if (m_block && (header()->flags & Header::kLoadPosition)) {
        header()->storeLoadPosition(position);
        return;
    }
    // A block without the slot already reads as -1, so a negative position needs no change.
    if (position < 0)
        return;
    // No room for it: a heap block has one.
    CsvRow moved = fittedCopy(*this, nullptr);
    if (!moved.m_block)
        moved = build({}, nullptr, 0, 0, 0, position);
    moved.header()->storeLoadPosition(position);
    swap(*this, moved);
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
    // Indexes outside the slots answer kEndMarker.
    if (k < 0 || k >= slotCount())
        return kEndMarker;
    Header* h = header();
    if (h->flags & Header::kStoredStarts)
        return h->starts()[k];
    CellStarts scratch;
    return starts(scratch)[k];
}

std::string_view CsvRow::getCell(int k) const noexcept {
    if (!m_block)
        return {};
    Header* h = header();
    // A cell must lie below both cellCount and the slots to have a value.
    if (k < 0 || k >= h->cellCount || k >= h->slots)
        return {};
    const std::size_t length = h->length;
    const char* chars = h->chars();
    std::size_t start = 0;
    std::size_t end = length;
    if (h->flags & Header::kStoredStarts) {
        start = h->starts()[k];
        // A cell ends just before the separator in front of the next start: for "a,bc" with starts
        // 0,2, cell 0 is "a" and cell 1 runs to the end of the line, "bc".
        if (k + 1 < h->slots)
            end = std::min<std::size_t>(length, h->starts()[k + 1] - 1u);
    } else {
        // Packed: the cell runs from one past the k-th separator to the
        // next one (or the end of the line for the last slot).
        for (int s = 0; s < k; ++s) {
            const void* found =
                start < length ? std::memchr(chars + start, h->separator, length - start) : nullptr;
            if (!found)
                return {};
            start = static_cast<std::size_t>(static_cast<const char*>(found) - chars) + 1;
        }
        if (k + 1 < h->slots && start < length) {
            if (const void* found = std::memchr(chars + start, h->separator, length - start))
                end = static_cast<std::size_t>(static_cast<const char*>(found) - chars);
        }
    }
    // A start at or past the line's end, such as kBeyondLine, or an empty span gives the empty
    // value; any other span goes through trimBlanks.
    if (start >= length || end <= start)
        return {};
    return trimBlanks(std::string_view(chars + start, end - start));
}

void CsvRow::setCell(int k, std::string_view text, char separator) {
    if (k < 0 || k >= kMaxColumns)
        return;
    // The text is copied first when it points into this row's own block, because the write below
    // may rewrite or free that block.
    if (m_block && text.data() >= reinterpret_cast<const char*>(m_block) &&
        text.data() < reinterpret_cast<const char*>(m_block) + heapBytes()) {
        // The text lies in this row's own block, which the write may move.
        const std::string copy(text);
        setCell(k, copy, separator);
        return;
    }
    // Cells are written where the starts are stored.
    unpack();
    // For "a,b" with 2 slots and k = 3, two separators are appended: the line becomes "a,b,," with
    // starts 0, 2, 4, 5.
    if (k >= slotCount()) {
        // The line has fewer cells than k + 1: append the missing separators
        // (each opens an empty cell) so the value is not lost.
        const std::string_view old = lineText();
        const int slots = slotCount();
        // When the appended separators would take the line past 2048 characters, the write is
        // dropped and the row stays as it was.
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
            build(line, starts.data(), k + 1, static_cast<int>(line.size() + text.size()),
                  cellCount(), loadPosition());
        // After the swap, grown holds the old block and frees it when it goes out of scope.
        std::swap(m_block, grown.m_block);
    }

    Header* h = header();
    std::uint16_t* starts = h->starts();
    const int slots = h->slots;
    const std::size_t length = h->length;
    const std::size_t start = starts[k];
    // A start pushed past the cut line leaves no place to write, so nothing changes.
    if (start > static_cast<std::size_t>(kMaxLineLength))
        return;
    if (k >= h->cellCount)
        h->cellCount = static_cast<std::uint8_t>(k + 1);

    // The old cell runs from its start to the separator that ends it, or to
    // the end of the line for the last cell.
    const bool last = k + 1 >= slots;
    // The old cell ends at the separator before the next start; the clamp keeps the range within
    // the line even when a start lies past its end.
    std::size_t oldEnd = last ? length : static_cast<std::size_t>(starts[k + 1]) - 1u;
    oldEnd = std::clamp(oldEnd, std::min(start, length), length);
    const std::size_t head = std::min(start, length);
    // Characters past 2048 would be cut anyway.
    text = text.substr(0, std::min(text.size(), static_cast<std::size_t>(kMaxLineLength) - head));
    const std::string_view tail =
        last ? std::string_view{} : std::string_view(h->chars() + oldEnd, length - oldEnd);
    std::size_t newLength = head + text.size() + tail.size();
    newLength = std::min<std::size_t>(newLength, kMaxLineLength);

    // delta is the change in cell length that every later start must follow.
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
        CsvRow grown = build(line, starts, slots, capacity, h->cellCount, h->loadPosition());
        std::swap(m_block, grown.m_block);
        // h and starts must be read again from the new block, because the old one is freed when
        // grown goes out of scope.
        h = header();
        starts = h->starts();
    }
    // Writing "xyz" into cell 0 of "a,b,c" gives delta 2, so starts 2 and 4 become 4 and 6.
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
    // The size of the whole block, header and optional parts included, for arena blocks as well as
    // heap blocks.
    return header()->blockBytes();
}
