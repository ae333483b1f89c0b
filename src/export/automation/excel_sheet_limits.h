#pragma once

#include <cstdint>
#include <optional>
#include <string>

// How many rows a worksheet of each workbook format holds, and the message a
// user gets when the table has more, before any row is sent.
//
//   format   chosen by the file name           sheet rows   data rows (row 1
//                                                           holds the titles)
//   .xls     extension ".xls", any case        65,536       65,535
//   .xlsx    any other name                    1,048,576    1,048,575
//
// The spreadsheet server picks the format by the same rule when it saves.

enum class ExcelFileFormat { Xls, Xlsx };

// The format the spreadsheet writes for fileName.
ExcelFileFormat excelFileFormat(const std::string& fileName);

// Table rows a sheet of that format holds below its title row.
std::uint64_t excelMaxDataRows(ExcelFileFormat format);

// nullopt when rowCount table rows fit a sheet of fileName's format; else
// the message for the user, e.g. "The table has 1,048,580 rows; an .xlsx
// sheet holds 1,048,575 besides the title row: choose CSV" (the window and
// the batch mode name the file around it).
// `moreThan`: rowCount is what was counted when the count stopped, the
// table would have more ("The table has more than 1,048,575 rows; ...").
std::optional<std::string> excelRowLimitMessage(const std::string& fileName, std::uint64_t rowCount,
                                                bool moreThan = false);

// n with a comma between each group of three digits ("1,048,575").
std::string groupedThousands(std::uint64_t n);
