#pragma once

#include "table/csv_line.h"
#include "table/csv_row_arena.h"

#include <cstdint>
#include <span>
#include <string_view>

// CsvRow: one row of the table engine, held as its CSV line.
//
// The row is one pointer to a block sized to its line (nullptr for a row
// without any cell slot), from the heap or from a CsvRowArena. The block:
//
//   offset   size          meaning
//   0        2             line length in characters (<= 2048)
//   2        2             capacity: room for characters
//   4        1             CellCount: cells in use (<= 80)
//   5        1             slot count n: cells whose starts are valid
//   6        1             flags: 1 = the block lives in an arena,
//                          2 = the cell starts are stored, 4 = the
//                          LoadPosition is stored
//   7        1             the separator that gives a packed row's starts
//   8        4             LoadPosition, when flag 4 (else it is -1)
//   then     2 * n         CellStart[0..n-1], offsets into the line, when flag 2
//   then     capacity      the line's characters (no terminating zero)
//
// A heap block always stores its starts and its LoadPosition (record
// buffers and copies are few, and are written cell by cell). A block in an
// arena is packed: it leaves its starts out whenever they are where the
// separators put them (CellStart[k] is one past the k-th separator of the
// line, or kBeyondLine when the line has fewer), which is every row without
// a quoted separator, and its LoadPosition when it is -1. A stored price-list
// row then costs its line and 8 bytes besides the pointer. The starts of a
// packed row are found when it is read; cellStart() keeps those of the last
// row it was asked about, per thread.
//
// Cell starts beyond the slot count read as the end marker 0xFFFF.
// CellCount may be smaller than the slot count: a new record has a slot for
// every column but CellCount 0 (see newRecord); cells at or beyond CellCount
// read as empty.
//
// Invariants: starts[0] == 0 when n > 0; starts are ascending; every start
// may exceed the line length only after a line was cut at 2048 characters
// (such cells read as empty). A block in an arena is never written after it
// was made, except for a cell written in place into a row that stores its
// starts; a packed row that is written moves to the heap first.
// sizeof(CsvRow) == 8. Copies go to the heap in a block fitted to the line
// (an assignment reuses the target's heap block when the copy fits in it);
// moves and swaps exchange the pointer. A row whose block lives in an arena
// must not outlive the arena: only the table's own row list holds such rows,
// and it empties before its arena is released.
class CsvRow {
public:
    static constexpr std::uint16_t kEndMarker = 0xFFFF;
    // The start of a cell that a cut line no longer reaches.
    static constexpr std::uint16_t kBeyondLine = 2049;

    // A row with no line, no slots, CellCount 0 and LoadPosition -1.
    CsvRow() noexcept = default;
    CsvRow(const CsvRow& other);
    CsvRow(CsvRow&& other) noexcept;
    CsvRow& operator=(const CsvRow& other);
    CsvRow& operator=(CsvRow&& other) noexcept;
    ~CsvRow();
    friend void swap(CsvRow& a, CsvRow& b) noexcept;

    // SplitLine into a row: LineText := text, one slot per cell,
    // CellCount := the cell count, LoadPosition := loadPosition.
    // Throws ERangeError when the line cannot be split (see splitLine).
    // With an arena, the row's block is carved from it.
    static CsvRow fromLine(std::string_view text, char separator, bool backslashMode,
                           bool honourQuotes, CsvRowArena* arena = nullptr, int loadPosition = -1);

    // The "new record" state: LineText := emptyRowText (the separator repeated
    // columnCount - 1 times), CellStart[k] := k for k < columnCount,
    // CellCount := 0, LoadPosition := -1. Every cell reads as empty.
    // REQUIRES: emptyRowText.size() + 1 == columnCount (or both 0), columnCount <= 80.
    static CsvRow newRecord(std::string_view emptyRowText, int columnCount);
    // Puts this row into the newRecord state, reusing its heap block when it
    // has room (a record buffer filled again and again allocates once).
    void resetToNewRecord(std::string_view emptyRowText, int columnCount);

    // The row that newRecord(n - 1 separators, n) followed by setCell(k, cells[k])
    // for every k in order gives, built in one step (n = cells.size() <= 80).
    // CellCount becomes n, unless the 2048-character cut left the last cells
    // out of reach.
    // With an arena, the row's block is carved from it.
    static CsvRow fromCells(std::span<const std::string_view> cells, char separator,
                            CsvRowArena* arena = nullptr);

    // The row of a line already laid out with its cell starts (starts[0] is
    // 0, ascending, none beyond the line; line at most 2048 characters, at
    // most 80 cells): CellCount is the number of starts.
    // With an arena, the row's block is carved from it.
    static CsvRow fromLayout(std::string_view line, std::span<const std::uint16_t> starts,
                             CsvRowArena* arena = nullptr);

    // A copy of `row` whose block, fitted to the line, is carved from `arena`.
    static CsvRow copyInto(const CsvRow& row, CsvRowArena& arena);

    // Whether the row's block lives in an arena.
    bool inArena() const noexcept;

    // Whether the row's block leaves its cell starts out (see above).
    bool packed() const noexcept;

    // Number of cells of the line that are in use (CellCount), 0 to 80.
    int cellCount() const noexcept;
    void setCellCount(int count);
    // Index among the data lines of the working file, -1 for appended records.
    // Setting one on a packed row without room for it moves the row to the heap.
    int loadPosition() const noexcept;
    void setLoadPosition(int position);

    // The whole line (LineText), valid until the row changes.
    std::string_view lineText() const noexcept;
    // Number of cells whose starts are valid.
    int slotCount() const noexcept;
    // CellStart[k]: the offset of cell k, kEndMarker for k >= slotCount().
    std::uint16_t cellStart(int k) const noexcept;

    // GetCell: the text of cell k with blanks and tabs removed at both ends;
    // quotes are kept. Empty for k outside 0..CellCount-1 or past the line.
    // The view is valid until the row changes.
    std::string_view getCell(int k) const noexcept;

    // SetCell: replaces cell k by `text`.
    // - k outside 0..79, or CellStart[k] beyond 2048: nothing happens.
    // - k beyond the line's last cell: the line first gains the missing
    //   separators (`separator`), so the value is kept.
    // - CellCount := max(CellCount, k + 1).
    // - the new line is cut at 2048 characters; the starts of the following
    //   cells move by the change in length.
    void setCell(int k, std::string_view text, char separator = ',');

    // A hint that the row's cells will be read soon: asks the processor to
    // fetch the start of the row's block (used when walking rows whose blocks
    // lie scattered in memory, e.g. after a sort).
    void prefetch() const noexcept {
        if (m_block) {
            __builtin_prefetch(m_block);
            __builtin_prefetch(m_block + 64);
            __builtin_prefetch(m_block + 128);
        }
    }

    // Bytes of the row's block (heap or arena).
    std::size_t heapBytes() const noexcept;

private:
    struct Header;
    Header* header() const noexcept;
    // A row of `line` with `slots` starts, room for `capacity` characters
    // (at least the line's), CellCount `cellCount` and LoadPosition
    // `loadPosition`; packed when it goes into an arena and can be.
    static CsvRow build(std::string_view line, const std::uint16_t* starts, int slots, int capacity,
                        int cellCount, int loadPosition, CsvRowArena* arena = nullptr);
    // The starts of the row's slots: its stored ones, or, for a packed row,
    // those found from its line, valid until the next call on this thread
    // (`scratch` serves a row without a block).
    const std::uint16_t* starts(CellStarts& scratch) const noexcept;
    // Turns a packed row into a heap row that stores its starts.
    void unpack();
    // A copy in a block fitted to the line: from the arena when given,
    // else the heap.
    static CsvRow fittedCopy(const CsvRow& row, CsvRowArena* arena);
    // A block of `bytes` bytes: from the arena when given, else the heap.
    static unsigned char* allocateBlock(std::size_t bytes, CsvRowArena* arena);
    // Frees a heap block; an arena block stays until its arena is released.
    static void releaseBlock(unsigned char* block) noexcept;
    // Copies `other` into this row's own heap block when it fits; false when
    // it does not (the row is unchanged then).
    bool assignInPlace(const CsvRow& other) noexcept;

    unsigned char* m_block = nullptr;
};
