// bench_window: the main window with a large price list, on Qt's offscreen
// platform. Prints how long the user waits for what he does in the grid
// (each should stay under one second) and what the window costs in memory
// beyond the table (target: the import's own target plus 100 MB).
// On a big table: a title click on any column under 3 s, "Select all
// matches" of a word in about a tenth of the rows under 2 s, a find without
// a match under 1 s, and the close (the working file written, with its
// progress) within half the time the batch mode takes to export the same
// list as CSV, which it measures first.
//
// The import of a long list: how soon the first screen of rows is painted
// (target: under 1 s), when the whole list is usable (target: at most 0.3
// times the batch mode's CSV export of the same list) and the table's memory
// in the window over the file's size (target: at most 0.8).
//
//   bench_window [LINES [LIST]]   (default 1,000,000; LIST: an existing
//                                  price list of that many lines instead of
//                                  a generated one)

#include "app/error_report.h"
#include "app/file_dialogs.h"
#include "app/file_opener.h"
#include "app/find_bar.h"
#include "app/grid_view.h"
#include "app/main_window.h"
#include "app/price_list_model.h"
#include "app/window_features.h"
#include "bench_window_services.h"
#include "bench_window_setup.h"
#include "cli/batch_export.h"
#include "import/price_list_table.h"
#include "import/table_import_sink.h"
#include "price_list_generator.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>

namespace {

namespace fs = std::filesystem;
using benchwindow::seconds;
using benchwindow::settle;

// Resident memory now, in MiB.
double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Notes when the grid's rows are first painted.
class FirstRowsPaint : public QObject {
public:
    FirstRowsPaint(GridView& view)
        : m_view(view) {
        m_view.viewport()->installEventFilter(this);
    }
    void start() {
        m_start = std::chrono::steady_clock::now();
        m_seconds = -1;
    }
    // Seconds from start() to the first paint with rows, -1 for none.
    double seconds() const { return m_seconds; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_seconds < 0 && m_view.model()->rowCount() > 0)
            m_seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        return QObject::eventFilter(watched, event);
    }

private:
    GridView& m_view;
    std::chrono::steady_clock::time_point m_start;
    double m_seconds = -1;
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;

    const std::string given = argc > 2 ? argv[2] : "";
    const benchwindow::BenchFolder dir("window", given.empty() ? lines : 0);
    const std::string list = given.empty() ? dir.list() : given;
    const double fileMiB = double(fs::file_size(list)) / (1024.0 * 1024.0);
    std::printf("price list          %ld lines, %.1f MiB\n", lines, fileMiB);

    // The yardstick of the import: the batch mode's CSV export of the list.
    double batchCsv = 0;
    {
        BatchExportRequest request;
        request.priceLists = {list};
        request.fileName = dir.path("batch.csv");
        batchCsv = seconds([&] { runBatchExport(request, nullptr); });
        fs::remove(request.fileName);
    }
    malloc_trim(0);
    std::printf("batch CSV export    %.3f s\n", batchCsv);

    // The table alone, for comparison.
    double tableMiB = 0;
    {
        const double before = residentMiB();
        TCsvDataSet table;
        setupPriceListTable(table);
        table.setFileName(dir.path("alone.csv"));
        table.setSavesChanges(false);
        table.open();
        importFile(table, list, nullptr, '.');
        tableMiB = residentMiB() - before;
        table.close();
    }
    malloc_trim(0);

    BenchWindowServices benchServices;
    const MainWindowServices services = benchServices.services(dir.path("TD.csv"));
    const double baseMiB = residentMiB();
    TFORM_TRELMIMPORT window(services);
    window.show();
    settle(window);
    GridView& view = window.gridView();

    FirstRowsPaint firstRows(view);
    firstRows.start();
    const double importTime = seconds([&] {
        window.importFile(list);
        settle(window);
    });
    const double windowMiB = residentMiB() - baseMiB;
    std::printf("import in window    %.3f s\n", importTime);
    std::printf("first screen        %.3f s (target: under 1 s)\n", firstRows.seconds());
    std::printf("usable              %.3f s = %.2f x the batch CSV export (target: at most 0.30)\n",
                importTime, batchCsv > 0 ? importTime / batchCsv : 0.0);
    std::printf(
        "memory / file size  %.2f in the window, %.2f the table alone (target: at most 0.80)\n",
        windowMiB / fileMiB, tableMiB / fileMiB);
    std::printf("status after import \"%s\"\n",
                window.statusPanel(1)->text().toLatin1().constData());

    const double top = seconds([&] {
        view.scrollToTop();
        settle(view);
    });
    const double end = seconds([&] {
        view.scrollToBottom();
        settle(view);
    });
    const double page = seconds([&] {
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() - 25);
        settle(view);
    });
    // What the default widths cost when a million rows arrive at once
    // (included in the import above; measured again here on its own).
    const double fit = seconds([&] { view.fitColumnsToRows(0, view.model()->rowCount() - 1); });
    std::printf("fit column widths   %.3f s (target: under 0.1 s)\n", fit);
    std::printf("scroll to top       %.3f s\n", top);
    std::printf("scroll to end       %.3f s\n", end);
    std::printf("scroll one page     %.3f s\n", page);

    // The first click on a column sorts it descending; the description is
    // the slowest (long texts, many of them alike).
    for (const char* column : {"NUMMER", "UVP", "BEZEICHNUNG"}) {
        const double sort = seconds([&] {
            window.dbGrid1TitleClick(*window.dbGrid1().columnByFieldName(column));
            settle(view);
        });
        std::printf("title click %-12s %.3f s (target: under 3 s)\n", column, sort);
    }

    // Find: a text in no row walks the whole table.
    FindBar& bar = *window.features().findBar();
    bar.open();
    view.setCurrentIndex(view.model()->index(0, 1));
    bar.textEdit()->setText(QStringLiteral("~no such article~"));
    // The answer alone: the count of the matches that starts with it runs
    // in slices between other events afterwards.
    const double noMatch = seconds([&] { bar.next(); });
    std::printf("find, no match      %.3f s \"%s\" (target: under 1 s)\n", noMatch,
                bar.statusLabel()->text().toLatin1().constData());
    while (bar.counting())
        QApplication::processEvents();
    // "Select all matches" of a word of the descriptions.
    bar.textEdit()->setText(QStringLiteral("Schraube"));
    int matched = 0;
    const double selectAll = seconds([&] {
        matched = bar.selectAllMatches();
        settle(view);
    });
    std::printf("select all matches  %.3f s, %d rows (%.1f%% of the rows; target: under 2 s)\n",
                selectAll, matched, 100.0 * matched / double(std::max(1L, lines)));
    view.selectionModel()->clearSelection();
    bar.hide();

    auto statusText = [&window] { return window.statusPanel(1)->text().toStdString(); };
    const double move = seconds([&] {
        view.setCurrentIndex(view.model()->index(int(lines / 2), 1));
        settle(view);
    });
    std::printf("status, click row   %.3f s  \"%s\"\n", move, statusText().c_str());
    const double last = seconds([&] {
        window.data().last();
        settle(view);
    });
    std::printf("status, to last row %.3f s  \"%s\"\n", last, statusText().c_str());

    std::printf("memory: table alone %.1f MiB, table in window %.1f MiB, window's share %.1f MiB"
                " (target: import target + 100 MiB)\n",
                tableMiB, windowMiB, windowMiB - tableMiB);

    const double close = seconds([&] { window.close(); });
    std::printf("close (write + delete working file) %.3f s = %.2fx the batch CSV export "
                "(target: under 0.5x), working file left: %s\n",
                close, close / batchCsv, fs::exists(dir.path("TD.csv")) ? "yes" : "no");
    return 0;
}
