// bench_office_export: exports generated price lists through the price-list
// grid with the Word and Excel exporters and the built-in document servers,
// and prints for each run the seconds and the peak memory above the loaded
// table.
//
//   bench_office_export [ROWS [RUNS [WORDROWS [XLSROWS]]]]
//     ROWS      rows for .xlsx, default 1,000,000
//     RUNS      the runs to make, default "baseline,xlsx,xls,docx,doc"
//     WORDROWS  rows for .docx and .doc, default 100,000 (at most ROWS)
//     XLSROWS   rows for .xls, default 65,000 (at most 65,535)
//
// Runs, each in a child process of its own (so one run's memory does not
// count for the next):
//   baseline  the xlsx run's cells written by libxlsxwriter directly in
//         constant-memory mode (zlib's default level, one thread): the
//         yardstick of the xlsx run;
//   xlsx  ROWS rows through TDBGridExcelExport;
//   xls   65,000 rows through TDBGridExcelExport;
//   docx  100,000 rows through TDBGridWordExport;
//   doc   100,000 rows through TDBGridWordExport (RTF).
// Each line shows the wall and CPU seconds, the peak resident memory of the
// whole process during the run (the loaded table included) and above the
// table. With both baseline and xlsx, the ratio xlsx / baseline follows.
// Targets: xlsx at most 0.35 x the baseline's time, peak memory < 300 MB;
// xls < 1 s; Word < 3 s each; the .doc under 50 MB (500 bytes a row).

#include "base/windows1252.h"
#include "db/data_source.h"
#include "db/format_settings.h"
#include "export/automation/excel_export.h"
#include "export/automation/word_export.h"
#include "export/office/builtin_servers.h"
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
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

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
void resetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// The program's arrangement: the price-list table with `rows` generated
// articles behind the price-list grid.
struct Window {
    TComponent owner;
    TCsvDataSet table;
    TDataSource source;
    TDBGrid grid{&owner};

    Window(const fs::path& dir, int rows) {
        const std::string listFile = (dir / "list.txt").string();
        writePriceListFile(listFile, static_cast<std::uint64_t>(rows), 42, true);
        setupPriceListTable(table);
        table.setFileName((dir / "TD.csv").string());
        table.setSavesChanges(false);
        table.open();
        importFile(table, listFile, nullptr, '.');
        fs::remove(listFile);
        table.first();
        source.setDataSet(&table);
        grid.setDataSource(&source);
        setupPriceListGrid(grid);
    }
};

// The baseline: the grid's titles and the table's typed values written by
// libxlsxwriter directly, in constant-memory mode.
bool writeDirect(Window& window, const std::string& path) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    std::vector<TField*> fields;
    for (int c = 0; c < window.grid.columnCount(); ++c) {
        TColumn& column = window.grid.column(c);
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c),
                               windows1252::toUtf8(column.titleCaption()).c_str(), nullptr);
        fields.push_back(column.field());
    }
    for (int r = 0; r < window.table.rowCount(); ++r) {
        for (std::size_t c = 0; c < fields.size(); ++c) {
            const std::optional<FieldValue> value = window.table.fieldValueAt(r, *fields[c]);
            if (!value)
                continue;
            const auto row = static_cast<lxw_row_t>(r + 1);
            const auto column = static_cast<lxw_col_t>(c);
            if (const auto* text = std::get_if<std::string>(&*value))
                worksheet_write_string(sheet, row, column, windows1252::toUtf8(*text).c_str(),
                                       nullptr);
            else if (const auto* integer = std::get_if<std::int32_t>(&*value))
                worksheet_write_number(sheet, row, column, *integer, nullptr);
            else if (const auto* number = std::get_if<double>(&*value))
                worksheet_write_number(sheet, row, column, *number, nullptr);
        }
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// What a run measured; seconds < 0 when it failed.
struct Measured {
    double seconds = -1;
    double cpu = 0;
    double peakMB = 0;
};

// Loads a table of `rows` rows in a child process, then times `job` on it.
Measured measure(const char* label, const fs::path& dir, int rows, const std::string& path,
                 const std::function<bool(Window&, const std::string&)>& job) {
    std::fflush(stdout);
    int result[2];
    if (::pipe(result) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(result[0]);
        bool ok = false;
        std::string error;
        Measured measured;
        long above = 0;
        try {
            Window window(dir, rows);
            resetPeakRss();
            const long before = statusKiB("VmRSS");
            const double cpuStart = cpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            ok = job(window, path);
            measured.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            measured.cpu = cpuSeconds() - cpuStart;
            const long peak = statusKiB("VmHWM");
            above = peak - before;
            measured.peakMB = peak / 1024.0;
        } catch (const std::exception& e) {
            error = e.what();
        }
        const auto bytes = fs::exists(path) ? fs::file_size(path) : 0;
        if (!error.empty())
            std::printf("%-36s failed: %s\n", label, error.c_str());
        else
            std::printf("%-36s %s %7.2f s wall %7.2f s cpu   peak %6.1f MB, above table %6.1f MB"
                        "   file %6.1f MB  %5.0f bytes/row\n",
                        label, ok ? "ok    " : "FAILED", measured.seconds, measured.cpu,
                        measured.peakMB, above / 1024.0, bytes / 1048576.0,
                        rows > 0 ? double(bytes) / rows : 0.0);
        std::fflush(stdout);
        fs::remove(path);
        if (!ok || !error.empty())
            measured.seconds = -1;
        [[maybe_unused]] ssize_t written = ::write(result[1], &measured, sizeof measured);
        std::_Exit(0);
    }
    ::close(result[1]);
    Measured measured;
    if (::read(result[0], &measured, sizeof measured) != static_cast<ssize_t>(sizeof measured))
        measured = Measured{};
    ::close(result[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return measured;
}

// Runs exporter class T on the window's grid; true when the run succeeded
// without a recorded error.
template <class T> bool runExporter(Window& window, const std::string& path) {
    static AutomationRegistry servers = builtInServerRegistry();
    T exporter(&window.owner, servers);
    exporter.setGrid(&window.grid);
    exporter.setFileName(path);
    const bool result = exporter.run();
    if (exporter.hadError())
        std::printf("  error: %s\n", exporter.lastExceptionMessage().c_str());
    return result && !exporter.hadError();
}

} // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::string runs = argc > 2 ? argv[2] : "baseline,xlsx,xls,docx,doc";
    const auto wanted = [&](const std::string& run) {
        return ("," + runs + ",").find("," + run + ",") != std::string::npos;
    };
    const int xlsRows = argc > 4 ? std::min(std::atoi(argv[4]), 65535) : std::min(rows, 65000);
    const int wordRows = argc > 3 ? std::atoi(argv[3]) : std::min(rows, 100000);
    const fs::path dir =
        fs::temp_directory_path() / ("trelm-bench-office-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    std::printf("price-list grid, 13 columns; xlsx %d rows, xls %d rows, Word %d rows\n", rows,
                xlsRows, wordRows);
    std::printf("targets: xlsx at most 0.35 x the baseline's time, peak < 300 MB; "
                "xls < 1 s; docx and doc < 3 s\n");
    Measured baseline, xlsx;
    if (wanted("baseline"))
        baseline = measure("xlsx, libxlsxwriter direct (baseline)", dir, rows,
                           (dir / "direct.xlsx").string(), writeDirect);
    if (wanted("xlsx"))
        xlsx = measure("xlsx, TDBGridExcelExport", dir, rows, (dir / "out.xlsx").string(),
                       runExporter<TDBGridExcelExport>);
    if (baseline.seconds > 0 && xlsx.seconds > 0)
        std::printf("xlsx / baseline: %.3f wall (target <= 0.35), %.3f cpu; "
                    "xlsx peak %.1f MB (target < 300 MB)\n",
                    xlsx.seconds / baseline.seconds, xlsx.cpu / baseline.cpu, xlsx.peakMB);
    if (wanted("xls"))
        measure("xls, TDBGridExcelExport", dir, xlsRows, (dir / "out.xls").string(),
                runExporter<TDBGridExcelExport>);
    if (wanted("docx"))
        measure("docx, TDBGridWordExport", dir, wordRows, (dir / "out.docx").string(),
                runExporter<TDBGridWordExport>);
    if (wanted("doc"))
        measure("doc (RTF), TDBGridWordExport", dir, wordRows, (dir / "out.doc").string(),
                runExporter<TDBGridWordExport>);
    fs::remove_all(dir);
    return 0;
}
