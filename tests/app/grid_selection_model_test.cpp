/*
 * Drives RowSelection and GridSelectionModel with seeded random operations and checks each against
 * a simple reference after every step. RowSelection is compared with a std::set<int> of rows.
 * GridSelectionModel is compared with Qt's own QItemSelectionModel on the same QStandardItemModel,
 * with rows inserted and removed between commands. A third test checks that setRows drops rows
 * past the model's end and that the kept rows shift when the model's rows move.
 */
#include "app/grid_selection_model.h"
#include "app/row_selection.h"

#include <QStandardItemModel>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>

namespace {

// RowSelection against a plain std::set of rows, over random operations
// that include the run boundaries (neighbours merge, runs split).
TEST(RowSelection, AgreesWithASetOfRowsOverRandomOperations) {
    // The seed is fixed, so a failing round replays the same way; the round and step in the
    // failure message point to it.
    std::mt19937 random(26);
    for (int round = 0; round < 200; ++round) {
        RowSelection runs;
        std::set<int> rows;
        for (int step = 0; step < 60; ++step) {
            // first is 0..39 and last is first plus 0..7, so each range holds 1 to 8 rows, ends
            // included.
            const int first = int(random() % 40);
            const int last = first + int(random() % 8);
            switch (random() % 6) {
            case 0:
                runs.add(first, last);
                for (int r = first; r <= last; ++r)
                    rows.insert(r);
                break;
            case 1:
                runs.remove(first, last);
                for (int r = first; r <= last; ++r)
                    rows.erase(r);
                break;
            case 2:
                runs.toggle(first, last);
                // Reference toggle: erase returns 0 for a row that is absent, which is then
                // inserted, so every row in the range flips.
                for (int r = first; r <= last; ++r)
                    if (!rows.erase(r))
                        rows.insert(r);
                break;
            case 3: {
                // Rows at or after first move up by count and the new rows are unselected; e.g.
                // first 5 and count 3 move row 5 to 8 and leave row 2 where it is.
                const int count = last - first + 1;
                runs.rowsInserted(first, count);
                std::set<int> moved;
                for (const int r : rows)
                    moved.insert(r < first ? r : r + count);
                rows = moved;
                break;
            }
            case 4: {
                // Selected rows inside first..last disappear and later rows move down by the
                // range's length; e.g. removing 3..5 turns row 7 into row 4.
                runs.rowsRemoved(first, last);
                std::set<int> moved;
                for (const int r : rows)
                    if (r < first || r > last)
                        moved.insert(r < first ? r : r - (last - first + 1));
                rows = moved;
                break;
            }
            default: {
                std::vector<int> chosen;
                // assign gets an ascending list of distinct rows from first..first+19 and must
                // replace the whole selection with it.
                for (int r = first; r < first + 20; ++r)
                    if (random() % 3 == 0)
                        chosen.push_back(r);
                runs.assign(chosen);
                rows = std::set<int>(chosen.begin(), chosen.end());
                break;
            }
            }
            // rows() must list the selected rows in ascending order, the order in which the
            // std::set iterates.
            ASSERT_EQ(runs.rows(), std::vector<int>(rows.begin(), rows.end()))
                << "round " << round << " step " << step;
            ASSERT_EQ(runs.count(), rows.size());
            // contains is probed for every row 0..69, so rows outside the selection are checked as
            // well as rows inside it.
            for (int r = 0; r < 70; ++r)
                ASSERT_EQ(runs.contains(r), rows.count(r) == 1) << "row " << r;
            // Neighbouring runs are merged: a gap between any two.
            for (std::size_t i = 1; i < runs.runs().size(); ++i)
                ASSERT_GT(runs.runs()[i].first, runs.runs()[i - 1].last + 1);
        }
    }
}

// The grid's selection model answers as Qt's own would for the same
// commands, the view's drags (Current), Ctrl-clicks (Toggle), Clear and
// rows inserted and removed in the model included.
TEST(GridSelectionModel, SelectsTheRowsQtsOwnModelSelects) {
    // A separate fixed seed; every select, insert and remove is added to trace, so a mismatch
    // reports the full sequence that led to it.
    std::mt19937 random(4);
    for (int round = 0; round < 60; ++round) {
        QStandardItemModel model(30, 3);
        QItemSelectionModel reference(&model);
        GridSelectionModel grid(&model);
        using Flag = QItemSelectionModel::SelectionFlag;
        // The command mixes under test, with Current and Clear among them; every command except
        // Clear carries Rows.
        const QItemSelectionModel::SelectionFlags commands[] = {
            Flag::ClearAndSelect | Flag::Rows,
            Flag::Select | Flag::Rows,
            Flag::Deselect | Flag::Rows,
            Flag::Toggle | Flag::Rows,
            Flag::SelectCurrent | Flag::Rows,
            Flag::ToggleCurrent | Flag::Rows,
            Flag::Deselect | Flag::Current | Flag::Rows,
            Flag::Clear,
        };
        std::string trace;
        for (int step = 0; step < 40; ++step) {
            const int rows = model.rowCount();
            const int action = int(random() % 10);
            // Rows are inserted only while the model has fewer than 50 and removed only while it
            // has more than 5, so a select always has rows to pick from. at may equal rows, which
            // appends.
            if (action == 8 && rows < 50) {
                const int at = int(random() % (rows + 1));
                const int count = 1 + int(random() % 3);
                model.insertRows(at, count);
                trace += "insert " + std::to_string(count) + " at " + std::to_string(at) + "\n";
            } else if (action == 9 && rows > 5) {
                const int first = int(random() % rows);
                // count is clipped to the rows from first to the end, so removeRows never reaches
                // past the model.
                const int count = std::min(rows - first, 1 + int(random() % 4));
                model.removeRows(first, count);
                trace += "remove " + std::to_string(count) + " at " + std::to_string(first) + "\n";
            } else {
                const int first = int(random() % rows);
                const int last = std::min(rows - 1, first + int(random() % 6));
                // The range spans all three columns. Qt's isRowSelected is true only when every
                // column of the row is selected, so the reference reports whole rows.
                const QItemSelection range(model.index(first, 0), model.index(last, 2));
                const auto command = commands[random() % std::size(commands)];
                reference.select(range, command);
                grid.select(range, command);
                trace += "select " + std::to_string(first) + ".." + std::to_string(last) +
                         " command " + std::to_string(int(command)) + "\n";
            }
            // The expected rows, in ascending order, are the rows the reference reports as
            // selected.
            std::vector<int> expected;
            for (int row = 0; row < model.rowCount(); ++row)
                if (reference.isRowSelected(row))
                    expected.push_back(row);
            ASSERT_EQ(grid.selectedModelRows(), expected) << trace;
            for (int row = 0; row < model.rowCount(); ++row)
                ASSERT_EQ(grid.isRowSelected(row), reference.isRowSelected(row)) << "row " << row;
            // Qt's own clearSelection() reaches the grid's rows too.
            ASSERT_EQ(grid.hasSelection(), !expected.empty());
        }
        // After the random steps, clearSelection must leave the grid with no rows at all.
        grid.clearSelection();
        EXPECT_TRUE(grid.selectedModelRows().empty());
    }
}

// setRows replaces the earlier selection of rows 0 and 1. It keeps only rows below the model's 10
// rows, so 12 is dropped.
TEST(GridSelectionModel, SetRowsReplacesTheSelectionAndDropsRowsPastTheEnd) {
    QStandardItemModel model(10, 2);
    GridSelectionModel grid(&model);
    grid.select(QItemSelection(model.index(0, 0), model.index(1, 1)), QItemSelectionModel::Select);
    grid.setRows({3, 4, 5, 8, 12});
    EXPECT_EQ(grid.selectedModelRows(), (std::vector<int>{3, 4, 5, 8}));
    // Removing row 4 drops it from the selection and moves rows 5 and 8 down to 4 and 7.
    model.removeRows(4, 1);
    EXPECT_EQ(grid.selectedModelRows(), (std::vector<int>{3, 4, 7}));
    // Inserting two rows at 4 moves rows at or after 4 up by two: 3 stays, 4 becomes 6 and 7
    // becomes 9. The new rows are not selected.
    model.insertRows(4, 2);
    EXPECT_EQ(grid.selectedModelRows(), (std::vector<int>{3, 6, 9}));
}

} // namespace
