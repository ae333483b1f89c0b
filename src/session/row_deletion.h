#pragma once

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
