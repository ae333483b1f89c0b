// The exporter framework: run checks, the column table, the row walk with its
// progress reports and cursor handling, error handling and the atomic write.
// The CSV exporter serves as the format; its output is easy to read back.

#include "export/csv_export.h"
#include "export/export_class.h"
#include "export/export_error.h"
#include "export/html_export.h"
#include "export_test_support.h"

#include <filesystem>

namespace {

using namespace exporttest;
namespace fs = std::filesystem;

// A table of three typed columns with three rows, shown in a grid of the same
// columns; parameterised by how the exporter reads the rows.
class ExportFrameworkTest : public ::testing::TestWithParam<RowAccess>, public GridFixture {
protected:
    // Fields come from addTypedFields in the order NUMMER, MENGE, PREIS, and the grid columns are
    // added in the same order. Grid column i therefore shows field i. The suite parameter decides
    // whether the fields are the plain classes or the derived cursor classes.
    void SetUp() override {
        createTable("NUMMER:$20,MENGE:%,PREIS:&", [](TDataSet& table) {
            addTypedFields(table, GetParam(), "NUMMER", "MENGE", "PREIS");
        });
        for (const char* name : {"NUMMER", "MENGE", "PREIS"})
            grid().addColumn(name);
    }

    // appendRow leaves an empty text null, so the third row has no PREIS. In the CSV it shows as
    // an empty cell: "C3\t3\t\t".
    void appendThreeRows() {
        appendRow({"A1", "1", "1.5"});
        appendRow({"B2", "2", "2.25"});
        appendRow({"C3", "3", ""});
    }

    // A CSV exporter of the grid to "out.csv", owned like the window's.
    std::unique_ptr<TDBGridCSVExport> makeExporter() {
        // The exporter is built with the fixture's owner, the same owner as the grid. The removal
        // tests rely on this: the exporter learns when its grid is destroyed.
        auto exporter = std::make_unique<TDBGridCSVExport>(&owner());
        exporter->setGrid(&grid());
        exporter->setFileName(file("out.csv"));
        return exporter;
    }

    // Files in the fixture's directory other than the working file.
    std::vector<std::string> filesInDir() const {
        // The entries are sorted because directory_iteration order is unspecified; this makes
        // comparison with a fixed list reliable.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir().path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Every cell, titles included, ends with a tab and every line with CR LF, so a three-column
    // line carries three tabs. In kAllRows, the null PREIS of the last row is the empty cell
    // before "\r\n".
    static const inline std::string kTitleLine = "NUMMER\tMENGE\tPREIS\t\r\n";
    static const inline std::string kAllRows =
        kTitleLine + "A1\t1\t1.5\t\r\nB2\t2\t2.25\t\r\nC3\t3\t\t\r\n";
};

// Every TEST_P runs twice. The name generator appends ByIndex or ByCursor to each test name, so a
// failure shows which way of reading rows broke.
INSTANTIATE_TEST_SUITE_P(BothRowAccesses, ExportFrameworkTest,
                         ::testing::Values(RowAccess::ByIndex, RowAccess::ByCursor),
                         [](const auto& info) { return std::string(rowAccessName(info.param)); });

// --- Run checks -------------------------------------------------------------------

TEST_P(ExportFrameworkTest, RunRefusesMissingGridOrTable) {
    // emptySource has no dataset and unboundGrid has no data source. Both reach the same message,
    // which does not tell the two apart.
    TDataSource emptySource;
    TDBGrid unboundGrid;
    TDBGrid gridOnEmptySource;
    gridOnEmptySource.setDataSource(&emptySource);
    struct Case {
        const char* name;
        TDBGrid* grid;
        const char* message;
    };
    const Case cases[] = {
        {"no grid", nullptr, "No grid assigned"},
        {"grid without data source", &unboundGrid, "Dataset or DataSource unassigned"},
        {"data source without table", &gridOnEmptySource, "Dataset or DataSource unassigned"},
    };
    // Each case starts from a fresh exporter and then overrides its grid, nullptr included. The
    // check that out.csv does not exist shows the refusal happens before any file is touched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto exporter = makeExporter();
        exporter->setGrid(c.grid);
        // FAIL runs only when run() returns normally. Only EExportDBGridException is caught, so
        // any other exception type escapes and fails the test.
        try {
            exporter->run();
            FAIL() << "run() did not raise";
        } catch (const EExportDBGridException& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_FALSE(fs::exists(file("out.csv")));
    }
}

// The grid is owned by owner(), and reset() destroys it while the exporter still points at it. The
// exporter must drop the pointer itself, and run() then refuses exactly as with no grid.
TEST_P(ExportFrameworkTest, RemovedGridIsClearedAndRunRefuses) {
    auto exporter = makeExporter();
    auto ownGrid = std::make_unique<TDBGrid>(&owner());
    ownGrid->setDataSource(&source());
    exporter->setGrid(ownGrid.get());
    ownGrid.reset();
    EXPECT_EQ(exporter->grid(), nullptr);
    // The inner catch checks the message and rethrows, so EXPECT_THROW also verifies the exception
    // type.
    EXPECT_THROW(
        {
            try {
                exporter->run();
            } catch (const EExportDBGridException& error) {
                EXPECT_STREQ(error.what(), "No grid assigned");
                throw;
            }
        },
        EExportDBGridException);
}

// Destroying another component of the same owner must leave the grid in place. The exporter clears
// its pointer only when the removed component is its own grid.
TEST_P(ExportFrameworkTest, RemovingAnotherComponentKeepsTheGrid) {
    auto exporter = makeExporter();
    auto other = std::make_unique<TDBGrid>(&owner());
    other.reset();
    EXPECT_EQ(exporter->grid(), &grid());
}

// --- Column table --------------------------------------------------------------

TEST_P(ExportFrameworkTest, ColumnTableDescribesEveryGridColumnByIndex) {
    // Three edits set up the column table checks: column 1 is hidden, a column bound to a field
    // that does not exist is appended, and column 0 gets its own caption. The table must still
    // hold one entry per grid column, at the grid's index.
    grid().column(1).setVisible(false);
    grid().addColumn("NOSUCHFIELD");
    grid().column(0).setTitleCaption("Nummer");
    auto exporter = makeExporter();
    // The column table is read only after run(), which fills it.
    ASSERT_TRUE(exporter->run());

    const auto& columns = exporter->columnTable();
    ASSERT_EQ(exporter->columnCount(), 4);
    struct Expected {
        bool isVisible, canExport;
        const char* title;
        const char* fieldName; // nullptr: no field
    };
    // A hidden column is not exported even though its field exists. The unbound column is visible
    // but not exportable, and has a null field. Titles come from the column caption.
    const Expected expected[] = {
        {true, true, "Nummer", "NUMMER"},
        {false, false, "MENGE", "MENGE"},
        {true, true, "PREIS", "PREIS"},
        {true, false, "NOSUCHFIELD", nullptr},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(columns[i].column, &grid().column(i));
        EXPECT_EQ(columns[i].isVisible, expected[i].isVisible);
        EXPECT_EQ(columns[i].canExport, expected[i].canExport);
        EXPECT_EQ(columns[i].titleCaption, expected[i].title);
        if (expected[i].fieldName)
            EXPECT_EQ(columns[i].field, table().findField(expected[i].fieldName));
        else
            EXPECT_EQ(columns[i].field, nullptr);
    }
    // The invisible column gives nothing; the unbound one an empty cell.
    EXPECT_EQ(readFile(file("out.csv")), "Nummer\tPREIS\tNOSUCHFIELD\t\r\n");
}

// isExportableField is static and decides by field type alone. Types with a plain text value are
// exported; ftBytes counts as one. Blob, OLE, structured and reference types are not.
TEST(ExportableFieldTest, TypesWithoutPlainValueAreNotExported) {
    struct Case {
        TFieldType type;
        bool exportable;
    };
    const Case cases[] = {
        {TFieldType::ftString, true},     {TFieldType::ftInteger, true},
        {TFieldType::ftFloat, true},      {TFieldType::ftCurrency, true},
        {TFieldType::ftBoolean, true},    {TFieldType::ftDateTime, true},
        {TFieldType::ftMemo, true},       {TFieldType::ftFmtMemo, true},
        {TFieldType::ftLargeint, true},   {TFieldType::ftAutoInc, true},
        {TFieldType::ftBytes, true},      {TFieldType::ftWideString, true},
        {TFieldType::ftUnknown, false},   {TFieldType::ftBlob, false},
        {TFieldType::ftGraphic, false},   {TFieldType::ftParadoxOle, false},
        {TFieldType::ftDBaseOle, false},  {TFieldType::ftTypedBinary, false},
        {TFieldType::ftCursor, false},    {TFieldType::ftADT, false},
        {TFieldType::ftArray, false},     {TFieldType::ftReference, false},
        {TFieldType::ftDataSet, false},   {TFieldType::ftOraBlob, false},
        {TFieldType::ftOraClob, false},   {TFieldType::ftVariant, false},
        {TFieldType::ftInterface, false}, {TFieldType::ftIDispatch, false},
        {TFieldType::ftGuid, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fieldTypeName(c.type));
        // A bare field of each type, attached to no dataset, is enough because only its type is
        // examined.
        TField field(c.type);
        EXPECT_EQ(TCustomDBGridExport::isExportableField(field), c.exportable);
    }
}

// --- Row walk and progress -------------------------------------------------------

TEST_P(ExportFrameworkTest, EmptyTableReportsZeroTwiceAndWritesTheTitles) {
    // An empty table still produces two reports: the opening one and the closing one, both (0, 0,
    // 0). The caption defaults to the CSV exporter's text, and the title line is written.
    auto exporter = makeExporter();
    std::vector<ProgressReport> reports;
    exporter->setOnProgress(recordProgress(reports));
    EXPECT_TRUE(exporter->run());
    const std::string caption = "Exporting to CSV/Text...";
    EXPECT_EQ(reports, (std::vector<ProgressReport>{{0, 0, 0, caption}, {0, 0, 0, caption}}));
    EXPECT_EQ(readFile(file("out.csv")), kTitleLine);
}

// For N rows, the reports are: one at position 0, one after each row (1..N), and a closing report
// that repeats N. Three rows give five reports, each carrying the caption set here.
TEST_P(ExportFrameworkTest, ReportsEveryRowAndTheEnd) {
    appendThreeRows();
    auto exporter = makeExporter();
    exporter->setCaption("Busy");
    std::vector<ProgressReport> reports;
    exporter->setOnProgress(recordProgress(reports));
    EXPECT_TRUE(exporter->run());
    EXPECT_EQ(reports, (std::vector<ProgressReport>{{0, 3, 0, "Busy"},
                                                    {0, 3, 1, "Busy"},
                                                    {0, 3, 2, "Busy"},
                                                    {0, 3, 3, "Busy"},
                                                    {0, 3, 3, "Busy"}}));
    EXPECT_EQ(readFile(file("out.csv")), kAllRows);
}

// stopAt=1 clears aContinue on the second report, the one after the first row. The walk ends
// there, yet a closing report still follows with position 3 (the row count, not the rows written).
// run() succeeds and saves the one row.
TEST_P(ExportFrameworkTest, StopAfterFirstRowWritesOneRowAndSaves) {
    appendThreeRows();
    auto exporter = makeExporter();
    std::vector<ProgressReport> reports;
    exporter->setOnProgress(recordProgress(reports, /*stopAt=*/1));
    EXPECT_TRUE(exporter->run());
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[1].position, 1u);
    EXPECT_EQ(reports[2].position, 3u); // the closing report says N
    EXPECT_EQ(readFile(file("out.csv")), kTitleLine + "A1\t1\t1.5\t\r\n");
}

// Record 1 is the second row, "B2". The handler records controlsDisabled for every report after
// the opening one: three rows plus the closing report. All four must be true, so controls stay
// suspended through the closing report.
TEST_P(ExportFrameworkTest, WalkSuspendsControlsAndReturnsToTheCurrentRow) {
    appendThreeRows();
    table().setRecNo(1);
    int dataChanges = 0;
    source().setOnDataChange([&](TDataSource&, TField*) { ++dataChanges; });
    auto exporter = makeExporter();
    std::vector<bool> suspended;
    exporter->setOnProgress([&](TCustomDBGridExport&, std::uint32_t, std::uint32_t,
                                std::uint32_t position, const std::string&, bool&) {
        if (position > 0)
            suspended.push_back(table().controlsDisabled());
    });
    // After the run, controls are enabled again, the cursor is back on record 1, and exactly one
    // data-change event was fired. Each row step during the walk must therefore have been silent.
    EXPECT_TRUE(exporter->run());
    EXPECT_EQ(suspended, (std::vector<bool>{true, true, true, true}));
    EXPECT_FALSE(table().controlsDisabled());
    EXPECT_EQ(table().recNo(), 1);
    EXPECT_EQ(table().field(0).asString(), "B2");
    // The grid is redisplayed once, when the controls resume.
    EXPECT_EQ(dataChanges, 1);
}

// append() without post() leaves the table inserting a row with NUMMER "NEW". The run posts it,
// and it is exported with null cells. Because this row had no bookmark to return to, the cursor
// stays at eof, where the walk ended.
TEST_P(ExportFrameworkTest, PendingInsertIsPostedAndTheCursorEndsAtTheEnd) {
    appendRow({"A1", "1", "1.5"});
    table().append();
    table().field(0).setAsString("NEW");
    auto exporter = makeExporter();
    EXPECT_TRUE(exporter->run());
    // No bookmark of an unposted row: the cursor stays where the walk ended.
    EXPECT_TRUE(table().eof());
    EXPECT_EQ(table().recNo(), 1);
    EXPECT_EQ(table().field(0).asString(), "NEW");
    EXPECT_EQ(readFile(file("out.csv")), kTitleLine + "A1\t1\t1.5\t\r\nNEW\t\t\t\r\n");
}

// The handler throws after the first row. Because the error is not in a cell, run() still returns
// true, records the message and hadError, and saves the rows written before the throw. Controls
// are enabled again.
TEST_P(ExportFrameworkTest, FailingProgressHandlerKeepsRowsWrittenSoFar) {
    appendThreeRows();
    auto exporter = makeExporter();
    exporter->setOnProgress([](TCustomDBGridExport&, std::uint32_t, std::uint32_t,
                               std::uint32_t position, const std::string&, bool&) {
        if (position == 1)
            throw std::runtime_error("handler failed");
    });
    // An error outside a cell does not fail the run: what was generated is saved.
    EXPECT_TRUE(exporter->run());
    EXPECT_TRUE(exporter->hadError());
    EXPECT_EQ(exporter->lastExceptionMessage(), "handler failed");
    EXPECT_EQ(readFile(file("out.csv")), kTitleLine + "A1\t1\t1.5\t\r\n");
    EXPECT_FALSE(table().controlsDisabled());
}

// --- Failing cells -------------------------------------------------------------------

// The table of the framework fixture with a second text column that fails in row 1.
class FailingCellTest : public ::testing::Test, public GridFixture {
protected:
    // TFailingStringField makes reading TEXT throw on record 1 ("two"). The cursor starts on
    // record 2 so its restore can be checked. out.csv is pre-filled so the test can see that a
    // failed run leaves it untouched.
    void SetUp() override {
        createTable("NUMMER:$20,TEXT:$20", [](TDataSet& table) {
            auto nummer = std::make_unique<TStringField>(20);
            nummer->setFieldName("NUMMER");
            table.addField(std::move(nummer));
            auto text = std::make_unique<TFailingStringField>(20, 1);
            text->setFieldName("TEXT");
            table.addField(std::move(text));
        });
        grid().addColumn("NUMMER");
        grid().addColumn("TEXT");
        appendRow({"1", "one"});
        appendRow({"2", "two"});
        appendRow({"3", "three"});
        table().setRecNo(2);
        writeFile(file("out.csv"), "old contents\r\n");
        exporter.setGrid(&grid());
        exporter.setFileName(file("out.csv"));
        exporter.setOnException([this](TCustomDBGridExport&) { ++exceptionEvents; });
    }

    // Base classes are initialised before members, so owner() already exists when this exporter is
    // constructed.
    TDBGridCSVExport exporter{&owner()};
    int exceptionEvents = 0;
};

// In silent mode (the default, per the registry test), a cell error makes run() return false. The
// message is stored, hadError is set and OnException fires once. No file is saved, and the cursor
// and controls are restored.
TEST_F(FailingCellTest, SilentRunReturnsFalseAndLeavesTheFile) {
    EXPECT_FALSE(exporter.run());
    EXPECT_EQ(exporter.lastExceptionMessage(), "Cannot read row 1");
    EXPECT_TRUE(exporter.hadError());
    EXPECT_EQ(exceptionEvents, 1);
    EXPECT_EQ(readFile(file("out.csv")), "old contents\r\n");
    EXPECT_EQ(table().recNo(), 2);
    EXPECT_FALSE(table().controlsDisabled());
}

// With silent off, the field's own EDatabaseError reaches the caller and OnException is not fired.
// The message is still stored, and the cursor and controls are restored before the exception
// leaves run().
TEST_F(FailingCellTest, LoudRunRaisesTheCellErrorAfterRestoringTheCursor) {
    exporter.setSilent(false);
    try {
        exporter.run();
        FAIL() << "run() did not raise";
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "Cannot read row 1");
    }
    EXPECT_EQ(exporter.lastExceptionMessage(), "Cannot read row 1");
    EXPECT_EQ(exceptionEvents, 0);
    EXPECT_EQ(readFile(file("out.csv")), "old contents\r\n");
    EXPECT_FALSE(table().controlsDisabled());
    EXPECT_EQ(table().recNo(), 2);
}

// Hiding TEXT means the failing field is never read, so the second run succeeds. hadError is reset
// by the new run, but lastExceptionMessage keeps the earlier text.
TEST_F(FailingCellTest, LaterSuccessKeepsTheMessageAndClearsTheErrorFlag) {
    EXPECT_FALSE(exporter.run());
    grid().column(1).setVisible(false);
    EXPECT_TRUE(exporter.run());
    EXPECT_FALSE(exporter.hadError());
    EXPECT_EQ(exporter.lastExceptionMessage(), "Cannot read row 1");
    EXPECT_EQ(readFile(file("out.csv")), "NUMMER\t\r\n1\t\r\n2\t\r\n3\t\r\n");
}

// --- Atomic write ----------------------------------------------------------------------

TEST_P(ExportFrameworkTest, SuccessfulRunReplacesTheFileAndLeavesNoTemporaryFile) {
    // The old file holds 100000 bytes. An overwrite that did not truncate would leave a tail
    // behind, so an exact match proves replacement. The directory listing shows no leftover
    // temporary file.
    appendThreeRows();
    writeFile(file("out.csv"), std::string(100000, 'x'));
    auto exporter = makeExporter();
    EXPECT_TRUE(exporter->run());
    EXPECT_EQ(readFile(file("out.csv")), kAllRows);
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"out.csv"}));
}

// The rows are walked in full (five reports for three rows) before the save fails. The save error
// raises a std::exception carrying the path and the system's reason. It does not set hadError, and
// nothing is left in the directory.
TEST_P(ExportFrameworkTest, FileThatCannotBeCreatedRaisesAtSaveAndLeavesNothing) {
    appendThreeRows();
    auto exporter = makeExporter();
    exporter->setFileName(file("missing-folder/out.csv"));
    std::vector<ProgressReport> reports;
    exporter->setOnProgress(recordProgress(reports));
    try {
        exporter->run();
        FAIL() << "run() did not raise";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot create file " +
                                                 file("missing-folder/out.csv") +
                                                 ": No such file or directory");
    }
    // The rows were walked before the save failed.
    EXPECT_EQ(reports.size(), 5u);
    EXPECT_FALSE(exporter->hadError());
    EXPECT_TRUE(filesInDir().empty());
}

// A write that the device refuses (a full disk) does not disturb the walk; it
// leaves run() when the output is saved.
TEST_P(ExportFrameworkTest, WriteErrorSurfacesWhenSaving) {
    // Writes to /dev/full fail with no space left. Systems without that device are skipped.
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not writable here";
    appendThreeRows();
    auto exporter = makeExporter();
    exporter->setFileName("/dev/full");
    std::vector<ProgressReport> reports;
    exporter->setOnProgress(recordProgress(reports));
    try {
        exporter->run();
        FAIL() << "run() did not raise";
    } catch (const std::exception& error) {
        // The message says "write" rather than "create" because opening the device succeeds. As
        // with the missing folder, this save error leaves hadError false.
        EXPECT_STREQ(error.what(), "Cannot write file /dev/full: No space left on device");
    }
    EXPECT_EQ(reports.size(), 5u);
    EXPECT_FALSE(exporter->hadError());
    EXPECT_FALSE(table().controlsDisabled());
}

// With a directory in place of the target file, run() raises "Is a directory". The directory stays
// as it was, and no other entry appears beside it.
TEST_P(ExportFrameworkTest, TargetThatIsADirectoryIsLeftAsItWas) {
    fs::create_directory(file("out.csv"));
    auto exporter = makeExporter();
    try {
        exporter->run();
        FAIL() << "run() did not raise";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file " + file("out.csv") + ": Is a directory");
    }
    EXPECT_TRUE(fs::is_directory(file("out.csv")));
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"out.csv"}));
}

// --- Class references ----------------------------------------------------------------

TEST(ExportClassTest, RegistryCreatesExportersOwnedByTheCaller) {
    // The registry maps each format to an exporter class reference. create() returns a new
    // exporter owned by the given component, with that class's caption and silent default. An
    // unregistered format gives nullptr.
    TComponent window;
    TExportClassRegistry registry;
    registry.registerClass(TExportFormat::efCSV, exportClassOf<TDBGridCSVExport>());
    registry.registerClass(TExportFormat::efHTML, exportClassOf<TDBGridHTMLExport>());

    auto csv = registry.create(TExportFormat::efCSV, &window);
    auto html = registry.create(TExportFormat::efHTML, &window);
    ASSERT_NE(dynamic_cast<TDBGridCSVExport*>(csv.get()), nullptr);
    ASSERT_NE(dynamic_cast<TDBGridHTMLExport*>(html.get()), nullptr);
    EXPECT_EQ(csv->caption(), "Exporting to CSV/Text...");
    EXPECT_EQ(html->caption(), "Exporting to HTML...");
    EXPECT_TRUE(csv->silent());
    EXPECT_EQ(csv->owner(), &window);
    EXPECT_EQ(registry.create(TExportFormat::efWord, &window), nullptr);

    // Created through the reference, the exporter still hears of a removed grid.
    auto grid = std::make_unique<TDBGrid>(&window);
    // The grid shares the exporter's owner, so destroying the grid clears the exporter's pointer
    // here too.
    csv->setGrid(grid.get());
    grid.reset();
    EXPECT_EQ(csv->grid(), nullptr);
}

} // namespace
