#pragma once

#include "db/field_type.h"

#include <optional>
#include <string>
#include <string_view>

// The framework's date-time value TDateTime (field_type.h): days since
// 1899-12-30 00:00:00 in the integral part, the time of day as the fraction.
// For dates before 1899-12-30 the integral part is negative and the fraction
// still counts forward from midnight: -1.25 is 1899-12-29 06:00.
// The proleptic Gregorian calendar is used for every year from 1 to 9999.

struct DateParts {
    int year = 0;
    int month = 0;
    int day = 0;
};

struct TimeParts {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

bool isLeapYear(int year);
// 28..31; 0 for a month outside 1..12.
int daysInMonth(int year, int month);

// Encoding refuses what does not exist (2023-02-30, month 13, 24:00:00,
// year 0 or 10000) with std::nullopt.
std::optional<TDateTime> encodeDate(int year, int month, int day);
std::optional<TDateTime> encodeTime(int hour, int minute, int second, int millisecond = 0);
std::optional<TDateTime> encodeDateTime(int year, int month, int day, int hour, int minute,
                                        int second, int millisecond = 0);

// Decoding rounds the value to the nearest millisecond first. A value whose
// date lies outside the years 1..9999 (or NaN) gives std::nullopt.
std::optional<DateParts> decodeDate(TDateTime value);
TimeParts decodeTime(TDateTime value);

// "yyyy-mm-dd", "hh:nn:ss" (24-hour clock, milliseconds dropped) and
// "yyyy-mm-dd hh:nn:ss". A value out of range formats as the empty text.
std::string formatDate(TDateTime value);
std::string formatTime(TDateTime value);
std::string formatDateTime(TDateTime value);

// Readers of the texts above, part by part: year (4 digits, 1900..3999),
// month (2 digits), day (2 digits), hour (2 digits, 0..23), minute and second
// (2 digits, 0..59). Dates separate their parts with "-" or "/", times with
// ":" or "-", a blank stands between date and time. A part has exactly its
// number of digits unless the text ends inside it. A date needs all three
// parts; a date-time may end after the day or after any time part; a time
// may end after the hour or the minute; missing time parts are 0. Anything
// else (another character, a part out of range, text after the last part, a
// day that the month does not have) gives std::nullopt.
std::optional<TDateTime> parseDateText(std::string_view text);
std::optional<TDateTime> parseTimeText(std::string_view text);
std::optional<TDateTime> parseDateTimeText(std::string_view text);
