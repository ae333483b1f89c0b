// Sorting the rows by a list of columns ("Nummer,!Bezeichnung"), with the
// comparison and the stable keyed sort of sort_order.h. Number columns
// compare exactly, so prices end in price order to the cent.

#include "table/csv_data_set.h"

void TCustomCsvDataSet::sort(const std::string& fieldList, bool ascending) {
    checkActive();
    checkBrowseMode();
    ensureHeaderRow();

    std::vector<std::string> names;
    names.reserve(m_columns.size());
    for (const CsvColumn& column : m_columns)
        names.push_back(column.name);
    // Raises for a bad list before any row moves.
    const std::vector<SortListEntry> entries =
        parseSortList(fieldList, ascending, m_separator, names, m_fileName);

    std::vector<SortColumn> sortColumns;
    sortColumns.reserve(entries.size());
    for (const SortListEntry& entry : entries) {
        const CsvColumn& column = m_columns[static_cast<std::size_t>(entry.columnIndex)];
        sortColumns.push_back(
            {column.position, column.kind == CsvColumnKind::Number, entry.descending});
    }
    if (m_rows.size() > 1)
        sortRows(m_rows, sortColumns, m_caseInsensitive, &m_sortScratch);
    noteRows(RowsChange::Kind::Reset, 0, -1);
    m_changed = true;
    first();
}
