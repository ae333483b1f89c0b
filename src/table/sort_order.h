#pragma once

#include "table/csv_row.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Sorting the rows of the table engine.
//
// A sort list names columns separated by the table's Separator, each name
// optionally preceded by '!' (reverses the direction for that column); names
// match column names without regard to letter case and are not trimmed.
//
// Cell comparison of one sort column:
//   - both cell texts as stored (getCell: trimmed, quotes kept);
//   - caseInsensitive: a..z become A..Z (no other character changes);
//   - Number columns: NumberForCompare of both, compared exactly: equal only
//     when the two values are equal (10.00 before 10.01);
//   - other columns: byte-wise by unsigned character code, a prefix first.
// sortRows is stable: rows equal on every sort column keep their order.
// The comparison is a total order (no NaN: NumberForCompare keeps no
// letter but 'E'), so any correct sort gives the same result.

// SplitNames: every separator ends a name and begins the next; blanks stay.
// An empty text gives one empty name. nullopt ("too many") when the text would
// give more than `max` names.
std::optional<std::vector<std::string>> splitNames(std::string_view text, char separator, int max);

// One entry of a parsed sort list: the index into `columnNames` and the direction.
struct SortListEntry {
    int columnIndex = 0;
    bool descending = false;

    friend bool operator==(const SortListEntry&, const SortListEntry&) = default;
};

// Parses a sort list against the table's column names (definition order).
// `ascending` is the direction of every column, reversed by a leading '!'.
// Throws, before anything moves:
//   ECsvDataSetError "<fileName>: Sort failed. You must give a comma separated list of field names"
//   ECsvDataSetError "<fileName>: Sort failed. Unable to parse field names. "
//   ECsvDataSetError "<fileName>: Sort failed. Invalid field name in list: <name>"
//   ERangeError      "Range check error" (more names than columns)
std::vector<SortListEntry> parseSortList(std::string_view fieldList, bool ascending, char separator,
                                         const std::vector<std::string>& columnNames,
                                         std::string_view fileName);

// The value a Number cell sorts by: keeps only digits, '+', '-', 'E', 'e' and
// '.'; nothing left gives -99999.9; a trailing '-' or '.' gains a '0'; a result
// that is not a number gives -99999.9.
inline constexpr double kNoNumberForCompare = -99999.9;
double numberForCompare(std::string_view text);

// Compares two cell texts of one column as described above: <0, 0 or >0.
int compareCells(std::string_view a, std::string_view b, bool isNumber, bool caseInsensitive);

// One column of a sort or key comparison.
struct SortColumn {
    int cellPosition = 0;  // the column's cell index within a line
    bool isNumber = false; // column kind Number
    bool descending = false;
};

// InternalCompare: the first column whose cells differ decides (negated when
// descending); 0 when every column compares equal.
int compareRows(const CsvRow& a, const CsvRow& b, std::span<const SortColumn> columns,
                bool caseInsensitive);

// The memory a sort works in: the keys (16 bytes per row for a number, 40
// for a text, per sort column), the rows in their new order (16 bytes per
// row) and their merged order (4 bytes per row). An owner that sorts the
// same big rows again and again keeps one, so that every sort after the
// first reuses memory already mapped instead of having fresh pages zeroed
// (on virtual machines that costs about as much as the sort itself).
class SortScratch {
public:
    SortScratch() = default;
    SortScratch(const SortScratch&) = delete;
    SortScratch& operator=(const SortScratch&) = delete;
    ~SortScratch();

    // Room for at least `bytes` bytes, aligned for any key; the old contents
    // are not kept. When it has to grow, it reserves `likely` bytes if that
    // is more (pages are mapped at their first use). Throws std::bad_alloc.
    void* room(std::size_t bytes, std::size_t likely = 0);
    // Gives the memory back.
    void release() noexcept;
    std::size_t size() const noexcept { return m_size; }

private:
    void* m_block = nullptr;
    std::size_t m_size = 0;
};

// Sorts `rows` in place by `columns`, stably. Each row's keys are computed
// once; rows are moved, never copied. Works in `scratch` when given (which
// keeps its memory for the next sort), else in memory of its own. Uses a
// second thread for big tables (the keys, the sort and the placing of each
// half of the rows). Throws std::bad_alloc.
void sortRows(std::span<CsvRow> rows, std::span<const SortColumn> columns, bool caseInsensitive,
              SortScratch* scratch = nullptr);
