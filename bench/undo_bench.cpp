// bench_undo: what taking back a delete of 1,000,000 rows costs. A table of
// 1,500,000 generated articles loses two rows of every three (1,000,000
// scattered rows) through the undo history, which keeps them to put back;
// then a table of 1,000,000 rows is cleared the same way.
//
// Printed beside the targets:
//   - the undo record's memory (row handles and positions; the rows' stored
//     lines stay where the table put them) against the rows themselves, as
//     stored lines and as decoded values (target: the record costs less);
//   - the delete's time with the record made (target: under 0.5 s), and
//     the undo's and redo's.
//
//   bench_undo [TABLE_ROWS]
// Figures only; no pass or fail.

#include "bench_table_fill.h"
#include "db/field.h"
#include "import/price_list_table.h"
#include "price_list_generator.h"
#include "session/rows_undo_history.h"
#include "table/csv_bulk_append.h"
#include "table/csv_data_set.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <time.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

struct RowsSize {
    std::size_t stored = 0;  // the rows' blocks and handles
    std::size_t decoded = 0; // every field as a value, with its text's heap
};

// The size of rows `indexes` as stored and as decoded values.
RowsSize sizeOf(const TCsvDataSet& table, const std::vector<int>& indexes) {
    RowsSize size;
    for (const int row : indexes) {
        size.stored += table.rowAt(row).heapBytes() + sizeof(CsvRow);
        for (int k = 0; k < table.fieldCount(); ++k) {
            size.decoded += sizeof(FieldValue);
            const auto value = table.fieldValueAt(row, table.field(k));
            if (value)
                if (const auto* text = std::get_if<std::string>(&*value))
                    if (text->capacity() > 15)
                        size.decoded += text->capacity() + 1;
        }
    }
    return size;
}

double mib(std::size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

struct Timed {
    double wall;
    double cpu;
};

template <class Step> Timed timed(Step&& step) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = bench::threadCpuSeconds();
    step();
    return {bench::secondsSince(start), bench::threadCpuSeconds() - cpuStart};
}

} // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1500000;
    TCsvDataSet table;
    const std::string file = bench::openScratchTable(table, "undo");
    bench::fillGeneratedRows(table, rows);

    // Two rows of every three: scattered, 1,000,000 of 1,500,000.
    std::vector<int> deleted;
    for (int i = 0; i < rows; ++i)
        if (i % 3 != 0)
            deleted.push_back(i);
    const RowsSize size = sizeOf(table, deleted);

    RowsUndoHistory history;
    const Timed remove = timed([&] { history.deleteRows(table, deleted); });
    const Timed undo = timed([&] { history.undo(table); });
    const Timed redo = timed([&] { history.redo(table); });
    std::printf("delete %zu scattered rows of %d with their undo record: %.3f s wall, %.3f s cpu "
                "(target < 0.5 s)\n",
                deleted.size(), rows, remove.wall, remove.cpu);
    std::printf("undo: %.3f s wall, %.3f s cpu; redo: %.3f s wall, %.3f s cpu\n", undo.wall,
                undo.cpu, redo.wall, redo.cpu);
    history.undo(table);

    // The record as the history keeps it, taken here directly to read it.
    {
        CsvRemovedRows record = table.takeRows(deleted);
        std::printf("undo record of %d rows: %.1f MiB (row handles %.1f + positions %.1f; the "
                    "stored lines stay in the table's arena); the rows themselves: %.1f MiB "
                    "stored, %.1f MiB as decoded values (target: the record less than the "
                    "rows)\n",
                    record.count(), mib(record.recordBytes()), mib(record.count() * sizeof(CsvRow)),
                    mib(record.indexes().size() * sizeof(int)), mib(size.stored),
                    mib(size.decoded));
        table.restoreRows(record);
    }

    // Clear Table of 1,000,000 rows: the record takes the row list and the
    // arena's chunks over whole.
    history.forget();
    table.clearTable();
    bench::fillGeneratedRows(table, 1000000);
    const Timed clear = timed([&] { history.clear(table); });
    const Timed undoClear = timed([&] { history.undo(table); });
    std::printf("clear 1000000 rows with their undo record: %.3f s wall, %.3f s cpu (target < 0.5 "
                "s); undo: %.3f s wall, %.3f s cpu; %d rows back\n",
                clear.wall, clear.cpu, undoClear.wall, undoClear.cpu, table.rowCount());

    history.forget();
    table.close();
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return 0;
}
