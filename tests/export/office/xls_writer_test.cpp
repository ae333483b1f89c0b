#include "export/office/spreadsheet/spreadsheet_workbook.h"
#include "spreadsheet_price_list_fixture.h"
#include "spreadsheet_test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

// The .xls files read back by xlrd (which also reads the compound file's
// directory, FAT and DIFAT).

namespace {

class XlsReadBack : public SpreadsheetReadBack {
protected:
    XlsReadBack()
        : SpreadsheetReadBack("xls") {}
};

TEST_F(XlsReadBack, PriceListKeepsTitlesTextsAndNumbers) {
    PriceListFixture fixture;
    SpreadsheetWorkbook workbook;
    fixture.fill(workbook);
    std::string read = saveAndRead(workbook);
    EXPECT_EQ(linesStarting(read, "cell "), fixture.expectedCells(false));
    EXPECT_EQ(linesStarting(read, "orientation"), "orientation portrait\n");
    // Every column that holds a value is fitted at save (spreadsheet_looks_test).
    const std::string widths = linesStarting(read, "width");
    EXPECT_EQ(std::count(widths.begin(), widths.end(), '\n'), PriceListFixture::kColumns);
}

TEST_F(XlsReadBack, LandscapeIsRecorded) {
    SpreadsheetWorkbook workbook;
    workbook.setCell(1, 1, "x");
    workbook.setOrientation(SpreadsheetOrientation::Landscape);
    EXPECT_EQ(linesStarting(saveAndRead(workbook), "orientation"), "orientation landscape\n");
}

TEST_F(XlsReadBack, AutoFitWidthsAreSaved) {
    SpreadsheetWorkbook workbook;
    workbook.setCell(1, 1, "Nummer");
    workbook.setCell(1, 2, "Bezeichnung lang");
    workbook.setCell(3, 2, 12.5);
    workbook.autoFit();
    // In digit widths plus one: "Bezeichnung lang" 15, 12.5 shown as "12.50" 5;
    // counted in the narrower digits of Arial, the .xls font.
    std::istringstream widths(linesStarting(saveAndRead(workbook), "width"));
    std::string word;
    int column = 0;
    double width = 0;
    ASSERT_TRUE(widths >> word >> column >> width);
    EXPECT_EQ(column, 1);
    EXPECT_NEAR(width, 16 * 0.636 / 0.556, 0.01);
    ASSERT_TRUE(widths >> word >> column >> width);
    EXPECT_EQ(column, 3);
    EXPECT_NEAR(width, 6 * 0.636 / 0.556, 0.01);
    EXPECT_FALSE(widths >> word);
}

// Texts that fill the shared string table past one record: the table goes
// on in CONTINUE records, and long strings, 8-bit and 16-bit, are cut
// between records.
TEST_F(XlsReadBack, SharedStringsSpanContinueRecords) {
    SpreadsheetWorkbook workbook;
    std::string expected;
    int row = 0;
    auto add = [&](const std::string& cp1252, const std::string& utf8) {
        ++row;
        workbook.setCell(1, row, cp1252);
        expected += "cell " + std::to_string(row) + " 1 s " + utf8 + "\n";
    };
    for (int i = 0; i < 3000; ++i)
        add("Text Nummer " + std::to_string(i), "Text Nummer " + std::to_string(i));
    std::string latin(10000, '\xE4');
    std::string latinUtf8;
    for (int i = 0; i < 10000; ++i)
        latinUtf8 += "ä";
    add(latin, latinUtf8);
    std::string wide;
    std::string wideUtf8;
    for (int i = 0; i < 9000; ++i) {
        wide += (i % 2) ? "\x80" : "a";
        wideUtf8 += (i % 2) ? "€" : "a";
    }
    add(wide, wideUtf8);
    add("Text Nummer 7", "Text Nummer 7"); // a repeated text is shared
    add("nach dem langen", "nach dem langen");
    EXPECT_EQ(linesStarting(saveAndRead(workbook), "cell "), expected);
}

// A Workbook stream past 109 FAT sectors (7 MB) needs DIFAT sectors.
TEST_F(XlsReadBack, LargeStreamUsesDifatSectors) {
    SpreadsheetWorkbook workbook;
    constexpr int kRows = 2000;
    for (int row = 1; row <= kRows; ++row) {
        std::string text(4000, static_cast<char>('a' + row % 26));
        text += std::to_string(row);
        workbook.setCell(1, row, text);
        workbook.setCell(2, row, row);
    }
    std::string read = saveAndRead(workbook);
    // 109 FAT sectors map 109 * 128 sectors of 512 bytes.
    EXPECT_GT(readFile(m_dir.file("b.xls")).size(), 109u * 128 * 512);
    std::string expectedLast = "cell 2000 1 s " +
                               std::string(4000, static_cast<char>('a' + kRows % 26)) + "2000\n" +
                               "cell 2000 2 n 2000.0\n";
    ASSERT_GT(read.size(), expectedLast.size());
    std::string cells = linesStarting(read, "cell ");
    EXPECT_EQ(cells.substr(cells.size() - expectedLast.size()), expectedLast);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), '\n'), 2 * kRows);
}

TEST_F(XlsReadBack, EmptyWorkbookIsReadable) {
    SpreadsheetWorkbook workbook;
    std::string read = saveAndRead(workbook);
    EXPECT_EQ(linesStarting(read, "cell"), "");
    EXPECT_EQ(readFile(m_dir.file("b.xls")).size(), 512u + 4096 + 512 + 512);
}

} // namespace
