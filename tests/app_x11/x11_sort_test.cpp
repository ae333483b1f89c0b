// Sorting by a click on a column title, under a real X server: the user
// clicks the title, selects every row, copies them, and another X client
// (xclip) reads the clipboard back.

#include "../app/app_test_support.h"
#include "app/grid_header.h"
#include "app/grid_view.h"
#include "app/price_list_model.h"
#include "grid/db_grid.h"
#include "x11_session.h"
#include "x11_window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace apptest;

// The GRUNDPREIS field of a Trelm line: columns 70 to 76, in hundredths.
constexpr std::size_t kGrundpreisOffset = 69;
constexpr std::size_t kGrundpreisWidth = 7;

// A generated price list whose first lines carry prices a cent or less
// apart (9,999.91 to 9,999.98), the run that once came out of order.
std::string writeListWithNearPrices(const TempDir& dir, int lines) {
    const std::string path = writePriceList(dir, "list.txt", lines, 23);
    std::string text = readFile(path);
    const char* const nearPrices[] = {"0999996", "0999995", "0999997",
                                      "0999991", "0999996", "0999998"};
    std::size_t lineStart = 0;
    for (const char* price : nearPrices) {
        text.replace(lineStart + kGrundpreisOffset, kGrundpreisWidth, price);
        lineStart = text.find("\r\n", lineStart) + 2;
    }
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A price as the grid shows it ("9999.96", "9.999,96 €") as a number: the
// last '.' or ',' followed only by digits is the decimal point; other
// separators, blanks and the currency sign are dropped.
double priceOf(const std::string& shown) {
    std::string kept;
    for (const char ch : shown)
        if ((ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == ',')
            kept += ch;
    const std::size_t point = kept.find_last_of(".,");
    std::string number;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i == point && kept.size() - point <= 3)
            number += '.';
        else if (kept[i] != '.' && kept[i] != ',')
            number += kept[i];
    }
    return std::strtod(number.c_str(), nullptr);
}

class X11SortTest : public X11WindowTest {
protected:
    // Clicks the title of `field` with the real mouse.
    void clickTitle(const char* field) {
        GridHeader& header = *window->gridView().titleHeader();
        const int section =
            window->gridModel().sectionOf(window->dbGrid1().columnByFieldName(field));
        const QRect title(header.sectionViewportPosition(section), 0, header.sectionSize(section),
                          header.height());
        ASSERT_TRUE(X11Session::click(header.viewport()->mapToGlobal(title.center())));
    }

    // Selects every row, copies them and reads the GRUNDPREIS column of the
    // copied text back through xclip, in the order the rows were copied.
    std::vector<std::string> copiedPrices(int rows) {
        GridView& view = window->gridView();
        const QRect cell = view.visualRect(view.model()->index(0, 1));
        EXPECT_TRUE(X11Session::click(view.viewport()->mapToGlobal(cell.center())));
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.hasFocus(); }, 5000));
        EXPECT_TRUE(X11Session::key("ctrl+a"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return view.selectedModelRows().size() == std::size_t(rows); }, 5000));
        QApplication::clipboard()->clear();
        EXPECT_TRUE(X11Session::key("ctrl+c"));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !QApplication::clipboard()->text().isEmpty(); }, 10000));
        std::istringstream lines(X11Session::clipboardText());
        std::vector<std::string> prices;
        int column = -1;
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::vector<std::string> cells;
            std::istringstream fields(line);
            for (std::string field; std::getline(fields, field, '\t');)
                cells.push_back(field);
            if (column < 0) {
                for (std::size_t c = 0; c < cells.size(); ++c)
                    if (cells[c] == "GRUNDPREIS")
                        column = static_cast<int>(c);
                if (column < 0)
                    return {};
                continue;
            }
            prices.push_back(std::size_t(column) < cells.size() ? cells[std::size_t(column)]
                                                                : std::string());
        }
        return prices;
    }
};

// Fault: numbers within 0.02 compared equal, so a click on GRUNDPREIS
// showed 9.999,96 / 9.999,95 / 9.999,97 / 9.999,91 at the top. The first
// click sorts descending, the second ascending; every copied row must be in
// exact price order both times.
TEST_F(X11SortTest, AClickOnGrundpreisPutsEveryRowInExactPriceOrder) {
    constexpr int kRows = 400;
    start({writeListWithNearPrices(dir, kRows)});
    showForReal();
    ASSERT_EQ(window->data().rowCount(), kRows);

    for (const bool descending : {true, false}) {
        clickTitle("GRUNDPREIS");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return window->sortedField() == "GRUNDPREIS" &&
                       window->sortAscending() == !descending;
            },
            5000))
            << (descending ? "descending" : "ascending");
        const std::vector<std::string> shown = copiedPrices(kRows);
        ASSERT_EQ(shown.size(), std::size_t(kRows));
        int outOfOrder = 0;
        for (std::size_t i = 1; i < shown.size(); ++i) {
            const double before = priceOf(shown[i - 1]);
            const double after = priceOf(shown[i]);
            if (descending ? before < after : before > after)
                ++outOfOrder;
        }
        EXPECT_EQ(outOfOrder, 0) << (descending ? "descending" : "ascending");
        // The run of near prices, where the user sees it.
        const std::vector<std::string> run =
            descending ? std::vector<std::string>(shown.begin(), shown.begin() + 6)
                       : std::vector<std::string>(shown.end() - 6, shown.end());
        std::vector<double> expected = {9999.98, 9999.97, 9999.96, 9999.96, 9999.95, 9999.91};
        if (!descending)
            std::reverse(expected.begin(), expected.end());
        for (std::size_t i = 0; i < run.size(); ++i)
            EXPECT_DOUBLE_EQ(priceOf(run[i]), expected[i]) << i << ": " << run[i];
    }
}

} // namespace
