/*
 * Drops negative and past-the-end indexes, then hands the rest to the table's takeRows.
 * deleteTableRows discards the returned rows.
 */
#include "session/row_deletion.h"

#include "table/csv_data_set.h"

CsvRemovedRows takeTableRows(TCustomCsvDataSet& table, std::vector<int> rowIndexes) {
    const int rows = table.rowCount();
    std::erase_if(rowIndexes, [rows](int row) { return row < 0 || row >= rows; });
    // With no index left, the table is not touched.
    if (rowIndexes.empty())
        return {};
    return table.takeRows(std::move(rowIndexes));
}

void deleteTableRows(TCustomCsvDataSet& table, std::vector<int> rowIndexes) {
    takeTableRows(table, std::move(rowIndexes));
}
