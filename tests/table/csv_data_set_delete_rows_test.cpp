// Deleting many rows at once: the same table as deleting each row through
// the cursor, in one pass.
#include "db/data_source.h"
#include "table/csv_table_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace table_test;

namespace {

// Number of rows in every fixture table; the out-of-range test also uses it as the first index
// past the last row.
constexpr int kRows = 10;

// Builds kRows lines "r<i>,<i>" ending in CR LF, e.g. "r0,0\r\nr1,1\r\n...". NAME therefore holds
// r<i> and N holds i, so a wrongly deleted row shows up in both columns.
std::string tenRows() {
    std::string contents;
    for (int i = 0; i < kRows; ++i)
        contents += "r" + std::to_string(i) + "," + std::to_string(i) + "\r\n";
    return contents;
}

// Deletes `rows` one by one through the cursor, lowest first: each row is
// found where the deletions before it moved it.
void deleteOneByOne(TCsvDataSet& table, std::vector<int> rows) {
    // Sorting and dropping duplicates turns {7, 2, 2, 5, 7} into {2, 5, 7}. Without this, a
    // repeated index would delete a second, different row, and an unsorted list would break the
    // shift arithmetic below.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    int deleted = 0;
    for (const int row : rows) {
        // Each earlier deletion moved every later row up by one. For {2, 5, 7} the cursor visits
        // 2, then 4, then 5.
        table.setRecNo(row - deleted);
        // A failed ASSERT returns from this helper at once, so no row is deleted after the cursor
        // lands somewhere unexpected.
        ASSERT_EQ(table.currentRow(), row - deleted);
        table.deleteRecord();
        ++deleted;
    }
}

// One parameter set: a name used as the test suffix, and the indexes to delete, which may be
// empty, unordered or repeated.
struct DeleteCase {
    const char* name;
    std::vector<int> rows;
};

class DeleteRows : public ::testing::TestWithParam<DeleteCase> {
protected:
    TempDir m_dir;
};

TEST_P(DeleteRows, LeaveTheTableOfDeletingEachRowThroughTheCursor) {
    auto oneByOne = openOver(m_dir.file("one.csv"), "NAME,N:%", tenRows());
    auto atOnce = openOver(m_dir.file("all.csv"), "NAME,N:%", tenRows());
    // The cursor stands elsewhere before; where it ends does not depend on it.
    oneByOne->setRecNo(3);
    atOnce->setRecNo(6);

    deleteOneByOne(*oneByOne, GetParam().rows);
    atOnce->deleteRows(GetParam().rows);

    // Both tables started from identical contents, so equal lines mean the same rows survived in
    // the same order.
    EXPECT_EQ(linesOf(*atOnce), linesOf(*oneByOne));
    EXPECT_EQ(atOnce->changed(), oneByOne->changed());
    // With nothing to delete, the one-by-one helper never moves the cursor, so its position is not
    // comparable. Instead the bulk call must leave the cursor where it stood, on row 6.
    if (!GetParam().rows.empty()) {
        EXPECT_EQ(atOnce->currentRow(), oneByOne->currentRow());
        EXPECT_EQ(atOnce->recNo(), oneByOne->recNo());
        EXPECT_EQ(atOnce->eof(), oneByOne->eof());
        EXPECT_EQ(atOnce->bof(), oneByOne->bof());
        EXPECT_EQ(atOnce->fieldByName("NAME").asString(), oneByOne->fieldByName("NAME").asString());
    } else {
        EXPECT_EQ(atOnce->currentRow(), 6);
    }
    EXPECT_EQ(atOnce->recordCount(), oneByOne->recordCount());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeleteRows,
    ::testing::Values(DeleteCase{"None", {}}, DeleteCase{"OneInTheMiddle", {4}},
                      DeleteCase{"FirstRow", {0}}, DeleteCase{"LastRow", {9}},
                      DeleteCase{"TheTail", {8, 9}},
                      DeleteCase{"UnorderedWithDuplicates", {7, 2, 2, 5, 7}},
                      DeleteCase{"EverySecond", {0, 2, 4, 6, 8}},
                      DeleteCase{"AllButTheFirst", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
                      DeleteCase{"All", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return info.param.name; });

class DeleteRowsTest : public ::testing::Test {
protected:
    TempDir m_dir;
    // Every test gets a fresh table over TD.csv, built from tenRows with a text NAME column and a
    // numeric N column.
    std::unique_ptr<TCsvDataSet> m_table = openOver(m_dir.file("TD.csv"), "NAME,N:%", tenRows());
};

TEST_F(DeleteRowsTest, ControlsAreToldOnce) {
    TDataSource source;
    int changes = 0;
    source.setOnDataChange([&](TDataSource&, TField*) { ++changes; });
    source.setDataSet(m_table.get());
    // Reset after setDataSet, so any notice sent while attaching the table is not counted; only
    // notices caused by deleteRows remain.
    changes = 0;
    m_table->deleteRows({1, 3, 5, 7});
    // Four rows deleted, but the attached source hears of it once.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(m_table->rowCount(), 6);
}

TEST_F(DeleteRowsTest, AnIndexOutOfRangeDeletesNothing) {
    // Index 2 is valid and sits beside the invalid kRows. The unchanged row count below shows that
    // row 2 survives too, so the whole list is checked before any row goes.
    EXPECT_THROW(m_table->deleteRows({2, kRows}), ECsvDataSetError);
    EXPECT_THROW(m_table->deleteRows({-1}), ECsvDataSetError);
    EXPECT_EQ(m_table->rowCount(), kRows);
    // A rejected call must not mark the table for saving.
    EXPECT_FALSE(m_table->changed());
}

TEST_F(DeleteRowsTest, ReadOnlyTableRefuses) {
    m_table->setReadOnly(true);
    // A read-only table refuses with the general EDatabaseError, not the table's own
    // ECsvDataSetError.
    EXPECT_THROW(m_table->deleteRows({0}), EDatabaseError);
    EXPECT_EQ(m_table->rowCount(), kRows);
}

TEST_F(DeleteRowsTest, PendingEditIsPostedFirst) {
    m_table->setRecNo(4);
    m_table->edit();
    m_table->fieldByName("NAME").setAsString("edited");
    // Deleting row 0 first posts the edit on row 4. That row then moves up to index 3 and keeps
    // the edited NAME, and the table is back in browse state.
    m_table->deleteRows({0});
    EXPECT_EQ(m_table->state(), TDataSetState::dsBrowse);
    EXPECT_EQ(m_table->rowAt(3).lineText(), "edited,4");
}

// Rows appended after the table lost every row are stored in fresh blocks.
TEST_F(DeleteRowsTest, TableEmptiedByDeletingTakesNewRows) {
    // Indexes 0 through 9 in order: every row of the table.
    std::vector<int> all(kRows);
    for (int i = 0; i < kRows; ++i)
        all[static_cast<std::size_t>(i)] = i;
    m_table->deleteRows(all);
    EXPECT_EQ(m_table->rowCount(), 0);
    EXPECT_TRUE(m_table->eof());
    m_table->append();
    m_table->fieldByName("NAME").setAsString("new");
    m_table->post();
    // Only NAME was set. The empty N cell still gets its separator, giving "new,".
    EXPECT_EQ(linesOf(*m_table), std::vector<std::string>{"new,"});
}

} // namespace
