// Real readers read what the exporters write: a generated price list with its
// traps, plus rows whose descriptions hold a double quote, a line feed, a
// tab, the euro sign and typographic quotes of Windows-1252, the control byte
// 0x01, the undefined byte 0x9D and a literal _x0041_. Python's csv module
// reads every CSV record back as the grid's texts; expat (Python) and libxml2
// (xmllint) parse the XML packet and read the texts (U+FFFD where XML cannot
// carry a byte); openpyxl and LibreOffice read the .xlsx texts; unrtf reads
// the Word document's RTF (.doc).

#include "base/windows1252.h"
#include "export/automation/excel_export.h"
#include "export/automation/word_export.h"
#include "export/csv_export.h"
#include "export/office/builtin_servers.h"
#include "export/xml/xml_export.h"
#include "export_test_support.h"
#include "grid/price_list_grid.h"
#include "import/table_import_sink.h"
#include "price_list_generator.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

using namespace exporttest;

const std::string kReader = std::string(TRELM_SOURCE_DIR) + "/tests/export/readers/read_export.py";

// Descriptions a real reader splits, merges or misreads when written raw.
const char* const kTrapTexts[] = {
    "5\" Schraube",      "zwei\nZeilen",     "Tab\tdanach", "Preis \x80 \x84gut\x93 \x96 neu",
    "Steuer\x01zeichen", "undefiniert \x9D", "_x0041_",     "alles: \" \x80\n\t\x01\x9D _x0041_;,|",
    "Ende mit Quote \"", "\r\nCR LF vorn",
};

std::string hexCell(const std::string& text) {
    if (text.empty())
        return "-";
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The UTF-8 text of a cell given as the hexadecimal bytes of its
// Windows-1252 text.
std::string utf8OfHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return windows1252::toUtf8(bytes);
}

class ExportReaders : public ::testing::Test, public GridFixture {
protected:
    void SetUp() override {
        if (!executableExists(kSystemPython))
            GTEST_SKIP() << kSystemPython << " is not installed";
        createPriceListTable();
        setupPriceListGrid(grid());
        const std::string list = file("list.txt");
        writePriceListFile(list, 600, 17, true);
        importFile(table(), list, nullptr, '.');
        int n = 0;
        for (const char* trap : kTrapTexts) {
            const std::string number = std::to_string(9000 + n++);
            appendArticle({"T" + number, number, trap, "4006381333931", trap, "1", "2", "3", "1",
                           1.5, 2.25, "", trap});
        }
        writeExpected();
    }

    // The grid's texts, one record a line (titles first), for the reader.
    void writeExpected() {
        std::string text;
        std::vector<int> fields;
        for (int c = 0; c < grid().columnCount(); ++c) {
            text += (c ? " " : "") + hexCell(grid().column(c).titleCaption());
            fields.push_back(table().fieldByName(grid().column(c).fieldName()).index());
        }
        text += "\n";
        ++m_records;
        table().first();
        while (!table().eof()) {
            for (std::size_t c = 0; c < fields.size(); ++c) {
                const TField& field = table().field(fields[c]);
                text += (c ? " " : "") + hexCell(field.isNull() ? "" : field.asString());
            }
            text += "\n";
            ++m_records;
            table().next();
        }
        writeFile(file("expected.txt"), text);
    }

    CommandResult read(const std::string& kind, const std::string& path,
                       const std::string& extra = {}) {
        return runCommand(std::string(kSystemPython) + " '" + kReader + "' " + kind + " '" +
                          file("expected.txt") + "' '" + path + "' " + extra);
    }

    std::string okLine() const { return "ok " + std::to_string(m_records) + "\n"; }
    // The rows of the table, without the title record.
    int rows() const { return m_records - 1; }

    DecimalSeparatorGuard m_point{'.'};
    int m_records = 0;
};

TEST_F(ExportReaders, PythonCsvReadsEveryRecordBackForEverySeparator) {
    const std::pair<TExportSeparator, const char*> separators[] = {
        {TExportSeparator::esTab, "09"},   {TExportSeparator::esSemiColon, "3b"},
        {TExportSeparator::esComma, "2c"}, {TExportSeparator::esSpace, "20"},
        {TExportSeparator::esPipe, "7c"},
    };
    for (const auto& [separator, code] : separators) {
        SCOPED_TRACE(code);
        TDBGridCSVExport exporter(&owner());
        exporter.setGrid(&grid());
        exporter.setExportSeparator(separator);
        exporter.setFileName(file("out.csv"));
        ASSERT_TRUE(exporter.run()) << exporter.lastExceptionMessage();
        const CommandResult result = read("csv", file("out.csv"), code);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.output, okLine());
    }
}

class XmlPacket : public ExportReaders {
protected:
    void SetUp() override {
        ExportReaders::SetUp();
        if (IsSkipped())
            return;
        TDBGridXMLExport exporter(&owner());
        exporter.setGrid(&grid());
        exporter.setFileName(file("out.xml"));
        ASSERT_TRUE(exporter.run()) << exporter.lastExceptionMessage();
    }
};

TEST_F(XmlPacket, ExpatReadsEveryRowBack) {
    const CommandResult result = read("xml", file("out.xml"));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "ok " + std::to_string(rows()) + "\n");
}

TEST_F(XmlPacket, LibXml2ParsesThePacketAndReadsTheTraps) {
    if (!executableExists("/usr/bin/xmllint"))
        GTEST_SKIP() << "xmllint is not installed (package libxml2-utils)";
    const CommandResult lint = runCommand("/usr/bin/xmllint --noout '" + file("out.xml") + "'");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    // The trap rows are the last ones; BEZEICHNUNG as libxml2 reads it (UTF-8).
    const std::pair<int, const char*> read[] = {
        {1, "5\" Schraube"},
        {2, "zwei\nZeilen"},
        {3, "Tab\tdanach"},
        {4, "Preis \xE2\x82\xAC \xE2\x80\x9Egut\xE2\x80\x9C \xE2\x80\x93 neu"},
        {5, "Steuer\xEF\xBF\xBDzeichen"},
        {6, "undefiniert \xC2\x9D"},
        {7, "_x0041_"},
    };
    const int first = rows() - static_cast<int>(std::size(kTrapTexts));
    for (const auto& [k, text] : read) {
        const CommandResult value =
            runCommand("/usr/bin/xmllint --xpath 'string(//ROW[" + std::to_string(first + k) +
                       "]/@BEZEICHNUNG)' '" + file("out.xml") + "'");
        EXPECT_EQ(value.output, std::string(text) + "\n") << "trap " << k;
    }
}

class XlsxWorkbook : public ExportReaders {
protected:
    void SetUp() override {
        ExportReaders::SetUp();
        if (IsSkipped())
            return;
        AutomationRegistry documentServers = builtInServerRegistry();
        TDBGridExcelExport exporter(&owner(), documentServers);
        exporter.setGrid(&grid());
        exporter.setFileName(file("prices.xlsx"));
        ASSERT_TRUE(exporter.run()) << exporter.lastExceptionMessage();
    }
};

// openpyxl hands the format's _xHHHH_ escapes over undecoded; the reader
// script decodes them as a spreadsheet does (spreadsheet_read.py xlsx-hex).
TEST_F(XlsxWorkbook, OpenpyxlReadsTheTexts) {
    const std::string script =
        std::string(TRELM_SOURCE_DIR) + "/tests/export/office/spreadsheet_read.py";
    const CommandResult result = runCommand(std::string(kSystemPython) + " '" + script +
                                            "' xlsx-hex '" + file("prices.xlsx") + "'");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The description column (C) of every row: its text, as the grid holds it.
    const std::string expected = readFile(file("expected.txt"));
    std::istringstream lines(expected);
    std::string wanted;
    int row = 0;
    for (std::string line; std::getline(lines, line);) {
        ++row;
        std::istringstream cells(line);
        std::string cell;
        for (int c = 0; c < 3; ++c)
            cells >> cell;
        if (cell != "-")
            wanted += "cell " + std::to_string(row) + " 3 " + hexCell(utf8OfHex(cell)) + "\n";
    }
    std::string got;
    std::istringstream outLines(result.output);
    for (std::string line; std::getline(outLines, line);) {
        std::istringstream words(line);
        std::string cell, row, column;
        words >> cell >> row >> column;
        if (column == "3")
            got += line + "\n";
    }
    EXPECT_EQ(got, wanted);
}

TEST_F(XlsxWorkbook, LibreOfficeReadsTheTexts) {
    const std::string soffice = testsupport::findSoffice();
    if (soffice.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // Its own profile; it exits 0 also on failure, so the output file tells.
    // Filter options: comma, double quote, UTF-8 (76), the numbers' values
    // rather than as the sheet's number format shows them (the last token).
    const std::string command =
        "'" + soffice + "' --headless -env:UserInstallation=file://" + file("profile") +
        " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false' "
        "--outdir '" +
        dir().path().string() + "' '" + file("prices.xlsx") + "' >/dev/null 2>&1";
    std::system(command.c_str());
    ASSERT_TRUE(std::filesystem::exists(file("prices.csv")))
        << "LibreOffice Calc converted nothing (package libreoffice-calc-nogui)";
    const CommandResult result = read("office-csv", file("prices.csv"));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, okLine());
}

// An RTF reader of its own (unrtf, not a word processor) finds every cell of
// the .doc in its place: the table's rows, then the date line.
TEST_F(ExportReaders, UnrtfReadsEveryCellOfTheDoc) {
    if (!executableExists("/usr/bin/unrtf"))
        GTEST_SKIP() << "unrtf is not installed";
    AutomationRegistry documentServers = builtInServerRegistry();
    TDBGridWordExport exporter(&owner(), documentServers);
    exporter.setGrid(&grid());
    exporter.setFileName(file("prices.doc"));
    ASSERT_TRUE(exporter.run()) << exporter.lastExceptionMessage();
    // Its messages go to the result, the HTML to a file.
    const CommandResult html = runCommand("{ /usr/bin/unrtf --html '" + file("prices.doc") +
                                          "' > '" + file("prices.html") + "'; }");
    ASSERT_EQ(html.exitCode, 0) << html.output;
    const CommandResult result = read("rtf-html", file("prices.html"));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, okLine());
}

} // namespace
