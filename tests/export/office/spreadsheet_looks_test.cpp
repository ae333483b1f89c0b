// How the saved sheet shows its cells, read back by the real readers
// (openpyxl for .xlsx, xlrd for .xls) and by LibreOffice Calc.
//
// Fault: LibreOffice showed the prices as 7302.5 and 953.8 in columns of the
// default width with cut text, where the grid shows 7.302,50 €. Doubles now
// carry a number format with two decimals at least, every column is as wide
// as its texts, and the title row is bold and frozen.

#include "export/office/spreadsheet/spreadsheet_workbook.h"
#include "spreadsheet_price_list_fixture.h"
#include "spreadsheet_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

struct Looks {
    std::map<std::pair<int, int>, std::pair<bool, std::string>> cells; // bold, format
    std::map<int, double> widths;
    int frozen = -1;
};

Looks parseLooks(const std::string& output) {
    Looks looks;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "look") {
            int row = 0, column = 0, bold = 0;
            std::string format;
            words >> row >> column >> bold;
            std::getline(words >> std::ws, format);
            looks.cells[{row, column}] = {bold == 1, format};
        } else if (kind == "width") {
            int column = 0;
            double width = 0;
            words >> column >> width;
            looks.widths[column] = width;
        } else if (kind == "frozen") {
            words >> looks.frozen;
        }
    }
    return looks;
}

class SpreadsheetLooks : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const std::string missing = spreadsheetReaderMissing(GetParam());
        if (!missing.empty())
            GTEST_SKIP() << missing;
    }
};

TEST_P(SpreadsheetLooks, NumbersFormattedTitlesBoldAndFrozenColumnsFitted) {
    TempDir dir;
    PriceListFixture fixture;
    SpreadsheetWorkbook workbook;
    fixture.fill(workbook);
    const std::string path = dir.file(std::string("prices.") + GetParam());
    workbook.saveAs(path);
    const Looks looks = parseLooks(readSpreadsheetBack(std::string(GetParam()) + "-looks", path));

    for (std::size_t r = 0; r < fixture.rows.size(); ++r) {
        for (std::size_t c = 0; c < fixture.rows[r].size(); ++c) {
            const SpreadsheetValue& value = fixture.rows[r][c];
            const auto at = looks.cells.find({int(r) + 1, int(c) + 1});
            const bool empty = std::holds_alternative<std::monostate>(value) ||
                               (std::holds_alternative<std::string>(value) &&
                                std::get<std::string>(value).empty());
            if (empty) {
                EXPECT_EQ(at, looks.cells.end()) << r + 1 << "," << c + 1;
                continue;
            }
            ASSERT_NE(at, looks.cells.end()) << r + 1 << "," << c + 1;
            EXPECT_EQ(at->second.first, r == 0) << "bold only in the title row: " << r + 1;
            const bool isDouble = std::holds_alternative<double>(value);
            EXPECT_EQ(at->second.second, isDouble ? "#,##0.00####" : "General")
                << r + 1 << "," << c + 1;
        }
    }
    EXPECT_EQ(looks.frozen, 1) << "the title row is frozen";

    // Every column is about as wide as its widest text has characters (in
    // widths of a digit: small letters are a little narrower, bold capitals
    // wider), and wider columns hold wider texts.
    for (std::size_t c = 0; c < fixture.rows[0].size(); ++c) {
        std::size_t characters = 0;
        for (const auto& row : fixture.rows) {
            if (const auto* text = std::get_if<std::string>(&row[c]))
                characters = std::max(characters, text->size());
            else if (std::holds_alternative<double>(row[c]))
                characters = std::max<std::size_t>(characters, 8); // "-1,234,567.891": 14
            else if (std::holds_alternative<std::int32_t>(row[c]))
                characters =
                    std::max(characters, std::to_string(std::get<std::int32_t>(row[c])).size());
        }
        ASSERT_TRUE(looks.widths.count(int(c) + 1)) << "column " << c + 1 << " has a width";
        EXPECT_GE(looks.widths.at(int(c) + 1), 0.75 * double(characters)) << "column " << c + 1;
    }
    EXPECT_GE(looks.widths.at(11), 14.0) << "-1,234,567.891 in the UVP column";
    EXPECT_GT(looks.widths.at(7), looks.widths.at(1)) << "Verpackungseinheit wider than BBN";
}

TEST_P(SpreadsheetLooks, AnEmptySheetHasNothingFrozen) {
    TempDir dir;
    SpreadsheetWorkbook workbook;
    const std::string path = dir.file(std::string("empty.") + GetParam());
    workbook.saveAs(path);
    const Looks looks = parseLooks(readSpreadsheetBack(std::string(GetParam()) + "-looks", path));
    EXPECT_EQ(looks.frozen, 0);
    EXPECT_TRUE(looks.cells.empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, SpreadsheetLooks, testing::Values("xlsx", "xls"));

// Converts with LibreOffice (its own profile) and returns the output's path,
// "" when there is none (soffice exits 0 also on failure).
std::string convert(const std::string& soffice, const TempDir& dir, const std::string& input,
                    const std::string& filter, const std::string& extension) {
    const std::string out = dir.file("out");
    const std::string command = "'" + soffice + "' --headless -env:UserInstallation=file://" +
                                dir.file("profile") + " --convert-to '" + filter + "' --outdir '" +
                                out + "' '" + input + "' >/dev/null 2>&1";
    std::system(command.c_str());
    const std::string output =
        out + "/" + std::filesystem::path(input).stem().string() + "." + extension;
    return std::filesystem::exists(output) ? output : std::string();
}

struct CalcCase {
    const char* extension;
    double fontPoints; // the workbook's font: Calibri 11 in .xlsx, Arial 10 in .xls
};

class SpreadsheetLooksInCalc : public testing::TestWithParam<CalcCase> {};

// Calc shows the prices with two decimals and grouped thousands (the CSV
// filter's "as shown" option), reads the number format as two to six
// decimals with grouping, and gives each column the width the file asks.
TEST_P(SpreadsheetLooksInCalc, CalcShowsFormattedPricesInFittedColumns) {
    const std::string soffice = findSoffice();
    if (soffice.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    SpreadsheetWorkbook workbook;
    const char* const titles[] = {"NUMMER", "BEZEICHNUNG", "GRUNDPREIS", "VERPACKUNGSEINHEIT"};
    for (int c = 0; c < 4; ++c)
        workbook.setCell(c + 1, 1, titles[c]);
    workbook.setCell(1, 2, "100001-72");
    workbook.setCell(2, 2, "Schraube M4 verzinkt Edelstahl");
    workbook.setCell(3, 2, 7302.5);
    workbook.setCell(4, 2, std::int32_t{100});
    workbook.setCell(1, 3, "100002-10");
    workbook.setCell(2, 3,
                     "D\xfc"
                     "bel");
    workbook.setCell(3, 3, 953.8);
    workbook.setCell(4, 3, std::int32_t{5});
    const std::string input = dir.file(std::string("prices.") + GetParam().extension);
    workbook.saveAs(input);

    const std::string csv =
        convert(soffice, dir, input,
                "csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,true", "csv");
    ASSERT_FALSE(csv.empty()) << "no CSV from " << input;
    const std::string text = readFile(csv);
    EXPECT_NE(text.find(";7,302.50;"), std::string::npos) << text;
    EXPECT_NE(text.find(";953.80;"), std::string::npos) << text;

    const std::string fods = convert(soffice, dir, input, "fods", "fods");
    ASSERT_FALSE(fods.empty()) << "no flat ODS from " << input;
    std::istringstream lines(readSpreadsheetBack("fods-looks", fods));
    std::map<int, double> points;
    bool priceFormat = false;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "width") {
            int column = 0;
            double width = 0;
            words >> column >> width;
            points[column] = width;
        } else if (kind == "format") {
            std::string least, most, grouping;
            words >> least >> most >> grouping;
            priceFormat = priceFormat || (least == "2" && most == "6" && grouping == "true");
        }
    }
    EXPECT_TRUE(priceFormat) << "no number style of two to six decimals with grouping";
    ASSERT_GE(points.size(), 4u);
    // The texts in DejaVu Sans (LibreOffice's face for the workbook's font
    // here): a digit 0.636 em, capitals and bold wider. Lower bounds of the
    // drawn widths: 0.5 em a character of the description, 0.636 em a digit,
    // 0.7 em a bold capital.
    const double em = GetParam().fontPoints;
    EXPECT_GE(points[1], 8 * 0.636 * em) << "100001-72";
    EXPECT_GE(points[2], 30 * 0.5 * em) << "the description";
    EXPECT_GE(points[3], 10 * 0.7 * em) << "GRUNDPREIS";
    EXPECT_GE(points[4], 18 * 0.7 * em) << "VERPACKUNGSEINHEIT";
    EXPECT_GT(points[2], points[1]);
}

INSTANTIATE_TEST_SUITE_P(Formats, SpreadsheetLooksInCalc,
                         testing::Values(CalcCase{"xlsx", 11}, CalcCase{"xls", 10}),
                         [](const auto& info) { return std::string(info.param.extension); });

} // namespace
