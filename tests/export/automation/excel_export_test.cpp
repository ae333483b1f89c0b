// TDBGridExcelExport against the recording server: the whole call log of a
// run for each situation, the cell addresses, the typed values, the close
// modes and what every error changes.

#include "export/automation/excel_address.h"
#include "export/automation/excel_export.h"
#include "export/automation/excel_sheet_limits.h"
#include "grid/price_list_grid.h"
#include "office_export_test_support.h"

namespace {

using namespace officetest;

// --- The log of a run, piece by piece -------------------------------------------

// Calls 1 to 4 for a server that the export started (or, without call 1, a
// running one).
Log excelHeader(const std::string& orientation = "int:1", bool visibleCall = true) {
    // An attached running server gets no Visible(false) put, so callers pass visibleCall false for
    // it.
    Log log;
    if (visibleCall)
        log.push_back("app.Visible(put, [bool:false])");
    // The header calls run in a fixed order: add a workbook, then walk ActiveWorkbook, ActiveSheet
    // and PageSetup to set Orientation, whose logged value is the orientation argument.
    return log +
           Log{
               "app.WorkBooks(get)",
               "app.WorkBooks.Add(method)",
               "app.ActiveWorkbook(get)",
               "app.ActiveWorkbook.ActiveSheet(get)",
               "app.ActiveWorkbook.ActiveSheet.PageSetup(get)",
               "app.ActiveWorkbook.ActiveSheet.PageSetup.Orientation(put, [" + orientation + "])",
           };
}

// Calls 5 and 6: a title.
Log excelTitle(const std::string& address, const std::string& title) {
    // Titles are logged in the "&str" form, while text cells use "str", so a title and a text
    // value can be told apart in the log.
    return {
        "app.ActiveWorkbook.ActiveSheet.Range(get, [str:\"" + address + "\"])",
        "app.ActiveWorkbook.ActiveSheet.Range.Value(put, [&str:\"" + title + "\"])",
    };
}

// Calls 5 and 7: a value, rendered as the log shows it ("int:3", "null").
Log excelCell(const std::string& address, const std::string& value, bool failed = false) {
    // Only the Value put carries the " -> failed" mark; the Range get before it succeeded.
    return {
        "app.ActiveWorkbook.ActiveSheet.Range(get, [str:\"" + address + "\"])",
        "app.ActiveWorkbook.ActiveSheet.Range.Value(put, [" + value + "])" +
            (failed ? " -> failed" : ""),
    };
}

// The save fetches ActiveWorkbook again before SaveAs and passes the full target path.
Log excelSave(const std::string& fileName) {
    return {"app.ActiveWorkbook(get)",
            "app.ActiveWorkbook.SaveAs(method, [&str:\"" + fileName + "\"])"};
}

// Row 1 of the small table: one title per column, A to C.
const Log kSmallTitles =
    excelTitle("A1", "Name") + excelTitle("B1", "Qty") + excelTitle("C1", "Price");
// Rows 2 and 3 of the small table; B3 is the null quantity, which is sent as a null value rather
// than skipped.
const Log kSmallRows = excelCell("A2", "str:\"Bolt\"") + excelCell("B2", "int:3") +
                       excelCell("C2", "double:1.5") + excelCell("A3", "str:\"Nut\"") +
                       excelCell("B3", "null") + excelCell("C3", "double:0.25");
// Saved is set to true on every closing path before any Close, including for an attached server
// that is not closed.
const Log kSaved = {"app.ActiveWorkbook(get)", "app.ActiveWorkbook.Saved(put, [bool:true])"};
// Close and Quit appear only where the close mode lets the export end the application.
const Log kCloseAndQuit = {"app.ActiveWorkbook(get)", "app.ActiveWorkbook.Close(method)",
                           "app.Quit(method)"};
// What the never-close mode sends instead of closing: the application is made visible.
const Log kShow = {"app.Visible(put, [bool:true])"};

class OfficeExportFixtureTest : public ::testing::Test, public OfficeExportFixture {};

// Parameterised over RowAccess, so every TEST_P below runs once reading rows by index and once
// through a cursor.
class ExcelExportTest : public ::testing::TestWithParam<RowAccess>, public OfficeExportFixture {
protected:
    // The path SaveAs is expected to receive, inside the fixture's file directory.
    std::string target() const { return file("out.xls"); }
};

// The generator names each instance after its RowAccess value.
INSTANTIATE_TEST_SUITE_P(BothRowAccesses, ExcelExportTest,
                         ::testing::Values(RowAccess::ByIndex, RowAccess::ByCursor),
                         [](const auto& info) { return std::string(rowAccessName(info.param)); });

// --- Addresses and values -------------------------------------------------------------

TEST(ExcelAddress, ColumnLettersAndRowNumber) {
    struct Case {
        int column;
        int row;
        const char* address;
    };
    // Columns are 1-based and use two letters past 26. For example, 27 gives (27-1)/26 = 1 → "A"
    // and (27-1)%26 = 0 → "A", so "AA". 702 gives "ZZ". Past 702 the first character runs on
    // beyond 'Z': 703 gives (703-1)/26 = 27 → 'A'+26 = '[', so "[A1".
    const Case cases[] = {
        {1, 1, "A1"},     {13, 2, "M2"},   {26, 9, "Z9"},    {27, 1, "AA1"},
        {52, 17, "AZ17"}, {53, 3, "BA3"},  {702, 1, "ZZ1"},  {701, 65536, "ZY65536"},
        {703, 1, "[A1"},  {728, 4, "[Z4"}, {729, 1, "\\A1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(excelCellAddress(c.column, c.row), c.address) << c.column << "/" << c.row;
}

TEST(ExcelAddress, FirstCharacterOfHugeColumnsNeverWrapsIntoTheLetters) {
    // For much larger columns the address still has two characters. The first is compared as
    // unsigned char, so a value past 127 still counts as above 'Z' and cannot land back on a
    // letter.
    for (int column : {4965, 5000, 100000, 1 << 30}) {
        const std::string letters = excelColumnLetters(column);
        ASSERT_EQ(letters.size(), 2u);
        EXPECT_GT(static_cast<unsigned char>(letters[0]), static_cast<unsigned char>('Z'))
            << column;
    }
}

// cellValue keeps each FieldValue alternative as the same OleVariant type, and a missing value
// (nullopt) becomes a null variant, not an empty string.
TEST(ExcelCellValue, KeepsTheFieldsType) {
    EXPECT_EQ(TDBGridExcelExport::cellValue(FieldValue(std::string("Bolt"))), OleVariant("Bolt"));
    EXPECT_EQ(TDBGridExcelExport::cellValue(FieldValue(int32_t{-7})), OleVariant(int32_t{-7}));
    EXPECT_EQ(TDBGridExcelExport::cellValue(FieldValue(0.1)), OleVariant(0.1));
    EXPECT_EQ(TDBGridExcelExport::cellValue(FieldValue(true)), OleVariant(true));
    EXPECT_TRUE(TDBGridExcelExport::cellValue(std::nullopt).isNull());
}

TEST(ExcelExportDefaults, AfterConstruction) {
    AutomationRegistry registry;
    TDBGridExcelExport exporter(nullptr, registry);
    EXPECT_EQ(exporter.caption(), "Exporting to MS Excel...");
    EXPECT_FALSE(exporter.visible());
    EXPECT_FALSE(exporter.autoFit());
    EXPECT_EQ(exporter.orientation(), TWordOrientation::woPortrait);
    EXPECT_EQ(exporter.close(), TOleServerClose::scNewInstance);
    // No server is held before the first run.
    EXPECT_TRUE(exporter.server().isEmpty());
}

// --- Whole runs -------------------------------------------------------------------

TEST_P(ExcelExportTest, EmptyTableSendsTitlesOnlyAndSaves) {
    // The table has three fields, but only two are shown in the grid and no row is appended, so
    // only titles A1 and B1 are sent.
    createTable("NAME:$20,QTY:%,PRICE:&",
                [](TDataSet& table) { addTypedFields(table, GetParam(), "NAME", "QTY", "PRICE"); });
    grid().addColumn("NAME");
    grid().addColumn("QTY");
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");
    std::vector<ProgressReport> reports;
    exporter->setOnProgress(recordProgress(reports));

    // An empty table still counts as a successful run that saves a workbook.
    EXPECT_TRUE(exporter->run());

    const Log expected = {
        "app.Visible(put, [bool:false])",
        "app.WorkBooks(get)",
        "app.WorkBooks.Add(method)",
        "app.ActiveWorkbook(get)",
        "app.ActiveWorkbook.ActiveSheet(get)",
        "app.ActiveWorkbook.ActiveSheet.PageSetup(get)",
        "app.ActiveWorkbook.ActiveSheet.PageSetup.Orientation(put, [int:1])",
        "app.ActiveWorkbook.ActiveSheet.Range(get, [str:\"A1\"])",
        "app.ActiveWorkbook.ActiveSheet.Range.Value(put, [&str:\"NAME\"])",
        "app.ActiveWorkbook.ActiveSheet.Range(get, [str:\"B1\"])",
        "app.ActiveWorkbook.ActiveSheet.Range.Value(put, [&str:\"QTY\"])",
        "app.ActiveWorkbook(get)",
        "app.ActiveWorkbook.SaveAs(method, [&str:\"" + target() + "\"])",
        "app.ActiveWorkbook(get)",
        "app.ActiveWorkbook.Saved(put, [bool:true])",
        "app.ActiveWorkbook(get)",
        "app.ActiveWorkbook.Close(method)",
        "app.Quit(method)",
    };
    EXPECT_EQ(server.logLines(), expected);
    // With no rows there are exactly two reports, one at the start and one at the end, all counts
    // zero.
    const std::vector<ProgressReport> progress = {{0, 0, 0, "Exporting to MS Excel..."},
                                                  {0, 0, 0, "Exporting to MS Excel..."}};
    EXPECT_EQ(reports, progress);
    EXPECT_FALSE(exporter->hadError());
    // After closing a started server the export drops its reference to it.
    EXPECT_TRUE(exporter->server().isEmpty());
}

TEST_P(ExcelExportTest, TypedValuesAndNullIsSentNotSkipped) {
    createSmallTable(GetParam());
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");

    EXPECT_TRUE(exporter->run());

    EXPECT_EQ(server.logLines(), excelHeader() + kSmallTitles + kSmallRows + excelSave(target()) +
                                     kSaved + kCloseAndQuit);
    // Every dispatch object obtained during the run was released.
    EXPECT_EQ(server.liveObjects(), 0);
}

TEST_P(ExcelExportTest, CommaLocaleDoesNotChangeTheNumbersSent) {
    // With a comma decimal separator for this scope, the log is unchanged, so doubles are sent as
    // doubles and not as locale-formatted text.
    DecimalSeparatorGuard comma(',');
    createSmallTable(GetParam());
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");

    EXPECT_TRUE(exporter->run());

    EXPECT_EQ(server.logLines(), excelHeader() + kSmallTitles + kSmallRows + excelSave(target()) +
                                     kSaved + kCloseAndQuit);
}

// The hidden QTY column gets no sheet column, so PRICE lands in C. NOTE has no field: its title B1
// is written, but no B2 call is made at all.
TEST_P(ExcelExportTest, InvisibleColumnTakesNoSheetColumnAndUnboundOneStaysEmpty) {
    createTable("NAME:$20,QTY:%,PRICE:&",
                [](TDataSet& table) { addTypedFields(table, GetParam(), "NAME", "QTY", "PRICE"); });
    grid().addColumn("NAME");
    grid().addColumn("NOTE");
    grid().addColumn("QTY").setVisible(false);
    grid().addColumn("PRICE");
    appendRow({"Bolt", "3", "1.5"});
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");

    EXPECT_TRUE(exporter->run());

    EXPECT_EQ(server.logLines(),
              excelHeader() + excelTitle("A1", "NAME") + excelTitle("B1", "NOTE") +
                  excelTitle("C1", "PRICE") + excelCell("A2", "str:\"Bolt\"") +
                  excelCell("C2", "double:1.5") + excelSave(target()) + kSaved + kCloseAndQuit);
}

// The grid order differs from the order appendArticle takes its values. For example, the barcode
// passed fourth lands in G, so each cell follows its field. The empty value ends up as null in L2.
TEST_F(OfficeExportFixtureTest, PriceListGridFillsAToM) {
    createTable(table_test::kProgramFieldDef, table_test::addProgramFields);
    setupPriceListGrid(grid());
    appendArticle({"1234567", "4711", "Schraube M6", "4006381333931", "A", "12", "100", "3", "1",
                   12.5, 19.99, "", "Zusatz"});
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");

    EXPECT_TRUE(exporter->run());

    Log titles;
    // The letter advances once per title, so the 13 price-list columns run from A to M.
    char letter = 'A';
    for (const std::string_view name : PriceListGridColumns)
        titles = titles + excelTitle(std::string(1, letter++) + "1", std::string(name));
    const Log row = excelCell("A2", "str:\"1234567\"") + excelCell("B2", "str:\"4711\"") +
                    excelCell("C2", "str:\"Schraube M6\"") + excelCell("D2", "double:12.5") +
                    excelCell("E2", "double:19.99") + excelCell("F2", "str:\"A\"") +
                    excelCell("G2", "str:\"4006381333931\"") + excelCell("H2", "int:12") +
                    excelCell("I2", "int:100") + excelCell("J2", "int:3") +
                    excelCell("K2", "int:1") + excelCell("L2", "null") +
                    excelCell("M2", "str:\"Zusatz\"");
    EXPECT_EQ(server.logLines(),
              excelHeader() + titles + row + excelSave(file("out.xls")) + kSaved + kCloseAndQuit);
}

TEST_F(OfficeExportFixtureTest, TwentySeventhVisibleColumnIsAA) {
    createTable("NAME:$20", [](TDataSet& table) {
        auto field = std::make_unique<TStringField>(20);
        field->setFieldName("NAME");
        table.addField(std::move(field));
    });
    // 28 grid columns, one of them invisible: the 26th and the 27th visible
    // ones show NAME, the others no field (a title, no value).
    for (int i = 0; i < 26; ++i)
        grid().addColumn("C" + std::to_string(i + 1));
    // Hiding one of the unbound columns leaves 27 visible, so the two NAME columns become the 26th
    // and 27th, that is Z and AA.
    grid().column(3).setVisible(false);
    grid().addColumn("NAME");
    grid().addColumn("NAME");
    appendRow({"Bolt"});
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");

    EXPECT_TRUE(exporter->run());

    std::vector<std::string> addresses;
    const std::string prefix = "app.ActiveWorkbook.ActiveSheet.Range(get, [str:\"";
    // Takes the text between the Range prefix and the next quote, which is the address of every
    // Range get in the log.
    for (const std::string& line : server.logLines())
        if (line.compare(0, prefix.size(), prefix) == 0)
            addresses.push_back(
                line.substr(prefix.size(), line.find('"', prefix.size()) - prefix.size()));
    std::vector<std::string> expected;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        expected.push_back(std::string(1, letter) + "1");
    // 26 single letters plus AA1 make the 27 titles. In row 2 only the two NAME columns send
    // values (Z2, AA2); unbound columns send nothing.
    expected.insert(expected.end(), {"AA1", "Z2", "AA2"});
    EXPECT_EQ(addresses, expected);
}

TEST_P(ExcelExportTest, StopAfterFirstRowSavesTheFirstRowOnly) {
    createSmallTable(GetParam());
    appendRow({"Washer", "12", ""});
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");
    std::vector<ProgressReport> reports;
    // The handler asks to stop at the report after the first row. Only A2 to C2 are sent, yet the
    // workbook is still saved and run returns true. The last report jumps to the full count of 3.
    exporter->setOnProgress(recordProgress(reports, 1));

    EXPECT_TRUE(exporter->run());

    const Log firstRow =
        excelCell("A2", "str:\"Bolt\"") + excelCell("B2", "int:3") + excelCell("C2", "double:1.5");
    EXPECT_EQ(server.logLines(), excelHeader() + kSmallTitles + firstRow + excelSave(target()) +
                                     kSaved + kCloseAndQuit);
    const std::string caption = "Exporting to MS Excel...";
    const std::vector<ProgressReport> progress = {
        {0, 3, 0, caption}, {0, 3, 1, caption}, {0, 3, 3, caption}};
    EXPECT_EQ(reports, progress);
}

TEST_P(ExcelExportTest, LandscapeIsTwo) {
    createSmallTable(GetParam());
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");
    // Landscape is sent as Orientation 2; portrait, the default, is 1.
    exporter->setOrientation(TWordOrientation::woLandscape);

    EXPECT_TRUE(exporter->run());

    EXPECT_EQ(server.logLines(), excelHeader("int:2") + kSmallTitles + kSmallRows +
                                     excelSave(target()) + kSaved + kCloseAndQuit);
}

TEST_P(ExcelExportTest, AutoFitComesAfterTheRowsAndBeforeTheLastReport) {
    createSmallTable(GetParam());
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");
    exporter->setAutoFit(true);
    std::size_t callsAtLastReport = 0;
    // The handler overwrites the count at each report, so after the run it holds the number of
    // calls made up to the last report.
    exporter->setOnProgress([&](TCustomDBGridExport&, std::uint32_t, std::uint32_t, std::uint32_t,
                                const std::string&,
                                bool&) { callsAtLastReport = server.calls().size(); });

    EXPECT_TRUE(exporter->run());

    const Log fit = {"app.ActiveWorkbook.ActiveSheet.Columns(get)",
                     "app.ActiveWorkbook.ActiveSheet.Columns.AutoFit(method)"};
    const Log built = excelHeader() + kSmallTitles + kSmallRows + fit;
    EXPECT_EQ(server.logLines(), built + excelSave(target()) + kSaved + kCloseAndQuit);
    // The count at the last report equals the log up to and including AutoFit: AutoFit comes after
    // the rows but before that report, and SaveAs only after it.
    EXPECT_EQ(callsAtLastReport, built.size());
}

TEST_P(ExcelExportTest, FailingAutoFitIsIgnoredWithoutAnyReport) {
    createSmallTable(GetParam());
    // AutoFit fails with an exception, but the run still succeeds with no error recorded and an
    // empty message, so AutoFit failures are swallowed.
    server.failMember("AutoFit", {OleCode::exception, "Cannot fit"});
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");
    exporter->setAutoFit(true);

    EXPECT_TRUE(exporter->run());

    const Log fit = {"app.ActiveWorkbook.ActiveSheet.Columns(get)",
                     "app.ActiveWorkbook.ActiveSheet.Columns.AutoFit(method) -> failed"};
    EXPECT_EQ(server.logLines(), excelHeader() + kSmallTitles + kSmallRows + fit +
                                     excelSave(target()) + kSaved + kCloseAndQuit);
    EXPECT_FALSE(exporter->hadError());
    EXPECT_EQ(exporter->lastExceptionMessage(), "");
}

TEST_P(ExcelExportTest, VisibleGoesToAStartedServerOnly) {
    createSmallTable(GetParam());
    // The server is already running, so the export attaches to it. No Visible put is sent, despite
    // setVisible(true), and the default mode leaves the attached application open.
    server.install(registry, "Excel.Application", ServerPresence::Running);
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");
    exporter->setVisible(true);

    EXPECT_TRUE(exporter->run());

    EXPECT_EQ(server.logLines(), excelHeader("int:1", false) + kSmallTitles + kSmallRows +
                                     excelSave(target()) + kSaved);
    // The attached instance is flagged as reused, and the export still drops its reference after
    // the run.
    EXPECT_TRUE(exporter->reusedInstance());
    EXPECT_TRUE(exporter->server().isEmpty());
}

// --- Close modes --------------------------------------------------------------------

struct CloseCase {
    // name labels the instance; running installs an attached server; closedByRun and
    // closedByDestructor are the calls expected at the end of run and on destruction.
    const char* name;
    TOleServerClose close;
    bool running;
    Log closedByRun;
    Log closedByDestructor;
};

class ExcelCloseTest : public ::testing::TestWithParam<CloseCase>, public OfficeExportFixture {};

// Never shows the application both in run and again in the destructor. NewInstance closes only a
// server it started and just marks an attached one Saved. Always closes and quits in both cases.
INSTANTIATE_TEST_SUITE_P(
    Modes, ExcelCloseTest,
    ::testing::Values(
        CloseCase{"NeverNew", TOleServerClose::scNever, false, kShow, kShow},
        CloseCase{"NeverRunning", TOleServerClose::scNever, true, kShow, kShow},
        CloseCase{
            "NewInstanceNew", TOleServerClose::scNewInstance, false, kSaved + kCloseAndQuit, {}},
        CloseCase{"NewInstanceRunning", TOleServerClose::scNewInstance, true, kSaved, {}},
        CloseCase{"AlwaysNew", TOleServerClose::scAlways, false, kSaved + kCloseAndQuit, {}},
        CloseCase{"AlwaysRunning", TOleServerClose::scAlways, true, kSaved + kCloseAndQuit, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ExcelCloseTest, ClosesAsTheModeSays) {
    const CloseCase& c = GetParam();
    if (c.running)
        server.install(registry, "Excel.Application", ServerPresence::Running);
    createSmallTable(RowAccess::ByIndex);
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");
    exporter->setClose(c.close);

    EXPECT_TRUE(exporter->run());

    const Log built =
        excelHeader("int:1", !c.running) + kSmallTitles + kSmallRows + excelSave(file("out.xls"));
    EXPECT_EQ(server.logLines(), built + c.closedByRun);
    // Destroying the exporter may send more calls; they must match closedByDestructor.
    exporter.reset();
    EXPECT_EQ(server.logLines(), built + c.closedByRun + c.closedByDestructor);
    // An attached server keeps exactly one live object, the running application that was
    // registered; a started one keeps none.
    EXPECT_EQ(server.liveObjects(), c.running ? 1 : 0);
}

// --- Errors -------------------------------------------------------------------------

TEST_P(ExcelExportTest, FailingValueFailsTheRunWithoutSavingButClosesTheServer) {
    createSmallTable(GetParam());
    // Values: three titles, then A2 B2 C2 A3 ...
    server.failMember("Value", {OleCode::typeMismatch, ""}, 3 + 4);
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");
    // The old content proves that a failed run neither overwrites nor deletes an existing target.
    table_test::writeFile(target(), "old workbook");

    EXPECT_FALSE(exporter->run());

    const Log rows = excelCell("A2", "str:\"Bolt\"") + excelCell("B2", "int:3") +
                     excelCell("C2", "double:1.5") + excelCell("A3", "str:\"Nut\"", true) +
                     excelCell("B3", "null") + excelCell("C3", "double:0.25");
    EXPECT_EQ(server.logLines(), excelHeader() + kSmallTitles + rows + kSaved + kCloseAndQuit);
    EXPECT_TRUE(exporter->hadError());
    EXPECT_EQ(exporter->lastExceptionMessage(), "Type mismatch");
    EXPECT_EQ(table_test::readFile(target()), "old workbook");
}

TEST_P(ExcelExportTest, FailingValueWithSilentFalseLeavesRunAndTheDestructorCloses) {
    createSmallTable(GetParam());
    server.failMember("Value", {OleCode::typeMismatch, ""}, 3 + 4);
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");
    // With silent off, the error leaves run right after the failed put, and the closing calls come
    // only from the destructor.
    exporter->setSilent(false);

    EXPECT_THROW(exporter->run(), EOleError);

    const Log rows = excelCell("A2", "str:\"Bolt\"") + excelCell("B2", "int:3") +
                     excelCell("C2", "double:1.5") + excelCell("A3", "str:\"Nut\"", true);
    const Log built = excelHeader() + kSmallTitles + rows;
    EXPECT_EQ(server.logLines(), built);
    exporter.reset();
    EXPECT_EQ(server.logLines(), built + kSaved + kCloseAndQuit);
}

TEST_P(ExcelExportTest, RefusedAddressSkipsTheRestAndSavesWhatWasBuilt) {
    createSmallTable(GetParam());
    // The server refuses the address of the second row's first cell.
    server.failMember("Range", {OleCode::exception, "Range \"A3\" is not a cell"}, 3 + 4);
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");
    exporter->setAutoFit(true);

    EXPECT_TRUE(exporter->run());

    const Log rows = excelCell("A2", "str:\"Bolt\"") + excelCell("B2", "int:3") +
                     excelCell("C2", "double:1.5") +
                     Log{"app.ActiveWorkbook.ActiveSheet.Range(get, [str:\"A3\"]) -> failed"};
    EXPECT_EQ(server.logLines(),
              excelHeader() + kSmallTitles + rows + excelSave(target()) + kSaved + kCloseAndQuit);
    EXPECT_TRUE(exporter->hadError());
    EXPECT_EQ(exporter->lastExceptionMessage(), "Range \"A3\" is not a cell");
}

TEST_P(ExcelExportTest, FailingSaveAsIsRecordedAndTheServerStillCloses) {
    createSmallTable(GetParam());
    // A failing SaveAs is recorded with its trailing period dropped, yet the Saved, Close and Quit
    // calls still follow.
    server.failMember("SaveAs", {OleCode::exception, "Disk full."});
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");

    EXPECT_TRUE(exporter->run());

    Log save = excelSave(target());
    save.back() += " -> failed";
    EXPECT_EQ(server.logLines(),
              excelHeader() + kSmallTitles + kSmallRows + save + kSaved + kCloseAndQuit);
    EXPECT_TRUE(exporter->hadError());
    EXPECT_EQ(exporter->lastExceptionMessage(), "Disk full");
}

TEST_P(ExcelExportTest, FailingSavedKeepsTheReferenceAndTheDestructorClosesAgain) {
    createSmallTable(GetParam());
    // Only the first Saved put fails. Run stops before Close and Quit and keeps the server, and
    // the destructor repeats Saved, which now succeeds, then closes and quits.
    server.failMember("Saved", {OleCode::exception, "Workbook is busy"}, 1);
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");

    EXPECT_TRUE(exporter->run());

    const Log failedSaved = {"app.ActiveWorkbook(get)",
                             "app.ActiveWorkbook.Saved(put, [bool:true]) -> failed"};
    const Log built = excelHeader() + kSmallTitles + kSmallRows + excelSave(target());
    EXPECT_EQ(server.logLines(), built + failedSaved);
    EXPECT_FALSE(exporter->server().isEmpty());
    EXPECT_EQ(exporter->lastExceptionMessage(), "Workbook is busy");
    exporter.reset();
    EXPECT_EQ(server.logLines(), built + failedSaved + kSaved + kCloseAndQuit);
}

TEST_P(ExcelExportTest, FailingShowWithCloseNeverLeavesRunAndTheDestructorSwallowsIt) {
    createSmallTable(GetParam());
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");
    exporter->setClose(TOleServerClose::scNever);
    // Visible fails even in silent mode; run throws after the failed show. The destructor's second
    // show succeeds and it throws nothing.
    server.failMember("Visible", {OleCode::exception, "Cannot show"}, 2); // 1: call 1

    EXPECT_THROW(exporter->run(), EOleError);

    const Log built = excelHeader() + kSmallTitles + kSmallRows + excelSave(target());
    EXPECT_EQ(server.logLines(), built + Log{"app.Visible(put, [bool:true]) -> failed"});
    EXPECT_NO_THROW(exporter.reset());
    EXPECT_EQ(server.logLines(), built + Log{"app.Visible(put, [bool:true]) -> failed"} + kShow);
    EXPECT_EQ(server.liveObjects(), 0);
}

// The mended fault: without a spreadsheet the run used to report success and
// delete the existing target while writing nothing.
TEST_P(ExcelExportTest, NoServerFailsTheRunKeepsTheTargetAndRecordsTheError) {
    struct Case {
        const char* name;
        ServerPresence presence;
        const char* message;
    };
    const Case cases[] = {
        {"not registered", ServerPresence::Absent, "Invalid class string"},
        {"start fails", ServerPresence::StartFails, "Server execution failed"},
    };
    createSmallTable(GetParam());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same table is reused for each presence, and each case installs the server again
        // before its run.
        server.install(registry, "Excel.Application", c.presence);
        table_test::writeFile(target(), "old workbook");
        auto exporter = makeExporter<TDBGridExcelExport>("out.xls");

        EXPECT_FALSE(exporter->run());

        // No call reaches a server, the target keeps its old content, and the registry's message
        // is recorded.
        EXPECT_TRUE(server.logLines().empty());
        EXPECT_TRUE(exporter->hadError());
        EXPECT_EQ(exporter->lastExceptionMessage(), c.message);
        EXPECT_EQ(table_test::readFile(target()), "old workbook");

        // The same exporter can run again; with silent off the failure is thrown instead of
        // returned.
        exporter->setSilent(false);
        EXPECT_THROW(exporter->run(), EOleError);
    }
}

} // namespace

namespace {

// --- Rows a sheet holds -------------------------------------------------------------

TEST(ExcelSheetLimits, FormatFollowsTheExtensionAsTheServerSavesIt) {
    // Only the last extension counts, in any letter case. A ".xls.bak" name, a directory named
    // like a workbook and a name without an extension all give Xlsx.
    const std::pair<const char*, ExcelFileFormat> cases[] = {
        {"/tmp/a.xls", ExcelFileFormat::Xls},    {"/tmp/a.XLS", ExcelFileFormat::Xls},
        {"/tmp/a.xlsx", ExcelFileFormat::Xlsx},  {"/tmp/a.xls.bak", ExcelFileFormat::Xlsx},
        {"/tmp/x.xls/a", ExcelFileFormat::Xlsx}, {"a", ExcelFileFormat::Xlsx},
    };
    for (const auto& [name, format] : cases)
        EXPECT_EQ(excelFileFormat(name), format) << name;
}

TEST(ExcelSheetLimits, MessageNamesBothCountsAndWhatToChoose) {
    struct Case {
        const char* name;
        const char* fileName;
        std::uint64_t rows;
        std::optional<std::string> message;
    };
    // An .xls sheet takes 65,535 data rows below the title row, and an .xlsx sheet 1,048,575. One
    // row more produces the message with both counts grouped, and an empty table produces none.
    const Case cases[] = {
        {"xls full", "/d/p.xls", 65535, std::nullopt},
        {"xls one more", "/d/p.xls", 65536,
         "The table has 65,536 rows; an .xls sheet holds 65,535 besides "
         "the title row: choose Excel 2007 (*.xlsx) or CSV"},
        {"xlsx full", "/d/p.xlsx", 1048575, std::nullopt},
        {"xlsx over", "/d/p.xlsx", 1048580,
         "The table has 1,048,580 rows; an .xlsx sheet holds 1,048,575 "
         "besides the title row: choose CSV"},
        {"empty table", "/d/p.xls", 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(excelRowLimitMessage(c.fileName, c.rows), c.message) << c.name;
}

TEST(ExcelSheetLimits, GroupedThousands) {
    // A comma is inserted every three digits from the right; numbers under 1000 get none.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},          {999, "999"},           {1000, "1,000"},
        {65535, "65,535"}, {1048576, "1,048,576"}, {12345678901, "12,345,678,901"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(groupedThousands(n), text);
}

// One row too many for .xls was found only by the server at the end, after
// every cell had been sent, and said as a cell address: now the run refuses
// before it reaches a server.
TEST_F(OfficeExportFixtureTest, TableLargerThanAnXlsSheetIsRefusedBeforeAnyCall) {
    createTable("NAME:$4", [](TDataSet& table) {
        auto field = std::make_unique<TStringField>(4);
        field->setFieldName("NAME");
        table.addField(std::move(field));
    });
    grid().addColumn("NAME");
    // 65,536 data rows with one column: one more than an .xls sheet holds beside its title row.
    for (int i = 0; i < 65536; ++i)
        appendRow({"r"});
    writeFile(file("out.xls"), "old");
    auto exporter = makeExporter<TDBGridExcelExport>("out.xls");

    EXPECT_FALSE(exporter->run());

    EXPECT_EQ(exporter->lastExceptionMessage(),
              "The table has 65,536 rows; an .xls sheet holds 65,535 "
              "besides the title row: choose Excel 2007 (*.xlsx) or CSV");
    // The row check runs before the server is touched, and the existing file keeps its content.
    EXPECT_TRUE(server.logLines().empty()) << "no server call before the check";
    EXPECT_EQ(readFile(file("out.xls")), "old");

    // The same table fits an .xlsx sheet.
    auto xlsx = makeExporter<TDBGridExcelExport>("out.xlsx");
    // The same rows fit the larger .xlsx limit, so the second exporter's run succeeds.
    EXPECT_TRUE(xlsx->run()) << xlsx->lastExceptionMessage();
}

} // namespace
