// Start-up and shutdown of the main window: the working file, command-line
// files, errors during start-up and a close whose write fails.

#include "app/grid_view.h"
#include "app/price_list_model.h"
#include "app_test_support.h"
#include "import/price_list_table.h"
#include "import/table_import_sink.h"

#include <QStatusBar>

namespace {

using namespace apptest;

// Writes a working file with the given NUMMER/BEZEICHNUNG pairs through the
// table engine itself.
void writeWorkingFile(const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& rows) {
    TCsvDataSet table;
    setupPriceListTable(table);
    table.setFileName(path);
    table.open();
    for (const auto& [number, description] : rows) {
        const std::vector<std::string_view> cells = {"1", number, description};
        table.appendRowCells(cells);
    }
    table.close();
}

std::vector<std::string> column(TCsvDataSet& table, const char* fieldName) {
    std::vector<std::string> values;
    const TField& field = table.fieldByName(fieldName);
    for (int row = 0; row < table.rowCount(); ++row) {
        const auto value = table.fieldValueAt(row, field);
        values.push_back(value ? std::get<std::string>(*value) : std::string());
    }
    return values;
}

using StartupTest = WindowTest;

TEST_F(StartupTest, WithoutWorkingFileAndArgumentsTheTableIsEmptyAndOpen) {
    auto& w = start();
    EXPECT_TRUE(reporter.messages.empty());
    EXPECT_TRUE(w.data().active());
    EXPECT_TRUE(w.data().caseInsensitive());
    EXPECT_EQ(w.data().fileName(), dir.file("TD.csv"));
    EXPECT_EQ(w.data().rowCount(), 0);
    EXPECT_EQ(w.statusPanel(0)->text(), QStringLiteral(" "));
    EXPECT_EQ(status(), QStringLiteral("  0 of 0"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Trelm Datei-Format Import"));
    EXPECT_EQ(w.size(), QSize(696, 480));
    EXPECT_EQ(w.statusPanel(0)->width(), 350);
    EXPECT_TRUE(w.sortedField().empty());
}

TEST_F(StartupTest, AWorkingFileIsLoadedAndSortedCaseInsensitivelyBeforeArgumentRows) {
    writeWorkingFile(dir.file("TD.csv"),
                     {{"b-2", "zwei"}, {"A-1", "eins"}, {"a-1", "Alpha"}, {"B-1", "drei"}});
    const std::string list = writePriceList(dir, "list.txt", 3);
    auto& w = start({list});
    ASSERT_TRUE(reporter.messages.empty()) << reporter.messages.front();
    ASSERT_EQ(w.data().rowCount(), 7);
    const auto numbers = column(w.data(), "NUMMER");
    const auto descriptions = column(w.data(), "BEZEICHNUNG");
    EXPECT_EQ(std::vector<std::string>(numbers.begin(), numbers.begin() + 4),
              (std::vector<std::string>{"a-1", "A-1", "B-1", "b-2"}));
    EXPECT_EQ(std::vector<std::string>(descriptions.begin(), descriptions.begin() + 2),
              (std::vector<std::string>{"Alpha", "eins"}));
    // The imported rows follow unsorted, the cursor on the last one.
    EXPECT_EQ(status(), QStringLiteral("  7 of 7"));
    // No title shows a marker after the start-up sort.
    EXPECT_EQ(w.dbGrid1GetBtnParams(w.data().fieldByName("NUMMER")), TSortMarker::smNone);
}

// Fault: arguments that named no file were skipped without a word, so a
// mistyped name looked like an empty price list.
TEST_F(StartupTest, ArgumentsImportInOrderAndThoseNamingNoFileAreReportedByName) {
    const std::string first = writePriceList(dir, "first.txt", 2, 1);
    const std::string second = writePriceList(dir, "second.txt", 3, 2);
    fs::create_directory(dir.file("folder"));
    fs::create_symlink(dir.file("gone.txt"), dir.file("dangling.txt"));
    auto& w = start({dir.file("missing.txt"), first, dir.file("folder"), second,
                     dir.file("dangling.txt"), first});
    // One report after the imports, naming each argument and why.
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0], "Cannot import " + dir.file("missing.txt") +
                                        ": File not found\nCannot import " + dir.file("folder") +
                                        ": it is a folder\nCannot import " +
                                        dir.file("dangling.txt") + ": File not found");
    // first, second, and first again.
    ASSERT_EQ(w.data().rowCount(), 7);
    TCsvDataSet reference;
    setupPriceListTable(reference);
    reference.setFileName(dir.file("ref.csv"));
    reference.setSavesChanges(false);
    reference.open();
    importFile(reference, first, nullptr, '.');
    importFile(reference, second, nullptr, '.');
    importFile(reference, first, nullptr, '.');
    EXPECT_EQ(column(w.data(), "NUMMER"), column(reference, "NUMMER"));
    EXPECT_EQ(waitCursor.shown, 3);
    EXPECT_EQ(waitCursor.restored, 3);
}

TEST_F(StartupTest, AFailingArgumentIsReportedAndStopsTheLaterOnes) {
    const std::string before = writePriceList(dir, "before.txt", 2, 1);
    const std::string after = writePriceList(dir, "after.txt", 3, 2);
    // Exists and opens, but reading it fails (EIO): even root cannot read it.
    auto& w = start({before, "/proc/self/mem", after});
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0], "Cannot import /proc/self/mem: I/O error 5");
    EXPECT_EQ(w.data().rowCount(), 2);
    EXPECT_TRUE(w.data().active());
}

TEST_F(StartupTest, AWorkingFileThatFailsToLoadIsReportedAndKept) {
    // A working file whose lines cannot be read: a directory of that name.
    fs::create_directory(dir.file("TD.csv"));
    const std::string list = writePriceList(dir, "list.txt", 2);
    auto& w = start({list});
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_FALSE(w.data().active());
    // The remaining start-up steps are skipped: nothing imported.
    EXPECT_EQ(w.gridModel().rowCount(), 0);
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(fs::exists(dir.file("TD.csv")));
}

TEST_F(StartupTest, ANormalShutdownLeavesNoWorkingFile) {
    writeWorkingFile(dir.file("TD.csv"), {{"A", "x"}});
    start({writePriceList(dir, "list.txt", 5)});
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(fs::exists(dir.file("TD.csv")));
    EXPECT_FALSE(window->data().active());
}

TEST_F(StartupTest, AnEmptyTableAlsoLeavesNoWorkingFile) {
    start();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(fs::exists(dir.file("TD.csv")));
}

TEST_F(StartupTest, AWindowDestroyedWithoutCloseLeavesNoWorkingFile) {
    start({writePriceList(dir, "list.txt", 5)});
    window.reset();
    EXPECT_FALSE(fs::exists(dir.file("TD.csv")));
}

TEST_F(StartupTest, AFailedCloseIsReportedOnceKeepsTheRowsAndTheNextCloseEnds) {
    // The working file's directory is a regular file: the write must fail,
    // also for root.
    std::ofstream(dir.file("blocked")) << "x";
    setWorkingFile(dir.file("blocked") + "/TD.csv");
    start({writePriceList(dir, "list.txt", 4)});
    window->show();

    EXPECT_FALSE(window->close());
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_NE(reporter.messages[0].find("blocked/TD.csv"), std::string::npos)
        << reporter.messages[0];
    EXPECT_TRUE(window->isVisible());
    // The rows are still there to be exported.
    EXPECT_EQ(window->gridModel().rowCount(), 4);

    EXPECT_TRUE(window->close());
    EXPECT_EQ(reporter.messages.size(), 1u);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(readFile(dir.file("blocked")), "x");
}

TEST_F(StartupTest, StatusFollowsImportMovesClearAndAnUnpostedAppend) {
    auto& w = start();
    const std::string list = writePriceList(dir, "list.txt", 250);
    dialogs.answerOpen(list);
    w.openFile1Click();
    EXPECT_EQ(status(), QStringLiteral("  250 of 250"));
    w.data().first();
    EXPECT_EQ(status(), QStringLiteral("  1 of 250"));
    w.data().moveBy(9);
    EXPECT_EQ(status(), QStringLiteral("  10 of 250"));
    w.cleartable1Click();
    EXPECT_EQ(status(), QStringLiteral("  0 of 0"));
    EXPECT_EQ(w.gridModel().rowCount(), 0);
    w.data().append();
    EXPECT_EQ(status(), QStringLiteral("  Inserting..."));
    EXPECT_EQ(w.gridView().model()->headerData(0, Qt::Vertical).toString(),
              PriceListModel::InsertIndicator);
    w.data().cancel();
    EXPECT_EQ(status(), QStringLiteral("  0 of 0"));
}

// A long list shows its first rows, and the counter counts them, while the
// rest is still read: the first batch of rows is painted at once, not when
// the import ends (the window then waited for the whole list).
TEST_F(StartupTest, TheGridShowsAndCountsTheFirstRowsWhileTheRestIsRead) {
    auto& w = start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    constexpr int kLines = 20000;
    const std::string list = writePriceList(dir, "list.txt", kLines);
    struct Painted {
        int rows;
        QString status;
        QString firstNumber;
    };
    std::vector<Painted> painted;
    const int numberColumn = w.gridModel().sectionOf(w.dbGrid1().columnByFieldName("NUMMER"));
    ASSERT_GE(numberColumn, 0);
    PaintWatch watch(*w.gridView().viewport(), [&] {
        const int rows = w.gridModel().rowCount();
        if (rows > 0)
            painted.push_back(
                {rows, status(), w.gridModel().index(0, numberColumn).data().toString()});
    });
    std::vector<std::pair<int, int>> inserted;
    QObject::connect(
        &w.gridModel(), &QAbstractItemModel::rowsInserted,
        [&](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
    dialogs.answerOpen(list);
    w.openFile1Click();

    // The table was empty: its first row is the list's first line.
    const auto firstNumber = w.data().fieldValueAt(0, w.data().fieldByName("NUMMER"));
    ASSERT_TRUE(firstNumber.has_value());

    ASSERT_FALSE(painted.empty());
    const Painted first = painted.front();
    EXPECT_GT(first.rows, 0);
    EXPECT_LT(first.rows, kLines) << "the first rows were painted only after the import";
    EXPECT_EQ(first.status, QStringLiteral("  %1 of %1").arg(first.rows));
    EXPECT_EQ(first.firstNumber.toStdString(), std::get<std::string>(*firstNumber));
    // The rows came as insertions in file order, one range after the other.
    ASSERT_GE(inserted.size(), 2u);
    int next = 0;
    for (const auto& [from, to] : inserted) {
        EXPECT_EQ(from, next);
        next = to + 1;
    }
    EXPECT_EQ(next, kLines);
    EXPECT_EQ(w.gridModel().rowCount(), kLines);
    EXPECT_EQ(status(), QStringLiteral("  %1 of %1").arg(kLines));
    EXPECT_EQ(w.gridView().currentIndex().row(), kLines - 1);
}

TEST_F(StartupTest, OpenFileCancelledImportsNothingAndAMissingFileIsReported) {
    auto& w = start();
    dialogs.answerOpen(std::nullopt);
    w.openFile1Click();
    EXPECT_EQ(w.data().rowCount(), 0);
    EXPECT_TRUE(reporter.messages.empty());
    dialogs.answerOpen(dir.file("nothing-here.txt"));
    w.openFile1Click();
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0],
              "Cannot import " + dir.file("nothing-here.txt") + ": File not found");
}

TEST_F(StartupTest, TheGridViewFollowsTheTableCursorAndMovesIt) {
    auto& w = start({writePriceList(dir, "list.txt", 20)});
    GridView& view = w.gridView();
    EXPECT_EQ(view.currentIndex().row(), 19);
    view.setCurrentIndex(view.model()->index(4, 1));
    EXPECT_EQ(w.data().recNo(), 4);
    EXPECT_EQ(status(), QStringLiteral("  5 of 20"));
    w.data().last();
    EXPECT_EQ(view.currentIndex().row(), 19);
}

} // namespace
