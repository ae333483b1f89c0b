#include "app/row_deletion.h"

#include "table/csv_data_set.h"

#include <algorithm>
#include <functional>

void deleteTableRows(TCustomCsvDataSet& table, std::vector<int> rowIndexes) {
    std::sort(rowIndexes.begin(), rowIndexes.end(), std::greater<int>());
    rowIndexes.erase(std::unique(rowIndexes.begin(), rowIndexes.end()), rowIndexes.end());
    table.disableControls();
    try {
        // From the last to the first, so the row numbers still to delete stay.
        for (const int row : rowIndexes) {
            if (row < 0 || row >= table.rowCount())
                continue;
            table.setRecNo(row);
            table.deleteRecord();
        }
    } catch (...) {
        table.enableControls();
        throw;
    }
    table.enableControls();
}
