#pragma once

#include <optional>
#include <string>
#include <string_view>

// The word processor's table-format codes that the Word export can apply
// (Table.AutoFormat), and the identifiers under which the setting is stored
// by name:
//
//   value  identifier
//   16     wdTableFormatGrid1
//   17     wdTableFormatGrid2
//   18     wdTableFormatGrid3   (the export's default)
//   ...
//   23     wdTableFormatGrid8
using TWordGridFormat = int;

inline constexpr TWordGridFormat wdTableFormatGrid1 = 16;
inline constexpr TWordGridFormat wdTableFormatGrid3 = 18;
inline constexpr TWordGridFormat wdTableFormatGrid8 = 23;

// True for 16 to 23.
bool isWordGridFormat(int value);

// The identifier of a value; empty for a value outside 16..23 (exact match).
std::optional<std::string> wordGridFormatToIdent(int value);

// The value of an identifier, compared without regard to ASCII case; empty
// for any other text.
std::optional<TWordGridFormat> identToWordGridFormat(std::string_view ident);
