#pragma once

#include "db/date_time.h" // TDateTime, encodeDate/encodeTime, parseDateText/parseTimeText/parseDateTimeText
#include "db/float_format.h" // formatFloatGeneral, parseFloat

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Conversions between typed values and the cell texts of the table engine.
// The calendar and the general number format are the framework's
// (db/date_time.h, db/float_format.h); this file fixes which of their forms a
// cell holds.
//
// Cell text forms:
//   integer   decimal, '-' for negatives; read as a 32-bit signed integer
//   float     the general format with '.' as the decimal point whatever the
//             locale: 12.5, 19.99, 100, 0, -0.5, 0.0001, 5E-5, 1E15
//   Boolean   "1" / "0"; read: true when the text is a non-zero integer
//   date-time "yyyy-mm-dd hh:nn:ss", date "yyyy-mm-dd", time "hh:nn:ss";
//             read part by part (parseDateTimeText, parseDateText, parseTimeText)
//   unix time seconds since 1970-01-01 00:00:00 as a 32-bit signed number,
//             upper-case hexadecimal of 8 digits (negatives in two's complement)
//
// The user's locale enters only as a decimal separator passed by value.

// ---- numbers ---------------------------------------------------------------

// The float's cell text: formatFloatGeneral with '.'; "NAN", "INF", "-INF"
// for the values that are no numbers.
std::string floatToCellText(double value);

// FloatFromText: the text as a decimal number with '.' as the decimal point
// (blanks around, sign, digits, fraction, exponent: parseFloat); when that
// fails, the same with `decimalSeparator`. "NAN", "INF", "-INF" (any letter
// case) read back as written. nullopt when nothing reads.
std::optional<double> floatFromText(std::string_view text, char decimalSeparator);

std::string integerToCellText(std::int32_t value);
// The cell text of the integer that `text` spells when `text` is one to nine
// decimal digits and nothing else: the digits without leading zeros, a view
// into `text` ("0036" -> "36", "000" -> "0"). The same text as
// integerToCellText(*integerFromText(text)), without the round trip; nullopt
// for any other text.
std::optional<std::string_view> plainIntegerCellText(std::string_view text);
// Optional sign and decimal digits only (no blanks), within the 32-bit signed
// range; else nullopt.
std::optional<std::int32_t> integerFromText(std::string_view text);

std::string booleanToCellText(bool value);
// True when the text reads as a non-zero integer; false otherwise.
bool booleanFromText(std::string_view text);

// ---- dates and times -------------------------------------------------------

inline constexpr TDateTime kUnixEpoch = 25569.0; // 1970-01-01 00:00:00

std::string formatDateTimeText(TDateTime value); // "yyyy-mm-dd hh:nn:ss"
std::string formatDateText(TDateTime value);     // "yyyy-mm-dd"
std::string formatTimeText(TDateTime value);     // "hh:nn:ss"

// UnixTime cell text of `value`: the whole seconds since 1970-01-01 (fraction
// cut off) minus `timeZoneCorrection`, as a 32-bit signed number in upper-case
// hex ("%08X" of its two's complement). Empty when the seconds cannot be
// computed (NaN, infinite or beyond 64 bits). UnixTime columns pass 0.
std::string unixTimeToCellText(TDateTime value, std::int64_t timeZoneCorrection);
// Reads the hex text (1 to 8 significant digits, any case; invalid text counts
// 0) as a 32-bit signed count, adds `timeZoneCorrection`; a positive count
// gives 1970-01-01 plus that many seconds, 0 or less gives 0.0 (the zero
// date-time).
TDateTime unixTimeFromCellText(std::string_view text, std::int64_t timeZoneCorrection);
