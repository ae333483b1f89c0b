/*
 * Checks the workbook's cell store: cells written in any order read back through forEachCell by
 * row, then column, and the last write to a position wins. A null or empty value removes the cell.
 * The tests also check the extent and single-cell lookup, including edits made after many rows
 * have spilled from memory into a spool file. The spool is then exercised on its own: its reader
 * and append order, and where its file is made (in $TMPDIR or a given directory, holding no name
 * there). A missing directory must raise a SpreadsheetError that names it.
 */
#include "export/office/spreadsheet/spreadsheet_spool.h"
#include "export/office/spreadsheet/spreadsheet_store.h"
#include "export/office/spreadsheet/spreadsheet_workbook.h"
#include "spreadsheet_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// Fields come in setCell's order, column before row.
struct Write {
    int column;
    int row;
    SpreadsheetValue value;
};

using Cell = std::tuple<int, int, SpreadsheetValue>; // row, column, value

// Collects (row, column, value) in the order forEachCell visits, so comparing the vectors checks
// order and values together.
std::vector<Cell> cellsOf(const SpreadsheetWorkbook& workbook) {
    std::vector<Cell> cells;
    workbook.forEachCell([&](int column, int row, const SpreadsheetValue& value) {
        cells.emplace_back(row, column, value);
    });
    return cells;
}

struct OrderCase {
    const char* name;
    std::vector<Write> writes;
    std::vector<Cell> expected;
};

class SpreadsheetWriteOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(SpreadsheetWriteOrder, ReadsBackInRowOrderWithTheLastValue) {
    SpreadsheetWorkbook workbook;
    for (const Write& write : GetParam().writes)
        workbook.setCell(write.column, write.row, write.value);
    EXPECT_EQ(cellsOf(workbook), GetParam().expected);
}

// A default-constructed value, used as the null cell that clears a position.
const SpreadsheetValue kNull;

// Write {2, 1, "Preis"} is column 2, row 1 and is expected as {1, 2, "Preis"}, row first. In
// OverwriteTwiceThenAppend, (1, 1) takes 1, 3 and 4, and only 4 reads back. In ExtremeValues, the
// empty text at column 5 yields no cell.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpreadsheetWriteOrder,
    testing::Values(
        OrderCase{"RowOrder",
                  {{1, 1, "Nummer"}, {2, 1, "Preis"}, {1, 2, 7}, {2, 2, 1.5}},
                  {{1, 1, "Nummer"}, {1, 2, "Preis"}, {2, 1, 7}, {2, 2, 1.5}}},
        OrderCase{"ReverseOrder",
                  {{2, 2, 1.5}, {1, 2, 7}, {2, 1, "Preis"}, {1, 1, "Nummer"}},
                  {{1, 1, "Nummer"}, {1, 2, "Preis"}, {2, 1, 7}, {2, 2, 1.5}}},
        OrderCase{"ColumnByColumn",
                  {{1, 1, "a"}, {1, 2, "b"}, {2, 1, "c"}, {2, 2, "d"}},
                  {{1, 1, "a"}, {1, 2, "c"}, {2, 1, "b"}, {2, 2, "d"}}},
        OrderCase{"OverwriteSpooledCell",
                  {{1, 1, "old"}, {2, 1, 5}, {1, 1, "new"}},
                  {{1, 1, "new"}, {1, 2, 5}}},
        OrderCase{"OverwriteTwiceThenAppend",
                  {{1, 1, 1}, {2, 2, 2}, {1, 1, 3}, {1, 1, 4}, {3, 2, 5}},
                  {{1, 1, 4}, {2, 2, 2}, {2, 3, 5}}},
        OrderCase{
            "NullClearsSpooledCell", {{1, 1, "x"}, {2, 1, "y"}, {1, 1, kNull}}, {{1, 2, "y"}}},
        OrderCase{
            "NullClearsOverlayCell", {{3, 3, "z"}, {1, 1, "x"}, {1, 1, kNull}}, {{3, 3, "z"}}},
        OrderCase{"EmptyTextEmptiesCell",
                  {{1, 1, "x"}, {2, 1, "y"}, {1, 1, std::string()}},
                  {{1, 2, "y"}}},
        OrderCase{"NullNeverSetStaysEmpty", {{1, 1, kNull}, {2, 1, "b"}}, {{1, 2, "b"}}},
        OrderCase{"SkipsRowsAndColumns",
                  {{1, 1, 1}, {5, 1, 2}, {2, 40, 3}, {1, 1000, 4}},
                  {{1, 1, 1}, {1, 5, 2}, {40, 2, 3}, {1000, 1, 4}}},
        OrderCase{"ExtremeValues",
                  {{1, 1, std::int32_t{-2147483647 - 1}},
                   {2, 1, std::int32_t{2147483647}},
                   {3, 1, -0.0},
                   {4, 1, 1e-300},
                   {5, 1, std::string()}},
                  {{1, 1, std::int32_t{-2147483647 - 1}},
                   {1, 2, std::int32_t{2147483647}},
                   {1, 3, -0.0},
                   {1, 4, 1e-300}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Column 3 row 2, then column 1 row 4, make rowCount 4 and columnCount 3, the highest ones used.
// The null at column 9, row 50 widens neither.
TEST(SpreadsheetStore, ExtentCountsOnlyNonNullValues) {
    SpreadsheetWorkbook workbook;
    EXPECT_EQ(workbook.rowCount(), 0);
    EXPECT_EQ(workbook.columnCount(), 0);
    workbook.setCell(3, 2, 1);
    workbook.setCell(9, 50, kNull);
    workbook.setCell(1, 4, "x");
    EXPECT_EQ(workbook.rowCount(), 4);
    EXPECT_EQ(workbook.columnCount(), 3);
}

// A double written over an integer replaces it, and a position never written compares equal to
// kNull.
TEST(SpreadsheetStore, CellLookupFindsCurrentValue) {
    SpreadsheetWorkbook workbook;
    workbook.setCell(1, 1, "a");
    workbook.setCell(2, 1, 2);
    workbook.setCell(2, 1, 2.5);
    EXPECT_EQ(workbook.cell(1, 1), SpreadsheetValue("a"));
    EXPECT_EQ(workbook.cell(2, 1), SpreadsheetValue(2.5));
    EXPECT_EQ(workbook.cell(3, 1), kNull);
}

// The value of generated cell (column, row): every kind, strings of many
// lengths so that records cross the reader's window and the spill boundary.
SpreadsheetValue generated(int column, int row) {
    // column % 4 chooses the kind. Column 4, row 1 gives 1 + (7 + 4) % 300 = 12 copies of 'b'.
    // Column 1, row 20000 multiplies in 64 bits to avoid overflow: 20000060000 % 2000000000 - 5000
    // = 55000. Every 11th row in columns 3 and 7 gives a 3000-byte text.
    switch (column % 4) {
    case 0:
        return std::string(static_cast<std::size_t>(1 + (row * 7 + column) % 300),
                           char('a' + row % 26));
    case 1:
        return static_cast<std::int32_t>((static_cast<std::int64_t>(row) * 1000003) % 2000000000 -
                                         5000);
    case 2:
        return row / 7.0;
    default:
        return row % 11 == 0 ? std::string(3000, '\xE4') : std::string("r") + std::to_string(row);
    }
}

// 20000 rows of 9 cells each, 180000 in all, are enough to spill. The callback advances the
// expected column and wraps to the next row, so any skipped, repeated or reordered cell clears the
// single flag.
TEST(SpreadsheetStore, SpilledSpoolReadsBackEveryCell) {
    constexpr int kRows = 20000;
    constexpr int kColumns = 9;
    SpreadsheetWorkbook workbook;
    for (int row = 1; row <= kRows; ++row)
        for (int column = 1; column <= kColumns; ++column)
            workbook.setCell(column, row, generated(column, row));
    int expectedRow = 1;
    int expectedColumn = 1;
    std::size_t seen = 0;
    bool allEqual = true;
    workbook.forEachCell([&](int column, int row, const SpreadsheetValue& value) {
        allEqual = allEqual && row == expectedRow && column == expectedColumn &&
                   value == generated(column, row);
        if (++expectedColumn > kColumns) {
            expectedColumn = 1;
            ++expectedRow;
        }
        ++seen;
    });
    EXPECT_TRUE(allEqual);
    EXPECT_EQ(seen, std::size_t(kRows) * kColumns);
}

// Reading back must merge the patch, the removal and the new cell into the spooled order: 80000
// cells, minus one cleared, plus one added.
TEST(SpreadsheetStore, OverlayMergesWithSpilledSpool) {
    SpreadsheetWorkbook workbook;
    for (int row = 1; row <= 20000; ++row)
        for (int column = 1; column <= 4; ++column)
            workbook.setCell(column, row, generated(column, row));
    workbook.setCell(2, 10, "patched");
    workbook.setCell(4, 19999, kNull);
    // Column 6 lies beyond the 4 spooled columns, so in reading order it falls between rows 5 and
    // 6.
    workbook.setCell(6, 5, 66); // a new cell between spooled rows
    EXPECT_EQ(workbook.cell(2, 10), SpreadsheetValue("patched"));
    EXPECT_EQ(workbook.cell(4, 19999), kNull);
    EXPECT_EQ(workbook.cell(6, 5), SpreadsheetValue(66));
    EXPECT_EQ(workbook.cell(3, 20000), generated(3, 20000));
    std::size_t count = 0;
    workbook.forEachCell([&](int, int, const SpreadsheetValue&) { ++count; });
    EXPECT_EQ(count, 20000u * 4 - 1 + 1);
}

// A reader made after more appends must see those cells too, not only what an earlier reader saw.
TEST(SpreadsheetSpool, ReaderSeesCellsAppendedAfterEarlierReads) {
    SpreadsheetSpool spool;
    SpreadsheetCellView cell;
    cell.kind = SpreadsheetCellKind::Integer;
    cell.row = 1;
    cell.column = 1;
    cell.integer = 1;
    spool.append(cell);
    {
        SpreadsheetSpool::Reader reader(spool);
        SpreadsheetCellView read;
        ASSERT_TRUE(reader.next(read));
        EXPECT_FALSE(reader.next(read));
    }
    cell.column = 3;
    cell.integer = 3;
    spool.append(cell);
    SpreadsheetSpool::Reader reader(spool);
    SpreadsheetCellView read;
    ASSERT_TRUE(reader.next(read));
    ASSERT_TRUE(reader.next(read));
    EXPECT_EQ(read.column, 3);
    EXPECT_EQ(read.integer, 3);
    // With (3, 1) appended last, column 2 of row 1 would come before it and is refused; row 2,
    // column 1 comes after and is accepted.
    EXPECT_FALSE(spool.acceptsNext(2, 1));
    EXPECT_TRUE(spool.acceptsNext(1, 2));
}

} // namespace

namespace {

// Sets $TMPDIR for the life of the object and restores the old value.
class ScopedTmpdir {
public:
    // An old value that was set but empty is restored as unset, because the destructor only tests
    // for emptiness.
    explicit ScopedTmpdir(const std::string& directory) {
        if (const char* old = std::getenv("TMPDIR"))
            m_old = old;
        ::setenv("TMPDIR", directory.c_str(), 1);
    }
    ~ScopedTmpdir() {
        if (m_old.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", m_old.c_str(), 1);
    }
    // A copy would restore the variable a second time, in its own destructor.
    ScopedTmpdir(const ScopedTmpdir&) = delete;
    ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

private:
    std::string m_old;
};

// How many of this process's open descriptors name a file in `directory`
// (a deleted or nameless file too: /proc shows where it was made).
int descriptorsInto(const std::string& directory) {
    // Each entry in /proc/self/fd is a link to what the descriptor names. Links that cannot be
    // read are skipped, and the trailing "/" keeps a sibling such as "<directory>x" out of the
    // count.
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind(directory + "/", 0) == 0)
            ++count;
    }
    return count;
}

// Counts names only, so a file that is open but has no name adds nothing.
std::size_t entryCount(const std::string& directory) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory))
        ++count;
    return count;
}

// Regression: the spool went to /tmp by std::tmpfile() whatever $TMPDIR said,
// so with a small /tmp a big .xlsx/.xls export failed although $TMPDIR had
// room.
TEST(SpreadsheetSpool, SpillsIntoTmpdirWithoutLeavingAName) {
    // Declared before `scoped`, so $TMPDIR is restored before the directory is removed.
    TempDir tmpdir;
    ScopedTmpdir scoped(tmpdir.path());
    {
        SpreadsheetWorkbook workbook;
        for (int row = 1; row <= 20000; ++row)
            for (int column = 1; column <= 4; ++column)
                workbook.setCell(column, row, generated(column, row));
        // The spool's file lives in $TMPDIR without a name there (the
        // background .xlsx writer's compressed rows join it only past a
        // few megabytes, see DeflatedSpool).
        EXPECT_GE(descriptorsInto(tmpdir.path()), 1);
        // At least one descriptor but no name: the spool's file sits in $TMPDIR without a name
        // there, yet it still reads back below.
        EXPECT_EQ(entryCount(tmpdir.path()), 0u);
        EXPECT_EQ(workbook.cell(3, 20000), generated(3, 20000));
    }
    EXPECT_EQ(descriptorsInto(tmpdir.path()), 0) << "a file stays open after the workbook";
}

// Appends 1000-byte texts until fileSize first turns nonzero, the point where the spool has
// spilled to a file in the given directory.
TEST(SpreadsheetSpool, SpillsIntoTheDirectoryItWasGiven) {
    TempDir directory;
    SpreadsheetSpool spool(directory.path());
    SpreadsheetCellView cell;
    cell.kind = SpreadsheetCellKind::String;
    const std::string text(1000, 'x');
    cell.text = text;
    cell.column = 1;
    for (int row = 1; spool.fileSize() == 0; ++row) {
        cell.row = row;
        spool.append(cell);
    }
    // Exactly one descriptor and no name in the directory once the spill has happened.
    EXPECT_EQ(descriptorsInto(directory.path()), 1);
    EXPECT_EQ(entryCount(directory.path()), 0u);
    SpreadsheetSpool::Reader reader(spool);
    SpreadsheetCellView read;
    std::uint64_t count = 0;
    bool allEqual = true;
    // Rows must come back 1, 2, 3… in order, and the count must equal cellCount, covering cells
    // both before and after the spill.
    while (reader.next(read)) {
        ++count;
        allEqual = allEqual && read.row == static_cast<int>(count) && read.text == text;
    }
    EXPECT_TRUE(allEqual);
    EXPECT_EQ(count, spool.cellCount());
}

// Up to 9999 cells of 1000 bytes, about 10 MB of text, must make the spool try to create its file.
// The error has to give the path and the system's reason, and finishing the loop without an
// exception counts as a failure.
TEST(SpreadsheetSpool, MissingDirectoryFailsNamingIt) {
    TempDir directory;
    const std::string missing = directory.file("gone");
    SpreadsheetSpool spool(missing);
    SpreadsheetCellView cell;
    cell.kind = SpreadsheetCellKind::String;
    const std::string text(1000, 'x');
    cell.text = text;
    cell.column = 1;
    try {
        for (int row = 1; row < 10000; ++row) {
            cell.row = row;
            spool.append(cell);
        }
        ADD_FAILURE() << "the spool spilled into a missing directory";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create the workbook's temporary spool file in " + missing +
                      ": No such file or directory");
    }
}

} // namespace
