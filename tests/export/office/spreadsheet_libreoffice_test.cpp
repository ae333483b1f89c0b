#include "export/office/spreadsheet/spreadsheet_workbook.h"
#include "spreadsheet_price_list_fixture.h"
#include "spreadsheet_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

// LibreOffice Calc opens both formats and converts them to CSV. Skipped when
// LibreOffice is not installed (libreoffice-calc-nogui).

namespace {

class SpreadsheetLibreOffice : public testing::TestWithParam<const char*> {};

TEST_P(SpreadsheetLibreOffice, CalcReadsThePriceList) {
    std::string soffice = findSoffice();
    if (soffice.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    PriceListFixture fixture;
    SpreadsheetWorkbook workbook;
    fixture.fill(workbook);
    std::string name = std::string("prices.") + GetParam();
    workbook.saveAs(dir.file(name));
    // Its own profile per run; it exits 0 also on failure, so the output file
    // tells. The filter options ask for commas, double quotes and UTF-8 (76);
    // by default the text would come out in the system's 8-bit code page.
    // Cells are written as shown: doubles in the sheet's number format.
    std::string command = "'" + soffice + "' --headless -env:UserInstallation=file://" +
                          dir.file("profile") +
                          " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" +
                          dir.path().string() + "' '" + dir.file(name) + "' >/dev/null 2>&1";
    std::system(command.c_str());
    std::string csvPath = dir.file("prices.csv");
    ASSERT_TRUE(std::filesystem::exists(csvPath)) << "no CSV from " << name;
    std::string csv = readFile(csvPath);
    for (const char* expected :
         {"BBN,Nummer,Bezeichnung,EAN,Info",
          "Gr\xC3\xB6\xC3\x9F"
          "e 4 mm",
          "Preis in \xE2\x82\xAC \xE2\x80\x9E"
          "Angebot\xE2\x80\x9C",
          "2147483647", "-2147483648", "12.50", "19.99", "\"-1,234,567.891\"", "\xC5\x93uvre"})
        EXPECT_NE(csv.find(expected), std::string::npos) << expected << " not in\n" << csv;
}

INSTANTIATE_TEST_SUITE_P(Formats, SpreadsheetLibreOffice, testing::Values("xls", "xlsx"));

// An .xlsx cell that directly follows the cell before it in its row is
// written without its reference: Calc must count it by position, and must
// not do so across a gap (a cell after null cells carries its reference).
TEST(SpreadsheetLibreOfficeXlsx, CellsAfterGapsKeepTheirColumns) {
    std::string soffice = findSoffice();
    if (soffice.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    SpreadsheetWorkbook workbook;
    fillSheetWithGaps(workbook);
    workbook.saveAs(dir.file("gaps.xlsx"));
    std::string command = "'" + soffice + "' --headless -env:UserInstallation=file://" +
                          dir.file("profile") +
                          " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" +
                          dir.path().string() + "' '" + dir.file("gaps.xlsx") + "' >/dev/null 2>&1";
    std::system(command.c_str());
    ASSERT_TRUE(std::filesystem::exists(dir.file("gaps.csv")));
    // Calc writes the cells as shown: the double in the sheet's number format.
    EXPECT_EQ(readFile(dir.file("gaps.csv")), "a,,1,2.50\n,,,\n,b,c,\n7,,,d\n");
}

} // namespace
