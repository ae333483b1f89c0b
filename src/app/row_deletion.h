#pragma once

#include <vector>

class TCustomCsvDataSet;

// Deletes the rows at `rowIndexes` (0-based table rows, any order,
// duplicates and rows past the end ignored) with the table's attached
// controls suspended, so that they refresh once at the end. Afterwards the
// cursor stands on the row that followed the last deleted one, or on the
// new last row. Raises what the table's delete raises; the controls are
// resumed in any case.
//
// This is the window's one road to a bulk delete: it goes row by row, from
// the last to the first, until the table deletes many rows in one pass
// itself; then only this function changes.
void deleteTableRows(TCustomCsvDataSet& table, std::vector<int> rowIndexes);
