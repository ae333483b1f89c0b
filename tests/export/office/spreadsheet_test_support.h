#pragma once

#include "support/command.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>

class SpreadsheetWorkbook;

// Helpers of the spreadsheet tests: the real readers (python3-openpyxl,
// python3-xlrd) run through /usr/bin/python3, and a sheet with gaps; the
// rest comes from tests/support.

using testsupport::findSoffice;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Why the reader for `kind` ("xlsx" or "xls") cannot run, or "" when it can.
std::string spreadsheetReaderMissing(const std::string& kind);

// Runs spreadsheet_read.py on the file and returns its output (see the
// script for the format). Throws std::runtime_error when the reader fails.
std::string readSpreadsheetBack(const std::string& kind, const std::string& path);

// Fills a sheet whose rows have gaps: row 1 a, null, 1, 2.5; row 3 starting
// in column B with b, c; row 4 with 7 in A and d in D (row 2 empty). A cell
// that directly follows the one before it in its row is written without its
// reference, so a reader must count it by position, but not across a gap.
void fillSheetWithGaps(SpreadsheetWorkbook& workbook);

// The lines of `text` that start with `prefix`.
std::string linesStarting(const std::string& text, const std::string& prefix);

// Saves workbooks as `kind` ("xls" or "xlsx") in a folder of its own and
// reads them back with that kind's reader; skipped when the reader is
// missing.
class SpreadsheetReadBack : public testing::Test {
protected:
    explicit SpreadsheetReadBack(std::string kind)
        : m_kind(std::move(kind)) {}
    void SetUp() override;
    // Saves the workbook as `name` (default "b.<kind>") and returns what
    // readSpreadsheetBack() gives for it.
    std::string saveAndRead(SpreadsheetWorkbook& workbook, const std::string& name = {});
    TempDir m_dir;

private:
    std::string m_kind;
};
