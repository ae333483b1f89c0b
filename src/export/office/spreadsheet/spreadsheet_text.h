#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text measures of the spreadsheet writers. Cell texts are decoded with
// base/windows1252.h.

// The number format of every double-precision cell, as both workbook formats
// store it: thousands grouped, two decimals always and up to six where the
// value has them (7302.5 shows as 7,302.50, 0.125 as 0.125). The reader
// shows the separators of its own locale (7.302,50 in a German one).
inline constexpr std::string_view kSpreadsheetNumberFormat = "#,##0.00####";
// Its number-format index: the first one a workbook may define itself.
inline constexpr int kSpreadsheetNumberFormatId = 164;

// The text a double shows in kSpreadsheetNumberFormat, with ',' grouping
// and '.' as the point ("-1,234.50"); "" for an infinite number or NaN.
std::string spreadsheetNumberText(double value);

// How many characters the General number format shows for an integer.
int generalNumberWidth(std::int32_t value);

// The width of a Windows-1252 text at the sheet's font, in widths of the
// digit '0' (the unit of column widths), rounded up: measured with the
// glyph widths of the sans-serif face these desktops show (DejaVu Sans),
// bold for the title row. TAB counts as a blank; other control bytes as
// nothing. A text of hundreds of characters saturates far past any column.
int spreadsheetTextDigits(std::string_view cp1252, bool bold);
