#pragma once

#include <string>

// Worksheet cell addresses as the Excel export sends them: the column
// letters followed by the row number in decimal, no separator, no dollar
// signs ("A1", "M2", "AA17").
//
// Column letters of column c (1-based):
//   c 1..26     one letter, code 64 + c                       A .. Z
//   c 27..702   two letters, codes 64 + (c - 1) / 26 and
//               65 + (c - 1) % 26                              AA .. ZZ
//   c >= 703    the same two-letter rule; the first character then lies
//               past 'Z' ("[A" for 703), an address the spreadsheet refuses.
//               The first character stops at '`' (from column 833 on), so it
//               never reaches the lower-case letters, which would name
//               another cell.
inline constexpr int excelLastColumn = 702;

// REQUIRES: column >= 1.
std::string excelColumnLetters(int column);

// REQUIRES: column >= 1, row >= 1.
std::string excelCellAddress(int column, int row);
