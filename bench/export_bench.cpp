// bench_export: exports a generated price list of 1,000,000 rows (by default)
// through the price-list grid to CSV, HTML and XML, and prints for each
// format the seconds and the peak memory above the loaded table.
//
//   bench_export [ROWS [FORMATS]]     FORMATS: any of "csv,html,xml,replace"
//                                     (default "csv,html,xml")
//
// "replace" runs the CSV export twice, first to a new file and then over that
// file: a new target is renamed without waiting for the disk, a replaced one
// is synced first (so that a crash leaves the old or the new file, never an
// empty one); the difference is the price of that sync. The files go to
// $TMPDIR (or /tmp): point it at a disk, since a sync on tmpfs costs nothing.
//
// Targets: CSV < 1.0 s, HTML < 1.5 s, XML < 2.0 s; peak memory above the
// table < 200 MB for CSV and HTML, < 600 MB for XML.

#include "db/data_source.h"
#include "export/csv_export.h"
#include "export/html_export.h"
#include "export/xml/xml_export.h"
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
#include <fstream>
#include <memory>
#include <string>
#include <time.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A line of /proc/self/status ("VmRSS", "VmHWM") in KiB; -1 when unknown.
long statusKiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
    return -1;
}

// Lets VmHWM start again from the current resident size.
bool resetPeakRss() {
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return clearRefs.good();
}

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

void runFormat(const char* name, TCustomDBGridExport& exporter, TDBGrid& grid,
               const std::string& fileName, double targetSeconds, long targetMiB,
               bool keepFile = false) {
    exporter.setGrid(&grid);
    exporter.setFileName(fileName);
    const bool peakReset = resetPeakRss();
    const long rssBefore = statusKiB("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    const bool ok = exporter.run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuStart;
    const long peak = statusKiB("VmHWM");
    const auto bytes = fs::exists(fileName) ? fs::file_size(fileName) : 0;
    std::printf("%-12s %s  %.3f s (cpu %.3f s, target < %.1f s)  peak above table %.1f MB%s"
                " (target < %ld MB)  file %.1f MB\n",
                name, ok ? "ok    " : "FAILED", seconds, cpu, targetSeconds,
                (peak - rssBefore) / 1024.0, peakReset ? "" : " (peak not reset)", targetMiB,
                bytes / 1e6);
    if (!keepFile)
        fs::remove(fileName);
}

} // namespace

int main(int argc, char** argv) {
    const std::uint64_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const std::string formats = argc > 2 ? argv[2] : "csv,html,xml";
    const auto wanted = [&](const char* format) {
        return formats.find(format) != std::string::npos;
    };
    const fs::path dir =
        fs::temp_directory_path() / ("trelm-bench-export-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string listFile = (dir / "list.txt").string();
    writePriceListFile(listFile, rows, 42, true);

    TCsvDataSet table;
    setupPriceListTable(table);
    table.setFileName((dir / "TD.csv").string());
    table.setSavesChanges(false);
    table.open();
    const long rssEmpty = statusKiB("VmRSS");
    importFile(table, listFile, nullptr, '.');
    fs::remove(listFile);
    table.first();
    std::printf("table %d rows, %.1f MB resident (%.1f MB for the rows)\n", table.rowCount(),
                statusKiB("VmRSS") / 1024.0, (statusKiB("VmRSS") - rssEmpty) / 1024.0);

    TComponent window;
    TDataSource source;
    source.setDataSet(&table);
    TDBGrid grid(&window);
    grid.setDataSource(&source);
    setupPriceListGrid(grid);

    if (wanted("csv")) {
        TDBGridCSVExport csv(&window);
        csv.setExportSeparator(TExportSeparator::esComma);
        runFormat("CSV", csv, grid, (dir / "out.csv").string(), 1.0, 200);
    }
    if (wanted("html")) {
        TDBGridHTMLExport html(&window);
        runFormat("HTML", html, grid, (dir / "out.htm").string(), 1.5, 200);
    }
    if (wanted("xml")) {
        TDBGridXMLExport xml(&window);
        runFormat("XML", xml, grid, (dir / "out.xml").string(), 2.0, 600);
    }
    if (wanted("replace")) {
        TDBGridCSVExport csv(&window);
        csv.setExportSeparator(TExportSeparator::esComma);
        const std::string target = (dir / "replaced.csv").string();
        runFormat("CSV new", csv, grid, target, 1.0, 200, true);
        runFormat("CSV replace", csv, grid, target, 1.0, 200);
    }
    table.close();
    fs::remove_all(dir);
    return 0;
}
