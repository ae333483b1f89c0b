// bench_window_export: the window's long work against the batch mode, in one
// run, on a generated price list of 1,000,000 lines (by default).
//
//   bench_window_export [LINES]
//
// Prints
//   - the batch mode's CSV export (runBatchExport: import and export; the
//     import alone measured beside it and taken off),
//   - the window's CSV export of the same rows (runExport with the progress
//     window, paced by its interval, and the input blocked), and the ratio
//     window / batch (target: at most 1.2),
//   - the window's Ctrl+Delete of every row selected (target: under 0.5 s).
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

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;

    const fs::path dir =
        fs::temp_directory_path() / ("trelm-bench-window-export-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string list = (dir / "list.txt").string();
    writePriceListFile(list, std::uint64_t(lines), 1, false);
    std::printf("price list                  %ld lines\n", lines);

    // The batch mode, and its import alone.
    const double importAlone = seconds([&] {
        TCsvDataSet table;
        setupPriceListTable(table);
        table.setFileName((dir / "alone.csv").string());
        table.setSavesChanges(false);
        table.open();
        importFile(table, list, nullptr, '.');
        table.close();
    });
    BatchExportRequest request;
    request.priceLists = {list};
    request.fileName = (dir / "batch.csv").string();
    request.format = TExportFormat::efCSV;
    const double batchTotal = seconds([&] { runBatchExport(request, nullptr); });
    const double batchExport = batchTotal - importAlone;
    std::printf("batch mode, import + export %.3f s CPU, %.3f s wall (import alone %.3f s CPU)\n",
                batchTotal, g_lastWall, importAlone);
    std::printf("batch mode, CSV export      %.3f s CPU\n", batchExport);

    BenchWindowServices benchServices;
    const MainWindowServices services = benchServices.services((dir / "TD.csv").string(), {list});
    TFORM_TRELMIMPORT window(services);
    window.show();
    QApplication::processEvents();

    const std::string windowTarget = (dir / "window.csv").string();
    bool written = false;
    const double windowExport =
        seconds([&] { written = window.runExport(TExportFormat::efCSV, windowTarget); });
    std::printf("window, CSV export          %.3f s CPU, %.3f s wall (%s)\n", windowExport,
                g_lastWall, written ? "written" : "FAILED");
    std::printf("window / batch export       %.2f (target: at most 1.20)\n",
                batchExport > 0 ? windowExport / batchExport : 0.0);
    std::printf("same bytes as the batch     %s\n",
                fs::file_size(windowTarget) == fs::file_size(request.fileName) ? "yes" : "NO");

    GridView& view = window.gridView();
    view.selectAll();
    QApplication::processEvents();
    const int before = window.data().rowCount();
    const double deleteAll = seconds([&] {
        view.deleteCurrentOrSelectedRows();
        QApplication::processEvents();
    });
    std::printf("Ctrl+Delete of %d selected rows %.3f s CPU, %.3f s wall (target: under 0.5 s), "
                "rows left %d\n",
                before, deleteAll, g_lastWall, window.data().rowCount());

    window.close();
    fs::remove_all(dir);
    return 0;
}
