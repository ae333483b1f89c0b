#pragma once

#include <string>
#include <vector>

class TCustomCsvDataSet;
class TDBGrid;

// What the copy command puts on the clipboard for some rows of the grid.
//
// text: the CSV exporter's clipboard destination with the tab separator and
//   the title line: titles, then one line a row, each cell followed by a tab,
//   every line ended by CR LF; bytes in the table's code page. A value that
//   needs quoting is quoted as the exporter quotes it.
// html: the same rows as an HTML table in UTF-8, so that a spreadsheet, a
//   word processor or a mail program pasting it gets cells:
//     <table><tr><th>Title</th>...</tr><tr><td>value</td>...</tr>...</table>
//   with & < > " escaped; the values are the exporter's (plain numbers with
//   the locale's decimal separator, no currency).
struct CopiedRows {
    std::string text;
    std::string html;
};

// The rows `rows` (table row indexes, ascending) of the table behind
// `grid`, in the grid's visible columns and order. Raises what the export
// raises ("Cannot open clipboard" never: the text is taken over by itself).
// UI thread; the table's cursor is where it was afterwards.
CopiedRows copyRows(TDBGrid& grid, const std::vector<int>& rows);

// The HTML table alone (see above). REQUIRES: `table` is the grid's table.
std::string htmlTableOfRows(const TDBGrid& grid, const TCustomCsvDataSet& table,
                            const std::vector<int>& rows);
