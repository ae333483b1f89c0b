#include "session/rows_undo_history.h"

#include "session/row_deletion.h"
#include "table/csv_data_set.h"

void RowsUndoHistory::deleteRows(TCustomCsvDataSet& table, std::vector<int> rowIndexes) {
    CsvRemovedRows removed = takeTableRows(table, std::move(rowIndexes));
    if (removed.count() > 0)
        record(Step{false, std::move(removed)});
}

void RowsUndoHistory::clear(TCustomCsvDataSet& table) {
    record(Step{true, table.takeAllRows()});
}

void RowsUndoHistory::record(Step step) {
    // The steps taken back cannot be done again after another one.
    m_undone.clear();
    m_done.push_back(std::move(step));
    while (m_done.size() > kMaxSteps)
        m_done.pop_front();
}

void RowsUndoHistory::undo(TCustomCsvDataSet& table) {
    if (m_done.empty())
        return;
    Step& step = m_done.back();
    table.restoreRows(step.removed);
    m_undone.push_back(std::move(step));
    m_done.pop_back();
}

void RowsUndoHistory::redo(TCustomCsvDataSet& table) {
    if (m_undone.empty())
        return;
    Step& step = m_undone.back();
    CsvRemovedRows removed =
        step.clear ? table.takeAllRows() : table.takeRows(step.removed.indexes());
    m_done.push_back(Step{step.clear, std::move(removed)});
    m_undone.pop_back();
}

void RowsUndoHistory::forget() {
    // Oldest first: a later clear may hold the arena chunks that the rows of
    // an earlier step live in.
    m_undone.clear();
    while (!m_done.empty())
        m_done.pop_front();
}
