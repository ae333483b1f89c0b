#pragma once

#include "base/large_block.h"
#include "table/csv_row.h"
#include "table/csv_row_arena.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// CsvRemovedRows: the rows a delete or a clear took out of a table
// (TCustomCsvDataSet::takeRows / takeAllRows), kept in their stored form so
// that the table can take them back (restoreRows) in their places.
//
// What it holds:
//   rows        the removed rows themselves, moved out of the table (16
//               bytes each: the row's handle on its stored line; the line
//               stays where the table put it)
//   indexes     for a delete: the table positions the rows had, ascending
//               (4 bytes a row); none for a clear, whose rows were 0..n-1
//               (a delete of every row keeps them: they are its request)
//   chunks      for a delete of every row or a clear: the arena chunks that
//               hold the stored lines, so that they outlive the table's
//               letting go of them
//   aside file  for a clear that removed the working file: the file renamed
//               beside itself, renamed back by the restore and deleted
//               with this record otherwise
// No decoded value is copied: the record's own cost is the index and the
// handle of each row.
//
// Lifetime: a row whose stored line lives in the table's arena refers to
// it. REQUIRES: a record holding rows is destroyed before the table lets go
// of its rows (close, open, a clear or delete of every row that is not
// recorded), and records are dropped oldest first. After restoreRows the
// record holds no rows any more; indexes() and allRows() stay, to take the
// same rows again. Move-only.
class CsvRemovedRows {
public:
    CsvRemovedRows() = default;
    CsvRemovedRows(CsvRemovedRows&& other) noexcept;
    CsvRemovedRows& operator=(CsvRemovedRows&& other) noexcept;
    CsvRemovedRows(const CsvRemovedRows&) = delete;
    CsvRemovedRows& operator=(const CsvRemovedRows&) = delete;
    ~CsvRemovedRows();

    // Rows held (0 once restored).
    int count() const { return static_cast<int>(m_rows.size()); }
    // Made by a clear or a delete of every row.
    bool allRows() const { return m_allRows; }
    // The positions the rows had, ascending; empty after a clear.
    const std::vector<int>& indexes() const { return m_indexes; }
    // The table's changed() before the rows went.
    bool changedBefore() const { return m_changedBefore; }
    // The working file as set aside by a clear; empty when none.
    const std::string& asideFile() const { return m_asideFile; }

    // Bytes of the record itself: the row handles and the indexes.
    std::size_t recordBytes() const;
    // Bytes of the stored lines the record keeps alive.
    std::size_t storedBytes() const;

private:
    friend class TCustomCsvDataSet;
    // Deletes the aside file, if any.
    void dropAsideFile() noexcept;

    // Declared before the rows, so that the rows go first.
    CsvRowArena::Chunks m_chunks;
    std::vector<CsvRow, LargeBlockAllocator<CsvRow>> m_rows;
    std::vector<int> m_indexes;
    bool m_allRows = false;
    bool m_changedBefore = false;
    // The table's change count right after the removal.
    std::uint64_t m_generationAfter = 0;
    std::string m_workingFile;
    std::string m_asideFile;
};
