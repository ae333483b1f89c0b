// The compact row: splitting into a row, reading and writing cells, the new
// record state, the 2048-character cut and the cost of a row.
#include "table/csv_error.h"
#include "table/csv_row.h"

#include <gtest/gtest.h>
#include <string>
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

} // namespace
