#pragma once

#include "db/format_settings.h"

#include <optional>
#include <string>
#include <string_view>

// Number texts of the dataset framework. All functions are independent of the
// C locale: the separators are passed in (or taken from FormatSettings).

// The general format of a double: the shortest text that shows the value
// rounded to at most 15 significant digits, trailing zeros dropped.
//   - fixed notation when |v| >= 0.0001 (after rounding) and the integer part
//     has at most 15 digits: 12.5, 19.99, 100, 0, -0.5, 0.0001;
//   - otherwise scientific: one digit, the remaining digits after the
//     separator, "E", "-" for a negative exponent (never "+"), and the exponent
//     without leading zeros: 5E-5, 1E15, 1.25E-7.
// Zero (also -0) is "0"; NaN is "NAN", infinities are "INF" and "-INF".
std::string formatFloatGeneral(double value, char decimalSeparator);

// An amount in the currency format of `settings`: the value rounded to
// currencyDecimals digits (after rounding to 15 significant digits), the
// integer part grouped by thousandSeparator ('\0': no grouping), and the
// currency string placed by currencyFormat / negCurrFormat. An amount that
// rounds to zero is shown without a sign. Example (defaults): -1234.5 -> "-$1,234.50".
std::string formatCurrency(double value, const FormatSettings& settings);

// Reads a decimal number: blanks and tabs around it allowed, an optional "+"
// or "-", digits, optionally `decimalSeparator` and more digits (at least one
// digit in all), optionally "E"/"e" with an optional sign and at least one
// digit. Anything else, an empty text and a value out of the double range
// give std::nullopt.
std::optional<double> parseFloat(std::string_view text, char decimalSeparator);

// Reads a 32-bit signed decimal integer: blanks and tabs around it allowed,
// an optional "+" or "-", then digits only. Out of range: std::nullopt.
std::optional<int32_t> parseInteger(std::string_view text);
