// The CSV export: line layout, separators and quoting, the locale's decimal
// separator, both destinations, and Python's csv reader on the result.

#include "export/clipboard.h"
#include "export/csv_export.h"
#include "export/export_error.h"
#include "export_test_support.h"
#include "grid/price_list_grid.h"

namespace {

using namespace exporttest;

class FakeClipboard : public Clipboard {
public:
    // The fake counts calls and keeps the last text, so tests can check the clipboard was set
    // exactly once or not at all.
    void setAsText(const std::string& text) override {
        ++calls;
        this->text = text;
    }
    int calls = 0;
    std::string text;
};

// Installs a clipboard for one test.
class ClipboardGuard {
public:
    // setClipboard returns the clipboard it replaces, and the destructor puts that one back for
    // later tests.
    explicit ClipboardGuard(Clipboard* clipboard)
        : m_previous(setClipboard(clipboard)) {}
    ~ClipboardGuard() { setClipboard(m_previous); }

private:
    Clipboard* m_previous;
};

// A table of text columns named as given, shown in a grid of the same columns.
class CsvExportTest : public ::testing::Test, public GridFixture {
protected:
    // For {"A", "B"} the definition becomes "A:$40,B:$40", with commas only between names. The
    // exporter is pointed at the grid and at out.csv.
    void createTextTable(const std::vector<std::string>& names) {
        std::string fieldDef;
        for (const std::string& name : names)
            fieldDef += (fieldDef.empty() ? "" : ",") + name + ":$40";
        createTable(fieldDef, nullptr);
        for (const std::string& name : names)
            grid().addColumn(name);
        exporter.setGrid(&grid());
        exporter.setFileName(file("out.csv"));
    }

    // EXPECT rather than ASSERT, so the file is read and returned even when run() fails.
    std::string exportedText() {
        EXPECT_TRUE(exporter.run());
        return readFile(file("out.csv"));
    }

    // One exporter per test, reused across runs, so a setting made in one case carries over to the
    // next.
    TDBGridCSVExport exporter{&owner()};
};

TEST_F(CsvExportTest, DefaultsAreTabFileTitlesAndTheFileCaption) {
    EXPECT_EQ(exporter.destination(), TExportDestination::edFile);
    EXPECT_EQ(exporter.exportSeparator(), TExportSeparator::esTab);
    EXPECT_EQ(exporter.separatorText(), "\t");
    EXPECT_TRUE(exporter.showColumnName());
    EXPECT_TRUE(exporter.silent());
    EXPECT_EQ(exporter.caption(), "Exporting to CSV/Text...");
}

TEST_F(CsvExportTest, DefaultOutputMatchesTheGoldenFile) {
    createTextTable({"A", "B"});
    appendRow({"x", "y"});
    EXPECT_EQ(exportedText(), goldenFile("csv_default_tab.csv"));
}

// A value holding a double quote or a line break but not the separator was
// written unchanged, so every CSV reader split or merged the record.
TEST_F(CsvExportTest, ValueIsQuotedWhenItHoldsTheSeparatorAQuoteOrALineBreak) {
    struct Case {
        const char* name;
        TExportSeparator separator;
        const char* value;
        const char* cell;
    };
    // A value is quoted when it holds the current separator, a double quote, CR or LF, and its
    // inner quotes are doubled. Tab and blank count only when they are the separator, and high
    // bytes pass through unchanged.
    const Case cases[] = {
        {"tab inside", TExportSeparator::esTab, "a\tb", "\"a\tb\""},
        {"quote without tab", TExportSeparator::esTab, "say \"hi\"", "\"say \"\"hi\"\"\""},
        {"lone quote", TExportSeparator::esSemiColon, "\"", "\"\"\"\""},
        {"quote at both ends", TExportSeparator::esPipe, "\"x\"", "\"\"\"x\"\"\""},
        {"semicolon inside", TExportSeparator::esSemiColon, "a;b", "\"a;b\""},
        {"comma with quote", TExportSeparator::esComma, "5\" x 3\", red", "\"5\"\" x 3\"\", red\""},
        {"comma absent", TExportSeparator::esComma, "a;b c", "a;b c"},
        {"blank inside", TExportSeparator::esSpace, "two words", "\"two words\""},
        {"pipe inside", TExportSeparator::esPipe, "a|b", "\"a|b\""},
        {"pipe absent", TExportSeparator::esPipe, "a b,c", "a b,c"},
        {"CR LF inside", TExportSeparator::esComma, "a\r\nb", "\"a\r\nb\""},
        {"lone LF", TExportSeparator::esTab, "a\nb", "\"a\nb\""},
        {"lone CR", TExportSeparator::esSemiColon, "a\rb", "\"a\rb\""},
        {"tab without tab separator", TExportSeparator::esComma, "a\tb", "a\tb"},
        {"blank without blank separator", TExportSeparator::esComma, "a b", "a b"},
        {"high bytes stay", TExportSeparator::esSemiColon, "\x80\x84\x93\x9D", "\x80\x84\x93\x9D"},
    };
    createTextTable({"A"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is emptied for each case so the file holds exactly one line.
        table().clearTable();
        appendRow({c.value});
        exporter.setExportSeparator(c.separator);
        exporter.setShowColumnName(false);
        // Every line ends with the separator before CR LF, so a one-cell line is the cell, the
        // separator and "\r\n".
        EXPECT_EQ(exportedText(), std::string(c.cell) + exporter.separatorText() + "\r\n");
    }
}

TEST_F(CsvExportTest, SeparatorTextFollowsTheSeparator) {
    const std::pair<TExportSeparator, const char*> cases[] = {
        {TExportSeparator::esTab, "\t"},  {TExportSeparator::esSemiColon, ";"},
        {TExportSeparator::esComma, ","}, {TExportSeparator::esSpace, " "},
        {TExportSeparator::esPipe, "|"},
    };
    for (const auto& [separator, text] : cases) {
        exporter.setExportSeparator(separator);
        EXPECT_EQ(exporter.separatorText(), text);
        // The free function separatorFor gives the same text as the member for each separator.
        EXPECT_EQ(separatorFor(separator), text);
    }
}

TEST_F(CsvExportTest, TitleHoldingTheSeparatorIsNotQuoted) {
    createTextTable({"A", "B"});
    grid().column(0).setTitleCaption("Price, net");
    exporter.setExportSeparator(TExportSeparator::esComma);
    // Titles are written as they stand, so a comma in the title gives a reader three fields in
    // this line.
    EXPECT_EQ(exportedText(), "Price, net,B,\r\n");
}

TEST_F(CsvExportTest, NullValuesGiveEmptyCells) {
    createTextTable({"A", "B", "C"});
    appendRow({"", "y", ""});
    exporter.setShowColumnName(false);
    exporter.setExportSeparator(TExportSeparator::esSemiColon);
    // Three empty values with a semicolon give ";y;;", which includes the trailing separator.
    EXPECT_EQ(exportedText(), ";y;;\r\n");
}

TEST_F(CsvExportTest, NoVisibleColumnGivesEmptyLines) {
    createTextTable({"A"});
    appendRow({"x"});
    appendRow({"y"});
    grid().column(0).setVisible(false);
    // Three empty lines result: the title line and two rows, none carrying a separator since no
    // column is visible.
    EXPECT_EQ(exportedText(), "\r\n\r\n\r\n");
}

// The comma separator quotes a number written with the locale's decimal
// comma; integers, and prices in a point locale, are not quoted.
TEST_F(CsvExportTest, CommaLocaleQuotesDecimalNumbers) {
    createPriceListTable();
    setupPriceListGrid(grid());
    exporter.setGrid(&grid());
    exporter.setFileName(file("out.csv"));
    exporter.setExportSeparator(TExportSeparator::esComma);
    appendArticle({"0000001", "4711", "Schraube M6", "4001234567890", "A", "12", "100", "3", "1",
                   12.5, 19.99, "", "Z"});
    {
        DecimalSeparatorGuard comma(',');
        // Under a decimal comma, the comma separator makes the prices quoted, and the golden file
        // holds that layout.
        EXPECT_EQ(exportedText(), goldenFile("csv_comma_locale.csv"));
    }
    {
        DecimalSeparatorGuard point('.');
        EXPECT_EQ(exportedText(),
                  "BBN,NUMMER,BEZEICHNUNG,GRUNDPREIS,UVP,INFO,EAN,WARENGRUPPE,VERPACKUNGSEINHEIT,"
                  "RABATTGRUPPE,MWST,LEER,ZUSATZ,\r\n"
                  "0000001,4711,Schraube M6,12.5,19.99,A,4001234567890,12,100,3,1,,Z,\r\n");
    }
}

TEST_F(CsvExportTest, DestinationSetsTheCaptionUnlessSetAfterwards) {
    // setDestination overwrites a caption set before it. Only a caption set afterwards survives.
    exporter.setCaption("Mine");
    exporter.setDestination(TExportDestination::edClipboard);
    EXPECT_EQ(exporter.caption(), "Exporting to Clipboard...");
    exporter.setDestination(TExportDestination::edFile);
    EXPECT_EQ(exporter.caption(), "Exporting to CSV/Text...");
    exporter.setCaption("Mine");
    EXPECT_EQ(exporter.caption(), "Mine");
}

TEST_F(CsvExportTest, ClipboardGetsTheTextAndTheFileIsLeftAlone) {
    FakeClipboard fake;
    ClipboardGuard installed(&fake);
    createTextTable({"A", "B"});
    appendRow({"x", "y"});
    // The existing content shows that the clipboard destination does not touch the file.
    writeFile(file("out.csv"), "keep me");
    exporter.setDestination(TExportDestination::edClipboard);
    EXPECT_TRUE(exporter.run());
    EXPECT_EQ(fake.calls, 1);
    // Clipboard text has the file's layout: tab separators, a trailing separator and CR LF.
    EXPECT_EQ(fake.text, "A\tB\t\r\nx\ty\t\r\n");
    EXPECT_EQ(readFile(file("out.csv")), "keep me");
}

TEST_F(CsvExportTest, ClipboardTextIsQuotedAsTheFileIs) {
    FakeClipboard fake;
    ClipboardGuard installed(&fake);
    createTextTable({"A", "B"});
    appendRow({"5\" bolt", "two\nlines"});
    exporter.setDestination(TExportDestination::edClipboard);
    ASSERT_TRUE(exporter.run());
    EXPECT_EQ(fake.text, "A\tB\t\r\n\"5\"\" bolt\"\t\"two\nlines\"\t\r\n");
}

TEST_F(CsvExportTest, ClipboardIsLeftAloneWhenACellFails) {
    FakeClipboard fake;
    ClipboardGuard installed(&fake);
    createTable("A:$10", [](TDataSet& table) {
        // The A field fails on the first record, so the run fails and no partial text is ever put
        // on the clipboard.
        auto field = std::make_unique<TFailingStringField>(10, 0);
        field->setFieldName("A");
        table.addField(std::move(field));
    });
    grid().addColumn("A");
    appendRow({"x"});
    exporter.setGrid(&grid());
    exporter.setDestination(TExportDestination::edClipboard);
    EXPECT_FALSE(exporter.run());
    EXPECT_EQ(fake.calls, 0);
}

TEST_F(CsvExportTest, MissingClipboardIsReported) {
    // With no clipboard installed, run() raises even though silent keeps its default of true.
    ClipboardGuard none(nullptr);
    createTextTable({"A"});
    exporter.setDestination(TExportDestination::edClipboard);
    try {
        exporter.run();
        FAIL() << "run() did not raise";
    } catch (const EExportDBGridException& error) {
        EXPECT_STREQ(error.what(), "Cannot open clipboard");
    }
}

// Python's csv module reads the comma-separated file back to the values.
TEST_F(CsvExportTest, PythonCsvReaderReadsTheValuesBack) {
    // The test is skipped rather than failed when the system Python is absent.
    if (!executableExists(kSystemPython))
        GTEST_SKIP() << kSystemPython << " is not installed";
    createTextTable({"A", "B", "C"});
    appendRow({"plain", "a,b", "say \"hi\", ok"});
    appendRow({"", "x", "\xE4\xF6\xFC"});
    exporter.setExportSeparator(TExportSeparator::esComma);
    ASSERT_TRUE(exporter.run());
    // The script reads the file as cp1252 and prints each cell through ascii(), joined by '|', so
    // non-ASCII characters show as escapes.
    const std::string script = "import csv, sys\n"
                               "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
                               "    for row in csv.reader(f):\n"
                               "        print('|'.join(ascii(cell) for cell in row))\n";
    const CommandResult result = runPython(dir(), script, file("out.csv"));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // Every line ends with a separator, so each row has an empty last cell.
    EXPECT_EQ(result.output, "'A'|'B'|'C'|''\n"
                             "'plain'|'a,b'|'say \"hi\", ok'|''\n"
                             "''|'x'|'\\xe4\\xf6\\xfc'|''\n");
}

} // namespace
