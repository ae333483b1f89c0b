// The compact row: splitting into a row, reading and writing cells, the new
// record state, the 2048-character cut and the cost of a row.
#include "table/csv_error.h"
#include "table/csv_row.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> cellsOf(const CsvRow& row, int count) {
    std::vector<std::string> cells;
    for (int k = 0; k < count; ++k)
        cells.emplace_back(row.getCell(k));
    return cells;
}

using Cells = std::vector<std::string>;

TEST(CsvRow, FromLineKeepsTheLineAndCells) {
    const CsvRow row = CsvRow::fromLine("a, \"b,c\" ,\td\t", ',', false, true);
    EXPECT_EQ(row.lineText(), "a, \"b,c\" ,\td\t");
    EXPECT_EQ(row.cellCount(), 3);
    EXPECT_EQ(row.loadPosition(), -1);
    // Blanks and tabs trimmed, quotes kept; cells past CellCount are empty.
    EXPECT_EQ(cellsOf(row, 5), (Cells{"a", "\"b,c\"", "d", "", ""}));
    EXPECT_EQ(row.cellStart(0), 0);
    EXPECT_EQ(row.cellStart(3), CsvRow::kEndMarker);
    EXPECT_EQ(row.getCell(-1), "");
}

TEST(CsvRow, FromLineRaisesTheRangeErrorOfTheSplit) {
    EXPECT_THROW(CsvRow::fromLine(std::string(80, ','), ',', false, true), ERangeError);
}

TEST(CsvRow, NewRecordReadsEmptyUntilACellIsWritten) {
    CsvRow row = CsvRow::newRecord(std::string(12, ','), 13);
    EXPECT_EQ(row.cellCount(), 0);
    EXPECT_EQ(row.slotCount(), 13);
    EXPECT_EQ(row.loadPosition(), -1);
    EXPECT_EQ(row.getCell(5), "");

    row.setCell(12, "Z");
    EXPECT_EQ(row.cellCount(), 13);
    EXPECT_EQ(row.lineText(), std::string(12, ',') + "Z");
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(row.getCell(k), "") << k;
    EXPECT_EQ(row.getCell(12), "Z");
}

struct SetCellCase {
    const char* name;
    std::string line;
    int cell;
    std::string text;
    std::string expectedLine;
    int expectedCellCount;
};

TEST(CsvRow, SetCellSplicesTheLine) {
    const SetCellCase cases[] = {
        {"longer middle", "a,b,c", 1, "bbbb", "a,bbbb,c", 3},
        {"shorter first", "aaa,b,c", 0, "", ",b,c", 3},
        {"last cell", "a,b,c", 2, "xyz", "a,b,xyz", 3},
        {"quoted value", "a,b,c", 1, "\"x,y\"", "a,\"x,y\",c", 3},
        {"beyond the last cell of a shorter line", "a,b", 4, "x", "a,b,,,x", 5},
        {"right after the last cell", "a,b", 2, "x", "a,b,x", 3},
        {"into an empty row", "", 0, "x", "x", 1},
        {"cell 79", "a", 79, "x", "a" + std::string(79, ',') + "x", 80},
        {"cell 80 is ignored", "a,b", 80, "x", "a,b", 2},
        {"negative cell is ignored", "a,b", -1, "x", "a,b", 2},
    };
    for (const SetCellCase& c : cases) {
        CsvRow row = CsvRow::fromLine(c.line, ',', false, true);
        row.setCell(c.cell, c.text);
        EXPECT_EQ(row.lineText(), c.expectedLine) << c.name;
        EXPECT_EQ(row.cellCount(), c.expectedCellCount) << c.name;
        // The starts agree with a fresh split of the new line.
        const CsvRow fresh = CsvRow::fromLine(row.lineText(), ',', false, true);
        EXPECT_EQ(cellsOf(row, 81), cellsOf(fresh, 81)) << c.name;
    }
}

TEST(CsvRow, SetCellKeepsOtherCellsWhileFilledOneByOne) {
    CsvRow row = CsvRow::newRecord(std::string(12, ','), 13);
    const Cells values = {"A12",
                          "4711",
                          "\"Schraube M4x20, verzinkt\"",
                          "4006381333931",
                          "A",
                          "12",
                          "100",
                          "3",
                          "1",
                          "12.5",
                          "19.99",
                          "",
                          ""};
    for (int k = 0; k < 12; ++k)
        row.setCell(k, values[k]);
    EXPECT_EQ(row.lineText(), "A12,4711,\"Schraube M4x20, verzinkt\",4006381333931,A,12,100,3,1,"
                              "12.5,19.99,,");
    EXPECT_EQ(cellsOf(row, 13), values);
    EXPECT_EQ(row.cellCount(), 12);

    // Rewrite a middle cell shorter and longer again.
    row.setCell(2, "x");
    row.setCell(2, std::string(300, 'y'));
    EXPECT_EQ(row.getCell(3), "4006381333931");
    EXPECT_EQ(row.getCell(10), "19.99");
}

TEST(CsvRow, FromCellsEqualsNewRecordThenSetCell) {
    const std::vector<std::vector<std::string>> rowsOfCells = {
        {"A12", "4711", "\"a,b\"", "", "x"},
        {"", "", ""},
        {std::string(1500, 'a'), std::string(700, 'b'), "c", "d"}, // crosses the cut
        {std::string(2100, 'a'), "b"},
    };
    for (const auto& cells : rowsOfCells) {
        std::vector<std::string_view> views(cells.begin(), cells.end());
        const int n = static_cast<int>(cells.size());
        CsvRow expected = CsvRow::newRecord(std::string(n - 1, ','), n);
        for (int k = 0; k < n; ++k)
            expected.setCell(k, cells[k]);
        const CsvRow built = CsvRow::fromCells(views, ',');
        EXPECT_EQ(built.lineText(), expected.lineText());
        EXPECT_EQ(built.cellCount(), expected.cellCount());
        EXPECT_EQ(cellsOf(built, n), cellsOf(expected, n));
    }
}

TEST(CsvRow, LineIsCutAt2048Characters) {
    CsvRow row = CsvRow::fromLine("a,b,c", ',', false, true);
    row.setCell(0, std::string(3000, 'x'));
    EXPECT_EQ(row.lineText().size(), 2048u);
    EXPECT_EQ(row.getCell(0), std::string(2048, 'x'));
    // The following cells were pushed out of the line: they read empty and
    // writing them changes nothing.
    EXPECT_EQ(row.getCell(1), "");
    row.setCell(2, "z");
    EXPECT_EQ(row.lineText().size(), 2048u);
    EXPECT_EQ(row.getCell(2), "");
    // Shrinking the first cell brings the others back.
    row.setCell(0, "a");
    EXPECT_EQ(row.lineText(), "a");
}

TEST(CsvRow, SetCellFromTheRowsOwnText) {
    CsvRow row = CsvRow::fromLine("alpha,beta,gamma", ',', false, true);
    row.setCell(0, row.getCell(2));
    row.setCell(5, row.getCell(1));
    EXPECT_EQ(row.lineText(), "gamma,beta,gamma,,,beta");
}

TEST(CsvRow, CopyMoveAndSwap) {
    CsvRow a = CsvRow::fromLine("a,b", ',', false, true);
    a.setLoadPosition(7);
    CsvRow b = a;
    b.setCell(0, "changed");
    EXPECT_EQ(a.lineText(), "a,b");
    EXPECT_EQ(b.lineText(), "changed,b");
    EXPECT_EQ(b.loadPosition(), 7);

    swap(a, b);
    EXPECT_EQ(a.lineText(), "changed,b");
    EXPECT_EQ(b.lineText(), "a,b");

    CsvRow c = std::move(a);
    EXPECT_EQ(c.getCell(0), "changed");
    a = c;
    EXPECT_EQ(a.getCell(1), "b");
}

TEST(CsvRow, IsCompact) {
    EXPECT_LE(sizeof(CsvRow), 24u);
    const std::string line = std::string(100, 'x') + ",1,2,3,4,5,6,7,8,9,10,11,12";
    const CsvRow row = CsvRow::fromLine(line, ',', false, true);
    // The line, 13 starts and a small header.
    EXPECT_LE(row.heapBytes(), line.size() + 13 * 2 + 16);
    // A copy of a record filled cell by cell is fitted to its line again.
    CsvRow filled = CsvRow::newRecord(std::string(12, ','), 13);
    filled.setCell(0, std::string(100, 'x'));
    const CsvRow stored = filled;
    EXPECT_LE(stored.heapBytes(), 112u + 13 * 2 + 16);
}

TEST(CsvRow, AssignmentReusesTheBlockOnlyWhenTheCopyFits) {
    // Into a wide record buffer: the copy lands in the same block, and every
    // slot, cell and the room left over stay consistent for later writes.
    CsvRow buffer = CsvRow::newRecord(std::string(12, ','), 13);
    const CsvRow narrow = CsvRow::fromLine("a,b", ',', false, true);
    buffer = narrow;
    EXPECT_EQ(buffer.lineText(), "a,b");
    EXPECT_EQ(buffer.slotCount(), 2);
    EXPECT_EQ(buffer.cellCount(), 2);
    buffer.setCell(1, std::string(150, 'y'));
    EXPECT_EQ(buffer.getCell(1), std::string(150, 'y'));
    EXPECT_EQ(buffer.getCell(0), "a");

    // A longer row than the block holds gets a block of its own.
    const CsvRow wide = CsvRow::fromLine(std::string(600, 'w') + ",z", ',', false, true);
    buffer = wide;
    EXPECT_EQ(buffer.lineText(), wide.lineText());
    EXPECT_EQ(buffer.getCell(1), "z");

    // Back to the new-record state in place: every cell empty again.
    buffer.setLoadPosition(4);
    buffer.resetToNewRecord(std::string(12, ','), 13);
    EXPECT_EQ(buffer.lineText(), std::string(12, ','));
    EXPECT_EQ(buffer.cellCount(), 0);
    EXPECT_EQ(buffer.slotCount(), 13);
    EXPECT_EQ(buffer.loadPosition(), -1);
    buffer.setCell(12, "last");
    EXPECT_EQ(buffer.lineText(), std::string(12, ',') + "last");
}

TEST(CsvRow, ArenaRowsReadWriteAndCopyLikeHeapRows) {
    CsvRowArena arena;
    const std::vector<std::string_view> cells{"1", "two", "", "\"q,q\""};
    CsvRow inArena = CsvRow::fromCells(cells, ',', &arena);
    const CsvRow onHeap = CsvRow::fromCells(cells, ',');
    EXPECT_TRUE(inArena.inArena());
    EXPECT_FALSE(onHeap.inArena());
    EXPECT_EQ(inArena.lineText(), onHeap.lineText());
    EXPECT_EQ(cellsOf(inArena, 4), cellsOf(onHeap, 4));

    // A copy leaves the arena; growing an arena row moves it to the heap.
    const CsvRow copy = inArena;
    EXPECT_FALSE(copy.inArena());
    inArena.setCell(1, std::string(300, 't'));
    EXPECT_FALSE(inArena.inArena());
    EXPECT_EQ(inArena.getCell(1), std::string(300, 't'));
    EXPECT_EQ(copy.getCell(1), "two");

    CsvRow positioned = copy;
    positioned.setLoadPosition(9);
    CsvRow stored = CsvRow::copyInto(positioned, arena);
    EXPECT_TRUE(stored.inArena());
    EXPECT_EQ(stored.loadPosition(), 9);
    EXPECT_EQ(stored.lineText(), copy.lineText());
    EXPECT_EQ(stored.cellCount(), 4);
    // An assignment never writes into an arena block: other rows may follow it.
    stored = CsvRow::fromLine("x", ',', false, true);
    EXPECT_FALSE(stored.inArena());

    const CsvRow loaded = CsvRow::fromLine("p,q", ',', false, true, &arena, 3);
    EXPECT_TRUE(loaded.inArena());
    EXPECT_EQ(loaded.getCell(1), "q");
    EXPECT_EQ(loaded.loadPosition(), 3);
}

// A row in an arena leaves its cell starts out when its separators give
// them; whatever its line, it must read exactly as the same row on the heap,
// which stores them.
struct PackedCase {
    const char* name;
    std::string line;
    std::vector<std::uint16_t> starts; // empty: split the line with quotes
    char separator;
    bool packed;
    std::vector<std::string> cells = {}; // not empty: the row of these cells
};

std::vector<PackedCase> packedCases() {
    const std::string longCell(2045, 'l');
    return {
        {"price list row",
         "9658682,100001-32,Muffe Profil,2472.68,3462.24,,4078963202621,47,5,9,2,,m",
         {},
         ',',
         true},
        {"empty cells", ",,,,", {}, ',', true},
        {"one cell", "alone", {}, ',', true},
        {"semicolon", "a;b b;;c", {}, ';', true},
        {"blanks around cells", " a , b\t,c ", {}, ',', true},
        {"quoted separator", "a,\"b,c\",d", {}, ',', false},
        {"quoted separator in the last cell", "a,\"b,c\"", {}, ',', true},
        {"quoted separator, quotes kept", "\"x,y\",\"\",z", {}, ',', false},
        // Laid out by hand: the cut line no longer reaches the last starts.
        // The 2048-character cut leaves the last cells beyond the line.
        {"cut line", "", {}, ',', true, {longCell, "abcdefg", "x", "y"}},
        {"a start that skips a separator", "a,b,c", {0, 4}, ',', false},
        // Packed by the character its starts follow: it reads the same.
        {"starts behind another character", "ab,cd", {0, 1}, ',', true},
        {"fewer starts than separators", "a,b,c,d", {0, 2}, ',', true},
    };
}

TEST(CsvRow, PackedRowsReadAsHeapRows) {
    for (const PackedCase& c : packedCases()) {
        SCOPED_TRACE(c.name);
        CsvRowArena arena;
        CsvRow heap;
        CsvRow stored;
        std::vector<std::string_view> cells(c.cells.begin(), c.cells.end());
        if (!cells.empty()) {
            heap = CsvRow::fromCells(cells, c.separator);
            stored = CsvRow::fromCells(cells, c.separator, &arena);
            ASSERT_EQ(heap.lineText().size(), 2048u);
        } else if (c.starts.empty()) {
            heap = CsvRow::fromLine(c.line, c.separator, false, true);
            stored = CsvRow::fromLine(c.line, c.separator, false, true, &arena);
        } else {
            heap = CsvRow::fromLayout(c.line, c.starts);
            stored = CsvRow::fromLayout(c.line, c.starts, &arena);
        }
        EXPECT_FALSE(heap.packed());
        EXPECT_EQ(stored.packed(), c.packed);
        EXPECT_EQ(stored.lineText(), heap.lineText());
        EXPECT_EQ(stored.cellCount(), heap.cellCount());
        EXPECT_EQ(stored.slotCount(), heap.slotCount());
        EXPECT_EQ(stored.loadPosition(), -1);
        for (int k = -1; k <= heap.slotCount() + 1; ++k) {
            EXPECT_EQ(stored.cellStart(k), heap.cellStart(k)) << k;
            EXPECT_EQ(stored.getCell(k), heap.getCell(k)) << k;
        }
        // A copy leaves the arena with the same cells; so does a write.
        const CsvRow copy = stored;
        EXPECT_FALSE(copy.inArena());
        EXPECT_EQ(cellsOf(copy, heap.slotCount()), cellsOf(heap, heap.slotCount()));
        CsvRow written = stored;
        CsvRow expected = heap;
        const int last = heap.slotCount() - 1;
        written.setCell(last, "new", c.separator);
        expected.setCell(last, "new", c.separator);
        EXPECT_EQ(written.lineText(), expected.lineText());
        EXPECT_EQ(cellsOf(written, heap.slotCount()), cellsOf(expected, heap.slotCount()));
    }
}

TEST(CsvRow, WritingAPackedRowMovesItToTheHeap) {
    CsvRowArena arena;
    CsvRow row = CsvRow::fromLine("a,b,c", ',', false, true, &arena);
    ASSERT_TRUE(row.packed());
    ASSERT_TRUE(row.inArena());
    row.setCell(1, "B");
    EXPECT_FALSE(row.inArena());
    EXPECT_FALSE(row.packed());
    EXPECT_EQ(row.lineText(), "a,B,c");
    EXPECT_EQ(cellsOf(row, 3), (Cells{"a", "B", "c"}));

    // A packed row has no room for a load position: it gets one on the heap.
    CsvRow other = CsvRow::fromLine("x,y", ',', false, true, &arena);
    other.setLoadPosition(12);
    EXPECT_EQ(other.loadPosition(), 12);
    EXPECT_EQ(cellsOf(other, 2), (Cells{"x", "y"}));
    // Setting none changes nothing.
    CsvRow plain = CsvRow::fromLine("p,q", ',', false, true, &arena);
    plain.setLoadPosition(-1);
    EXPECT_TRUE(plain.inArena());
}

TEST(CsvRow, PackedRowCostsItsLineAndEightBytes) {
    EXPECT_EQ(sizeof(CsvRow), sizeof(void*));
    CsvRowArena arena;
    const std::string line =
        "9658682,100001-32,Muffe Profil,2472.68,3462.24,,4078963202621,47,5,9,2,,m";
    const CsvRow row = CsvRow::fromLine(line, ',', false, true, &arena);
    EXPECT_EQ(row.heapBytes(), line.size() + 8);
    // Blocks follow each other with no more than the 2-byte alignment between.
    const CsvRow next = CsvRow::fromLine(line, ',', false, true, &arena);
    const auto distance = reinterpret_cast<const char*>(next.lineText().data()) -
                          reinterpret_cast<const char*>(row.lineText().data());
    EXPECT_LE(static_cast<std::size_t>(distance), line.size() + 8 + 1);
    // A row that must keep its starts pays for them.
    const CsvRow quoted = CsvRow::fromLine("\"a,b\",c,d", ',', false, true, &arena);
    EXPECT_EQ(quoted.heapBytes(), std::string_view("\"a,b\",c,d").size() + 8 + 3 * 2);
}

TEST(CsvRow, PackedStartsAreFoundAnewForANewRowAtAnOldAddress) {
    // The starts of the last packed row read are kept by its address; an
    // arena that gave its memory back may hand out that address again for
    // another line.
    CsvRowArena arena;
    const void* first = nullptr;
    {
        const CsvRow row = CsvRow::fromLine("a,bb,ccc", ',', false, true, &arena);
        first = row.lineText().data();
        ASSERT_EQ(row.cellStart(2), 5);
    }
    arena.release();
    const CsvRow row = CsvRow::fromLine("xxxx,y,z", ',', false, true, &arena);
    if (row.lineText().data() != first)
        GTEST_LOG_(INFO) << "the new row got another address";
    EXPECT_EQ(row.cellStart(1), 5);
    EXPECT_EQ(row.cellStart(2), 7);
}

TEST(CsvRowArena, BlocksAreAlignedAndDisjointAcrossChunks) {
    CsvRowArena arena;
    // Sizes from 1 byte to beyond the largest chunk, each block filled with
    // its own byte; a block that overlapped another would lose its pattern.
    const std::vector<std::size_t> sizes{1, 7, 8, 9, 100, 65536, 3 << 20, 40u << 20, 13};
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (std::size_t round = 0; round < 60; ++round) {
        const std::size_t size = sizes[round % sizes.size()] + round;
        auto* block = static_cast<unsigned char*>(arena.allocate(size));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u) << size;
        // Both ends of the big blocks are enough to see an overlap.
        const int fill = static_cast<int>(blocks.size() & 0xFF);
        const std::size_t end = std::min<std::size_t>(size, 4096);
        std::memset(block, fill, end);
        std::memset(block + size - end, fill, end);
        blocks.emplace_back(block, size);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto [block, size] = blocks[i];
        const auto expected = static_cast<unsigned char>(i & 0xFF);
        ASSERT_EQ(block[0], expected) << i;
        ASSERT_EQ(block[size - 1], expected) << i;
    }
    // Smaller alignments pack blocks closer.
    auto* two = static_cast<unsigned char*>(arena.allocate(3, 2));
    auto* next = static_cast<unsigned char*>(arena.allocate(3, 2));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(two) % 2, 0u);
    EXPECT_EQ(next - two, 4);
    auto* eight = static_cast<unsigned char*>(arena.allocate(1));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(eight) % 8, 0u);
    EXPECT_GE(arena.reservedBytes(), std::size_t{40} << 20);
    arena.release();
    EXPECT_EQ(arena.reservedBytes(), 0u);
    // Usable again after a release.
    auto* again = static_cast<char*>(arena.allocate(32));
    std::memset(again, 'x', 32);
    EXPECT_EQ(again[31], 'x');
}

} // namespace
