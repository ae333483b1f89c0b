#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The Trelm price-list line: 13 fields at fixed character positions, 128
// characters a line. One character is one byte, taken unchanged (no code-page
// conversion). Columns count from 1; characters behind column 128 are ignored.
//
//   pos  columns  width  field               decoding
//    0     1-7       7   BBN                 text, trimmed
//    1     8-18     11   NUMMER              text, trimmed
//    2    19-47     29   BEZEICHNUNG         text, trimmed
//    3    48-60     13   EAN                 the 13 characters untrimmed;
//                                            "0000000000000" means no code (empty)
//    4    61         1   INFO                text, trimmed
//    5    62-63      2   WARENGRUPPE         integer text, trimmed
//    6    64-67      4   VERPACKUNGSEINHEIT  integer text, trimmed
//    7    68         1   RABATTGRUPPE        integer text, trimmed
//    8    69         1   MWST                integer text, trimmed
//    9    70-76      7   GRUNDPREIS          price in hundredths: number / 100
//   10    77-83      7   UVP                 price in hundredths: number / 100
//   11    84-116    33   LEER                text, trimmed
//   12   117-128    12   ZUSATZ              text, trimmed
//
// Trimming removes every character whose code is 32 or lower from both ends.
// A line shorter than 128 characters gives each field what the line still
// holds of it, possibly nothing.

inline constexpr int kTrelmFieldCount = 13;
inline constexpr std::size_t kTrelmLineWidth = 128;

// The layout in one table, one code per position in position order: a
// positive code is the width of a text field (string or integer column),
// kPriceField a 7-character price, kEanField the 13-character EAN.
inline constexpr int kPriceField = -1;
inline constexpr int kEanField = -2;
inline constexpr std::array<int, kTrelmFieldCount> FieldWidths = {7, 11, 29, -2, 1,  2, 4,
                                                                  1, 1,  -1, -1, 33, 12};

// The number of characters a field code occupies in the line.
constexpr std::size_t fieldWidth(int code) {
    return code > 0 ? static_cast<std::size_t>(code) : code == kPriceField ? 7 : 13;
}

constexpr std::size_t layoutWidth() {
    std::size_t sum = 0;
    for (int code : FieldWidths)
        sum += fieldWidth(code);
    return sum;
}
static_assert(layoutWidth() == kTrelmLineWidth, "the fields fill the 128-character line");

// The price-list table's column for each position: its name, its type in the
// table and, for strings, its size in characters (a longer value is cut).
enum class TrelmColumnType {
    String,  // text of at most `size` characters
    Integer, // 32-bit signed integer; empty text is null
    Price,   // double-precision number shown as currency
};

struct TrelmColumn {
    std::string_view name;
    TrelmColumnType type;
    int size; // characters for String columns, 0 otherwise
};

inline constexpr std::array<TrelmColumn, kTrelmFieldCount> kTrelmColumns = {{
    {"BBN", TrelmColumnType::String, 7},
    {"NUMMER", TrelmColumnType::String, 11},
    {"BEZEICHNUNG", TrelmColumnType::String, 29},
    {"EAN", TrelmColumnType::String, 13},
    {"INFO", TrelmColumnType::String, 1},
    {"WARENGRUPPE", TrelmColumnType::Integer, 0},
    {"VERPACKUNGSEINHEIT", TrelmColumnType::Integer, 0},
    {"RABATTGRUPPE", TrelmColumnType::Integer, 0},
    {"MWST", TrelmColumnType::Integer, 0},
    {"GRUNDPREIS", TrelmColumnType::Price, 0},
    {"UVP", TrelmColumnType::Price, 0},
    {"LEER", TrelmColumnType::String, 33},
    {"ZUSATZ", TrelmColumnType::String, 12},
}};
