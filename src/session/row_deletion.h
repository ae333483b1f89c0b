#pragma once

#include "table/csv_removed_rows.h"

#include <vector>

class TCustomCsvDataSet;

// Deletes the rows at `rowIndexes` (0-based table rows, any order,
// duplicates and rows past the end ignored) in one pass over the table
// (TCustomCsvDataSet::deleteRows), whose attached controls refresh once.
// Afterwards the cursor stands on the row that followed the last deleted
// one, or on the new last row. Raises what the table's delete raises.
//
// The one road to deleting rows, for the window and the session alike.
void deleteTableRows(TCustomCsvDataSet& table, std::vector<int> rowIndexes);
// deleteTableRows, handing the deleted rows over (TCustomCsvDataSet::takeRows)
// so that they can be put back; an empty record when no row went.
CsvRemovedRows takeTableRows(TCustomCsvDataSet& table, std::vector<int> rowIndexes);
