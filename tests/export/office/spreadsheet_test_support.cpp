/*
 * Runs the Python readers that check exported spreadsheets and builds shared test input.
 * spreadsheetReaderMissing tells whether the interpreter and the module for a kind can be loaded,
 * and readSpreadsheetBack runs the reader script on a saved file and returns its text. The
 * SpreadsheetReadBack fixture ties them together: SetUp skips the test when the reader is missing,
 * and saveAndRead saves into the fixture's own TempDir and reads that file back.
 */
#include "spreadsheet_test_support.h"

#include "export/office/spreadsheet/spreadsheet_workbook.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace {

const char* const kPython = "/usr/bin/python3";

std::string scriptPath() {
    return std::string(TRELM_SOURCE_DIR) + "/tests/export/office/spreadsheet_read.py";
}

} // namespace

std::string spreadsheetReaderMissing(const std::string& kind) {
    if (::access(kPython, X_OK) != 0)
        return std::string(kPython) + " is not installed";
    // Only the exact kind "xls" selects xlrd; any other kind, "xlsx" included, is checked with
    // openpyxl.
    std::string module = kind == "xls" ? "xlrd" : "openpyxl";
    std::string command = std::string(kPython) + " -c 'import " + module + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return "the Python module " + module + " is not installed (python3-" + module + ")";
    return {};
}

std::string readSpreadsheetBack(const std::string& kind, const std::string& path) {
    // Standard error is merged into the output so that a failing reader's message ends up in the
    // thrown exception.
    std::string command =
        std::string(kPython) + " '" + scriptPath() + "' " + kind + " '" + path + "' 2>&1";
    const testsupport::CommandResult result = testsupport::runShell(command);
    if (result.exitCode != 0)
        throw std::runtime_error("the " + kind + " reader failed on " + path + ":\n" +
                                 result.output);
    return result.output;
}

void fillSheetWithGaps(SpreadsheetWorkbook& workbook) {
    workbook.setCell(1, 1, "a");
    workbook.setCell(2, 1, SpreadsheetValue()); // null: a gap
    workbook.setCell(3, 1, 1);
    workbook.setCell(4, 1, 2.5);
    workbook.setCell(2, 3, "b"); // the row starts after column A
    workbook.setCell(3, 3, "c");
    workbook.setCell(1, 4, 7);
    workbook.setCell(4, 4, "d");
}

std::string linesStarting(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    std::string line, out;
    // A prefix matches only at the start of a line, and an empty prefix matches every line; each
    // kept line gets a newline, even a last line that had none.
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            out += line + "\n";
    return out;
}

void SpreadsheetReadBack::SetUp() {
    if (const std::string missing = spreadsheetReaderMissing(m_kind); !missing.empty())
        GTEST_SKIP() << missing;
}

std::string SpreadsheetReadBack::saveAndRead(SpreadsheetWorkbook& workbook,
                                             const std::string& name) {
    const std::string path = m_dir.file(name.empty() ? "b." + m_kind : name);
    workbook.saveAs(path);
    return readSpreadsheetBack(m_kind, path);
}
