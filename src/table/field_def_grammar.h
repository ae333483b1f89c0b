#pragma once

#include "db/field_type.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The column-definition string (CsvFieldDef): items separated by the table's
// Separator, split like a CSV line with quote handling off (at most 80 items,
// 2047 characters), each item trimmed of blanks and tabs. Item forms:
//
//   NAME            a string column of size 80 (no ':' and no ';' in the item)
//   NAME:Tsize      type character T (table below); for '$' the size follows
//   NAME;Tsize      the same when the item has no ':' (the first ';' ends the name)
//   NAME:X...       X any character with code >= 65: a string column of size 80
//
//   T    field type   column kind
//   $    ftString     Text           size: the text after '$' (first 80 chars),
//   %    ftInteger    Number               read as an integer; not an integer,
//   &    ftFloat      Number               or below 1, gives 80
//   !    ftBoolean    Number
//   @    ftDateTime   DateTimeText
//   /    ftDate       DateText
//   *    ftTime       TimeText
//   #    ftDateTime   UnixTime
//   -    ftDateTime   ZonedUnixTime
//
// Only string columns keep a size; every other type has size 0.

// The kind of a column; the numbers appear in error messages.
enum class CsvColumnKind : std::uint8_t {
    Text = 1,
    Number = 2,
    DateTimeText = 3,
    UnixTime = 4,
    ZonedUnixTime = 5,
    DateText = 6,
    TimeText = 7,
};

inline constexpr int kDefaultStringSize = 80;

// One parsed item of the definition string.
struct CsvFieldDefItem {
    std::string name;
    TFieldType type = TFieldType::ftString;
    int size = kDefaultStringSize;
    CsvColumnKind kind = CsvColumnKind::Text;

    friend bool operator==(const CsvFieldDefItem&, const CsvFieldDefItem&) = default;
};

// Parses one trimmed item. Throws ECsvDataSetError prefixed with `fileName`:
// "Unexpected error parsing CSV Field Definitions" for an empty name,
// "Invalid field type character: %s" for a type character not in the table
// (or an item ending in ':', which shows an empty character).
CsvFieldDefItem parseCsvFieldDefItem(std::string_view item, std::string_view fileName);

// Parses the whole string. An empty `definition` throws ECsvDataSetError
// "Field Definition Error. CsvFieldDef, FieldDefs, and file contents must match";
// more than 80 items or 2048 or more characters throw ERangeError.
// Duplicate names are not checked here (the field-definition list refuses them).
std::vector<CsvFieldDefItem> parseCsvFieldDef(std::string_view definition, char separator,
                                              std::string_view fileName);

// The names joined by `separator` in order (ColumnNamesLine).
std::string columnNamesLine(const std::vector<CsvFieldDefItem>& items, char separator);
