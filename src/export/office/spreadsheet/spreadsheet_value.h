#pragma once

#include <cstdint>
#include <string>
#include <variant>

// A cell's typed value (see spreadsheet_workbook.h): null, a 32-bit
// integer, a double or a text of Windows-1252 bytes.
using SpreadsheetValue = std::variant<std::monostate, std::int32_t, double, std::string>;
