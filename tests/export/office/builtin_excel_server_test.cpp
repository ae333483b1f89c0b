/*
 * Drives the built-in Excel automation server through OleVariant calls shaped like the Excel
 * export's, then checks the resulting SpreadsheetWorkbook model, the files SaveAs writes and the
 * exact OLE error texts. Most tests share a fixture that starts a server, adds one workbook and
 * holds its active sheet. Expectations read the model straight from the server object rather than
 * back through automation. Standalone tests cover cell-address parsing and the registry that
 * creates servers by program id.
 */
#include "export/automation/ole_error.h"
#include "export/office/builtin_servers.h"
#include "export/office/spreadsheet/excel_server.h"
#include "support/error_message.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Runs a callable and returns the message of the EOleError it throws, so each refusal below is
// pinned by its exact text.
const auto messageOf = &testsupport::messageOf<EOleError>;

using testsupport::readFile;
using testsupport::TempDir;

// A started server with one new workbook; sheet held as the Excel export
// holds it.
struct ExcelFixture : ::testing::Test {
    void SetUp() override {
        // The concrete server is kept beside its OleVariant wrapper so tests can inspect
        // visibility, saved state and the model without going through automation.
        server = std::make_shared<ExcelApplication>();
        app = OleVariant(server);
        // A workbook must be added before ActiveWorkbook can be read; without one the server
        // answers "No workbook is open", as a later test shows.
        app.get("WorkBooks").call("Add");
        sheet = app.get("ActiveWorkbook").get("ActiveSheet");
    }

    // Each call fetches a fresh Range and drops it once Value is set, so the range object is
    // released after every write; the held-ranges test relies on that.
    void putCell(const std::string& address, OleArg value) {
        sheet.get("Range", {address}).put("Value", std::move(value));
    }
    // Model of the first workbook, with cells addressed as column then row, both counted from 1,
    // so B1 is cell(2, 1).
    const SpreadsheetWorkbook& model() const { return server->workbook(0); }

    std::shared_ptr<ExcelApplication> server;
    OleVariant app;
    OleVariant sheet;
};

TEST_F(ExcelFixture, TheExcelExportCallSequenceFillsTheWorkbook) {
    app.put("Visible", false);
    // Excel's value 2 means landscape, as the expectation below maps it.
    sheet.get("PageSetup").put("Orientation", std::int32_t{2});
    OleVariant title = "Nummer";
    // The title goes in by reference, as the export passes it, and must land the same as a
    // by-value string.
    putCell("A1", byRef(title));
    putCell("B1", "Preis");
    putCell("A2", std::int32_t{4711});
    putCell("B2", 12.5);
    putCell("C2", "M\xFCller");
    // A null value leaves D2 empty rather than storing anything.
    putCell("D2", OleVariant::null());
    sheet.get("Columns").call("AutoFit");

    EXPECT_FALSE(server->visible());
    EXPECT_EQ(model().orientation(), SpreadsheetOrientation::Landscape);
    EXPECT_EQ(model().cell(1, 1), SpreadsheetValue(std::string("Nummer")));
    EXPECT_EQ(model().cell(2, 1), SpreadsheetValue(std::string("Preis")));
    EXPECT_EQ(model().cell(1, 2), SpreadsheetValue(std::int32_t{4711}));
    EXPECT_EQ(model().cell(2, 2), SpreadsheetValue(12.5));
    EXPECT_EQ(model().cell(3, 2), SpreadsheetValue(std::string("M\xFCller")));
    EXPECT_EQ(model().cell(4, 2), SpreadsheetValue());
    EXPECT_GT(model().columnWidth(1), 0.0);
}

// The server hands a released range out again for the next address; one
// still held must keep its own cell.
TEST_F(ExcelFixture, HeldRangesKeepTheirCell) {
    // first and second stay alive across the putCell writes, whose ranges are released and may be
    // handed out again; writing through them afterwards must still reach A1 and C3.
    const OleVariant first = sheet.get("Range", {"A1"});
    putCell("B2", std::int32_t{2});
    const OleVariant second = sheet.get("Range", {"C3"});
    putCell("D4", std::int32_t{4});
    first.put("Value", "a1");
    second.put("Value", "c3");
    EXPECT_EQ(model().cell(1, 1), SpreadsheetValue(std::string("a1")));
    EXPECT_EQ(model().cell(2, 2), SpreadsheetValue(std::int32_t{2}));
    EXPECT_EQ(model().cell(3, 3), SpreadsheetValue(std::string("c3")));
    EXPECT_EQ(model().cell(4, 4), SpreadsheetValue(std::int32_t{4}));
    // Reading through the held range returns what it wrote, not a value from a later address.
    EXPECT_EQ(first.get("Value"), OleVariant("a1"));
}

TEST_F(ExcelFixture, ValuesKeepTheirKindAndNullClears) {
    const struct {
        const char* name;
        OleVariant value;
        SpreadsheetValue expected;
    } cases[] = {
        {"string", OleVariant("0042"), std::string("0042")},
        {"integer", OleVariant(std::int32_t{-3}), std::int32_t{-3}},
        {"double", OleVariant(0.1), 0.1},
        {"null", OleVariant::null(), std::monostate{}},
        {"empty", OleVariant(), std::monostate{}},
    };
    // Each case first writes "before" so the check proves the new value replaced an old one, and
    // it writes to "c3" to show that addresses match without regard to case.
    for (const auto& c : cases) {
        putCell("C3", "before");
        putCell("c3", c.value);
        EXPECT_EQ(model().cell(3, 3), c.expected) << c.name;
        const OleVariant back = sheet.get("Range", {"C3"}).get("Value");
        // Null is stored as an empty cell, so it reads back as an empty OleVariant rather than as
        // null; every other case reads back unchanged.
        EXPECT_EQ(back, c.value.isNull() ? OleVariant() : c.value) << c.name;
    }
}

TEST_F(ExcelFixture, ValuesOfOtherKindsAreATypeMismatch) {
    // A boolean, a missing argument and an object (the application itself) are all refused with
    // the same message.
    for (const OleVariant& value : {OleVariant(true), OleVariant::missing(), app}) {
        EXPECT_EQ(messageOf([&] { putCell("A1", value); }), "Type mismatch")
            << varTypeName(value.type());
    }
}

TEST_F(ExcelFixture, RangeAcceptsUpToZZAndRefusesTheColumnAfter) {
    // ZZ is column 26 * 26 + 26 = 702, the last one the server accepts.
    putCell("ZZ1", "last column");
    EXPECT_EQ(model().cell(702, 1), SpreadsheetValue(std::string("last column")));
    // Column 703 gets the letters chr(64 + 27) = '[' and 'A'.
    EXPECT_EQ(messageOf([&] { sheet.get("Range", {"[A1"}); }),
              "'[A1' is not a cell address: the server takes column letters A to ZZ followed by "
              "a row number from 1 to 1048576");
}

TEST(ExcelCellAddress, ParsesColumnLettersAndRow) {
    const struct {
        const char* address;
        int column;
        int row;
    } accepted[] = {
        {"A1", 1, 1},   {"z9", 26, 9},   {"AA1", 27, 1},        {"AZ2", 52, 2},
        {"BA3", 53, 3}, {"ZZ1", 702, 1}, {"M65536", 13, 65536}, {"B1048576", 2, 1048576},
    };
    // Letters count in base 26 with A as 1, so AZ is 1 * 26 + 26 = 52 and BA is 2 * 26 + 1 = 53;
    // lower-case letters are accepted.
    for (const auto& c : accepted) {
        const auto address = parseExcelCellAddress(c.address);
        ASSERT_TRUE(address) << c.address;
        EXPECT_EQ(address->column, c.column) << c.address;
        EXPECT_EQ(address->row, c.row) << c.address;
    }
    // The refused forms cover missing parts, three letters, absolute and range notation, row 0, a
    // leading zero, a row past 1048576, surrounding spaces, a sign and a byte outside A to Z.
    for (const char* refused : {"", "A", "1", "[A1", "A[1", "AAA1", "$A$1", "A1:B2", "A0", "A01",
                                "A1048577", " A1", "A1 ", "A-1",
                                "\xC4"
                                "1"}) {
        EXPECT_FALSE(parseExcelCellAddress(refused)) << refused;
    }
}

TEST_F(ExcelFixture, SaveAsWritesByExtensionAndMarksSaved) {
    TempDir dir;
    putCell("A1", "x");
    // A cell written after Add leaves the workbook unsaved.
    EXPECT_FALSE(app.get("ActiveWorkbook").get("Saved").toBool());
    const struct {
        const char* name;
        std::string magic;
    } cases[] = {
        {"a.xlsx", "PK\x03\x04"},
        {"b.xls", std::string("\xD0\xCF\x11\xE0", 4)},
        {"c.XLS", std::string("\xD0\xCF\x11\xE0", 4)},
        {"d.csv", "PK\x03\x04"},
    };
    // The writer is picked by extension regardless of case, and the .csv case is expected to start
    // with the same bytes as .xlsx. Each SaveAs marks the workbook saved, and the next cell write
    // clears the mark again.
    for (const auto& c : cases) {
        OleVariant fileName = dir.file(c.name);
        // The file name is passed by reference, as the export passes it.
        app.get("ActiveWorkbook").call("SaveAs", {byRef(fileName)});
        EXPECT_EQ(readFile(dir.file(c.name)).rfind(c.magic, 0), 0u) << c.name;
        EXPECT_TRUE(server->workbookSaved(0)) << c.name;
        putCell("A1", "changed");
        EXPECT_FALSE(server->workbookSaved(0)) << c.name;
    }
}

// IV is column 9 * 26 + 22 = 256, so IW is 257; the .xls writer must refuse it with a message
// naming 256 and must leave no file.
TEST_F(ExcelFixture, XlsRefusesColumnsPastIV) {
    TempDir dir;
    putCell("IW1", "column 257");
    const std::string message =
        messageOf([&] { app.get("ActiveWorkbook").call("SaveAs", {dir.file("wide.xls")}); });
    EXPECT_NE(message.find("256"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(dir.path() / "wide.xls"));
}

TEST_F(ExcelFixture, SavedCloseAndQuitAsTheExportMakesThem) {
    putCell("A1", "x");
    app.put("Visible", true);
    EXPECT_TRUE(server->visible());
    // Putting Saved to true marks the workbook saved without writing any file.
    app.get("ActiveWorkbook").put("Saved", true);
    EXPECT_TRUE(server->workbookSaved(0));
    // After Close, objects of the closed workbook fail with "Object has been deleted" while the
    // application still answers; after Quit, every call on the application fails as unavailable.
    app.get("ActiveWorkbook").call("Close");
    EXPECT_EQ(server->workbookCount(), 0u);
    EXPECT_EQ(messageOf([&] { sheet.get("Columns"); }), "Object has been deleted");
    EXPECT_EQ(messageOf([&] { app.get("ActiveWorkbook"); }), "No workbook is open");
    app.call("Quit");
    EXPECT_TRUE(server->hasQuit());
    EXPECT_EQ(messageOf([&] { app.get("WorkBooks"); }), "The RPC server is unavailable");
}

TEST_F(ExcelFixture, CloseWithSaveChangesSaves) {
    TempDir dir;
    const std::string name = dir.file("a.xlsx");
    // Close with SaveChanges true needs a file name, either from an earlier SaveAs or as the
    // second argument; a new workbook has neither, so this first call fails.
    EXPECT_EQ(messageOf([&] { app.get("ActiveWorkbook").call("Close", {true}); }),
              "The workbook has no file name to save it under");
    app.get("ActiveWorkbook").call("Close", {true, name});
    EXPECT_TRUE(fs::exists(name));
}

TEST_F(ExcelFixture, OrientationTakesExcelsValues) {
    const OleVariant setup = sheet.get("PageSetup");
    // A new sheet starts at 1, portrait. 0 is not an accepted value and is refused with Excel's
    // own property message.
    EXPECT_EQ(setup.get("Orientation").toInt32(), 1);
    setup.put("Orientation", std::int32_t{2});
    EXPECT_EQ(model().orientation(), SpreadsheetOrientation::Landscape);
    setup.put("Orientation", std::int32_t{1});
    EXPECT_EQ(model().orientation(), SpreadsheetOrientation::Portrait);
    EXPECT_EQ(messageOf([&] { setup.put("Orientation", std::int32_t{0}); }),
              "Unable to set the Orientation property of the PageSetup class");
}

TEST_F(ExcelFixture, EveryMemberOutsideTheTreeIsRefused) {
    const struct {
        const char* name;
        OleVariant object;
        const char* member;
    } cases[] = {
        {"application", app, "Documents"},
        {"application", app, "Workbooks2"},
        {"workbooks", app.get("Workbooks"), "Open"},
        {"workbook", app.get("ActiveWorkbook"), "Save"},
        {"workbook", app.get("ActiveWorkbook"), "Worksheets"},
        {"worksheet", sheet, "Cells"},
        {"worksheet", sheet, "Rows"},
        {"page setup", sheet.get("PageSetup"), "Zoom"},
        {"columns", sheet.get("Columns"), "ColumnWidth"},
        {"range", sheet.get("Range", {"A1"}), "Text"},
        {"range", sheet.get("Range", {"A1"}), "Formula"},
    };
    // Each member is refused identically whether it is read, assigned or called; near misses such
    // as Workbooks2 show that the whole name must match.
    for (const auto& c : cases) {
        const std::string expected =
            std::string("Method '") + c.member + "' not supported by automation object";
        EXPECT_EQ(messageOf([&] { c.object.get(c.member); }), expected) << c.name;
        EXPECT_EQ(messageOf([&] { c.object.put(c.member, std::int32_t{1}); }), expected) << c.name;
        EXPECT_EQ(messageOf([&] { c.object.call(c.member); }), expected) << c.name;
    }
}

TEST(ExcelServerRegistry, StartsIndependentServersAndNeverAttaches) {
    AutomationRegistry registry;
    registerBuiltInServers(registry);
    // The registry never attaches to a running server, so getActiveOleObject fails before any
    // server is created.
    EXPECT_EQ(messageOf([&] { registry.getActiveOleObject("Excel.Application"); }),
              "Operation unavailable");
    const OleVariant first = registry.createOleObject("Excel.Application");
    // The program id matches regardless of case, and each create starts a separate server, so a
    // workbook added to first is not seen by second.
    const OleVariant second = registry.createOleObject("EXCEL.APPLICATION");
    first.get("WorkBooks").call("Add");
    EXPECT_EQ(messageOf([&] { second.get("ActiveWorkbook"); }), "No workbook is open");
}

} // namespace
