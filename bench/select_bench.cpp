// bench_select: selecting rows in the window's grid, on Qt's offscreen
// platform, over a generated price list (default 1,000,000 lines):
//
// - a selection built by code, one range per row: every 20th row (50,000
//   ranges on a million rows, target < 0.3 s) and every second row
//   (500,000, target < 1 s), each with the paint that follows;
// - the find bar's "Select all matches" of a word, the scan included
//   (target < 0.3 s for about 50,000 matches a million rows);
// - the find bar's answer to a keystroke (the walk to the first hit, target
//   well under 1 ms for a hit 100 rows down) and the longest slice of the
//   count that follows (it runs on the event loop between other events);
// - Ctrl+Delete of the selected rows.
//
//   bench_select [LINES]

#include "app/find_bar.h"
#include "app/grid_view.h"
#include "app/main_window.h"
#include "app/price_list_model.h"
#include "app/window_features.h"
#include "bench_window_services.h"
#include "bench_window_setup.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <cstdio>
#include <cstdlib>
#include <string>

using benchwindow::seconds;
using benchwindow::settle;

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const benchwindow::BenchFolder dir("select", lines);
    const std::string list = dir.list();

    BenchWindowServices benchServices;
    TFORM_TRELMIMPORT window(benchServices.services(dir.path("TD.csv")));
    window.resize(1200, 800);
    window.show();
    settle(window);
    window.importFile(list);
    settle(window);
    GridView& view = window.gridView();
    const int rows = view.model()->rowCount();
    std::printf("table               %d rows\n", rows);

    const double scale = double(rows) / 1e6;
    for (const int step : {20, 2}) {
        std::vector<int> chosen;
        for (int row = 0; row < rows; row += step)
            chosen.push_back(row);
        const double select = seconds([&] { view.selectModelRows(chosen); });
        const double paint = seconds([&] { settle(view); });
        const double target = step == 20 ? 0.3 : 1.0;
        std::printf("select %7zu rows  %.3f s, paint %.3f s   (target < %.1f s a million rows%s)\n",
                    chosen.size(), select, paint, target * scale,
                    select < target * scale ? "" : "  MISSED");
        if (view.selectedModelRows().size() != chosen.size())
            std::printf("  WRONG: %zu rows selected\n", view.selectedModelRows().size());
    }
    view.selectionModel()->clearSelection();
    view.setCurrentIndex(view.model()->index(0, 1));

    FindBar& bar = *window.features().findBar();
    bar.open();
    for (const char* word : {"Schraube", "Edelstahl"}) {
        bar.textEdit()->setText(QString::fromLatin1(word));
        // The background count must not help: the scan is measured.
        while (bar.counting())
            QApplication::processEvents();
        bar.textEdit()->setText(QStringLiteral("~none~"));
        bar.next();
        while (bar.counting())
            QApplication::processEvents();
        bar.textEdit()->setText(QString::fromLatin1(word));
        int matched = 0;
        const double time = seconds([&] { matched = bar.selectAllMatches(); });
        const double paint = seconds([&] { settle(view); });
        std::printf("select all \"%s\"  %d matches, %.3f s, paint %.3f s   (target < %.2f s for "
                    "%d matches)\n",
                    word, matched, time, paint, 0.3 * scale * matched / 50000.0 + 0.0, matched);
    }
    view.selectionModel()->clearSelection();

    // A keystroke: the walk to the first hit from the current row.
    view.setCurrentIndex(view.model()->index(rows / 2, 1));
    settle(view);
    bar.textEdit()->setText(QStringLiteral("Dichtung"));
    const double keystroke = seconds([&] { bar.next(); });
    const int hit = view.currentIndex().row();
    double longestSlice = 0;
    const double count = seconds([&] {
        while (bar.counting()) {
            longestSlice = std::max(
                longestSlice, seconds([] { QApplication::processEvents(QEventLoop::AllEvents); }));
        }
    });
    std::printf("keystroke \"Dichtung\" hit %d rows down in %.3f ms (target < 1 ms); count %.3f s "
                "in slices of at most %.1f ms; status \"%s\"\n",
                hit - rows / 2, keystroke * 1e3, count, longestSlice * 1e3,
                bar.statusLabel()->text().toLatin1().constData());

    bar.textEdit()->setText(QStringLiteral("Schraube"));
    bar.selectAllMatches();
    settle(view);
    const int before = rows;
    const double erase = seconds([&] {
        view.deleteRowsCommand();
        settle(view);
    });
    std::printf("delete the matches  %d rows left of %d, %.3f s\n", view.model()->rowCount(),
                before, erase);

    window.close();
    return 0;
}
