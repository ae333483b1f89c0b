// bench_copy: the copy command's clipboard contents for 100,000 selected
// rows (every second row of a generated 200,000-row list) in the grid's 13
// columns: the tab-separated text through the CSV exporter's clipboard
// destination, and the HTML table (target: the whole copy under a second).
//
//   bench_copy [SELECTED]

#include "db/data_source.h"
#include "export/copied_rows.h"
#include "grid/component.h"
#include "grid/db_grid.h"
#include "grid/price_list_grid.h"
#include "import/price_list_table.h"
#include "import/table_import_sink.h"
#include "price_list_generator.h"
#include "table/csv_data_set.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// Thread CPU time in milliseconds: seconds times 1e3 plus nanoseconds divided by 1e6, so 2 s and
// 500,000,000 ns read as 2500.0.
double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    const int selectedRows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("trelm-bench-copy-" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    // Writes twice the selected count so that taking every second row selects exactly that many:
    // 100,000 selected means a 200,000-line list and rows 0, 2, …, 199,998.
    writePriceListFile(path, static_cast<std::uint64_t>(selectedRows) * 2, 42, true);
    TComponent owner;
    TCsvDataSet table;
    setupPriceListTable(table);
    // The working file is the list's path with .TD.csv appended, and setSavesChanges(false) keeps
    // it from being written back.
    table.setFileName(path + ".TD.csv");
    table.setSavesChanges(false);
    table.open();
    importFile(table, path, nullptr, '.');
    // The generated list is no longer needed once the table holds its rows.
    std::filesystem::remove(path);
    TDataSource source;
    source.setDataSet(&table);
    TDBGrid grid(&owner);
    setupPriceListGrid(grid);
    // copyRows reads through the grid, so the grid must be bound to the table's source before the
    // timed runs.
    grid.setDataSource(&source);

    std::vector<int> rows;
    for (int row = 0; row < table.rowCount(); row += 2)
        rows.push_back(row);
    std::printf("table            %d rows, %zu selected\n", table.rowCount(), rows.size());

    // Best of three wall times; the CPU figure is the one from the run with the best wall time,
    // not the smallest CPU time.
    double best = 1e30, bestCpu = 0;
    CopiedRows copied;
    for (int run = 0; run < 3; ++run) {
        const double cpuStart = threadCpuMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        // copied keeps the last run's result, whose text and HTML sizes are printed.
        copied = copyRows(grid, rows);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (ms < best) {
            best = ms;
            bestCpu = threadCpuMilliseconds() - cpuStart;
        }
    }
    std::printf(
        "copy rows        %7.1f ms  cpu %7.1f ms  (text %.1f MB, HTML %.1f MB; target < 1000 ms)\n",
        best, bestCpu, copied.text.size() / 1e6, copied.html.size() / 1e6);
    return 0;
}
