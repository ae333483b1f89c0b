#pragma once

#include "table/csv_removed_rows.h"

#include <cstddef>
#include <deque>
#include <vector>

class TCustomCsvDataSet;

// RowsUndoHistory: the Delete Rows and Clear Table steps done on one table,
// to take back (undo) and do again (redo).
//
//   done      the steps that can be taken back, oldest first; each holds
//             the rows it removed (CsvRemovedRows: the row handles, their
//             positions and, for a clear, the working file set aside). At
//             most kMaxSteps: the oldest is dropped beyond that.
//   undone    the steps taken back, the latest last; each keeps only what
//             it asked for (the positions, or "every row"), so that a redo
//             removes the same rows again. A new step drops them.
//
// The table's rows may live in its arena, which the held rows then share:
// forget() must run before the table lets go of its rows other than
// through this history (close, open). Steps are dropped oldest first, as
// the records require. Single-threaded: the table's thread.
class RowsUndoHistory {
public:
    static constexpr std::size_t kMaxSteps = 20;

    RowsUndoHistory() = default;
    RowsUndoHistory(const RowsUndoHistory&) = delete;
    RowsUndoHistory& operator=(const RowsUndoHistory&) = delete;
    ~RowsUndoHistory() { forget(); }

    // Deletes the rows at `rowIndexes` as deleteTableRows does
    // (row_deletion.h) and records the step; nothing is recorded when no row
    // went. Raises what the delete raises (nothing recorded then).
    void deleteRows(TCustomCsvDataSet& table, std::vector<int> rowIndexes);
    // Clears the table (TCustomCsvDataSet::takeAllRows) and records the step.
    void clear(TCustomCsvDataSet& table);

    bool canUndo() const { return !m_done.empty(); }
    bool canRedo() const { return !m_undone.empty(); }
    std::size_t undoSteps() const { return m_done.size(); }
    std::size_t redoSteps() const { return m_undone.size(); }

    // Puts the rows of the last step back (TCustomCsvDataSet::restoreRows).
    // Nothing happens without a step. Raises what the restore raises; the
    // step then stays to be taken back.
    void undo(TCustomCsvDataSet& table);
    // Removes the rows of the last step taken back again. Nothing happens
    // without one. Raises what the delete or clear raises.
    void redo(TCustomCsvDataSet& table);

    // Drops every step, oldest first.
    void forget();

private:
    struct Step {
        bool clear = false;
        CsvRemovedRows removed;
    };
    void record(Step step);

    std::deque<Step> m_done;
    std::vector<Step> m_undone;
};
