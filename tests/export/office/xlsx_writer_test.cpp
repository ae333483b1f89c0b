#include "export/office/spreadsheet/spreadsheet_workbook.h"
#include "spreadsheet_price_list_fixture.h"
#include "spreadsheet_test_support.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

// The .xlsx files read back by openpyxl.

namespace {

class XlsxReadBack : public SpreadsheetReadBack {
protected:
    XlsxReadBack()
        : SpreadsheetReadBack("xlsx") {}
};

TEST_F(XlsxReadBack, PriceListKeepsTitlesTextsAndNumberTypes) {
    PriceListFixture fixture;
    SpreadsheetWorkbook workbook;
    fixture.fill(workbook);
    std::string read = saveAndRead(workbook);
    std::string cellsAndInts = linesStarting(read, "cell ");
    std::string expected = fixture.expectedCells(true);
    // The reader prints "int" lines right after their cell line.
    std::string readCells;
    std::istringstream in(read);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("cell ", 0) == 0 || line.rfind("int ", 0) == 0)
            readCells += line + "\n";
    EXPECT_EQ(readCells, expected);
    EXPECT_EQ(linesStarting(read, "orientation"), "orientation portrait\n");
}

TEST_F(XlsxReadBack, RandomOrderGivesTheSameSheetAsRowOrder) {
    PriceListFixture fixture;
    SpreadsheetWorkbook inOrder;
    fixture.fill(inOrder);
    SpreadsheetWorkbook reversed;
    for (int r = static_cast<int>(fixture.rows.size()); r >= 1; --r)
        for (int c = PriceListFixture::kColumns; c >= 1; --c)
            reversed.setCell(c, r, fixture.rows[r - 1][c - 1]);
    EXPECT_EQ(saveAndRead(reversed, "reversed.xlsx"), saveAndRead(inOrder, "ordered.xlsx"));
}

TEST_F(XlsxReadBack, LandscapeIsRecorded) {
    SpreadsheetWorkbook workbook;
    workbook.setCell(1, 1, "x");
    workbook.setOrientation(SpreadsheetOrientation::Landscape);
    EXPECT_EQ(linesStarting(saveAndRead(workbook), "orientation"), "orientation landscape\n");
}

TEST_F(XlsxReadBack, AutoFitWidthsAreSaved) {
    SpreadsheetWorkbook workbook;
    workbook.setCell(1, 1, "Nummer");
    workbook.setCell(1, 2, "Bezeichnung lang"); // 15 digit widths: width 16
    workbook.setCell(3, 1, std::int32_t{123});  // 3 bold digits (title row): width 5
    workbook.autoFit();
    std::istringstream widths(linesStarting(saveAndRead(workbook), "width "));
    std::map<int, double> byColumn;
    std::string word;
    int column;
    double width;
    while (widths >> word >> column >> width)
        byColumn[column] = width;
    ASSERT_EQ(byColumn.size(), 2u);
    // The file stores the width with the cell padding Excel adds (under 1).
    EXPECT_NEAR(byColumn[1], 16, 1.0);
    EXPECT_GE(byColumn[1], 16);
    EXPECT_NEAR(byColumn[3], 5, 1.0);
    EXPECT_GE(byColumn[3], 5);
}

// A cell that directly follows the one before it in its row is written
// without its reference; openpyxl counts it by position, also after a gap.
TEST_F(XlsxReadBack, CellsAfterGapsKeepTheirColumns) {
    SpreadsheetWorkbook workbook;
    fillSheetWithGaps(workbook);
    EXPECT_EQ(linesStarting(saveAndRead(workbook), "cell "),
              "cell 1 1 s a\ncell 1 3 n 1.0\ncell 1 4 n 2.5\ncell 3 2 s b\ncell 3 3 s c\n"
              "cell 4 1 n 7.0\ncell 4 4 s d\n");
}

// Doubles were written with 16 significant digits: 0.1 + 0.2 came back as
// 0.3. Each reads back as the very same double now.
TEST_F(XlsxReadBack, DoublesReadBackExactly) {
    const double values[] = {0.1 + 0.2,
                             1.0 / 3,
                             1e21,
                             1e-7,
                             -1234567.891,
                             5e-324,
                             1.7976931348623157e308,
                             123456789012345680.0,
                             3.0};
    SpreadsheetWorkbook workbook;
    int row = 1;
    for (double value : values)
        workbook.setCell(1, row++, value);
    // Python's repr is the shortest text of the value: compare the values.
    std::istringstream read(linesStarting(saveAndRead(workbook), "cell "));
    row = 1;
    for (double value : values) {
        std::string line;
        ASSERT_TRUE(std::getline(read, line)) << "missing row " << row;
        const std::string prefix = "cell " + std::to_string(row++) + " 1 n ";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        EXPECT_EQ(std::strtod(line.c_str() + prefix.size(), nullptr), value) << line;
    }
}

TEST_F(XlsxReadBack, EmptyWorkbookIsReadable) {
    SpreadsheetWorkbook workbook;
    std::string read = saveAndRead(workbook);
    EXPECT_EQ(linesStarting(read, "cell"), "");
    EXPECT_EQ(linesStarting(read, "orientation"), "orientation portrait\n");
}

} // namespace

namespace {

// ---- the background writer ------------------------------------------------------

// More rows than .xls holds, so that the sheet is written in the background.
constexpr int kLargeRows = 70000;

void fillLarge(SpreadsheetWorkbook& workbook, int rows) {
    for (int row = 1; row <= rows; ++row) {
        workbook.setCell(1, row, "Zeile " + std::to_string(row) + " \xFC\x80");
        workbook.setCell(2, row, row * 10);
        workbook.setCell(3, row, row / 8.0);
    }
}

class XlsxBackground : public XlsxReadBack {
protected:
    std::string parts(SpreadsheetWorkbook& workbook, const std::string& name) {
        workbook.saveAs(m_dir.file(name));
        return readSpreadsheetBack("xlsx-parts", m_dir.file(name));
    }
};

TEST_F(XlsxBackground, GivesTheSameFileAsThePlainWriter) {
    SpreadsheetWorkbook background;
    fillLarge(background, kLargeRows);
    ASSERT_TRUE(background.writesXlsxInBackground());
    SpreadsheetWorkbook plain;
    fillLarge(plain, kLargeRows);
    plain.setCell(1, 1, "Zeile 1 \xFC\x80"); // the same value, out of row order
    ASSERT_FALSE(plain.writesXlsxInBackground());
    for (SpreadsheetWorkbook* workbook : {&background, &plain}) {
        workbook->setOrientation(SpreadsheetOrientation::Landscape);
        workbook->autoFit();
    }
    std::string fromBackground = parts(background, "background.xlsx");
    EXPECT_FALSE(background.writesXlsxInBackground()); // used up by the save
    EXPECT_EQ(fromBackground, parts(plain, "plain.xlsx"));
    EXPECT_NE(fromBackground.find("part xl/worksheets/sheet1.xml "), std::string::npos);
}

TEST_F(XlsxBackground, SecondSaveAndLaterCellsUseThePlainWriter) {
    SpreadsheetWorkbook workbook;
    fillLarge(workbook, kLargeRows);
    std::string first = parts(workbook, "first.xlsx");
    EXPECT_EQ(parts(workbook, "again.xlsx"), first);
    workbook.setCell(1, kLargeRows + 1, "later");
    SpreadsheetWorkbook expected;
    fillLarge(expected, kLargeRows);
    expected.setCell(1, kLargeRows + 1, "later");
    expected.setCell(1, 1, "Zeile 1 \xFC\x80"); // plain writer
    EXPECT_EQ(parts(workbook, "later.xlsx"), parts(expected, "expected.xlsx"));
}

TEST_F(XlsxBackground, OutOfOrderCellStopsIt) {
    SpreadsheetWorkbook workbook;
    fillLarge(workbook, kLargeRows);
    ASSERT_TRUE(workbook.writesXlsxInBackground());
    workbook.setCell(2, 5, 4242);
    EXPECT_FALSE(workbook.writesXlsxInBackground());
    SpreadsheetWorkbook expected;
    fillLarge(expected, 4);
    expected.setCell(1, 5, "Zeile 5 \xFC\x80");
    expected.setCell(2, 5, 4242);
    expected.setCell(3, 5, 5 / 8.0);
    for (int row = 6; row <= kLargeRows; ++row) {
        expected.setCell(1, row, "Zeile " + std::to_string(row) + " \xFC\x80");
        expected.setCell(2, row, row * 10);
        expected.setCell(3, row, row / 8.0);
    }
    EXPECT_EQ(parts(workbook, "patched.xlsx"), parts(expected, "expected.xlsx"));
}

// A sheet an .xls file could hold may still be saved as .xls: the worker
// would only cost such an export time.
TEST_F(XlsxBackground, SheetsThatFitAnXlsFileStayOnTheCallersThread) {
    SpreadsheetWorkbook workbook;
    fillLarge(workbook, 65536);
    EXPECT_FALSE(workbook.writesXlsxInBackground());
    workbook.setCell(1, 65537, "x");
    EXPECT_TRUE(workbook.writesXlsxInBackground());
}

TEST_F(XlsxBackground, SavingAsXlsStopsItAndTheXlsxAfterIsComplete) {
    SpreadsheetWorkbook background;
    fillLarge(background, kLargeRows);
    ASSERT_TRUE(background.writesXlsxInBackground());
    SpreadsheetWorkbook plain;
    fillLarge(plain, kLargeRows);
    plain.setCell(1, 1, "Zeile 1 \xFC\x80"); // out of row order: no worker
    ASSERT_FALSE(plain.writesXlsxInBackground());
    // Too many rows for .xls: refused, and the worker is stopped all the same.
    EXPECT_THROW(background.saveAs(m_dir.file("background.xls")), SpreadsheetError);
    EXPECT_FALSE(background.writesXlsxInBackground());
    // The .xlsx written after it comes from the plain writer, complete.
    EXPECT_EQ(parts(background, "later.xlsx"), parts(plain, "later-plain.xlsx"));
}

} // namespace

namespace {

// Sends descriptor 2 of this test to a file in memory for its lifetime, so
// that what escapes a capture can be seen (and does not clutter the log).
class OuterStderr {
public:
    OuterStderr() {
        std::fflush(stderr);
        m_file = ::memfd_create("outer-stderr", MFD_CLOEXEC);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file, STDERR_FILENO);
    }
    ~OuterStderr() {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        ::close(m_file);
    }
    std::string text() const {
        std::fflush(stderr);
        std::string bytes(4096, '\0');
        const ssize_t size = ::pread(m_file, bytes.data(), bytes.size(), 0);
        bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        return bytes;
    }

private:
    int m_file = -1;
    int m_saved = -1;
};

// The .xlsx writer's former library printed "[ERROR] workbook_close(): Error
// creating '...'. System error = ..." to standard error before the program's
// own message: the batch mode then showed three lines for one failure. A
// failed .xlsx save prints nothing and its one message names the reason.
TEST(XlsxSave, FailurePrintsNothingAndNamesTheReason) {
    OuterStderr outer;
    TempDir dir;
    SpreadsheetWorkbook workbook;
    for (int row = 1; row <= 3000; ++row)
        workbook.setCell(1, row, "Zeile " + std::to_string(row * 7919));
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message = "(saved)";
    try {
        workbook.saveAs(dir.file("out.xlsx"));
    } catch (const SpreadsheetError& error) {
        message = error.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(message.starts_with("Cannot write file " + dir.file("out.xlsx") + ": ")) << message;
    EXPECT_TRUE(message.ends_with(": File too large")) << message;
    EXPECT_EQ(outer.text(), "");
}

} // namespace
