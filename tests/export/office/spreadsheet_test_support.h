#pragma once

#include <string>

class SpreadsheetWorkbook;

// Helpers of the spreadsheet tests: a temporary directory and the real
// readers (python3-openpyxl, python3-xlrd) run through /usr/bin/python3.

// A new directory under the system's temporary directory, removed with all
// its content by the destructor.
class SpreadsheetTempDir {
public:
    SpreadsheetTempDir();
    ~SpreadsheetTempDir();
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Why the reader for `kind` ("xlsx" or "xls") cannot run, or "" when it can.
std::string spreadsheetReaderMissing(const std::string& kind);

// Runs spreadsheet_read.py on the file and returns its output (see the
// script for the format). Throws std::runtime_error when the reader fails.
std::string readSpreadsheetBack(const std::string& kind, const std::string& path);

std::string readFileBytes(const std::string& path);

// The installed LibreOffice program (soffice), or "" when there is none.
std::string findSoffice();
void writeFileBytes(const std::string& path, const std::string& bytes);

// Fills a sheet whose rows have gaps: row 1 a, null, 1, 2.5; row 3 starting
// in column B with b, c; row 4 with 7 in A and d in D (row 2 empty). A cell
// that directly follows the one before it in its row is written without its
// reference, so a reader must count it by position, but not across a gap.
void fillSheetWithGaps(SpreadsheetWorkbook& workbook);
