#pragma once

#include <cstddef>
#include <vector>

// A set of grid rows kept as sorted runs of neighbouring rows, so that
// every second row of a million is 500,000 runs, asking whether a row is in
// it is a binary search, and a change of the rows around it (rows inserted
// or removed) costs one pass over the runs, not over the rows.
//
// Invariant: runs are ascending, first <= last, and a gap of at least one
// row lies between two runs (neighbours are merged). Rows are >= 0.
class RowSelection {
public:
    struct Run {
        int first = 0;
        int last = 0; // inclusive
        bool operator==(const Run&) const = default;
    };

    bool empty() const { return m_runs.empty(); }
    const std::vector<Run>& runs() const { return m_runs; }
    // The number of rows in the set.
    std::size_t count() const;
    // The rows in the set, ascending.
    std::vector<int> rows() const;
    // The first row in the set; REQUIRES: !empty().
    int firstRow() const { return m_runs.front().first; }
    bool contains(int row) const;

    void clear() { m_runs.clear(); }
    // Replaces the set with `ascending` (sorted, duplicates allowed).
    void assign(const std::vector<int>& ascending);
    // Adds, removes or flips rows first..last (first <= last).
    void add(int first, int last);
    void remove(int first, int last);
    void toggle(int first, int last);

    // `count` rows were inserted before row `at`: the rows from `at` on
    // move down; the new rows are not in the set (a run across `at` splits).
    void rowsInserted(int at, int count);
    // Rows first..last were removed: they leave the set, the rows behind
    // them move up.
    void rowsRemoved(int first, int last);

    bool operator==(const RowSelection&) const = default;

private:
    // Replaces the runs overlapping first..last (and the neighbours that
    // touch it) with `middle`, merged with what stays around them.
    void replaceRange(int first, int last, std::vector<Run> middle);

    std::vector<Run> m_runs;
};
