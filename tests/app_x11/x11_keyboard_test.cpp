// The window driven with the keyboard alone on a real X server: menus by
// Alt+letter and F10, View > Sort by, Delete Rows and Clear Table taken back
// with Ctrl+Z (the rows read back through the clipboard by another X
// client), the find bar's buttons reached by Tab, and the status panel's
// tooltip for a message it cannot show whole.

#include "app/find_bar.h"
#include "app/grid_view.h"
#include "app/price_list_model.h"
#include "app/status_panel.h"
#include "app/window_features.h"
#include "grid/db_grid.h"
#include "x11_session.h"
#include "x11_window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolTip>
#include <algorithm>

namespace {

using namespace apptest;

class X11KeyboardTest : public X11WindowTest {
protected:
    // The popup menu open now, nullptr when none.
    static QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

    // Waits until the open menu is the one whose title reads `title`
    // (mnemonic marker left out).
    static bool waitForMenu(const QString& title) {
        return QTest::qWaitFor(
            [&] {
                QMenu* menu = openMenu();
                return menu && QString(menu->title()).remove(QLatin1Char('&')) == title;
            },
            5000);
    }

    static bool waitForNoMenu() {
        return QTest::qWaitFor([] { return openMenu() == nullptr; }, 5000);
    }

    // Every row as the grid shows it, copied with Ctrl+A, Ctrl+C and read
    // back by xclip (a title line first). The focus goes to the grid first.
    std::vector<std::string> copiedRows() {
        GridView& view = window->gridView();
        view.setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.hasFocus(); }, 5000));
        const int rows = window->data().rowCount();
        EXPECT_TRUE(X11Session::key("ctrl+a"));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return int(view.selectedModelRows().size()) == rows; }, 5000));
        QApplication::clipboard()->clear();
        EXPECT_TRUE(X11Session::key("ctrl+c"));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !QApplication::clipboard()->text().isEmpty(); }, 10000));
        std::vector<std::string> lines;
        const std::string text = X11Session::clipboardText();
        std::size_t start = 0;
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos;
             start = end + 2)
            lines.push_back(text.substr(start, end - start));
        // A keyboard move marks one row again (from the last row, since the
        // cursor may stand on the first already).
        EXPECT_TRUE(X11Session::key("ctrl+End"));
        EXPECT_TRUE(X11Session::key("ctrl+Home"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.selectedModelRows().size() == 1; }, 5000));
        return lines;
    }

    // Moves the grid's cursor to model row `row` with Ctrl+Home and Down.
    void goToRow(int row) {
        window->gridView().setFocus();
        ASSERT_TRUE(X11Session::key("ctrl+Home"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->data().recNo() == 0; }, 5000));
        for (int i = 0; i < row; ++i)
            ASSERT_TRUE(X11Session::key("Down"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->data().recNo() == row; }, 5000));
    }
};

// Alt+E opens Edit, F10 the first menu; Right walks to Edit, whose mnemonic
// D deletes the current row; Ctrl+Z puts it back in its place.
TEST_F(X11KeyboardTest, AltEAndF10OpenTheMenusAndAMnemonicDeletesTheRow) {
    start({writePriceList(dir, "list.txt", 30)});
    showForReal();
    const std::vector<std::string> before = copiedRows();
    ASSERT_EQ(before.size(), 31u);

    ASSERT_TRUE(X11Session::key("alt+e"));
    ASSERT_TRUE(waitForMenu("Edit"));
    ASSERT_TRUE(X11Session::key("Escape"));
    ASSERT_TRUE(X11Session::key("Escape"));
    ASSERT_TRUE(waitForNoMenu());

    goToRow(4);
    ASSERT_TRUE(X11Session::key("F10"));
    ASSERT_TRUE(waitForMenu("File"));
    ASSERT_TRUE(X11Session::key("Right"));
    ASSERT_TRUE(waitForMenu("Edit"));
    ASSERT_TRUE(X11Session::key("d"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->data().rowCount() == 29; }, 5000));
    ASSERT_TRUE(waitForNoMenu());
    std::vector<std::string> expected = before;
    expected.erase(expected.begin() + 1 + 4);
    EXPECT_EQ(copiedRows(), expected);

    ASSERT_TRUE(X11Session::key("ctrl+z"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->data().rowCount() == 30; }, 5000));
    EXPECT_EQ(copiedRows(), before);
}

// Three neighbouring rows marked with Shift+Down go with Ctrl+Delete and come
// back with Ctrl+Z; Ctrl+Y deletes them again, Ctrl+Shift+Z after another
// Ctrl+Z as well.
TEST_F(X11KeyboardTest, CtrlDeleteThenCtrlZPutsTheRowsBackInTheirOrder) {
    start({writePriceList(dir, "list.txt", 40)});
    showForReal();
    const std::vector<std::string> before = copiedRows();
    ASSERT_EQ(before.size(), 41u);

    goToRow(10);
    ASSERT_TRUE(X11Session::key("shift+Down"));
    ASSERT_TRUE(X11Session::key("shift+Down"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window->gridView().selectedModelRows() == std::vector<int>{10, 11, 12};
        },
        5000));
    ASSERT_TRUE(X11Session::key("ctrl+Delete"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->data().rowCount() == 37; }, 5000));
    std::vector<std::string> deleted = before;
    deleted.erase(deleted.begin() + 11, deleted.begin() + 14);
    EXPECT_EQ(copiedRows(), deleted);

    ASSERT_TRUE(X11Session::key("ctrl+z"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->data().rowCount() == 40; }, 5000));
    EXPECT_EQ(copiedRows(), before);

    ASSERT_TRUE(X11Session::key("ctrl+y"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->data().rowCount() == 37; }, 5000));
    EXPECT_EQ(copiedRows(), deleted);
    ASSERT_TRUE(X11Session::key("ctrl+z"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->data().rowCount() == 40; }, 5000));
    ASSERT_TRUE(X11Session::key("ctrl+shift+z"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->data().rowCount() == 37; }, 5000));
}

// Clear Table (Ctrl+Shift+Del) empties the grid; Ctrl+Z brings every row
// back in its order, and the record counter with them.
TEST_F(X11KeyboardTest, ClearTableThenCtrlZBringsEveryRowBack) {
    start({writePriceList(dir, "list.txt", 25)});
    showForReal();
    const std::vector<std::string> before = copiedRows();
    ASSERT_EQ(before.size(), 26u);

    ASSERT_TRUE(X11Session::key("ctrl+shift+Delete"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->data().rowCount() == 0; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == QStringLiteral("  0 of 0"); }, 5000));

    // Through the menu this time: Alt+E, U.
    ASSERT_TRUE(X11Session::key("alt+e"));
    ASSERT_TRUE(waitForMenu("Edit"));
    ASSERT_TRUE(X11Session::key("u"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->data().rowCount() == 25; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return status().endsWith(QStringLiteral(" of 25")); }, 5000));
    EXPECT_EQ(copiedRows(), before);
}

// View > Sort by > NUMMER sorts descending, as a first title click does;
// choosing it again sorts ascending. The copied rows show the order.
TEST_F(X11KeyboardTest, ViewSortByTwiceReversesTheOrder) {
    start({writePriceList(dir, "list.txt", 60, 7)});
    showForReal();
    const int nummer = [&] {
        const std::vector<std::string> rows = copiedRows();
        std::vector<std::string> titles;
        std::size_t start = 0;
        const std::string& line = rows.front();
        for (std::size_t end; (end = line.find('\t', start)) != std::string::npos; start = end + 1)
            titles.push_back(line.substr(start, end - start));
        titles.push_back(line.substr(start));
        return int(std::find(titles.begin(), titles.end(), "NUMMER") - titles.begin());
    }();
    const auto numbers = [&] {
        std::vector<std::string> values;
        const std::vector<std::string> rows = copiedRows();
        for (std::size_t i = 1; i < rows.size(); ++i) {
            std::vector<std::string> cells;
            std::size_t start = 0;
            for (std::size_t end; (end = rows[i].find('\t', start)) != std::string::npos;
                 start = end + 1)
                cells.push_back(rows[i].substr(start, end - start));
            cells.push_back(rows[i].substr(start));
            values.push_back(cells.at(std::size_t(nummer)));
        }
        return values;
    };

    for (const bool ascending : {false, true}) {
        ASSERT_TRUE(X11Session::key("alt+v"));
        ASSERT_TRUE(waitForMenu("View"));
        ASSERT_TRUE(X11Session::key("s"));
        ASSERT_TRUE(waitForMenu("Sort by"));
        // The items follow the grid's columns: BBN first, NUMMER second.
        QMenu* sortBy = openMenu();
        ASSERT_GE(sortBy->actions().size(), 2);
        EXPECT_EQ(sortBy->actions().at(1)->text(), QStringLiteral("NUMMER"));
        ASSERT_TRUE(X11Session::key("Down"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return sortBy->activeAction() == sortBy->actions().at(1); }, 5000));
        ASSERT_TRUE(X11Session::key("Return"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return window->sortedField() == "NUMMER" && window->sortAscending() == ascending;
            },
            5000))
            << (ascending ? "ascending" : "descending");
        ASSERT_TRUE(waitForNoMenu());
        const std::vector<std::string> shown = numbers();
        ASSERT_EQ(shown.size(), 60u);
        // The table sorts with letter case ignored.
        const auto upper = [](std::string text) {
            for (char& ch : text)
                if (ch >= 'a' && ch <= 'z')
                    ch = char(ch - 'a' + 'A');
            return text;
        };
        std::vector<std::string> sorted = shown;
        std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
            return ascending ? upper(a) < upper(b) : upper(b) < upper(a);
        });
        EXPECT_EQ(shown, sorted) << (ascending ? "ascending" : "descending");
        EXPECT_NE(shown.front(), shown.back());
    }
}

// In the find bar, Tab goes from the field to Previous, Next and "Select all
// matches"; Space on the focused "Select all matches" selects the matches.
TEST_F(X11KeyboardTest, TabReachesTheFindBarsButtons) {
    start({writePriceList(dir, "list.txt", 50)});
    showForReal();
    ASSERT_TRUE(X11Session::key("ctrl+f"));
    FindBar& bar = *window->features().findBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.textEdit()->hasFocus(); }, 5000));
    ASSERT_TRUE(X11Session::xdotool({"type", "--delay", "20", "Schraube"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.textEdit()->text() == "Schraube"; }, 5000));
    for (const char* name : {"FindPrevious", "FindNext", "FindSelectAll"}) {
        ASSERT_TRUE(X11Session::key("Tab"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QWidget* focus = QApplication::focusWidget();
                return focus && focus->objectName() == QLatin1String(name);
            },
            5000))
            << name << " has not the focus: "
            << (QApplication::focusWidget()
                    ? QApplication::focusWidget()->objectName().toStdString()
                    : std::string("none"));
    }
    ASSERT_TRUE(X11Session::key("space"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return bar.statusLabel()->text().endsWith(QStringLiteral(" selected")); }, 10000))
        << bar.statusLabel()->text().toStdString();
    EXPECT_GT(window->gridView().selectedModelRows().size(), 1u);
}

// A message wider than the status panel is drawn shortened; resting the
// pointer on the panel shows it whole.
TEST_F(X11KeyboardTest, TheStatusPanelShowsACutMessageWholeAsItsTooltip) {
    start();
    showForReal();
    const std::string message =
        "Another window uses TD.csv: this window works on a copy and its rows are not "
        "kept for the next start of the program";
    window->showMessage(message);
    auto* panel = static_cast<StatusPanel*>(window->statusPanel(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->shownText() != panel->text(); }, 5000))
        << "the message must be cut for this test";
    const QPoint centre = panel->mapToGlobal(panel->rect().center());
    ASSERT_TRUE(
        X11Session::xdotool({"mousemove", std::to_string(centre.x()), std::to_string(centre.y())}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return QToolTip::isVisible() && QToolTip::text() == QString::fromStdString(message);
        },
        10000))
        << QToolTip::text().toStdString();
    // The shortened text ends in "...", the tooltip holds the end too.
    EXPECT_TRUE(panel->shownText().contains(QChar(0x2026)));
}

} // namespace
