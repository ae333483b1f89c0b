// bench_window_export: the window's long work against the batch mode, in one
// run, on a generated price list of 1,000,000 lines (by default).
//
//   bench_window_export [LINES [FORMATS]]
//     FORMATS  the exports to compare, comma-separated, of csv, xls, xlsx,
//              docx, doc; default "csv". The .xls gets at most 65,535 lines
//              (what the format holds below the title row).
//
// Prints for each format
//   - the batch mode's export (runBatchExport: import and export; the
//     import alone measured beside it and taken off),
//   - the window's export of the same rows (runExport with the progress
//     window, paced by its interval, and the input blocked), and the ratio
//     window / batch (target: at most 1.2),
// and, after the CSV, the window's Ctrl+Delete of every row selected
// (target: under 0.5 s).
// Times are the process's CPU seconds (the machine may be shared), with the
// wall-clock seconds beside them.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "app/error_report.h"
#include "app/file_dialogs.h"
#include "app/file_opener.h"
#include "app/grid_view.h"
#include "app/main_window.h"
#include "bench_window_services.h"
#include "cli/batch_export.h"
#include "import/price_list_table.h"
#include "import/table_import_sink.h"
#include "price_list_generator.h"
#include "table/csv_data_set.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <time.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

double cpuNow() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// CPU seconds of the process spent in the action (all its threads): on a
// machine shared with other work, wall-clock seconds vary with the load.
double g_lastWall = 0;
template <class Action> double seconds(Action&& action) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuNow();
    action();
    g_lastWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return cpuNow() - cpuStart;
}

struct Format {
    const char* name;
    TExportFormat format;
    long mostLines;
};

const Format kFormats[] = {
    {"csv", TExportFormat::efCSV, 0},    {"xls", TExportFormat::efExcel, 65535},
    {"xlsx", TExportFormat::efExcel, 0}, {"docx", TExportFormat::efWord, 0},
    {"doc", TExportFormat::efWord, 0},
};

// The import alone of a price list, as the batch mode makes it.
double importSeconds(const fs::path& dir, const std::string& list) {
    return seconds([&] {
        TCsvDataSet table;
        setupPriceListTable(table);
        table.setFileName((dir / "alone.csv").string());
        table.setSavesChanges(false);
        table.open();
        importFile(table, list, nullptr, '.');
        table.close();
    });
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const std::string wanted = argc > 2 ? argv[2] : "csv";

    const fs::path dir =
        fs::temp_directory_path() / ("trelm-bench-window-export-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::printf("price list                  %ld lines\n", lines);

    BenchWindowServices benchServices;
    for (const Format& format : kFormats) {
        if (("," + wanted + ",").find(std::string(",") + format.name + ",") == std::string::npos)
            continue;
        const long formatLines = format.mostLines > 0 ? std::min(lines, format.mostLines) : lines;
        const std::string list = (dir / ("list-" + std::to_string(formatLines) + ".txt")).string();
        if (!fs::exists(list))
            writePriceListFile(list, std::uint64_t(formatLines), 1, false);
        std::printf("--- %s, %ld lines\n", format.name, formatLines);

        // The batch mode, and its import alone.
        const double importAlone = importSeconds(dir, list);
        BatchExportRequest request;
        request.priceLists = {list};
        request.fileName = (dir / (std::string("batch.") + format.name)).string();
        request.format = format.format;
        const double batchTotal = seconds([&] { runBatchExport(request, nullptr); });
        const double batchExport = batchTotal - importAlone;
        std::printf(
            "batch mode, import + export %.3f s CPU, %.3f s wall (import alone %.3f s CPU)\n",
            batchTotal, g_lastWall, importAlone);
        std::printf("batch mode, %-4s export     %.3f s CPU\n", format.name, batchExport);

        const MainWindowServices services =
            benchServices.services((dir / "TD.csv").string(), {list});
        TFORM_TRELMIMPORT window(services);
        window.show();
        QApplication::processEvents();

        const std::string windowTarget = (dir / (std::string("window.") + format.name)).string();
        bool written = false;
        const double windowExport =
            seconds([&] { written = window.runExport(format.format, windowTarget); });
        std::printf("window, %-4s export         %.3f s CPU, %.3f s wall (%s)\n", format.name,
                    windowExport, g_lastWall, written ? "written" : "FAILED");
        std::printf("window / batch export       %.2f (target: at most 1.20)\n",
                    batchExport > 0 ? windowExport / batchExport : 0.0);
        std::printf("same size as the batch      %s\n",
                    written && fs::file_size(windowTarget) == fs::file_size(request.fileName)
                        ? "yes"
                        : "NO");

        if (format.format == TExportFormat::efCSV) {
            GridView& view = window.gridView();
            view.selectAll();
            QApplication::processEvents();
            const int before = window.data().rowCount();
            const double deleteAll = seconds([&] {
                view.deleteCurrentOrSelectedRows();
                QApplication::processEvents();
            });
            std::printf("Ctrl+Delete of %d selected rows %.3f s CPU, %.3f s wall (target: under "
                        "0.5 s), rows left %d\n",
                        before, deleteAll, g_lastWall, window.data().rowCount());
        }
        window.close();
        fs::remove(windowTarget);
        fs::remove(request.fileName);
    }
    fs::remove_all(dir);
    return 0;
}
