// bench_find: the find bar's row search over a generated 1,000,000-row
// price list in the table: a search that runs through every row without a
// match (target < 100 ms), and counting every match of a few texts
// (target < 300 ms), and the walk from a row to a hit 100 rows down
// (target < 1 ms). Prices show in a euro format, so the price columns are
// searched as the grid shows them.
//
//   bench_find [ROWS]

#include "import/price_list_table.h"
#include "import/table_import_sink.h"
#include "price_list_generator.h"
#include "table/csv_data_set.h"
#include "table/row_matcher.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The best of five runs, wall time, and the CPU time of that run (on a
// busy machine the wall time includes waiting for a processor).
double cpuOfBest = 0;
double millisecondsOf(const auto& work) {
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        const double cpuStart = threadCpuMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        work();
        const double wall =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (wall < best) {
            best = wall;
            cpuOfBest = threadCpuMilliseconds() - cpuStart;
        }
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const std::uint64_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    FormatSettings euro;
    euro.decimalSeparator = ',';
    euro.thousandSeparator = '.';
    euro.currencyString = "\x80";
    euro.currencyFormat = 3;
    euro.negCurrFormat = 8;
    setFormatSettings(euro);

    const std::string path = (std::filesystem::temp_directory_path() /
                              ("trelm-bench-find-" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    writePriceListFile(path, rows, 42, true);
    TCsvDataSet table;
    setupPriceListTable(table);
    table.setFileName(path + ".TD.csv");
    table.setSavesChanges(false);
    table.open();
    importFile(table, path, nullptr, ',');
    std::filesystem::remove(path);
    std::vector<const TField*> fields;
    for (int i = 0; i < table.fieldCount(); ++i)
        fields.push_back(&table.field(i));
    std::printf("table            %d rows, all 13 columns searched\n", table.rowCount());

    // The floor: touching every row's line once.
    {
        std::size_t bytes = 0;
        const double ms = millisecondsOf([&] {
            bytes = 0;
            for (int row = 0; row < table.rowCount(); ++row)
                bytes += table.rowAt(row).lineText().size();
        });
        std::printf("walk the rows    %7.1f ms  (%zu bytes of lines)\n", ms, bytes);
    }
    for (const std::string& text : {std::string("no such article"), std::string("xq"),
                                    std::string("Zzzzz"), std::string("0,01 \x80")}) {
        const RowMatcher matcher(table, fields, text);
        int found = 0;
        const double ms = millisecondsOf([&] { found = matcher.find(0, true); });
        std::printf(
            "find, no match   %-18s %7.1f ms  cpu %7.1f ms  (found row %d; target < 100 ms)\n",
            ("\"" + text + "\"").c_str(), ms, cpuOfBest, found);
    }
    for (const std::string& text : {std::string("schrau"), std::string("gr\xFC"), std::string("e"),
                                    std::string("19,9"), std::string("\x80")}) {
        const RowMatcher matcher(table, fields, text);
        int count = 0;
        const double ms = millisecondsOf([&] { count = matcher.countMatches(); });
        std::printf("count matches    %-18s %7.1f ms  cpu %7.1f ms  (%d rows; target < 300 ms)\n",
                    ("\"" + text + "\"").c_str(), ms, cpuOfBest, count);
    }
    // Next and Previous walk from the current row and stop at the first
    // hit: the hit 100 rows down (an article number that stands there).
    {
        const int from = table.rowCount() / 2;
        const int target = std::min(from + 100, table.rowCount() - 1);
        const auto number = table.fieldValueAt(target, table.fieldByName("NUMMER"));
        const std::string text = number ? std::get<std::string>(*number) : std::string("?");
        const RowMatcher matcher(table, fields, text);
        int found = 0;
        const double ms = millisecondsOf([&] { found = matcher.find(from, true); });
        std::printf(
            "find, next hit   %-18s %7.3f ms  cpu %7.3f ms  (%d rows down; target < 1 ms)\n",
            ("\"" + text + "\"").c_str(), ms, cpuOfBest, found - from);
    }
    return 0;
}
