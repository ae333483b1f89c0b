/*
 * Keeps a row set as sorted runs with a gap between neighbours, and implements its queries and
 * edits over them. Queries walk or binary-search the runs. add, remove and toggle clip the range
 * at row 0 and hand the runs that range should hold to replaceRange, which splices them in and
 * merges them with what survives on either side. rowsInserted and rowsRemoved shift the runs after
 * the grid changes, so the stored numbers keep naming the same rows.
 */
#include "app/row_selection.h"

#include <algorithm>

std::size_t RowSelection::count() const {
    std::size_t total = 0;
    for (const Run& run : m_runs)
        total += std::size_t(run.last - run.first) + 1;
    return total;
}

std::vector<int> RowSelection::rows() const {
    std::vector<int> result;
    result.reserve(count());
    for (const Run& run : m_runs)
        for (int row = run.first; row <= run.last; ++row)
            result.push_back(row);
    return result;
}

bool RowSelection::contains(int row) const {
    // The last run that starts at or before `row`.
    auto after = std::upper_bound(m_runs.begin(), m_runs.end(), row,
                                  [](int value, const Run& run) { return value < run.first; });
    // upper_bound finds the first run starting after `row`, so only the run before it can hold
    // `row`: with runs {2,4},{8,9} and row 5 that run is {2,4}, which ends at 4, so the answer is
    // false.
    return after != m_runs.begin() && std::prev(after)->last >= row;
}

void RowSelection::assign(const std::vector<int>& ascending) {
    m_runs.clear();
    for (const int row : ascending) {
        if (row < 0)
            continue;
        // A row at most one past the last run extends it, so 3,4,4,6 gives {3,4},{6,6}; duplicates
        // leave the run unchanged.
        if (!m_runs.empty() && row <= m_runs.back().last + 1)
            m_runs.back().last = std::max(m_runs.back().last, row);
        else
            m_runs.push_back({row, row});
    }
}

void RowSelection::replaceRange(int first, int last, std::vector<Run> middle) {
    // The runs that overlap first..last or touch it: [begin, end).
    auto begin = std::lower_bound(m_runs.begin(), m_runs.end(), first,
                                  [](const Run& run, int value) { return run.last + 1 < value; });
    auto end = std::upper_bound(begin, m_runs.end(), last,
                                [](int value, const Run& run) { return value + 1 < run.first; });
    std::vector<Run> pieces;
    // What the touched runs keep outside first..last.
    if (begin != end && begin->first < first)
        pieces.push_back({begin->first, first - 1});
    for (const Run& run : middle) {
        if (!pieces.empty() && run.first <= pieces.back().last + 1)
            pieces.back().last = std::max(pieces.back().last, run.last);
        else
            pieces.push_back(run);
    }
    // The part of the last touched run that lies beyond `last` survives, and is merged when
    // `middle` reaches it.
    if (begin != end && std::prev(end)->last > last) {
        const Run tail{last + 1, std::prev(end)->last};
        if (!pieces.empty() && tail.first <= pieces.back().last + 1)
            pieces.back().last = std::max(pieces.back().last, tail.last);
        else
            pieces.push_back(tail);
    }
    // The pieces lie between the untouched runs on either side, so inserting them where the erased
    // runs stood keeps the order.
    const auto at = m_runs.erase(begin, end);
    m_runs.insert(at, pieces.begin(), pieces.end());
}

void RowSelection::add(int first, int last) {
    if (first > last || last < 0)
        return;
    // A range that is reversed or lies wholly below 0 is ignored; a negative start is clipped to
    // row 0.
    first = std::max(first, 0);
    replaceRange(first, last, {{first, last}});
}

void RowSelection::remove(int first, int last) {
    if (first > last || last < 0)
        return;
    replaceRange(std::max(first, 0), last, {});
}

void RowSelection::toggle(int first, int last) {
    if (first > last || last < 0)
        return;
    first = std::max(first, 0);
    // The gaps between the runs inside first..last become the new runs.
    std::vector<Run> flipped;
    int next = first;
    auto run = std::upper_bound(m_runs.begin(), m_runs.end(), first,
                                [](int value, const Run& r) { return value <= r.last; });
    // Starting at the first run that ends at or after `first`, each gap before a run becomes a new
    // run. Toggling 1..7 over {2,3},{6,6} yields {1,1},{4,5},{7,7}.
    for (; run != m_runs.end() && run->first <= last; ++run) {
        if (run->first > next)
            flipped.push_back({next, run->first - 1});
        next = run->last + 1;
    }
    if (next <= last)
        flipped.push_back({next, last});
    replaceRange(first, last, std::move(flipped));
}

void RowSelection::rowsInserted(int at, int count) {
    // Runs that all end before `at` need no change. Otherwise inserting 2 rows at 5 turns {3,7}
    // into {3,4},{7,9}.
    if (count <= 0 || m_runs.empty() || m_runs.back().last < at)
        return;
    std::vector<Run> moved;
    moved.reserve(m_runs.size() + 1);
    for (const Run& run : m_runs) {
        if (run.last < at) {
            moved.push_back(run);
        } else if (run.first >= at) {
            moved.push_back({run.first + count, run.last + count});
        } else {
            moved.push_back({run.first, at - 1});
            moved.push_back({at + count, run.last + count});
        }
    }
    m_runs = std::move(moved);
}

void RowSelection::rowsRemoved(int first, int last) {
    if (first > last || m_runs.empty() || m_runs.back().last < first)
        return;
    // The removed rows leave the set first, so no run overlaps first..last any more and every run
    // starting at or after `first` lies behind the gap.
    remove(first, last);
    const int count = last - first + 1;
    auto run = std::lower_bound(m_runs.begin(), m_runs.end(), first,
                                [](const Run& r, int value) { return r.first < value; });
    if (run == m_runs.end())
        return;
    for (auto moved = run; moved != m_runs.end(); ++moved) {
        moved->first -= count;
        moved->last -= count;
    }
    // The runs on either side of the gap may now touch.
    if (run != m_runs.begin() && std::prev(run)->last + 1 >= run->first) {
        std::prev(run)->last = run->last;
        m_runs.erase(run);
    }
}
