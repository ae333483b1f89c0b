#pragma once

// What the table benchmarks share: the clocks they read and a table filled
// with generated articles through the import's road.

#include "import/price_list_table.h"
#include "price_list_generator.h"
#include "table/csv_bulk_append.h"
#include "table/csv_data_set.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace bench {

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of this thread: on a shared, loaded machine the figure to
// compare with the target; on an idle one it agrees with the wall clock.
inline double threadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Appends `rows` generated articles (seed 42) to the price-list `table`.
inline void fillGeneratedRows(TCsvDataSet& table, int rows) {
    std::vector<TField*> fields;
    for (int k = 0; k < table.fieldCount(); ++k)
        fields.push_back(&table.field(k));
    CsvBulkAppend append(table, fields);
    append.reserve(static_cast<std::size_t>(rows));
    PriceListGenerator generator(42, false);
    std::array<CsvAppendValue, kTrelmFieldCount> values;
    for (int i = 0; i < rows; ++i) {
        const GeneratedArticle a = generator.next();
        for (std::size_t k = 0; k < values.size(); ++k)
            values[k] = CsvAppendValue::ofText(a.texts[k]);
        values[9] =
            a.basePrice ? CsvAppendValue::ofNumber(*a.basePrice / 100.0) : CsvAppendValue::null();
        values[10] = a.retailPrice ? CsvAppendValue::ofNumber(*a.retailPrice / 100.0)
                                   : CsvAppendValue::null();
        append.append(values);
    }
}

// Opens `table` as an empty price-list table on a scratch working file in
// the temporary folder, named after `purpose` and this process, that is
// never written back; returns the file's path for the benchmark to remove.
inline std::string openScratchTable(TCsvDataSet& table, const std::string& purpose) {
    const std::string file =
        (std::filesystem::temp_directory_path() /
         ("trelm-bench-" + purpose + "-" + std::to_string(::getpid()) + ".csv"))
            .string();
    setupPriceListTable(table);
    table.setFileName(file);
    table.setSavesChanges(false);
    table.open();
    return file;
}

} // namespace bench
