/*
 * Tests SpreadsheetWorkbook from cell entry to saved file. setCell takes a column, then a row,
 * then a value, and it refuses addresses and values that no cell can hold without adding anything.
 * autoFit computes column widths from whatever is stored when it runs. saveAs picks BIFF or the
 * zipped format from the file name's extension and reports failures as SpreadsheetError naming the
 * path. The failed-write cases lower RLIMIT_FSIZE so that a write stops part way, and
 * expectOnlyFile checks that no extra file is left beside the target.
 */
#include "export/office/spreadsheet/spreadsheet_workbook.h"
#include "spreadsheet_test_support.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// ---- cell addresses and values -------------------------------------------------

struct AddressCase {
    const char* name;
    int column;
    int row;
    bool accepted;
};

class SpreadsheetAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(SpreadsheetAddress, ChecksRange) {
    SpreadsheetWorkbook workbook;
    const AddressCase& c = GetParam();
    if (c.accepted) {
        EXPECT_NO_THROW(workbook.setCell(c.column, c.row, 1));
        EXPECT_EQ(workbook.cell(c.column, c.row), SpreadsheetValue(1));
    } else {
        EXPECT_THROW(workbook.setCell(c.column, c.row, 1), SpreadsheetError);
        // A refused address must not create a row, so rowCount stays 0.
        EXPECT_EQ(workbook.rowCount(), 0);
    }
}

// Both ends of the range are accepted, 1 and maxColumns or maxRows; zero, negatives and one past
// either end are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpreadsheetAddress,
    testing::Values(AddressCase{"FirstCell", 1, 1, true},
                    AddressCase{"LastCell", SpreadsheetWorkbook::maxColumns,
                                SpreadsheetWorkbook::maxRows, true},
                    AddressCase{"ColumnZero", 0, 1, false}, AddressCase{"RowZero", 1, 0, false},
                    AddressCase{"NegativeColumn", -1, 1, false},
                    AddressCase{"ColumnPastLast", SpreadsheetWorkbook::maxColumns + 1, 1, false},
                    AddressCase{"RowPastLast", 1, SpreadsheetWorkbook::maxRows + 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpreadsheetValues, RefusesWhatNoCellHolds) {
    SpreadsheetWorkbook workbook;
    // 32767 characters is the longest text accepted; one more is refused.
    EXPECT_NO_THROW(workbook.setCell(1, 1, std::string(32767, 'x')));
    EXPECT_THROW(workbook.setCell(1, 2, std::string(32768, 'x')), SpreadsheetError);
    EXPECT_THROW(workbook.setCell(1, 3, std::numeric_limits<double>::quiet_NaN()),
                 SpreadsheetError);
    EXPECT_THROW(workbook.setCell(1, 4, std::numeric_limits<double>::infinity()), SpreadsheetError);
    // Only row 1 holds a cell, because the three refused values add no row.
    EXPECT_EQ(workbook.rowCount(), 1);
}

// ---- autofit -------------------------------------------------------------------

// Widths count in widths of the digit '0' as the reader draws the texts:
// the title row bold, doubles in the sheet's number format ("12.50"), one
// digit of room beside.
TEST(SpreadsheetAutoFit, WidthIsTheWidestShownTextPlusOne) {
    // Each width is the widest measured text plus one. Column 1 takes 15 from "Bezeichnung lang"
    // over the bold 8 of "Nummer", giving 16. Column 2 takes 9 from 123456789, giving 10. Column 4
    // shows 12.5 as "12.50", giving 6. Column 6 shows 7302.5 as "7,302.50", measured as 7, giving
    // 8.
    SpreadsheetWorkbook workbook;
    workbook.setCell(1, 1, "Nummer"); // bold: 8 digits wide
    workbook.setCell(2, 1, "EAN");
    workbook.setCell(4, 1, "Preis");
    workbook.setCell(1, 2, "Bezeichnung lang"); // 16 characters, 15 digits wide
    workbook.setCell(2, 2, std::int32_t{123456789});
    workbook.setCell(4, 2, 12.5);
    workbook.setCell(5, 1, "VERPACKUNGSEINHEIT"); // bold capitals: 21 digits
    workbook.setCell(5, 2, std::int32_t{100});
    workbook.setCell(6, 2, 7302.5); // 7,302.50
    workbook.autoFit();
    EXPECT_EQ(workbook.columnWidth(1), 16);
    EXPECT_EQ(workbook.columnWidth(2), 10);
    EXPECT_EQ(workbook.columnWidth(3), 0); // no values: default width
    EXPECT_EQ(workbook.columnWidth(4), 6);
    EXPECT_EQ(workbook.columnWidth(5), 22);
    EXPECT_EQ(workbook.columnWidth(6), 8);
    EXPECT_EQ(workbook.columnWidth(7), 0);
}

TEST(SpreadsheetAutoFit, WidthsAreUnsetBeforeAutoFitAndFixedAfterIt) {
    SpreadsheetWorkbook workbook;
    workbook.setCell(1, 1, "abc");
    EXPECT_EQ(workbook.columnWidth(1), 0);
    workbook.autoFit();
    workbook.setCell(1, 2, "a much longer text");
    // setCell does not recompute widths: the width stays at what the last autoFit found until
    // autoFit runs again.
    EXPECT_EQ(workbook.columnWidth(1), 5);
    workbook.autoFit();
    EXPECT_EQ(workbook.columnWidth(1), 16);
}

TEST(SpreadsheetAutoFit, OverwrittenLongTextNoLongerCounts) {
    SpreadsheetWorkbook workbook;
    workbook.setCell(1, 1, "a very long title text");
    workbook.setCell(1, 2, "short");
    workbook.setCell(1, 1, "ab");
    workbook.autoFit();
    // The overwritten long title is gone from the sheet, so only "short" counts, and the width is
    // its measure plus one.
    EXPECT_EQ(workbook.columnWidth(1), 6);
}

TEST(SpreadsheetAutoFit, ClearedColumnGoesBackToDefaultWidth) {
    SpreadsheetWorkbook workbook;
    workbook.setCell(1, 1, "title");
    workbook.setCell(2, 1, "other");
    workbook.autoFit();
    EXPECT_EQ(workbook.columnWidth(1), 5);
    // Setting a null value clears the cell. With no value left, column 1 falls back to the default
    // width, reported as 0, while column 2 keeps its own fit.
    workbook.setCell(1, 1, SpreadsheetValue());
    workbook.autoFit();
    EXPECT_EQ(workbook.columnWidth(1), 0);
    EXPECT_EQ(workbook.columnWidth(2), 6);
}

TEST(SpreadsheetAutoFit, CapsAt255) {
    SpreadsheetWorkbook workbook;
    workbook.setCell(1, 1, std::string(1000, 'x'));
    workbook.autoFit();
    // A thousand characters would measure far beyond 255, so the width is capped there.
    EXPECT_EQ(workbook.columnWidth(1), 255);
}

// ---- saving: format by extension, safe replacement ------------------------------

struct ExtensionCase {
    const char* name;
    const char* fileName;
    bool biff;
};

class SpreadsheetSaveFormat : public testing::TestWithParam<ExtensionCase> {};

TEST_P(SpreadsheetSaveFormat, PicksFormatByExtension) {
    TempDir dir;
    SpreadsheetWorkbook workbook;
    workbook.setCell(1, 1, "x");
    std::string path = dir.file(GetParam().fileName);
    // Creates the folder for the case whose directory is named "d.xls", so that only the extension
    // of the file itself decides the format.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    workbook.saveAs(path);
    std::string bytes = readFile(path);
    ASSERT_GE(bytes.size(), 8u);
    // A BIFF file is recognised by its eight leading signature bytes, and the zipped format by the
    // "PK\x03\x04" header of a zip archive.
    if (GetParam().biff)
        EXPECT_TRUE(bytes.substr(0, 8) == "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    else
        EXPECT_TRUE(bytes.substr(0, 4) == "PK\x03\x04");
}

// Only ".xls", in any letter case, selects BIFF; ".xlsb", ".ods", no extension at all and ".xls"
// in a folder name all give the zipped format.
INSTANTIATE_TEST_SUITE_P(
    Names, SpreadsheetSaveFormat,
    testing::Values(ExtensionCase{"Xls", "a.xls", true},
                    ExtensionCase{"XlsUpperCase", "a.XLS", true},
                    ExtensionCase{"Xlsx", "a.xlsx", false}, ExtensionCase{"Other", "a.ods", false},
                    ExtensionCase{"NoExtension", "workbook", false},
                    ExtensionCase{"XlsOnlyInDirectoryName", "d.xls/book", false},
                    ExtensionCase{"LongerExtension", "a.xlsb", false}),
    [](const auto& info) { return std::string(info.param.name); });

// No file but `kept` is left in the directory (no temporary file survives).
void expectOnlyFile(const std::string& dir, const std::string& kept) {
    // The whole listing is compared with a single name, so any temporary file left behind fails
    // the test.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{kept});
}

// Texts that do not compress well, so that even a zipped file is large.
SpreadsheetWorkbook& rowsOfText(SpreadsheetWorkbook& workbook, int rows) {
    // A fixed seed makes the texts the same on every run. Each of the 13 cells in a row gets 12
    // characters from the 58 codes starting at 'A'; for 3000 rows that is 468,000 characters, far
    // past a 32 KiB limit.
    std::uint32_t state = 12345;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= 13; ++column) {
            std::string text;
            for (int i = 0; i < 12; ++i) {
                state = state * 1103515245u + 12345u;
                text.push_back(static_cast<char>('A' + (state >> 16) % 58));
            }
            workbook.setCell(column, row, text);
        }
    }
    return workbook;
}

TEST(SpreadsheetSave, ReplacesExistingFileAndKeepsItsPermissions) {
    TempDir dir;
    std::string path = dir.file("out.xls");
    writeFile(path, "old content");
    ::chmod(path.c_str(), 0640);
    SpreadsheetWorkbook workbook;
    workbook.setCell(1, 1, "x");
    workbook.saveAs(path);
    EXPECT_TRUE(readFile(path) != "old content");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mode bits of the replaced file stay 0640 rather than taking the default for a new file.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    expectOnlyFile(dir.path(), "out.xls");
}

TEST(SpreadsheetSave, DirectoryThatIsAFileFailsNamingTheFile) {
    TempDir dir;
    writeFile(dir.file("plain"), "I am a file");
    SpreadsheetWorkbook workbook;
    workbook.setCell(1, 1, "x");
    // Both formats must fail when a path component is a regular file, and the message must contain
    // the full target path.
    for (const char* name : {"plain/out.xlsx", "plain/out.xls"}) {
        try {
            workbook.saveAs(dir.file(name));
            ADD_FAILURE() << "saved below a file: " << name;
        } catch (const SpreadsheetError& error) {
            EXPECT_NE(std::string(error.what()).find(dir.file(name)), std::string::npos)
                << error.what();
        }
    }
    EXPECT_EQ(readFile(dir.file("plain")), "I am a file");
    expectOnlyFile(dir.path(), "plain");
}

TEST(SpreadsheetSave, TargetThatIsADirectoryIsRefused) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("book.xlsx"));
    SpreadsheetWorkbook workbook;
    workbook.setCell(1, 1, "x");
    EXPECT_THROW(workbook.saveAs(dir.file("book.xlsx")), SpreadsheetError);
    // The refused target is still a directory, so saveAs does not remove it to make room.
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("book.xlsx")));
    expectOnlyFile(dir.path(), "book.xlsx");
}

// A write that fails half-way (the file-size limit stands in for a full disk)
// is reported with the file's name and the system's reason, and leaves no
// file beside it. The file is written in place: keeping the old one until
// the export is complete is the session's staging (session/staged_target.h).
class SpreadsheetFailedWrite : public testing::TestWithParam<const char*> {
protected:
    // SIGXFSZ is ignored so that going past the file-size limit makes the write fail with EFBIG
    // instead of ending the test process; TearDown restores the limit and the handler even when a
    // test stops early.
    void SetUp() override {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    }
    void TearDown() override {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_P(SpreadsheetFailedWrite, IsReportedWithTheFileAndTheReason) {
    TempDir dir;
    std::string name = std::string("book.") + GetParam();
    std::string path = dir.file(name);
    writeFile(path, "the old workbook");
    SpreadsheetWorkbook workbook;
    rowsOfText(workbook, 3000);
    rlimit small = m_saved;
    // Only the soft limit is lowered, so the test can raise it back to the saved value afterwards.
    small.rlim_cur = 32 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        workbook.saveAs(path);
    } catch (const SpreadsheetError& error) {
        message = error.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &m_saved);
    // The message must be exactly "Cannot write file", the path and the strerror text of EFBIG; an
    // empty message means the save reported success.
    EXPECT_EQ(message, "Cannot write file " + path + ": " + std::strerror(EFBIG));
    expectOnlyFile(dir.path(), name);
    // The same workbook saves once the limit is gone.
    workbook.saveAs(path);
    // A saved file larger than the former 32 KiB limit shows that the earlier failure came from
    // the limit and not from the workbook.
    EXPECT_GT(readFile(path).size(), 32u * 1024);
}

INSTANTIATE_TEST_SUITE_P(Formats, SpreadsheetFailedWrite, testing::Values("xls", "xlsx"));

// The .xlsx writer's library did not check the writes of its temporary row
// data; a sheet cut short there was not reported as failed. The compressed
// rows now wait in a temporary file once they pass a few megabytes: a sheet
// cut short there must not be reported as saved either.
TEST_F(SpreadsheetFailedWrite, XlsxWithTruncatedTemporaryDataFails) {
    TempDir dir;
    std::string path = dir.file("book.xlsx");
    SpreadsheetWorkbook workbook;
    std::uint64_t state = 42;
    char text[20];
    for (int row = 1; row <= 40000; ++row)
        for (int column = 1; column <= 13; ++column) {
            // A 64-bit linear congruential step gives 16 hex digits per cell; 40000 rows of 13
            // such cells make 8,320,000 characters of text that compress badly.
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(state));
            workbook.setCell(column, row, text); // compresses badly: over 4 MB
        }
    workbook.setCell(1, 1, "first"); // out of row order: the rows are compressed on save
    rlimit small = m_saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // With 64 KiB allowed, the save must throw rather than return as if the sheet had been
    // written.
    EXPECT_THROW(workbook.saveAs(path), SpreadsheetError);
    ::setrlimit(RLIMIT_FSIZE, &m_saved);
    expectOnlyFile(dir.path(), "book.xlsx");
}

// ---- what .xls cannot hold ------------------------------------------------------

TEST(SpreadsheetXlsLimits, MoreRowsThanBiff8HoldsIsRefusedAndOldFileKept) {
    TempDir dir;
    std::string path = dir.file("big.xls");
    writeFile(path, "old");
    SpreadsheetWorkbook workbook;
    workbook.setCell(1, 1, "Nummer");
    // Row 65537 is one row past the BIFF8 limit of 65,536.
    workbook.setCell(1, 65537, 1);
    try {
        workbook.saveAs(path);
        FAIL() << "65,537 rows saved as .xls";
    } catch (const SpreadsheetError& error) {
        std::string message = error.what();
        EXPECT_NE(message.find("65,537 rows"), std::string::npos) << message;
        EXPECT_NE(message.find("at most 65,536 rows"), std::string::npos) << message;
        EXPECT_NE(message.find(".xlsx"), std::string::npos) << message;
        EXPECT_NE(message.find(path), std::string::npos) << message;
    }
    // The old content is intact, so the row check happens before anything is written to the
    // target.
    EXPECT_EQ(readFile(path), "old");
    expectOnlyFile(dir.path(), "big.xls");
}

TEST(SpreadsheetXlsLimits, MoreColumnsThanBiff8HoldsIsRefused) {
    TempDir dir;
    SpreadsheetWorkbook workbook;
    workbook.setCell(257, 1, "x");
    try {
        workbook.saveAs(dir.file("wide.xls"));
        FAIL() << "257 columns saved as .xls";
    } catch (const SpreadsheetError& error) {
        std::string message = error.what();
        EXPECT_NE(message.find("257 columns"), std::string::npos) << message;
        EXPECT_NE(message.find("at most 256 columns"), std::string::npos) << message;
        EXPECT_NE(message.find(".xlsx"), std::string::npos) << message;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("wide.xls")));
    // The same sheet fits an .xlsx workbook.
    EXPECT_NO_THROW(workbook.saveAs(dir.file("wide.xlsx")));
}

TEST(SpreadsheetXlsLimits, ExactlyTheLimitsAreAccepted) {
    TempDir dir;
    SpreadsheetWorkbook workbook;
    workbook.setCell(1, 1, "first");
    workbook.setCell(256, 65536, "last");
    // The save is checked first, so it is still tested when the xls reader is missing and the rest
    // of the test is skipped.
    ASSERT_NO_THROW(workbook.saveAs(dir.file("full.xls")));
    if (std::string missing = spreadsheetReaderMissing("xls"); !missing.empty())
        GTEST_SKIP() << missing;
    // The "xls-corners" kind is passed straight to the reader script. The expected text gives the
    // extent as 65536 rows by 256 columns, then the first and the last cell as row, column and
    // value.
    EXPECT_EQ(readSpreadsheetBack("xls-corners", dir.file("full.xls")),
              "extent 65536 256\ncell 1 1 'first'\ncell 65536 256 'last'\n");
}

TEST(SpreadsheetXlsLimits, NullCellsPastTheLimitDoNotCount) {
    TempDir dir;
    SpreadsheetWorkbook workbook;
    workbook.setCell(1, 1, "x");
    // A null cell at column 300, row 70000 lies past both BIFF8 limits, yet it holds nothing and
    // so does not widen the sheet.
    workbook.setCell(300, 70000, SpreadsheetValue());
    EXPECT_NO_THROW(workbook.saveAs(dir.file("ok.xls")));
}

} // namespace
