// The window's commands: menu shortcuts, Ctrl+Delete, title-click sorting
// with its markers, the column chooser and the grid's look.

#include "app/column_chooser.h"
#include "app/grid_header.h"
#include "app/grid_view.h"
#include "app/price_list_model.h"
#include "app_test_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <strings.h>

namespace {

using namespace apptest;

// Reads a field of a row as a string; an empty value gives the empty string.
std::string text(TCsvDataSet& table, int row, const char* fieldName) {
    const auto value = table.fieldValueAt(row, table.fieldByName(fieldName));
    return value ? std::get<std::string>(*value) : std::string();
}

// Reads a numeric field of a row; an empty value reads as -1.0.
double number(TCsvDataSet& table, int row, const char* fieldName) {
    const auto value = table.fieldValueAt(row, table.fieldByName(fieldName));
    return value ? std::get<double>(*value) : -1.0;
}

// Clicks the title of the grid column bound to `fieldName`.
void clickTitle(GridView& view, const char* fieldName) {
    // The column is located by its model section, and the header maps that section to its current
    // position in the viewport, so the click lands on the right title even after columns have
    // moved.
    const int section = view.priceListModel().sectionOf(view.grid().columnByFieldName(fieldName));
    GridHeader* header = view.titleHeader();
    // The click goes to the middle of the title, both across and down.
    const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

using CommandsTest = WindowTest;

// Each shortcut is sent to the main window. Ctrl+O loads the five-row list, Ctrl+S asks for a
// target once, Ctrl+Shift+Delete empties the table, and Alt+F4 hides the window and leaves no
// TD.csv behind.
TEST_F(CommandsTest, MenuShortcutsRunTheirCommands) {
    start();
    showActive();
    const std::string list = writePriceList(dir, "list.txt", 5);

    dialogs.answerOpen(list);
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs.openCalls, 1);
    EXPECT_EQ(window->data().rowCount(), 5);

    // The save dialog is given std::nullopt as its answer; only that it was asked once is checked.
    dialogs.answerSave(std::nullopt);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs.saveCalls, 1);

    QTest::keyClick(window.get(), Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->data().rowCount(), 0);

    QTest::keyClick(window.get(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(fs::exists(dir.file("TD.csv")));
    EXPECT_TRUE(reporter.messages.empty());
}

// The caption without its mnemonic marker.
QString plain(const QAction* action) {
    // remove drops every '&', so captions can be compared without their mnemonic marker.
    return QString(action->text()).remove(QLatin1Char('&'));
}

TEST_F(CommandsTest, MenuItemsCarryTheirCaptionsAndOpenFileAfterExportToggles) {
    start();
    EXPECT_EQ(plain(window->openFile1()), QStringLiteral("Open File ..."));
    EXPECT_EQ(plain(window->export1()), QStringLiteral("Export..."));
    EXPECT_EQ(plain(window->exit1()), QStringLiteral("Exit"));
    EXPECT_EQ(plain(window->cleartable1()), QStringLiteral("Clear Table"));
    EXPECT_EQ(window->cleartable1()->shortcut(),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
    EXPECT_EQ(plain(window->deleteRows1()), QStringLiteral("Delete Rows"));
    EXPECT_EQ(window->deleteRows1()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    EXPECT_EQ(window->undo1()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(window->redo1()->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                   QKeySequence(Qt::CTRL | Qt::Key_Y)}));
    // Open file after export is a checkable option that starts checked; each trigger flips it.
    QAction* option = window->mnuOpenFile();
    EXPECT_EQ(plain(option), QStringLiteral("Open file after export"));
    EXPECT_TRUE(option->isChecked());
    option->trigger();
    EXPECT_FALSE(option->isChecked());
    option->trigger();
    EXPECT_TRUE(option->isChecked());
}

// Every menu title and every item of the fixed menus has a mnemonic, and no
// two in one menu share a letter (Alt+letter would then only cycle).
TEST_F(CommandsTest, EveryMenuAndItemHasItsOwnMnemonic) {
    start();
    // Takes the letter after the first '&', lower-cased so that 'F' and 'f' count as the same
    // letter. No '&', or a '&' as the last character, gives a null QChar, which fails the check
    // below.
    const auto mnemonicOf = [](const QAction* action) {
        const QString text = action->text();
        const auto at = text.indexOf(QLatin1Char('&'));
        return at < 0 || at + 1 >= text.size() ? QChar() : text.at(at + 1).toLower();
    };
    // Separators are skipped. Every other action needs a letter, and that letter must not be in
    // use already in the same menu.
    const auto checkMenu = [&](const QList<QAction*>& actions, const QString& where) {
        QSet<QChar> letters;
        for (const QAction* action : actions) {
            if (action->isSeparator())
                continue;
            const QChar letter = mnemonicOf(action);
            EXPECT_FALSE(letter.isNull()) << qPrintable(where + " > " + action->text());
            EXPECT_FALSE(letters.contains(letter))
                << qPrintable(where + " > " + action->text() + " repeats its letter");
            letters.insert(letter);
        }
    };
    QStringList titles;
    // The menu bar's titles are checked as one menu of their own, then each title's drop-down is
    // checked.
    checkMenu(window->menuBar()->actions(), QStringLiteral("menu bar"));
    for (const QAction* top : window->menuBar()->actions()) {
        titles << plain(top);
        // top->menu() is dereferenced, so each action on the menu bar must carry a menu.
        checkMenu(top->menu()->actions(), top->text());
    }
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "View", "Options", "Help"}));
}

// The NUMMER values of the seven rows to keep are read before the delete, so the check proves that
// exactly rows 2, 5 and 7 went and that the rest kept their order.
TEST_F(CommandsTest, CtrlDeleteDeletesTheThreeSelectedRowsWithoutAsking) {
    start({writePriceList(dir, "list.txt", 10)});
    showActive();
    GridView& view = window->gridView();
    std::vector<std::string> kept;
    for (int row = 0; row < 10; ++row) {
        if (row != 2 && row != 5 && row != 7)
            kept.push_back(text(window->data(), row, "NUMMER"));
    }
    view.setFocus();
    view.selectionModel()->clearSelection();
    // Each select with Rows selects one whole row, so the three calls build a selection with gaps.
    for (const int row : {2, 5, 7})
        view.selectionModel()->select(view.model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(view.selectedModelRows(), (std::vector<int>{2, 5, 7}));

    // No confirmation is answered and no message is expected: Ctrl+Delete deletes at once.
    QTest::keyClick(&view, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(window->data().rowCount(), 7);
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(text(window->data(), row, "NUMMER"), kept[std::size_t(row)]);
    EXPECT_EQ(view.model()->rowCount(), 7);
    EXPECT_TRUE(reporter.messages.empty());
}

// With nothing selected, the current record (recNo 1) is removed, so the old third row moves to
// index 1.
TEST_F(CommandsTest, CtrlDeleteWithoutSelectionDeletesTheCurrentRow) {
    start({writePriceList(dir, "list.txt", 4)});
    showActive();
    GridView& view = window->gridView();
    view.setFocus();
    window->data().setRecNo(1);
    const std::string third = text(window->data(), 2, "NUMMER");
    view.selectionModel()->clearSelection();
    QTest::keyClick(&view, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(window->data().rowCount(), 3);
    EXPECT_EQ(text(window->data(), 1, "NUMMER"), third);
}

TEST_F(CommandsTest, ClickingRowsSelectsWithCtrlAndShift) {
    start({writePriceList(dir, "list.txt", 8)});
    showActive();
    GridView& view = window->gridView();
    // Clicks the centre of a row's cell in column 1, in viewport coordinates, with the given
    // modifiers.
    auto clickRow = [&view](int row, Qt::KeyboardModifiers modifiers) {
        const QRect cell = view.visualRect(view.model()->index(row, 1));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, cell.center());
    };
    clickRow(1, Qt::NoModifier);
    EXPECT_EQ(view.selectedModelRows(), (std::vector<int>{1}));
    // A plain click also makes the clicked row the current record.
    EXPECT_EQ(window->data().recNo(), 1);
    clickRow(3, Qt::ControlModifier);
    EXPECT_EQ(view.selectedModelRows(), (std::vector<int>{1, 3}));
    // Shift extends from the last clicked row; rows picked with Ctrl stay.
    clickRow(5, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedModelRows(), (std::vector<int>{1, 3, 4, 5}));
    // A plain click drops every earlier pick, including those made with Ctrl and Shift.
    clickRow(2, Qt::NoModifier);
    EXPECT_EQ(view.selectedModelRows(), (std::vector<int>{2}));
    EXPECT_EQ(window->data().recNo(), 2);
}

// On its first click a column sorts descending, and each further click on it reverses the
// direction. strcasecmp checks the order without regard to case.
TEST_F(CommandsTest, TitleClicksAlternateTheDirectionAndMoveTheMarker) {
    start({writePriceList(dir, "list.txt", 30)});
    showActive();
    GridView& view = window->gridView();
    TCsvDataSet& table = window->data();
    const TField& nummer = table.fieldByName("NUMMER");
    const TField& uvp = table.fieldByName("UVP");
    GridHeader* header = view.titleHeader();
    auto markerOf = [&](const char* fieldName) {
        return header->markerOf(
            view.priceListModel().sectionOf(view.grid().columnByFieldName(fieldName)));
    };

    clickTitle(view, "NUMMER");
    EXPECT_EQ(window->sortedField(), "NUMMER");
    EXPECT_FALSE(window->sortAscending());
    // Descending: each NUMMER compares greater than or equal to the next.
    for (int row = 1; row < table.rowCount(); ++row)
        EXPECT_GE(
            strcasecmp(text(table, row - 1, "NUMMER").c_str(), text(table, row, "NUMMER").c_str()),
            0);
    // The sort marker is checked in two places, through dbGrid1GetBtnParams for the field and
    // through the header for its section, and only the sorted column has one.
    EXPECT_EQ(window->dbGrid1GetBtnParams(nummer), TSortMarker::smDown);
    EXPECT_EQ(markerOf("NUMMER"), TSortMarker::smDown);
    EXPECT_EQ(markerOf("BEZEICHNUNG"), TSortMarker::smNone);
    // After the sort, the status shows the first of the 30 records as current.
    EXPECT_EQ(status(), QStringLiteral("  1 of 30"));

    clickTitle(view, "NUMMER");
    EXPECT_TRUE(window->sortAscending());
    EXPECT_EQ(markerOf("NUMMER"), TSortMarker::smUp);
    for (int row = 1; row < table.rowCount(); ++row)
        EXPECT_LE(
            strcasecmp(text(table, row - 1, "NUMMER").c_str(), text(table, row, "NUMMER").c_str()),
            0);

    clickTitle(view, "NUMMER");
    EXPECT_FALSE(window->sortAscending());

    // A click on a different column starts it descending again, whatever the last direction was,
    // and clears the marker of the old column.
    clickTitle(view, "UVP");
    EXPECT_EQ(window->sortedField(), "UVP");
    EXPECT_FALSE(window->sortAscending());
    EXPECT_EQ(markerOf("UVP"), TSortMarker::smDown);
    EXPECT_EQ(window->dbGrid1GetBtnParams(uvp), TSortMarker::smDown);
    EXPECT_EQ(markerOf("NUMMER"), TSortMarker::smNone);
    // UVP is compared as a number; in descending order each value is at least the next one.
    for (int row = 1; row < table.rowCount(); ++row)
        EXPECT_GE(number(table, row - 1, "UVP"), number(table, row, "UVP"));
}

TEST_F(CommandsTest, TheMarkerFollowsItsColumnWhenColumnsMoveAndClearKeepsIt) {
    start({writePriceList(dir, "list.txt", 5)});
    window->show();
    GridView& view = window->gridView();
    clickTitle(view, "BEZEICHNUNG");
    TColumn* described = view.grid().columnByFieldName("BEZEICHNUNG");
    // section is the model section. moveSection below changes only its visual index, so the marker
    // is looked up by this same section afterwards.
    const int section = view.priceListModel().sectionOf(described);
    // The user drags the title to the front.
    view.horizontalHeader()->moveSection(view.horizontalHeader()->visualIndex(section), 0);
    EXPECT_EQ(view.grid().column(0).fieldName(), "BEZEICHNUNG");
    EXPECT_EQ(view.grid().column(1).fieldName(), "BBN");
    EXPECT_EQ(view.titleHeader()->markerOf(section), TSortMarker::smDown);
    // Clearing the table keeps the sorted field and the marker on its column.
    window->cleartable1Click();
    EXPECT_EQ(window->sortedField(), "BEZEICHNUNG");
    EXPECT_EQ(view.titleHeader()->markerOf(section), TSortMarker::smDown);
}

// On an empty table the click still records EAN as the sorted field and reports nothing.
TEST_F(CommandsTest, ATitleClickOnAnEmptyTableSetsTheMarkerAndSortsNothing) {
    start();
    window->show();
    clickTitle(window->gridView(), "EAN");
    EXPECT_EQ(window->sortedField(), "EAN");
    EXPECT_TRUE(reporter.messages.empty());
}

TEST_F(CommandsTest, ATitleClickOnAClosedTableIsReportedAndKeepsTheMarker) {
    fs::create_directory(dir.file("TD.csv")); // the table fails to open
    start();
    window->show();
    // Messages from the failed open at start are cleared, so only the report from the title click
    // is counted.
    reporter.messages.clear();
    clickTitle(window->gridView(), "EAN");
    EXPECT_EQ(reporter.messages.size(), 1u);
    // The failed sort records no field, so the sorted field stays empty.
    EXPECT_TRUE(window->sortedField().empty());
}

TEST_F(CommandsTest, TheColumnChooserRefusesToHideTheLastColumn) {
    start();
    TDBGrid& grid = window->dbGrid1();
    // The chooser is built straight on the grid with default strings. Warnings go to a handler
    // rather than a message box, so they can be counted.
    ColumnChooserDialog chooser(grid, SelectColumnsDialogStrings{});
    std::vector<QString> warnings;
    chooser.setWarningHandler([&](QWidget*, const QString& text) { warnings.push_back(text); });
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Select columns"));
    // Titles equal field names: no real-name option.
    EXPECT_EQ(chooser.realNamesBox(), nullptr);
    QListWidget* list = chooser.list();
    // One list item per grid column, 13 in all, in grid order; item 3 is GRUNDPREIS.
    ASSERT_EQ(list->count(), 13);
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("GRUNDPREIS"));
    // Items are unchecked in order. The last one, item 12, is refused with a single warning and
    // stays checked.
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], QStringLiteral("At least one column must be visible!"));
    EXPECT_EQ(list->item(12)->checkState(), Qt::Checked);
    // applyToGrid writes the check states to the grid's columns, which leaves column 12 as the
    // only visible one.
    chooser.applyToGrid();
    EXPECT_EQ(grid.visibleColumnCount(), 1);
    EXPECT_TRUE(grid.column(12).visible());
}

TEST_F(CommandsTest, TheRealNameOptionAppearsOnlyWhenATitleDiffersFromItsField) {
    start();
    // Giving column 1 a title that differs from its field NUMMER is enough to make the option
    // appear.
    window->dbGrid1().column(1).setTitleCaption("Artikel");
    ColumnChooserDialog chooser(window->dbGrid1(), SelectColumnsDialogStrings{});
    ASSERT_NE(chooser.realNamesBox(), nullptr);
    EXPECT_EQ(chooser.realNamesBox()->text(), QStringLiteral("[With the real field name]"));
    EXPECT_EQ(chooser.list()->item(1)->text(), QStringLiteral("Artikel"));
    // When the option is checked, each item shows its title followed by its field name in
    // brackets.
    chooser.realNamesBox()->setChecked(true);
    EXPECT_EQ(chooser.list()->item(1)->text(), QStringLiteral("Artikel [NUMMER]"));
}

TEST_F(CommandsTest, TheCornerOpensTheChooserAndHiddenColumnsLeaveTheView) {
    start();
    showActive();
    GridView& view = window->gridView();
    ASSERT_NE(view.cornerButton(), nullptr);
    bool sawChooser = false;
    // The chooser runs modally, so the test acts from a zero-delay timer that fires inside the
    // chooser's event loop. If no ColumnChooserDialog is the active modal widget, the lambda
    // returns and the assert after the click fails.
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<ColumnChooserDialog*>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        sawChooser = true;
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Select columns"));
        chooser->list()->item(12)->setCheckState(Qt::Unchecked); // ZUSATZ
        chooser->list()->item(0)->setCheckState(Qt::Unchecked);  // BBN
        chooser->applyToGrid();
        chooser->accept();
    });
    QTest::mouseClick(view.cornerButton(), Qt::LeftButton);
    ASSERT_TRUE(sawChooser);
    EXPECT_FALSE(window->dbGrid1().column(12).visible());
    // Hidden grid columns are looked up as view sections through sectionOf and must be hidden
    // there too.
    const int zusatz = view.priceListModel().sectionOf(&window->dbGrid1().column(12));
    const int leer = view.priceListModel().sectionOf(&window->dbGrid1().column(11));
    EXPECT_TRUE(view.isColumnHidden(zusatz));
    EXPECT_TRUE(view.isColumnHidden(view.priceListModel().sectionOf(&window->dbGrid1().column(0))));
    // LEER is now the last visible column and fills the rest of the width.
    const int used =
        view.horizontalHeader()->sectionPosition(leer) + view.horizontalHeader()->sectionSize(leer);
    // The last visible section must reach to within one pixel of the viewport's right edge.
    EXPECT_GE(used, view.viewport()->width() - 1);
}

TEST_F(CommandsTest, ResizingTheWindowResizesTheLastVisibleColumn) {
    start();
    window->show();
    GridView& view = window->gridView();
    // Only column 12 is measured. Shrinking columns 0..11 to 40 pixels leaves it room to stretch.
    const int last = view.priceListModel().sectionOf(&window->dbGrid1().column(12));
    // Make room so that the last column is stretched.
    for (int i = 0; i < 12; ++i)
        view.horizontalHeader()->resizeSection(
            view.priceListModel().sectionOf(&window->dbGrid1().column(i)), 40);
    // processEvents lets the layout settle before the width is read, and again after the resize.
    QApplication::processEvents();
    const int before = view.horizontalHeader()->sectionSize(last);
    window->resize(window->width() + 100, window->height());
    QApplication::processEvents();
    // All 100 extra pixels of window width go to the last visible column.
    EXPECT_EQ(view.horizontalHeader()->sectionSize(last), before + 100);
    // A user resize is the grid column's width, which the exporters read.
    EXPECT_EQ(window->dbGrid1().column(0).width(), 40);
}

// The banding follows screen rows, not model rows: after a scroll of one row, the row now at the
// top is unbanded again.
TEST_F(CommandsTest, EverySecondScreenRowIsBanded) {
    start({writePriceList(dir, "list.txt", 200)});
    window->show();
    GridView& view = window->gridView();
    view.scrollToTop();
    QApplication::processEvents();
    EXPECT_FALSE(view.isAlternateRow(0));
    EXPECT_TRUE(view.isAlternateRow(1));
    EXPECT_FALSE(view.isAlternateRow(2));
    // One row further down, the banding stays with the screen rows.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 1);
    QApplication::processEvents();
    const int top = view.rowAt(0);
    // top above 0 shows that the scroll actually moved by at least one row.
    ASSERT_GT(top, 0);
    EXPECT_FALSE(view.isAlternateRow(top));
    EXPECT_TRUE(view.isAlternateRow(top + 1));
    // The band colour is the grid's alternate row colour, RGB 155, 222, 255.
    EXPECT_EQ(view.grid().alternateRowColor(), rgbColor(155, 222, 255));
}

// At 400 pixels the description of row 0 and its title both fit; at 12 pixels both count as cut
// off.
TEST_F(CommandsTest, CutOffCellsAndTitlesAreDetectedForTooltips) {
    start({writePriceList(dir, "list.txt", 3)});
    window->show();
    GridView& view = window->gridView();
    const int described =
        view.priceListModel().sectionOf(view.grid().columnByFieldName("BEZEICHNUNG"));
    view.horizontalHeader()->resizeSection(described, 400);
    QApplication::processEvents();
    EXPECT_FALSE(view.cellTextCutOff(view.model()->index(0, described)));
    EXPECT_FALSE(view.titleHeader()->titleCutOff(described));
    view.horizontalHeader()->resizeSection(described, 12);
    QApplication::processEvents();
    EXPECT_TRUE(view.cellTextCutOff(view.model()->index(0, described)));
    EXPECT_TRUE(view.titleHeader()->titleCutOff(described));
}

// The grid has no edit triggers, no cell carries the editable flag, and Qt's own header sorting is
// off; title-click sorting goes through the window, as the tests above show.
TEST_F(CommandsTest, TheGridCannotEditCells) {
    start({writePriceList(dir, "list.txt", 2)});
    GridView& view = window->gridView();
    EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(view.model()->flags(view.model()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(view.isSortingEnabled());
}

} // namespace
