// The Word and Excel exports end to end: the price-list grid through the
// built-in document servers (a registry made by builtInServerRegistry()) into real
// .docx, .doc, .xlsx and .xls files, read back by the system's Python
// readers (python-docx, openpyxl, xlrd).

#include "export/automation/excel_export.h"
#include "export/automation/office_export_classes.h"
#include "export/automation/word_export.h"
#include "export/office/builtin_servers.h"
#include "grid/price_list_grid.h"
#include "office_export_test_support.h"

#include <algorithm>
#include <sstream>

namespace {

using namespace officetest;

// The Python reader scripts are found under the source tree given at build time.
const std::string kOfficeTests = std::string(TRELM_SOURCE_DIR) + "/tests/export/office/";

// The reader's output lines that start with one of `kinds`.
std::vector<std::string> readBack(const std::string& script, const std::string& arguments,
                                  std::initializer_list<std::string> kinds) {
    // Script path and arguments are wrapped in single quotes for the shell. Exit code 3 becomes a
    // one-line sentinel that SKIP_WITHOUT_READER checks; any other code but 0 fails the test. Only
    // output lines starting with one of the kinds are kept.
    const CommandResult result =
        runCommand(std::string(kSystemPython) + " '" + kOfficeTests + script + "' " + arguments);
    if (result.exitCode == 3)
        return {"(reader missing)"};
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::vector<std::string> lines;
    std::istringstream in(result.output);
    for (std::string line; std::getline(in, line);)
        for (const std::string& kind : kinds)
            if (line.compare(0, kind.size(), kind) == 0)
                lines.push_back(line);
    return lines;
}

// Skips the test when readBack returned its missing-reader sentinel.
#define SKIP_WITHOUT_READER(lines)                                                                 \
    if ((lines) == std::vector<std::string>{"(reader missing)"})                                   \
    GTEST_SKIP() << "the Python reader is not installed"

// The price-list grid with two articles; the second has empty (null) fields
// and a description with Windows-1252 umlauts.
class OfficeFilesTest : public ::testing::Test, public OfficeExportFixture {
protected:
    // Each test starts from the price-list table, its grid and two articles; the second leaves
    // several fields empty.
    void SetUp() override {
        createPriceListTable();
        setupPriceListGrid(grid());
        appendArticle({"1234567", "4711", "Schraube M6", "4006381333931", "A", "12", "100", "3",
                       "1", 12.5, 19.99, "", "Zusatz"});
        appendArticle({"", "0815",
                       "Gr\xF6\xDF"
                       "e \xE4\xFC",
                       "", "", "7", "50", "", "2", 0.5, 0, "", ""});
    }

    // Grid order of the titles and of the two articles' texts as the Word
    // export writes them ("" for a null value).
    static std::vector<std::vector<std::string>> wordTexts() {
        // Titles come from PriceListGridColumns. The doubles appear as the export formats them
        // ("12.5", "0"), and empty fields appear as "".
        std::vector<std::string> titles(PriceListGridColumns.begin(), PriceListGridColumns.end());
        return {titles,
                {"1234567", "4711", "Schraube M6", "12.5", "19.99", "A", "4006381333931", "12",
                 "100", "3", "1", "", "Zusatz"},
                {"", "0815", "Größe äü", "0.5", "0", "", "", "7", "50", "", "2", "", ""}};
    }

    // The program's built-in document servers.
    AutomationRegistry m_servers = builtInServerRegistry();
};

TEST_F(OfficeFilesTest, WordDocxHoldsTheTableAndTheDateLine) {
    TDBGridWordExport exporter(&owner(), m_servers);
    exporter.setGrid(&grid());
    exporter.setFileName(file("prices.docx"));
    exporter.setOrientation(TWordOrientation::woLandscape);
    exporter.setLocalClock(fixedLocalTime);

    ASSERT_TRUE(exporter.run());
    ASSERT_FALSE(exporter.hadError()) << exporter.lastExceptionMessage();

    // The reader prints orientation, a table line with rows and columns (3 by 13), and one line
    // per cell with 1-based row and column.
    const auto lines = readBack("docx_read_table.py", "'" + file("prices.docx") + "'",
                                {"table", "cell", "para", "orient"});
    SKIP_WITHOUT_READER(lines);
    std::vector<std::string> expected = {"orient\tlandscape", "table\t0\t3\t13"};
    const auto texts = wordTexts();
    for (std::size_t r = 0; r < texts.size(); ++r)
        for (std::size_t c = 0; c < texts[r].size(); ++c)
            expected.push_back("cell\t0\t" + std::to_string(r + 1) + "\t" + std::to_string(c + 1) +
                               "\t" + texts[r][c]);
    // Exactly one paragraph holds the date line built from fixedLocalTime. All paragraph lines are
    // then dropped before the table lines are compared.
    const auto paragraphs = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l == "para\tDate 2024-03-05 14:07:09";
    });
    EXPECT_EQ(paragraphs, 1) << "the date line follows the table";
    std::vector<std::string> withoutParagraphs;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(withoutParagraphs),
                 [](const std::string& l) { return l.rfind("para", 0) != 0; });
    EXPECT_EQ(withoutParagraphs, expected);
}

TEST_F(OfficeFilesTest, WordDocIsRtfWithTheTexts) {
    TDBGridWordExport exporter(&owner(), m_servers);
    exporter.setGrid(&grid());
    exporter.setFileName(file("prices.doc"));
    exporter.setLocalClock(fixedLocalTime);

    ASSERT_TRUE(exporter.run());
    ASSERT_FALSE(exporter.hadError()) << exporter.lastExceptionMessage();

    const std::string rtf = table_test::readFile(file("prices.doc"));
    // The .doc target is written as RTF, so the file must start with the RTF header. The texts are
    // only searched for, since RTF layout is not compared.
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    for (const char* text : {"BEZEICHNUNG", "Schraube M6", "4006381333931", "19.99", "0815",
                             "Date 2024-03-05 14:07:09"})
        EXPECT_NE(rtf.find(text), std::string::npos) << text;
}

TEST_F(OfficeFilesTest, ExcelXlsxKeepsTextsAndNumbers) {
    TDBGridExcelExport exporter(&owner(), m_servers);
    exporter.setGrid(&grid());
    exporter.setFileName(file("prices.xlsx"));
    exporter.setOrientation(TWordOrientation::woLandscape);

    ASSERT_TRUE(exporter.run());
    ASSERT_FALSE(exporter.hadError()) << exporter.lastExceptionMessage();

    // Null fields produce no cell line; for example, row 2 column 12 and row 3 column 1 are
    // missing. Each whole-number value is followed by an "int" line from the reader, and 19.99 has
    // none.
    const auto lines = readBack("spreadsheet_read.py", "xlsx '" + file("prices.xlsx") + "'",
                                {"cell", "int", "orientation"});
    SKIP_WITHOUT_READER(lines);
    std::vector<std::string> expected;
    int column = 1;
    for (const std::string_view title : PriceListGridColumns)
        expected.push_back("cell 1 " + std::to_string(column++) + " s " + std::string(title));
    expected.insert(expected.end(), {
                                        "cell 2 1 s 1234567",
                                        "cell 2 2 s 4711",
                                        "cell 2 3 s Schraube M6",
                                        "cell 2 4 n 12.5",
                                        "cell 2 5 n 19.99",
                                        "cell 2 6 s A",
                                        "cell 2 7 s 4006381333931",
                                        "cell 2 8 n 12.0",
                                        "int 2 8",
                                        "cell 2 9 n 100.0",
                                        "int 2 9",
                                        "cell 2 10 n 3.0",
                                        "int 2 10",
                                        "cell 2 11 n 1.0",
                                        "int 2 11",
                                        "cell 2 13 s Zusatz",
                                        "cell 3 2 s 0815",
                                        "cell 3 3 s Größe äü",
                                        "cell 3 4 n 0.5",
                                        "cell 3 5 n 0.0",
                                        "int 3 5",
                                        "cell 3 8 n 7.0",
                                        "int 3 8",
                                        "cell 3 9 n 50.0",
                                        "int 3 9",
                                        "cell 3 11 n 2.0",
                                        "int 3 11",
                                        "orientation landscape",
                                    });
    EXPECT_EQ(lines, expected);
}

TEST_F(OfficeFilesTest, ExcelXlsKeepsTextsAndNumbers) {
    TDBGridExcelExport exporter(&owner(), m_servers);
    exporter.setGrid(&grid());
    exporter.setFileName(file("prices.xls"));

    ASSERT_TRUE(exporter.run());
    ASSERT_FALSE(exporter.hadError()) << exporter.lastExceptionMessage();

    // The "int" kind is not requested here, so only cell and orientation lines are compared. The
    // orientation is portrait because none was set.
    const auto lines = readBack("spreadsheet_read.py", "xls '" + file("prices.xls") + "'",
                                {"cell", "orientation"});
    SKIP_WITHOUT_READER(lines);
    std::vector<std::string> expected;
    int column = 1;
    for (const std::string_view title : PriceListGridColumns)
        expected.push_back("cell 1 " + std::to_string(column++) + " s " + std::string(title));
    expected.insert(
        expected.end(),
        {
            "cell 2 1 s 1234567",       "cell 2 2 s 4711",      "cell 2 3 s Schraube M6",
            "cell 2 4 n 12.5",          "cell 2 5 n 19.99",     "cell 2 6 s A",
            "cell 2 7 s 4006381333931", "cell 2 8 n 12.0",      "cell 2 9 n 100.0",
            "cell 2 10 n 3.0",          "cell 2 11 n 1.0",      "cell 2 13 s Zusatz",
            "cell 3 2 s 0815",          "cell 3 3 s Größe äü",  "cell 3 4 n 0.5",
            "cell 3 5 n 0.0",           "cell 3 8 n 7.0",       "cell 3 9 n 50.0",
            "cell 3 11 n 2.0",          "orientation portrait",
        });
    EXPECT_EQ(lines, expected);
}

// A workbook that .xls cannot hold: the spreadsheet refuses SaveAs, the error
// is recorded for the window, and the file already there is left alone.
TEST_F(OfficeFilesTest, RefusedXlsSaveLeavesTheOldFile) {
    // 244 extra columns plus the 13 price-list ones make 257, one more than the limit named in the
    // message; the spreadsheet refuses SaveAs.
    for (int i = 0; i < 257 - 13; ++i)
        grid().addColumn("NUMMER");
    table_test::writeFile(file("prices.xls"), "old workbook");
    TDBGridExcelExport exporter(&owner(), m_servers);
    exporter.setGrid(&grid());
    exporter.setFileName(file("prices.xls"));

    exporter.run();

    EXPECT_TRUE(exporter.hadError());
    EXPECT_NE(exporter.lastExceptionMessage().find("256"), std::string::npos)
        << exporter.lastExceptionMessage();
    EXPECT_EQ(table_test::readFile(file("prices.xls")), "old workbook");
    // Even after the refused save the server is closed and released.
    EXPECT_TRUE(exporter.server().isEmpty()) << "the server was still closed";
}

// The spreadsheet refuses the address of the 703rd visible column: the
// generation stops there, and what was built (the first 702 titles) is saved.
TEST_F(OfficeFilesTest, ColumnPastZZIsRefusedAndTheRestSkipped) {
    // 690 extra columns plus the 13 make 703. The 703rd address, "[A1", is refused, so generation
    // stops there and the 702 titles before it are saved.
    for (int i = 0; i < 703 - 13; ++i)
        grid().addColumn("NUMMER");
    TDBGridExcelExport exporter(&owner(), m_servers);
    exporter.setGrid(&grid());
    exporter.setFileName(file("wide.xlsx"));

    EXPECT_TRUE(exporter.run());

    EXPECT_TRUE(exporter.hadError());
    EXPECT_NE(exporter.lastExceptionMessage().find("[A1"), std::string::npos)
        << exporter.lastExceptionMessage();
    const auto lines =
        readBack("spreadsheet_read.py", "xlsx '" + file("wide.xlsx") + "'", {"cell"});
    SKIP_WITHOUT_READER(lines);
    // Only row 1 exists, one cell per column, so there are 702 lines with the last one in column
    // 702.
    ASSERT_EQ(lines.size(), 702u);
    EXPECT_EQ(lines.back(), "cell 1 702 s NUMMER");
}

TEST(OfficeExportClasses, RegistryCreatesBothExportersOnTheServersHandedIn) {
    AutomationRegistry servers;
    TExportClassRegistry registry;
    // Registering the office classes binds both exporters to the server registry handed in, as the
    // identity checks of automationRegistry() show.
    registerOfficeExportClasses(registry, servers);
    const auto word = registry.create(TExportFormat::efWord, nullptr);
    const auto excel = registry.create(TExportFormat::efExcel, nullptr);
    ASSERT_TRUE(word && excel);
    EXPECT_EQ(word->caption(), "Exporting to MS Word...");
    EXPECT_EQ(excel->caption(), "Exporting to MS Excel...");
    EXPECT_TRUE(dynamic_cast<TDBGridWordExport*>(word.get()));
    EXPECT_TRUE(dynamic_cast<TDBGridExcelExport*>(excel.get()));
    EXPECT_EQ(&dynamic_cast<TDBGridWordExport&>(*word).automationRegistry(), &servers);
    EXPECT_EQ(&dynamic_cast<TDBGridExcelExport&>(*excel).automationRegistry(), &servers);
    // CSV has no class in this registry, since registerOfficeExportClasses registers only Word and
    // Excel.
    EXPECT_EQ(registry.classOf(TExportFormat::efCSV), nullptr);
}

} // namespace
