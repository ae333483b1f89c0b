// TDBGridWordExport against the recording server: the whole call log of a
// run for each situation (the calls, their order, their arguments and how
// each argument is passed), the close modes, and what every error changes.

#include "export/automation/word_export.h"
#include "export/export_error.h"
#include "grid/price_list_grid.h"
#include "office_export_test_support.h"

namespace {

using namespace officetest;

// kDate is the text the header inserts after the table. It is what dateText gives for the fixed
// local clock under the format settings the tests run with, as the first WordDateText case shows.
const std::string kDate = "Date 2024-03-05 14:07:09";

// --- The log of a run, piece by piece -------------------------------------------

// Calls 1 to 9: a server that the export started (or a running one, without
// call 1), the grid's font Tahoma 12, a table of `rows` x `columns`.
Log wordHeader(int rows, int columns, const std::string& orientation = "int:0",
               bool visibleCall = true) {
    // The log starts empty so that a running server (visibleCall false) begins at Documents(get).
    // The Visible put appears only when the export started the server itself.
    Log log;
    if (visibleCall)
        log.push_back("app.Visible(put, [bool:false])");
    // Tables.Add passes the row count by value and the column count by reference ("&int"). The
    // date is inserted into the document range before AutoFormat, which takes a named Format
    // argument. Orientation is spliced in so landscape runs can pass "int:1", and AutoFormat stays
    // the last line so tests can replace or mark header.back().
    return log + Log{
                     "app.Documents(get)",
                     "app.Documents.Add(method)",
                     "app.ActiveDocument(get)",
                     "app.ActiveDocument.Range(get)",
                     "app.ActiveDocument.Range.Font(get)",
                     "app.ActiveDocument.Range.Font.Name(put, [str:\"Tahoma\"])",
                     "app.ActiveDocument(get)",
                     "app.ActiveDocument.Range(get)",
                     "app.ActiveDocument.Range.Font(get)",
                     "app.ActiveDocument.Range.Font.Size(put, [int:12])",
                     "app.ActiveDocument(get)",
                     "app.ActiveDocument.PageSetup(get)",
                     "app.ActiveDocument.PageSetup.Orientation(put, [" + orientation + "])",
                     "app.ActiveDocument(get)",
                     "app.ActiveDocument.Range(get)",
                     "app.ActiveDocument(get)",
                     "app.ActiveDocument.Tables(get)",
                     "app.ActiveDocument.Tables.Add(method, [obj:app.ActiveDocument.Range, int:" +
                         std::to_string(rows) + ", &int:" + std::to_string(columns) + "])",
                     "app.ActiveDocument(get)",
                     "app.ActiveDocument.Range(get)",
                     "app.ActiveDocument.Range.InsertAfter(method, [str:\"" + kDate + "\"])",
                     "app.ActiveDocument.Tables.Add.AutoFormat(method, [Format:=int:18])",
                 };
}

// Call 10: the title of visible column c.
Log wordTitle(int column, const std::string& title) {
    // Titles go to row 1, so data rows start at 2. The row is passed by value but the column and
    // the title text by reference, unlike the cell texts below.
    return {
        "app.ActiveDocument.Tables.Add.Cell(method, [int:1, &int:" + std::to_string(column) + "])",
        "app.ActiveDocument.Tables.Add.Cell.Range(get)",
        "app.ActiveDocument.Tables.Add.Cell.Range.InsertAfter(method, [&str:\"" + title + "\"])",
    };
}

// Call 11: the text of cell (r, c).
Log wordCell(int row, int column, const std::string& text, bool failed = false) {
    // A data cell passes both row and column by reference and its text by value. With failed set,
    // only the InsertAfter line gets " -> failed", which is how the recording server marks a call
    // it made fail.
    return {
        "app.ActiveDocument.Tables.Add.Cell(method, [&int:" + std::to_string(row) +
            ", &int:" + std::to_string(column) + "])",
        "app.ActiveDocument.Tables.Add.Cell.Range(get)",
        "app.ActiveDocument.Tables.Add.Cell.Range.InsertAfter(method, [str:\"" + text + "\"])" +
            (failed ? " -> failed" : ""),
    };
}

// The small table's three grid columns, numbered from 1 in grid order.
const Log kSmallTitles = wordTitle(1, "Name") + wordTitle(2, "Qty") + wordTitle(3, "Price");
// Row 3 has no call for column 2 because its null Qty is skipped, yet its Price still lands in
// column 3.
const Log kSmallRows = wordCell(2, 1, "Bolt") + wordCell(2, 2, "3") + wordCell(2, 3, "1.5") +
                       wordCell(3, 1, "Nut") + wordCell(3, 3, "0.25");
// In every complete run, UpdateAutoFormat follows the last cell and comes before SaveAs.
const Log kUpdate = {"app.ActiveDocument.Tables.Add.UpdateAutoFormat(method)"};
// Closing passes 0 and two missing optional arguments to Close, then quits the application.
// Expected logs append this only where run() or the destructor closes the server.
const Log kClose = {
    "app.ActiveDocument(get)",
    "app.ActiveDocument.Close(method, [int:0, &missing, &missing])",
    "app.Quit(method)",
};

// SaveAs gets the target path by reference. Tests build it with target() so the full path is
// compared.
Log wordSave(const std::string& fileName) {
    return {"app.ActiveDocument(get)",
            "app.ActiveDocument.SaveAs(method, [&str:\"" + fileName + "\"])"};
}

// The suite is parameterised on RowAccess, so every whole-run test runs once reading rows by index
// and once walking the cursor.
class WordExportTest : public ::testing::TestWithParam<RowAccess>, public OfficeExportFixture {
protected:
    // A 16-pixel Tahoma font is what the header expects to come out as Font.Size 12.
    void SetUp() override { grid().setFont(TFont::fromPixels("Tahoma", 16)); }

    // Without the fixed clock, the inserted date line would depend on the current time and never
    // match kDate.
    std::unique_ptr<TDBGridWordExport> makeWordExporter() {
        auto exporter = makeExporter<TDBGridWordExport>("out.doc");
        exporter->setLocalClock(fixedLocalTime);
        return exporter;
    }

    // The full path of out.doc in the fixture's directory, as it appears in the SaveAs argument.
    std::string target() const { return file("out.doc"); }
};

// The name generator turns each RowAccess into the test-name suffix through rowAccessName.
INSTANTIATE_TEST_SUITE_P(BothRowAccesses, WordExportTest,
                         ::testing::Values(RowAccess::ByIndex, RowAccess::ByCursor),
                         [](const auto& info) { return std::string(rowAccessName(info.param)); });

// --- Construction and properties -----------------------------------------------

TEST(WordExportDefaults, AfterConstruction) {
    // No server is installed, and the owner is null. Reading the defaults needs neither.
    AutomationRegistry registry;
    TDBGridWordExport exporter(nullptr, registry);
    EXPECT_EQ(exporter.caption(), "Exporting to MS Word...");
    EXPECT_FALSE(exporter.visible());
    EXPECT_EQ(exporter.orientation(), TWordOrientation::woPortrait);
    // 18 is the value of wdTableFormatGrid3 in the next test, and it is the AutoFormat format in
    // every default header log.
    EXPECT_EQ(exporter.wordFormat(), 18);
    // scNewInstance closes only a server this exporter started, as the NewInstance rows of
    // WordCloseTest show.
    EXPECT_EQ(exporter.close(), TOleServerClose::scNewInstance);
    EXPECT_TRUE(exporter.silent());
    EXPECT_TRUE(exporter.server().isEmpty());
}

// Names match regardless of case, but only Grid1 to Grid8 are known. A numeric string is not
// accepted as an identifier.
TEST(WordGridFormat, IdentifiersByNameIgnoringCaseAndByValueExactly) {
    struct Case {
        const char* ident;
        std::optional<int> value;
    };
    // The mapping is GridN to 15 + N for N from 1 to 8, so Grid5 gives 20 and Grid8 gives 23.
    // Grid9 and a bare "wdTableFormatGrid" give nothing.
    const Case byName[] = {
        {"wdTableFormatGrid1", 16},
        {"wdTableFormatGrid3", 18},
        {"WDTABLEFORMATGRID8", 23},
        {"wdtableformatgrid5", 20},
        {"wdTableFormatGrid9", std::nullopt},
        {"wdTableFormatGrid", std::nullopt},
        {"18", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : byName)
        EXPECT_EQ(identToWordGridFormat(c.ident), c.value) << c.ident;

    EXPECT_EQ(wordGridFormatToIdent(16), "wdTableFormatGrid1");
    EXPECT_EQ(wordGridFormatToIdent(23), "wdTableFormatGrid8");
    // 15 and 24 lie just outside 16..23, and zero and negative values have no identifier either.
    for (int outside : {15, 24, 0, -18})
        EXPECT_EQ(wordGridFormatToIdent(outside), std::nullopt) << outside;
}

TEST(WordGridFormat, SetterRefusesValuesOutsideTheTableFormats) {
    AutomationRegistry registry;
    TDBGridWordExport exporter(nullptr, registry);
    // 23 is the top of the accepted range. The throws below must leave it in place.
    exporter.setWordFormat(23);
    EXPECT_EQ(exporter.wordFormat(), 23);
    // Both neighbours of the range throw invalid_argument. The assertion after them shows that a
    // refused value does not overwrite the current format.
    EXPECT_THROW(exporter.setWordFormat(24), std::invalid_argument);
    EXPECT_THROW(exporter.setWordFormat(15), std::invalid_argument);
    EXPECT_EQ(exporter.wordFormat(), 23);
}

TEST(WordDateText, ShortDateAndLongTimeOfTheFormatSettings) {
    // Format settings are process-wide, so the saved copy is restored at the end for the other
    // tests. EXPECT failures do not stop the loop, so the restore still runs.
    const FormatSettings saved = formatSettings();
    struct Case {
        const char* shortDate;
        const char* longTime;
        const char* expected;
    };
    // The third case uses a 12-hour hour with %p, which turns 14:07:09 into 02:07:09 PM.
    const Case cases[] = {
        {"%Y-%m-%d", "%H:%M:%S", "Date 2024-03-05 14:07:09"},
        {"%d.%m.%Y", "%H:%M:%S", "Date 05.03.2024 14:07:09"},
        {"%m/%d/%Y", "%I:%M:%S %p", "Date 03/05/2024 02:07:09 PM"},
    };
    for (const Case& c : cases) {
        FormatSettings settings = saved;
        settings.shortDateFormat = c.shortDate;
        settings.longTimeFormat = c.longTime;
        setFormatSettings(settings);
        // dateText is static and needs no exporter. It puts "Date " before the short date and the
        // long time, joined by a blank.
        EXPECT_EQ(TDBGridWordExport::dateText(fixedLocalTime()), c.expected);
    }
    setFormatSettings(saved);
}

// --- Whole runs -------------------------------------------------------------------

TEST_P(WordExportTest, EmptyTableSendsTitlesOnlyAndSaves) {
    // An empty table with one grid column still gets a 1 by 1 table for the title row, so
    // Tables.Add receives 1 and 1.
    createTable("NAME:$20,QTY:%,PRICE:&",
                [](TDataSet& table) { addTypedFields(table, GetParam(), "NAME", "QTY", "PRICE"); });
    grid().addColumn("NAME");
    auto exporter = makeWordExporter();
    std::vector<ProgressReport> reports;
    exporter->setOnProgress(recordProgress(reports));

    EXPECT_TRUE(exporter->run());

    // This log is written out literally, without the helpers, so the helpers themselves are
    // checked against one full run: header, one title, no cells, update, save and close.
    const Log expected = {
        "app.Visible(put, [bool:false])",
        "app.Documents(get)",
        "app.Documents.Add(method)",
        "app.ActiveDocument(get)",
        "app.ActiveDocument.Range(get)",
        "app.ActiveDocument.Range.Font(get)",
        "app.ActiveDocument.Range.Font.Name(put, [str:\"Tahoma\"])",
        "app.ActiveDocument(get)",
        "app.ActiveDocument.Range(get)",
        "app.ActiveDocument.Range.Font(get)",
        "app.ActiveDocument.Range.Font.Size(put, [int:12])",
        "app.ActiveDocument(get)",
        "app.ActiveDocument.PageSetup(get)",
        "app.ActiveDocument.PageSetup.Orientation(put, [int:0])",
        "app.ActiveDocument(get)",
        "app.ActiveDocument.Range(get)",
        "app.ActiveDocument(get)",
        "app.ActiveDocument.Tables(get)",
        "app.ActiveDocument.Tables.Add(method, [obj:app.ActiveDocument.Range, int:1, &int:1])",
        "app.ActiveDocument(get)",
        "app.ActiveDocument.Range(get)",
        "app.ActiveDocument.Range.InsertAfter(method, [str:\"Date 2024-03-05 14:07:09\"])",
        "app.ActiveDocument.Tables.Add.AutoFormat(method, [Format:=int:18])",
        "app.ActiveDocument.Tables.Add.Cell(method, [int:1, &int:1])",
        "app.ActiveDocument.Tables.Add.Cell.Range(get)",
        "app.ActiveDocument.Tables.Add.Cell.Range.InsertAfter(method, [&str:\"NAME\"])",
        "app.ActiveDocument.Tables.Add.UpdateAutoFormat(method)",
        "app.ActiveDocument(get)",
        "app.ActiveDocument.SaveAs(method, [&str:\"" + target() + "\"])",
        "app.ActiveDocument(get)",
        "app.ActiveDocument.Close(method, [int:0, &missing, &missing])",
        "app.Quit(method)",
    };
    EXPECT_EQ(server.logLines(), expected);
    // With no rows, every numeric field of both progress reports is zero: one report before the
    // walk and one after it.
    const std::vector<ProgressReport> progress = {{0, 0, 0, "Exporting to MS Word..."},
                                                  {0, 0, 0, "Exporting to MS Word..."}};
    EXPECT_EQ(reports, progress);
    // Exactly one server was started, by the ProgID Word.Application.
    EXPECT_EQ(server.starts(), std::vector<std::string>{"Word.Application"});
    EXPECT_FALSE(exporter->hadError());
    // In the default close mode the reference is dropped once run() has closed the server it
    // started.
    EXPECT_TRUE(exporter->server().isEmpty());
}

TEST_P(WordExportTest, NullValueLeavesItsCellAndTheNextColumnKeepsItsPlace) {
    // The small table's second record has a null Qty. The expected kSmallRows therefore has no
    // column-2 call for row 3.
    createSmallTable(GetParam());
    auto exporter = makeWordExporter();

    EXPECT_TRUE(exporter->run());

    EXPECT_EQ(server.logLines(),
              wordHeader(3, 3) + kSmallTitles + kSmallRows + kUpdate + wordSave(target()) + kClose);
    // Zero live objects means every object the server handed out during the run was released.
    EXPECT_EQ(server.liveObjects(), 0) << "every object of the server is released";
}

TEST_P(WordExportTest, CommaLocaleWritesNumbersWithItsSeparator) {
    // The guard sets a decimal comma for this test. Float prices come out as "1,5" and "0,25",
    // while the integer "3" does not change.
    DecimalSeparatorGuard comma(',');
    createSmallTable(GetParam());
    auto exporter = makeWordExporter();

    EXPECT_TRUE(exporter->run());

    const Log rows = wordCell(2, 1, "Bolt") + wordCell(2, 2, "3") + wordCell(2, 3, "1,5") +
                     wordCell(3, 1, "Nut") + wordCell(3, 3, "0,25");
    EXPECT_EQ(server.logLines(),
              wordHeader(3, 3) + kSmallTitles + rows + kUpdate + wordSave(target()) + kClose);
}

TEST_P(WordExportTest, InvisibleColumnTakesNoTableColumnAndUnboundOneStaysEmpty) {
    // The grid shows NAME, an unbound NOTE, a hidden QTY and PRICE, in that order.
    createTable("NAME:$20,QTY:%,PRICE:&",
                [](TDataSet& table) { addTypedFields(table, GetParam(), "NAME", "QTY", "PRICE"); });
    grid().addColumn("NAME");
    grid().addColumn("NOTE"); // no such field: a title, an empty cell
    grid().addColumn("QTY").setVisible(false);
    grid().addColumn("PRICE");
    appendRow({"Bolt", "3", "1.5"});
    auto exporter = makeWordExporter();

    EXPECT_TRUE(exporter->run());

    // The table has 2 rows by 3 columns. The hidden QTY takes no column, so PRICE lands in column
    // 3. NOTE gets a title, but its empty cell gets no call.
    EXPECT_EQ(server.logLines(), wordHeader(2, 3) + wordTitle(1, "NAME") + wordTitle(2, "NOTE") +
                                     wordTitle(3, "PRICE") + wordCell(2, 1, "Bolt") +
                                     wordCell(2, 3, "1.5") + kUpdate + wordSave(target()) + kClose);
}

TEST_P(WordExportTest, PriceListGridOfThirteenColumns) {
    // By index uses the program's usual fields. By cursor builds fields of the same names from
    // cursor field classes.
    createTable(table_test::kProgramFieldDef, [](TDataSet& table) {
        if (GetParam() == RowAccess::ByIndex) {
            table_test::addProgramFields(table);
            return;
        }
        // The same fields, of classes that make the export walk the cursor.
        for (const std::string& name : table_test::kProgramColumns) {
            std::unique_ptr<TField> field;
            // The two prices become float fields, four fields become integers, and the rest are
            // strings of 40.
            if (name == "GRUNDPREIS" || name == "UVP")
                field = std::make_unique<TCursorFloatField>();
            else if (name == "WARENGRUPPE" || name == "VERPACKUNGSEINHEIT" ||
                     name == "RABATTGRUPPE" || name == "MWST")
                field = std::make_unique<TCursorIntegerField>();
            else
                field = std::make_unique<TCursorStringField>(40);
            field->setFieldName(name);
            table.addField(std::move(field));
        }
    });
    setupPriceListGrid(grid());
    // Empty strings in an article give no cell call. A numeric 0 is not empty and is still
    // written, as the second article's UVP in column 5 shows.
    appendArticle({"1234567", "4711", "Schraube M6", "4006381333931", "A", "12", "100", "3", "1",
                   12.5, 19.99, "", "Zusatz"});
    appendArticle({"", "0815", "Mutter", "", "", "7", "50", "", "2", 0.5, 0, "", ""});
    auto exporter = makeWordExporter();

    EXPECT_TRUE(exporter->run());

    // Grid order: BBN NUMMER BEZEICHNUNG GRUNDPREIS UVP INFO EAN WARENGRUPPE
    // VERPACKUNGSEINHEIT RABATTGRUPPE MWST LEER ZUSATZ.
    Log titles;
    int column = 1;
    // Titles follow PriceListGridColumns order and are numbered from 1, giving 13 table columns.
    for (const std::string_view name : PriceListGridColumns)
        titles = titles + wordTitle(column++, std::string(name));
    // The argument order of appendArticle differs from the grid order: INFO "A" lands in column 6
    // and the EAN in column 7. Row 2 skips LEER in column 12. Row 3 skips BBN, UVP-free columns do
    // not exist here, so it skips INFO, EAN, RABATTGRUPPE, LEER and ZUSATZ.
    const Log rows =
        wordCell(2, 1, "1234567") + wordCell(2, 2, "4711") + wordCell(2, 3, "Schraube M6") +
        wordCell(2, 4, "12.5") + wordCell(2, 5, "19.99") + wordCell(2, 6, "A") +
        wordCell(2, 7, "4006381333931") + wordCell(2, 8, "12") + wordCell(2, 9, "100") +
        wordCell(2, 10, "3") + wordCell(2, 11, "1") + wordCell(2, 13, "Zusatz") +
        wordCell(3, 2, "0815") + wordCell(3, 3, "Mutter") + wordCell(3, 4, "0.5") +
        wordCell(3, 5, "0") + wordCell(3, 8, "7") + wordCell(3, 9, "50") + wordCell(3, 11, "2");
    // The table has 3 rows: the title row plus two articles.
    EXPECT_EQ(server.logLines(),
              wordHeader(3, 13) + titles + rows + kUpdate + wordSave(target()) + kClose);
}

TEST_P(WordExportTest, StopAfterFirstRowStillSizesTheTableForAllRowsAndSaves) {
    createSmallTable(GetParam());
    appendRow({"Washer", "12", "0.05"});
    auto exporter = makeWordExporter();
    std::vector<ProgressReport> reports;
    // The progress handler stops the walk after the first row.
    exporter->setOnProgress(recordProgress(reports, 1));

    EXPECT_TRUE(exporter->run());

    const Log firstRow = wordCell(2, 1, "Bolt") + wordCell(2, 2, "3") + wordCell(2, 3, "1.5");
    // Tables.Add still gets 4 rows, one title plus three records, because the table is sized
    // before the walk. Only row 2 is filled, and the document is still formatted and saved.
    EXPECT_EQ(server.logLines(),
              wordHeader(4, 3) + kSmallTitles + firstRow + kUpdate + wordSave(target()) + kClose);
    const std::string caption = "Exporting to MS Word...";
    // After the stop, the final report jumps straight to position 3, the record count.
    const std::vector<ProgressReport> progress = {
        {0, 3, 0, caption}, {0, 3, 1, caption}, {0, 3, 3, caption}};
    EXPECT_EQ(reports, progress);
}

TEST_P(WordExportTest, LandscapeAndAnotherTableFormat) {
    createSmallTable(GetParam());
    auto exporter = makeWordExporter();
    exporter->setOrientation(TWordOrientation::woLandscape);
    exporter->setWordFormat(21);

    EXPECT_TRUE(exporter->run());

    // Landscape sends "int:1" to Orientation. AutoFormat is the last header line, so it is
    // replaced to carry format 21.
    Log header = wordHeader(3, 3, "int:1");
    header.back() = "app.ActiveDocument.Tables.Add.AutoFormat(method, [Format:=int:21])";
    EXPECT_EQ(server.logLines(),
              header + kSmallTitles + kSmallRows + kUpdate + wordSave(target()) + kClose);
}

TEST_P(WordExportTest, VisibleGoesToAStartedServerOnly) {
    createSmallTable(GetParam());
    {
        auto exporter = makeWordExporter();
        exporter->setVisible(true);
        EXPECT_TRUE(exporter->run());
        // A server the export started gets Visible true as its very first call.
        EXPECT_EQ(server.logLines().front(), "app.Visible(put, [bool:true])");
        EXPECT_FALSE(exporter->reusedInstance());
    }
    // The log is cleared so the second run is compared on its own. The server is then reinstalled
    // as already running.
    server.clearLog();
    server.install(registry, "Word.Application", ServerPresence::Running);
    auto exporter = makeWordExporter();
    exporter->setVisible(true);

    EXPECT_TRUE(exporter->run());

    // A running server keeps its visibility and stays open: only the
    // reference is released.
    EXPECT_EQ(server.logLines(), wordHeader(3, 3, "int:0", false) + kSmallTitles + kSmallRows +
                                     kUpdate + wordSave(target()));
    // No start is recorded: the running instance was attached, not started.
    EXPECT_TRUE(server.starts().empty());
    EXPECT_TRUE(exporter->reusedInstance());
    // Under scNewInstance the reference to a running server is dropped even though the server
    // stays open.
    EXPECT_TRUE(exporter->server().isEmpty());
}

// --- Close modes --------------------------------------------------------------------

struct CloseCase {
    const char* name;
    TOleServerClose close;
    // When set, the server is installed as already running before the export.
    bool running;
    bool closedByRun;   // calls 14 and 15 made by run()
    bool referenceHeld; // after run()
};

class WordCloseTest : public ::testing::TestWithParam<CloseCase>, public OfficeExportFixture {};

// scNever never closes and keeps its reference. scNewInstance closes only a server it started.
// scAlways closes either kind. Every mode except scNever drops its reference by the end of run().
INSTANTIATE_TEST_SUITE_P(
    Modes, WordCloseTest,
    ::testing::Values(
        CloseCase{"NeverNew", TOleServerClose::scNever, false, false, true},
        CloseCase{"NeverRunning", TOleServerClose::scNever, true, false, true},
        CloseCase{"NewInstanceNew", TOleServerClose::scNewInstance, false, true, false},
        CloseCase{"NewInstanceRunning", TOleServerClose::scNewInstance, true, false, false},
        CloseCase{"AlwaysNew", TOleServerClose::scAlways, false, true, false},
        CloseCase{"AlwaysRunning", TOleServerClose::scAlways, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(WordCloseTest, ClosesInRunAndNeverAgainAtDestruction) {
    const CloseCase& c = GetParam();
    if (c.running)
        server.install(registry, "Word.Application", ServerPresence::Running);
    // This fixture is not WordExportTest, so the font and the clock are set here by hand to match
    // the header helpers.
    grid().setFont(TFont::fromPixels("Tahoma", 16));
    createSmallTable(RowAccess::ByIndex);
    auto exporter = makeExporter<TDBGridWordExport>("out.doc");
    exporter->setLocalClock(fixedLocalTime);
    exporter->setClose(c.close);

    EXPECT_TRUE(exporter->run());

    const Log built = wordHeader(3, 3, "int:0", !c.running) + kSmallTitles + kSmallRows + kUpdate +
                      wordSave(file("out.doc"));
    EXPECT_EQ(server.logLines(), c.closedByRun ? built + kClose : built);
    EXPECT_EQ(exporter->server().isEmpty(), !c.referenceHeld);

    // Destroying the exporter must add nothing to the log, even under scNever, which still holds a
    // reference.
    exporter.reset();
    EXPECT_EQ(server.logLines(), c.closedByRun ? built + kClose : built)
        << "the destructor makes no further call";
    // A running server remains as one live object in every mode, including scAlways after its
    // Quit. A started server is fully released.
    EXPECT_EQ(server.liveObjects(), c.running ? 1 : 0) << "only the running server lives on";
}

// --- Errors -------------------------------------------------------------------------

TEST_P(WordExportTest, FailingCellFailsTheRunWithoutSavingButClosesTheServer) {
    createSmallTable(GetParam());
    // Insertions: the date, three titles, three cells of row 2, then "Nut".
    server.failMember("InsertAfter", {OleCode::exception, "Cell is locked.\r\n"}, 8);
    auto exporter = makeWordExporter();
    int exceptions = 0;
    // The exception handler is counted to show it fires once for the whole run.
    exporter->setOnException([&](TCustomDBGridExport&) { ++exceptions; });
    // A previous target file shows that a failed run does not save over it.
    table_test::writeFile(target(), "old document");

    EXPECT_FALSE(exporter->run());

    // The failing cell does not stop the walk: "0.25" of the same row is still inserted and the
    // table still updated. Only SaveAs is left out before the close.
    const Log rows = wordCell(2, 1, "Bolt") + wordCell(2, 2, "3") + wordCell(2, 3, "1.5") +
                     wordCell(3, 1, "Nut", true) + wordCell(3, 3, "0.25");
    EXPECT_EQ(server.logLines(), wordHeader(3, 3) + kSmallTitles + rows + kUpdate + kClose);
    EXPECT_EQ(exporter->lastExceptionMessage(), "Cell is locked");
    EXPECT_TRUE(exporter->hadError());
    EXPECT_EQ(exceptions, 1);
    EXPECT_EQ(table_test::readFile(target()), "old document");
}

TEST_P(WordExportTest, FailingCellWithSilentFalseLeavesRunAndTheDestructorCloses) {
    createSmallTable(GetParam());
    // With silent false, the failure escapes run() as EOleError instead of being recorded.
    server.failMember("InsertAfter", {OleCode::exception, "Cell is locked"}, 8);
    auto exporter = makeWordExporter();
    exporter->setSilent(false);
    // The cursor is moved off the first record so that its restoration after the exception can be
    // checked.
    table().first();
    table().next();

    EXPECT_THROW(exporter->run(), EOleError);

    // The escape happens at the failing cell: no later cell, no update, no save and no close is
    // sent before destruction.
    const Log rows = wordCell(2, 1, "Bolt") + wordCell(2, 2, "3") + wordCell(2, 3, "1.5") +
                     wordCell(3, 1, "Nut", true);
    const Log beforeDestruction = wordHeader(3, 3) + kSmallTitles + rows;
    EXPECT_EQ(server.logLines(), beforeDestruction);
    EXPECT_EQ(table().recNo(), 1) << "the cursor is back where it was";
    exporter.reset();
    // The destructor closes the server that the escaping run left open.
    EXPECT_EQ(server.logLines(), beforeDestruction + kClose);
}

class WordFieldTest : public ::testing::Test, public OfficeExportFixture {};

TEST_F(WordFieldTest, FailingFieldReadFailsTheRunLikeAFailingCall) {
    createTable("NAME:$20,QTY:%", [](TDataSet& table) {
        // The NAME field fails when reading the second record, the one that should have given
        // "Nut".
        auto name = std::make_unique<TFailingStringField>(20, 1);
        name->setFieldName("NAME");
        table.addField(std::move(name));
        auto qty = std::make_unique<TIntegerField>();
        qty->setFieldName("QTY");
        table.addField(std::move(qty));
    });
    grid().addColumn("NAME");
    grid().addColumn("QTY");
    appendRow({"Bolt", "3"});
    appendRow({"Nut", "4"});
    auto exporter = makeExporter<TDBGridWordExport>("out.doc");

    // No clock is set here. Only cell insertions are compared below, so the document-range date
    // insertion does not matter.
    EXPECT_FALSE(exporter->run());

    Log inserted;
    for (const std::string& line : server.logLines())
        if (line.find("Cell.Range.InsertAfter") != std::string::npos)
            inserted.push_back(line);
    const Log expected = {
        "app.ActiveDocument.Tables.Add.Cell.Range.InsertAfter(method, [&str:\"NAME\"])",
        "app.ActiveDocument.Tables.Add.Cell.Range.InsertAfter(method, [&str:\"QTY\"])",
        "app.ActiveDocument.Tables.Add.Cell.Range.InsertAfter(method, [str:\"Bolt\"])",
        "app.ActiveDocument.Tables.Add.Cell.Range.InsertAfter(method, [str:\"3\"])",
        "app.ActiveDocument.Tables.Add.Cell.Range.InsertAfter(method, [str:\"4\"])",
    };
    // Only the unreadable cell is missing. QTY "4" of the same row is still written.
    EXPECT_EQ(inserted, expected);
    EXPECT_EQ(exporter->lastExceptionMessage(), "Cannot read row 1");
    // Even after a failed field read, the server is quit at the end.
    EXPECT_EQ(server.logLines().back(), "app.Quit(method)");
}

TEST_P(WordExportTest, FailingCallOutsideTheCellsSkipsTheRestAndSavesWhatWasBuilt) {
    createSmallTable(GetParam());
    // AutoFormat fails on its first call. Unlike a cell failure, run() still returns true here.
    server.failMember("AutoFormat", {OleCode::exception, "Format not available"});
    auto exporter = makeWordExporter();
    std::vector<ProgressReport> reports;
    exporter->setOnProgress(recordProgress(reports));

    EXPECT_TRUE(exporter->run());

    Log header = wordHeader(3, 3);
    header.back() += " -> failed";
    // After the failed AutoFormat, titles, rows and UpdateAutoFormat are all skipped, but what was
    // built is saved and the server closed.
    EXPECT_EQ(server.logLines(), header + wordSave(target()) + kClose);
    EXPECT_TRUE(reports.empty()) << "the rows were never walked";
    EXPECT_TRUE(exporter->hadError());
    EXPECT_EQ(exporter->lastExceptionMessage(), "Format not available");
}

TEST_P(WordExportTest, FailingSaveAsIsRecordedAndTheServerStillCloses) {
    createSmallTable(GetParam());
    // A failing SaveAs is recorded, but run() still returns true and the close still follows.
    server.failMember("SaveAs", {OleCode::exception, "Disk full."});
    auto exporter = makeWordExporter();

    EXPECT_TRUE(exporter->run());

    Log save = wordSave(target());
    save.back() += " -> failed";
    EXPECT_EQ(server.logLines(),
              wordHeader(3, 3) + kSmallTitles + kSmallRows + kUpdate + save + kClose);
    EXPECT_TRUE(exporter->hadError());
    EXPECT_EQ(exporter->lastExceptionMessage(), "Disk full");
}

TEST_P(WordExportTest, FailingSaveAsWithSilentFalseLeavesRunAndTheDestructorCloses) {
    createSmallTable(GetParam());
    server.failMember("SaveAs", {OleCode::exception, "Disk full"});
    auto exporter = makeWordExporter();
    exporter->setSilent(false);

    EXPECT_THROW(exporter->run(), EOleError);

    Log save = wordSave(target());
    save.back() += " -> failed";
    // With silent false, the run leaves at the failed SaveAs, so no close is sent until the
    // exporter is destroyed.
    const Log built = wordHeader(3, 3) + kSmallTitles + kSmallRows + kUpdate + save;
    EXPECT_EQ(server.logLines(), built);
    exporter.reset();
    EXPECT_EQ(server.logLines(), built + kClose);
}

TEST_P(WordExportTest, FailingCloseKeepsTheReferenceAndTheDestructorClosesAgain) {
    createSmallTable(GetParam());
    // Only the first Quit fails. The reference is kept, so the destructor repeats the whole close
    // sequence and its Quit succeeds.
    server.failMember("Quit", {OleCode::exception, "Server busy"}, 1);
    auto exporter = makeWordExporter();

    EXPECT_TRUE(exporter->run());

    Log failedClose = kClose;
    failedClose.back() += " -> failed";
    const Log built = wordHeader(3, 3) + kSmallTitles + kSmallRows + kUpdate + wordSave(target());
    EXPECT_EQ(server.logLines(), built + failedClose);
    EXPECT_FALSE(exporter->server().isEmpty());
    EXPECT_EQ(exporter->lastExceptionMessage(), "Server busy");
    exporter.reset();
    EXPECT_EQ(server.logLines(), built + failedClose + kClose);
}

TEST_P(WordExportTest, DestructorSwallowsAnErrorOfItsClose) {
    createSmallTable(GetParam());
    // Every Quit fails here, in run() and in the destructor alike.
    server.failMember("Quit", {OleCode::exception, "Server busy"});
    auto exporter = makeWordExporter();
    exporter->setSilent(false);

    EXPECT_THROW(exporter->run(), EOleError); // the Quit of run()
    EXPECT_NO_THROW(exporter.reset());        // the Quit of the destructor
    // Although the destructor's Quit fails, the reference is still released.
    EXPECT_EQ(server.liveObjects(), 0) << "the reference is released anyway";
}

// The mended fault: without a word processor the run used to report success
// and delete the existing target while writing nothing.
struct NoServerCase {
    const char* name;
    ServerPresence presence;
    const char* message;
};

class WordNoServerTest : public ::testing::TestWithParam<NoServerCase>,
                         public OfficeExportFixture {};

INSTANTIATE_TEST_SUITE_P(Presences, WordNoServerTest,
                         ::testing::Values(NoServerCase{"NotRegistered", ServerPresence::Absent,
                                                        "Invalid class string"},
                                           NoServerCase{"StartFails", ServerPresence::StartFails,
                                                        "Server execution failed"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether the ProgID is unknown or the start fails, no call reaches the log. run() returns false,
// records the message, fires the handler once and leaves the old target file as it was.
TEST_P(WordNoServerTest, RunFailsKeepsTheTargetAndRecordsTheError) {
    server.install(registry, "Word.Application", GetParam().presence);
    createSmallTable(RowAccess::ByIndex);
    table_test::writeFile(file("out.doc"), "old document");
    auto exporter = makeExporter<TDBGridWordExport>("out.doc");
    int exceptions = 0;
    exporter->setOnException([&](TCustomDBGridExport&) { ++exceptions; });

    EXPECT_FALSE(exporter->run());

    EXPECT_TRUE(server.logLines().empty());
    EXPECT_TRUE(exporter->hadError());
    EXPECT_EQ(exporter->lastExceptionMessage(), GetParam().message);
    EXPECT_EQ(exceptions, 1);
    EXPECT_EQ(table_test::readFile(file("out.doc")), "old document");
}

// With silent false, the same message is raised as EOleError.
TEST_P(WordNoServerTest, SilentFalseRaisesTheError) {
    server.install(registry, "Word.Application", GetParam().presence);
    createSmallTable(RowAccess::ByIndex);
    auto exporter = makeExporter<TDBGridWordExport>("out.doc");
    exporter->setSilent(false);

    try {
        exporter->run();
        // Reached only if run() returned instead of raising.
        FAIL() << "run() returned";
    } catch (const EOleError& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

} // namespace
