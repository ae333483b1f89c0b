#pragma once

#include "base/file_error.h"
#include "db/db_error.h"

#include <stdexcept>
#include <string>
#include <string_view>

// Error classes of the CSV table engine and the helpers that form their texts.
//
// Most engine messages begin with the table's FileName (as set, not resolved):
//   "<FileName>: <text>"            csvErrorText(fileName, text)
//   "<FileName>: <text> (<number>)" csvErrorText(fileName, text, number)
// A few messages carry no prefix (the separator check, the range errors).

// An error of the table engine. what() is the complete message, prefix included.
class ECsvDataSetError : public EDatabaseError {
public:
    explicit ECsvDataSetError(const std::string& message)
        : EDatabaseError(message) {}
};

// A post whose key cells equal those of another row while CsvUniqueKeys is on.
// Its whole text is "<FileName> - Key is not unique " (see csvKeyErrorText).
class ECsvKeyError : public ECsvDataSetError {
public:
    explicit ECsvKeyError(const std::string& message)
        : ECsvDataSetError(message) {}
};

// A range error: a line or definition string with too many cells or characters
// ("CsvData - Internal Limit of MAXCOLUMNS (80) reached. ..."), or a sort list
// naming more fields than the table has ("Range check error"). Not a database
// error: it carries no file-name prefix.
class ERangeError : public FileError {
public:
    explicit ERangeError(const std::string& message)
        : FileError(message) {}
};

// "<fileName>: <text>"
std::string csvErrorText(std::string_view fileName, std::string_view text);
// "<fileName>: <text> (<number>)"
std::string csvErrorText(std::string_view fileName, std::string_view text, int number);
// "<fileName> - Key is not unique " (trailing blank included).
std::string csvKeyErrorText(std::string_view fileName);

// The message of the range error raised for too many cells or too long a line:
// "CsvData - Internal Limit of MAXCOLUMNS (80) reached. CSV Data has too many columns".
std::string maxColumnsErrorText();

// Throws ECsvDataSetError "Invalid separator character (%s)" (no prefix) when
// `separator` may not separate cells: the codes 0, 8, 10, 12, 13, the double
// quote, the backslash and ! # $ % & ' * - / @ ^. The character stands for %s
// when its code is 32 or more, else "#%.2d" with its code ("#13").
// Every other character (tab, blank, ';', '|', bytes above 127) is accepted.
void validateSeparator(char separator);
// True when validateSeparator(separator) would accept it.
bool isValidSeparator(char separator);

// Message texts used by more than one part of the engine (without prefix).
namespace csvmsg {
inline constexpr std::string_view kFieldDefMismatch =
    "Field Definition Error. CsvFieldDef, FieldDefs, and file contents must match";
inline constexpr std::string_view kInvalidFieldTypeChar = "Invalid field type character: ";
inline constexpr std::string_view kFieldDefParse = "Unexpected error parsing CSV Field Definitions";
inline constexpr std::string_view kSortEmptyList =
    "Sort failed. You must give a comma separated list of field names";
inline constexpr std::string_view kSortEmptyName = "Sort failed. Unable to parse field names. ";
inline constexpr std::string_view kSortInvalidName = "Sort failed. Invalid field name in list: ";
inline constexpr std::string_view kRangeCheck = "Range check error";
} // namespace csvmsg
