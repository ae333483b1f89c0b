/*
 * Tests PriceListModel, the Qt item model over a price-list grid. The fixture stacks four layers,
 * each handed the one below it: a CSV data set, a data source, a configured grid, and the model
 * built from the grid. A QAbstractItemModelTester watches the model throughout. The tests then
 * drive only the table (open, import, append, edit, delete, sort, close) and read back what the
 * model reports: row and column counts, cell texts under the current format settings, header
 * markers, and the exact row signals each change emits.
 */
#include "app/price_list_model.h"
#include "app_test_support.h"
#include "db/data_source.h"
#include "db/float_format.h"
#include "db/format_settings.h"
#include "grid/db_grid.h"
#include "grid/price_list_grid.h"
#include "import/price_list_table.h"
#include "import/table_import_sink.h"
#include "table/csv_data_set.h"

#include <QAbstractItemModelTester>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace apptest;

// A price-list table, its data source and grid, and the model over them.
class PriceListModelTest : public ::testing::Test {
protected:
    PriceListModelTest() {
        setupPriceListTable(table);
        table.setFileName(dir.file("TD.csv"));
        table.setSavesChanges(false);
        source.setDataSet(&table);
        setupPriceListGrid(grid);
        grid.setDataSource(&source);
        model = std::make_unique<PriceListModel>(grid);
        // Fatal mode makes any breach of Qt's item-model rules abort at the signal that caused it,
        // so every test here also checks the model's consistency.
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // Appends one row with the given cells in table column order.
    void appendRow(std::vector<std::string> cells) {
        // appendRowCells takes string_views, so the owning strings must outlive the call; the
        // by-value parameter cells guarantees that.
        std::vector<std::string_view> views(cells.begin(), cells.end());
        table.appendRowCells(views);
    }

    QString cell(int row, const char* fieldName) const {
        // The lookup goes from field name to grid column to the model's section, so it finds the
        // right cell whatever order the grid shows its columns in.
        const int section = model->sectionOf(grid.columnByFieldName(fieldName));
        return model->data(model->index(row, section)).toString();
    }

    TempDir dir;
    TCsvDataSet table;
    TDataSource source;
    TDBGrid grid;
    std::unique_ptr<PriceListModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(PriceListModelTest, AClosedTableHasNoRowsButTheGridsColumns) {
    EXPECT_EQ(model->rowCount(), 0);
    // A closed table still yields the grid's 13 columns and their captions, while rows and the
    // current row (-1) need an open data set.
    ASSERT_EQ(model->columnCount(), 13);
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("GRUNDPREIS"));
    EXPECT_EQ(model->currentRow(), -1);
}

TEST_F(PriceListModelTest, FollowsAnImportRowByRowWithoutMovingTheCursor) {
    table.open();
    // After importing 40 generated rows, the cursor stands on the last one, row 39.
    const std::string file = writePriceList(dir, "list.txt", 40);
    importFile(table, file, nullptr, '.');
    ASSERT_EQ(model->rowCount(), 40);
    EXPECT_EQ(model->currentRow(), 39);

    // Reading every cell leaves the table's cursor where it was.
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            model->data(model->index(row, column));
    // data() reads each of the 40 by 13 cells without leaving the table's record number moved from
    // 39.
    EXPECT_EQ(table.recNo(), 39);

    table.first();
    EXPECT_EQ(model->currentRow(), 0);
    // Only the current row's vertical header carries CurrentIndicator; every other row's header
    // text is empty.
    EXPECT_EQ(model->headerData(0, Qt::Vertical).toString(), PriceListModel::CurrentIndicator);
    EXPECT_EQ(model->headerData(39, Qt::Vertical).toString(), QString());
}

TEST_F(PriceListModelTest, ShowsCodePageTextsAndCurrencyPrices) {
    FormatSettings german;
    german.decimalSeparator = ',';
    german.thousandSeparator = '.';
    german.currencyString = "\x80";
    german.currencyFormat = 3;
    // The global settings are saved and put back at the end; only EXPECT checks come in between,
    // so the restore runs even when one of them fails.
    const FormatSettings saved = formatSettings();
    setFormatSettings(german);

    table.open();
    // Cells follow table column order: the third is the description text and the tenth the base
    // price 1234,5, written with the decimal comma set above.
    appendRow({"1", "A-100",
               "M\xFC"
               "hle \x80",
               "4001234567890", "", "12", "", "", "1", "1234,5", "", "", ""});
    EXPECT_EQ(cell(0, "BEZEICHNUNG"), QString::fromUtf8("Mühle €"));
    // A currency field gets the thousands separator and two decimals, so 1234,5 shows as 1.234,50
    // followed by the currency text.
    EXPECT_EQ(cell(0, "GRUNDPREIS"), QString::fromUtf8("1.234,50 €"));
    // An empty price cell shows as empty text, not as a zero amount.
    EXPECT_EQ(cell(0, "UVP"), QString());
    EXPECT_EQ(cell(0, "WARENGRUPPE"), QStringLiteral("12"));
    const int price = model->sectionOf(grid.columnByFieldName("GRUNDPREIS"));
    // Price cells are right-aligned in the view.
    EXPECT_TRUE(model->data(model->index(0, price), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignRight);
    setFormatSettings(saved);
}

TEST_F(PriceListModelTest, AnUnpostedAppendIsAnExtraRowMarkedWithAStar) {
    table.open();
    appendRow({"1", "A"});
    appendRow({"1", "B"});
    // append() without post gives a pending record, shown as a third row after the two posted
    // ones.
    table.append();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_TRUE(model->isPendingRow(2));
    EXPECT_EQ(model->headerData(2, Qt::Vertical).toString(), PriceListModel::InsertIndicator);
    // A value typed into the pending record shows in its row at once, before any post.
    table.fieldByName("NUMMER").setAsString("C");
    EXPECT_EQ(cell(2, "NUMMER"), QStringLiteral("C"));
    // Cancelling drops the pending row, leaving the two posted records.
    table.cancel();
    EXPECT_EQ(model->rowCount(), 2);
}

TEST_F(PriceListModelTest, FollowsDeletesClearsAndClose) {
    table.open();
    for (const char* number : {"A", "B", "C", "D"})
        appendRow({"1", number});
    table.setRecNo(1);
    // Deleting record 1 (B) moves C up into row 1.
    table.deleteRecord();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(cell(1, "NUMMER"), QStringLiteral("C"));
    table.clearTable();
    EXPECT_EQ(model->rowCount(), 0);
    appendRow({"1", "E"});
    // Close empties the model even though a record was appended after the clear.
    table.close();
    EXPECT_EQ(model->rowCount(), 0);
}

// The model names exactly the rows a change concerns: a view keeps its
// current row and selection on their records, and a cursor move is no
// change of rows at all.
TEST_F(PriceListModelTest, ReportsExactlyTheRowsConcerned) {
    // Each case names one table action and the model signals it must emit, written as kind and
    // first-last row.
    struct Case {
        const char* name;
        std::function<void()> action;
        std::vector<std::string> signalsSeen;
    };
    const std::vector<Case> cases = {
        {"CursorMove", [this] { table.setRecNo(3); }, {}},
        {"ImportAppends",
         [this] { importFile(table, writePriceList(dir, "more.txt", 3), nullptr, '.'); },
         {"inserted 5-7"}},
        {"DeleteOne",
         [this] {
             table.setRecNo(2);
             table.deleteRecord();
         },
         {"removed 2-2"}},
        {"DeleteScatteredRuns",
         [this] {
             // The three rows come as two removals, the run at 4 first and then 0-1; removing from
             // the higher end leaves the lower indices unchanged for the second signal.
             table.deleteRows({4, 0, 1});
         },
         {"removed 4-4", "removed 0-1"}},
        {"EditOneRow",
         [this] {
             table.setRecNo(1);
             table.edit();
             table.fieldByName("NUMMER").setAsString("Z");
             // A posted edit of one record is reported as a data change of that row alone.
             table.post();
         },
         {"changed 1-1"}},
        {"InsertInTheMiddle",
         [this] {
             table.setRecNo(2);
             table.insert();
             table.fieldByName("NUMMER").setAsString("N");
             table.post();
         },
         // The pending row stands where the record goes and shows the value
         // typed (the field's change and the record's); then the posted row.
         {"inserted 2-2", "changed 2-2", "changed 2-2", "removed 2-2", "inserted 2-2"}},
        {"ClearTable", [this] { table.clearTable(); }, {"removed 0-4"}},
        {"Sort", [this] { table.sort("NUMMER", false); }, {"reset"}},
    };
    // Each case starts from a freshly opened table holding A to E, so the expected indices refer
    // to those five rows.
    for (const Case& c : cases) {
        if (table.active())
            table.close();
        table.open();
        for (const char* number : {"A", "B", "C", "D", "E"})
            appendRow({"1", number});
        std::vector<std::string> seen;
        const auto range = [](const char* what, int first, int last) {
            return std::string(what) + " " + std::to_string(first) + "-" + std::to_string(last);
        };
        // The receiver owns the connections and is destroyed at the end of each pass, which
        // disconnects the lambdas, so seen never collects another case's signals.
        QObject receiver;
        QObject::connect(model.get(), &QAbstractItemModel::rowsInserted, &receiver,
                         [&](const QModelIndex&, int first, int last) {
                             seen.push_back(range("inserted", first, last));
                         });
        QObject::connect(model.get(), &QAbstractItemModel::rowsRemoved, &receiver,
                         [&](const QModelIndex&, int first, int last) {
                             seen.push_back(range("removed", first, last));
                         });
        QObject::connect(model.get(), &QAbstractItemModel::dataChanged, &receiver,
                         [&](const QModelIndex& from, const QModelIndex& to) {
                             seen.push_back(range("changed", from.row(), to.row()));
                         });
        QObject::connect(model.get(), &QAbstractItemModel::modelReset, &receiver,
                         [&] { seen.push_back("reset"); });
        c.action();
        EXPECT_EQ(seen, c.signalsSeen) << c.name;
        // The model has one row more than the table exactly when its current row is a pending one;
        // after each action the counts must agree in that way.
        EXPECT_EQ(model->rowCount(), table.rowCount() + (model->currentRow() >= 0 &&
                                                         model->isPendingRow(model->currentRow())))
            << c.name;
    }
}

TEST_F(PriceListModelTest, ColumnsKeepTheirMeaningWhenTheGridMovesThem) {
    TColumn* price = grid.columnByFieldName("GRUNDPREIS");
    const int section = model->sectionOf(price);
    // Moving the price column in the grid does not remap the model's sections: the old section
    // still finds it until resetColumns rebuilds the order, after which it sits at section 0.
    grid.moveColumn(price->index(), 0);
    EXPECT_EQ(model->columnAt(section), price);
    model->resetColumns();
    EXPECT_EQ(model->columnAt(0), price);
}

TEST(DisplayText, MatchesTheFieldsDisplayTextForEveryType) {
    TStringField text(10);
    TIntegerField number;
    TFloatField plain;
    TFloatField money;
    money.setCurrency(true);
    // displayTextOf must match each field type's display: empty for no value, text as is, integers
    // in decimal, floats via formatFloatGeneral with the current decimal separator, and currency
    // floats via formatCurrency.
    EXPECT_EQ(displayTextOf(text, std::nullopt), "");
    EXPECT_EQ(displayTextOf(text, FieldValue(std::string("abc"))), "abc");
    EXPECT_EQ(displayTextOf(number, FieldValue(int32_t(-42))), "-42");
    EXPECT_EQ(displayTextOf(plain, FieldValue(2.5)),
              formatFloatGeneral(2.5, formatSettings().decimalSeparator));
    EXPECT_EQ(displayTextOf(money, FieldValue(2.5)), formatCurrency(2.5, formatSettings()));
}

} // namespace
