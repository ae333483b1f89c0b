#include "spreadsheet_test_support.h"

#include "export/office/spreadsheet/spreadsheet_workbook.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kPython = "/usr/bin/python3";

std::string scriptPath() {
    return std::string(TRELM_SOURCE_DIR) + "/tests/export/office/spreadsheet_read.py";
}

} // namespace

SpreadsheetTempDir::SpreadsheetTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "trelm-sheet-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory");
    m_path = pattern;
}

SpreadsheetTempDir::~SpreadsheetTempDir() {
    std::error_code ignored;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::string spreadsheetReaderMissing(const std::string& kind) {
    if (::access(kPython, X_OK) != 0)
        return std::string(kPython) + " is not installed";
    std::string module = kind == "xls" ? "xlrd" : "openpyxl";
    std::string command = std::string(kPython) + " -c 'import " + module + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return "the Python module " + module + " is not installed (python3-" + module + ")";
    return {};
}

std::string readSpreadsheetBack(const std::string& kind, const std::string& path) {
    std::string command =
        std::string(kPython) + " '" + scriptPath() + "' " + kind + " '" + path + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    std::array<char, 4096> buffer;
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), got);
    int status = ::pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the " + kind + " reader failed on " + path + ":\n" + output);
    return output;
}

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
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

std::string findSoffice() {
    for (const char* path :
         {"/usr/bin/soffice", "/usr/bin/libreoffice", "/usr/lib/libreoffice/program/soffice"})
        if (::access(path, X_OK) == 0)
            return path;
    return {};
}
