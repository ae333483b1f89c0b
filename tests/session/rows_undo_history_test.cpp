// Taking back Delete Rows and Clear Table: the rows return to their places
// in their order, the working file as it was, for many steps, and a new step
// drops what was taken back.
#include "session/rows_undo_history.h"
#include "table/csv_table_fixture.h"

#include <gtest/gtest.h>

using namespace table_test;

namespace {

// Lines as a supplier's list gives them: umlauts, euro signs and quotes in
// Windows-1252, long German compounds.
std::string listRows(int count) {
    // Each line has a quoted, comma-free name and a number from 1000 up; listRows(2) gives the
    // numbers 1000 and 1001.
    std::string contents;
    for (int i = 0; i < count; ++i)
        contents += "\"Rohrschellen\xE4nderungssatz " + std::to_string(i) +
                    " \x80 \x93gro\xDF\x94\"," + std::to_string(1000 + i) + "\n";
    return contents;
}

class UndoHistory : public ::testing::Test {
protected:
    // The table outlives the history, whose rows live in its arena.
    std::unique_ptr<TCsvDataSet>& openList(int rows, const std::string& extra = {}) {
        // The extra lines are written before the rows, so they open the file.
        m_table = openOver(m_dir.file("TD.csv"), "NAME,N:%", extra + listRows(rows));
        return m_table;
    }
    std::vector<std::string> filesInDir() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    TempDir m_dir;
    // Declared before m_history, so it is destroyed after it; the history's rows live in its
    // arena.
    std::unique_ptr<TCsvDataSet> m_table;
    RowsUndoHistory m_history;
};

struct ScatteredCase {
    const char* name;
    std::vector<int> rows;
};

class UndoScattered : public UndoHistory, public ::testing::WithParamInterface<ScatteredCase> {};

TEST_P(UndoScattered, PutsTheRowsBackInTheirPlacesAndRedoTakesTheSameOnes) {
    // Ten rows are enough for every index in the cases (0 to 9).
    auto& table = openList(10);
    const auto before = linesOf(*table);
    m_history.deleteRows(*table, GetParam().rows);
    const auto deleted = linesOf(*table);
    ASSERT_LT(deleted.size(), before.size());
    // Drops the change notices from the delete, so that only the notices from undo are checked
    // below.
    table->takeRowsChanges();

    m_history.undo(*table);
    EXPECT_EQ(linesOf(*table), before);
    // The grid hears the rows come back where they stand now.
    const auto changes = table->takeRowsChanges();
    int inserted = 0;
    // After undo the rows stand at their old indexes, so every inserted range must cover only
    // indexes that were deleted.
    for (const auto& change : changes) {
        ASSERT_EQ(change.kind, TCustomCsvDataSet::RowsChange::Kind::Inserted);
        for (int row = change.first; row <= change.last; ++row)
            EXPECT_NE(std::find(GetParam().rows.begin(), GetParam().rows.end(), row),
                      GetParam().rows.end())
                << "row " << row << " reported as put back";
        inserted += change.last - change.first + 1;
    }
    EXPECT_EQ(inserted, static_cast<int>(before.size() - deleted.size()));
    // The cursor stands on the first row put back.
    EXPECT_EQ(table->currentRow(),
              *std::min_element(GetParam().rows.begin(), GetParam().rows.end()));
    // The field value follows the cursor, so it matches column 1 of the current row.
    EXPECT_EQ(table->fieldByName("N").asString(),
              std::string(table->rowAt(table->currentRow()).getCell(1)));

    // Redo deletes the same rows again, and a second undo returns them again.
    m_history.redo(*table);
    EXPECT_EQ(linesOf(*table), deleted);
    m_history.undo(*table);
    EXPECT_EQ(linesOf(*table), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, UndoScattered,
                         ::testing::Values(ScatteredCase{"One", {4}},
                                           ScatteredCase{"FirstAndLast", {9, 0}},
                                           ScatteredCase{"EverySecond", {1, 3, 5, 7, 9}},
                                           ScatteredCase{"RunsAndGaps", {2, 3, 4, 7, 8}},
                                           ScatteredCase{"AllButOne", {0, 1, 2, 3, 4, 6, 7, 8, 9}},
                                           ScatteredCase{"Every", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}}),
                         [](const ::testing::TestParamInfo<ScatteredCase>& info) {
                             return info.param.name;
                         });

TEST_F(UndoHistory, TheWorkingFileComesBackAsItWasAfterAClear) {
    // Special lines and an empty line: a rewrite from the rows would lose them.
    auto& table = openList(5, ">>Lieferant M\xFCller\n\n");
    const std::string file = readFile(m_dir.file("TD.csv"));
    const auto rows = linesOf(*table);

    m_history.clear(*table);
    EXPECT_EQ(table->rowCount(), 0);
    // Clear also deletes the working file.
    EXPECT_FALSE(fs::exists(m_dir.file("TD.csv")));

    m_history.undo(*table);
    EXPECT_EQ(linesOf(*table), rows);
    // Undo brings the file back byte for byte and leaves no other file in the folder.
    EXPECT_EQ(readFile(m_dir.file("TD.csv")), file);
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"TD.csv"});

    m_history.redo(*table);
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_FALSE(fs::exists(m_dir.file("TD.csv")));
    // Forgetting the step deletes the file as the clear would have.
    m_history.forget();
    EXPECT_TRUE(filesInDir().empty());
}

TEST_F(UndoHistory, AfterDeleteAndUndoACloseWritesTheRowsAsTheyWere) {
    auto& table = openList(6);
    const std::string file = readFile(m_dir.file("TD.csv"));
    m_history.deleteRows(*table, {5, 1, 2});
    m_history.undo(*table);
    m_history.forget();
    table->close();
    EXPECT_EQ(readFile(m_dir.file("TD.csv")), file);
}

// Steps 0–8 delete row step%3 and the last row (two rows each), step 9 clears and then appends six
// rows, and steps 10–13 delete the last row. stages[k] holds the lines before step k.
TEST_F(UndoHistory, TakesBackMoreThanTenStepsOfDeletesAndClears) {
    auto& table = openList(30);
    std::vector<std::vector<std::string>> stages{linesOf(*table)};
    std::vector<std::string> added;
    for (int step = 0; step < 14; ++step) {
        if (step == 9) {
            m_history.clear(*table);
            // Rows added after a clear stay behind the ones put back.
            for (int i = 0; i < 6; ++i) {
                const std::string number = std::to_string(i);
                table->appendRowCells(std::vector<std::string_view>{"Nachtrag", number});
                added.push_back("Nachtrag," + number);
            }
        } else if (step < 9) {
            m_history.deleteRows(*table, {step % 3, table->rowCount() - 1});
        } else {
            m_history.deleteRows(*table, {table->rowCount() - 1});
        }
        stages.push_back(linesOf(*table));
    }
    ASSERT_EQ(m_history.undoSteps(), 14u);
    for (int step = 13; step >= 0; --step) {
        ASSERT_TRUE(m_history.canUndo());
        m_history.undo(*table);
        // Only steps after the clear are compared: the six appended rows stay behind the rows that
        // undo puts back, so earlier stages no longer match.
        if (step > 9)
            EXPECT_EQ(linesOf(*table), stages[step]) << "after taking back step " << step;
    }
    EXPECT_FALSE(m_history.canUndo());
    auto expected = stages.front();
    expected.insert(expected.end(), added.begin(), added.end());
    // Undoing everything gives the original 30 rows followed by the 6 appended ones.
    EXPECT_EQ(linesOf(*table), expected);
    EXPECT_EQ(m_history.redoSteps(), 14u);
}

TEST_F(UndoHistory, KeepsTheLastStepsAndDropsTheOldest) {
    auto& table = openList(40);
    const auto all = linesOf(*table);
    // Five more steps than the history keeps, each deleting row 0.
    for (std::size_t step = 0; step < RowsUndoHistory::kMaxSteps + 5; ++step)
        m_history.deleteRows(*table, {0});
    EXPECT_EQ(m_history.undoSteps(), RowsUndoHistory::kMaxSteps);
    while (m_history.canUndo())
        m_history.undo(*table);
    // The five oldest deletes stay done.
    EXPECT_EQ(linesOf(*table), std::vector<std::string>(all.begin() + 5, all.end()));
}

TEST_F(UndoHistory, ANewDeleteAfterUndoDropsTheStepsTakenBack) {
    auto& table = openList(8);
    m_history.deleteRows(*table, {1});
    m_history.clear(*table);
    // Undoing the clear and the delete brings all 8 rows back and leaves 2 steps to redo.
    m_history.undo(*table);
    m_history.undo(*table);
    ASSERT_EQ(m_history.redoSteps(), 2u);
    // Deleting the last of the 8 rows drops both redo steps and leaves 7 rows.
    m_history.deleteRows(*table, {7});
    EXPECT_FALSE(m_history.canRedo());
    const auto now = linesOf(*table);
    m_history.redo(*table); // nothing left to do again
    EXPECT_EQ(linesOf(*table), now);
    EXPECT_EQ(table->rowCount(), 7);
    // A delete that finds no row records nothing.
    m_history.deleteRows(*table, {99, -1});
    EXPECT_EQ(m_history.undoSteps(), 1u);
}

TEST_F(UndoHistory, UndoOnAReadOnlyTableRaisesAndKeepsTheStep) {
    auto& table = openList(4);
    m_history.deleteRows(*table, {2});
    table->setReadOnly(true);
    // The failed undo keeps its step, so it can be taken back once the table is writable again,
    // returning to 4 rows.
    EXPECT_ANY_THROW(m_history.undo(*table));
    EXPECT_EQ(m_history.undoSteps(), 1u);
    table->setReadOnly(false);
    m_history.undo(*table);
    EXPECT_EQ(table->rowCount(), 4);
}

} // namespace
