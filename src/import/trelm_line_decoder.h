#pragma once

#include "import/trelm_layout.h"

#include <array>
#include <optional>
#include <string_view>

// Turns one Trelm line (layout in trelm_layout.h) into the values of the
// price-list table's 13 columns. Decoding allocates nothing: every text is a
// view into the line, valid as long as the line is.

// What decoding gives for one position.
//   Text positions (FieldWidths[i] > 0): `text` is the field trimmed; the
//     table's column converts it (integer columns: empty is null, anything
//     that is not a decimal integer fails there).
//   EAN (kEanField): `text` is the 13 characters untrimmed, or empty when they
//     are exactly "0000000000000"; fewer when the line ends inside the field.
//   Prices (kPriceField): `text` is the field as it stands (untrimmed) and
//     `price` its value, or no value when the text is no number (blank,
//     missing, garbage); the column then stays null.
struct DecodedField {
    std::string_view text;
    std::optional<double> price;
};

struct DecodedLine {
    std::array<DecodedField, kTrelmFieldCount> fields;
};

// Decodes `line` field by field; each position succeeds or fails by itself
// and the next field always starts at its fixed column. Characters behind
// column 128 are ignored. decimalSeparator is the user's locale's separator
// for the price fields. Never throws.
DecodedLine decodeLine(std::string_view line, char decimalSeparator) noexcept;

// `text` without the characters of code 32 or lower at both ends.
std::string_view trimText(std::string_view text) noexcept;

// The value of a price field: the field's number divided by 100, computed in
// extended precision and rounded to double ("0001999" -> 19.99,
// "   1999" -> 19.99, "  -0500" -> -5).
//
// Number syntax: blanks (code 32) before and after; an optional sign '+' or
// '-'; digits, optionally decimalSeparator and more digits (at least one digit
// in all, on either side of the separator); optionally 'E' or 'e', an optional
// sign and at least one digit. Anything else, an empty or blank field and a
// value beyond the range of double give no value.
std::optional<double> decodePrice(std::string_view text, char decimalSeparator) noexcept;

// The number fields of `fields` that the table leaves empty because their
// text is no number: a price field with text that decodePrice() cannot read,
// an integer field whose trimmed text is not a 32-bit decimal integer. Blank
// fields are empty on purpose and not counted.
int unreadNumbers(const DecodedLine& fields) noexcept;
