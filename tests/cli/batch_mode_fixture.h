#pragma once

// The fixture of the tests that run the built trelm-viewer in batch mode:
// a temporary directory as the working directory and home, and the readers
// that turn each export format back into rows of texts.

#include "cli_test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace clitest {

using Rows = std::vector<std::vector<std::string>>;

// The rows of an exported file as its format's reader gives them, one text
// per cell: numbers in Python's shortest form ("12.5", whole numbers without
// ".0"), empty cells as "". Throws std::runtime_error with the reader's
// message when it cannot read the file.
Rows readXlsx(const std::string& path); // openpyxl
Rows readXls(const std::string& path);  // xlrd
Rows readDocx(const std::string& path); // python-docx, the first table
Rows readCsv(
    const std::string& path); // csv module, Windows-1252; the cell after the last separator dropped
Rows readHtml(const std::string& path); // html.parser: th/td texts per tr, &nbsp; as ""
Rows readXml(const std::string& path);  // ElementTree: the FIELD names, then each ROW's attributes

// Windows-1252 text (ASCII and the Latin-1 letters) as UTF-8.
std::string utf8FromCodePage(const std::string& bytes);

class BatchMode : public testing::Test {
protected:
    BatchMode();

    // Runs the program with `arguments` in dir(), HOME and XDG_DATA_HOME in
    // dir()/home, the offscreen platform, LC_ALL=C.UTF-8 unless `environment`
    // says otherwise.
    ProgramResult run(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {}) const;

    const TempDir& dir() const { return m_dir; }
    std::string file(const std::string& name) const { return m_dir.file(name); }
    // The names in dir() and below it (dir()/home included), relative, sorted.
    std::vector<std::string> allFiles() const;

private:
    TempDir m_dir;
};

// The three articles most tests export and the rows every reader must give
// for them: the title row, then the articles in file order.
const std::vector<Article>& threeArticles();
Rows threeArticleRows();

// Asserts that `result` is a failure with the exit code `exitCode` and
// exactly one line on standard error beginning "trelm-viewer: " and holding
// `message`, and that standard output is empty.
void expectOneErrorLine(const ProgramResult& result, int exitCode, const std::string& message);

} // namespace clitest
