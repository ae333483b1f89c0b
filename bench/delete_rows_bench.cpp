// bench_delete_rows: deleting selected rows of a 1,000,000-row price-list
// table with deleteRows (target: all rows, or every second row, in under
// 0.5 s), beside deleting a sample of rows one by one through the cursor,
// whose cost per row grows with the rows behind it.
//
//   bench_delete_rows [ROWS]
// Figures only; no pass or fail.

#include "bench_table_fill.h"
#include "import/price_list_table.h"
#include "price_list_generator.h"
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
#include <vector>

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    TCsvDataSet table;
    const std::string file = bench::openScratchTable(table, "delete");

    const auto measure = [&](const char* what, const std::vector<int>& indexes) {
        table.clearTable();
        bench::fillGeneratedRows(table, rows);
        table.last();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = bench::threadCpuSeconds();
        table.deleteRows(indexes);
        const double cpu = bench::threadCpuSeconds() - cpuStart;
        const double seconds = bench::secondsSince(start);
        std::printf("deleteRows %-24s %d of %d rows: %.3f s wall, %.3f s cpu, %d rows left "
                    "(target < 0.5 s)\n",
                    what, static_cast<int>(indexes.size()), rows, seconds, cpu, table.rowCount());
    };

    std::vector<int> all(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i)
        all[static_cast<std::size_t>(i)] = i;
    measure("all rows", all);
    std::vector<int> everySecond;
    for (int i = 0; i < rows; i += 2)
        everySecond.push_back(i);
    measure("every second row", everySecond);
    std::vector<int> reversed(all.rbegin(), all.rend());
    measure("all rows, highest first", reversed);

    // One by one through the cursor, from the top: each delete moves every
    // row behind it. A sample of 200 at the full size.
    table.clearTable();
    bench::fillGeneratedRows(table, rows);
    constexpr int kSample = 200;
    table.disableControls();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSample && table.rowCount() > 0; ++i) {
        table.first();
        table.deleteRecord();
    }
    const double sample = bench::secondsSince(start);
    table.enableControls();
    std::printf("one by one through the cursor, from the top: %.3f s for %d rows, %.2f ms a row "
                "at %d rows (controls disabled)\n",
                sample, kSample, sample * 1e3 / kSample, rows);

    table.close();
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return 0;
}
